// FNV-1a, 64 bits: a small hash that is the same on every run and every machine of one byte
// order. Enough to tell apart bakes, content files and states of a game; not a defence against
// anyone who wants two inputs to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pt::engine {

struct Fnv64 {
    std::uint64_t value = 0xcbf29ce484222325ull;

    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    template <class T>
    void plain(const T& v) {
        bytes(&v, sizeof v);
    }
    template <class T>
    void list(const std::vector<T>& v) {
        plain(static_cast<std::uint64_t>(v.size()));
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }
    // A text with its length first, so that "ab" + "c" and "a" + "bc" differ.
    void text(std::string_view s) {
        plain(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
};

// 16 lowercase hex digits, as hashes are written in files and on the terminal.
std::string hex16(std::uint64_t value);
// The value of 16 hex digits; false when `text` is anything else.
bool parse_hex16(std::string_view text, std::uint64_t& value);

}  // namespace pt::engine
