/*
 * Turns a 64-bit value into fixed-width hex text and back, the reader accepting just what the
 * writer produces.
 */
#include "engine/fnv_hash.h"

#include <cstdio>

namespace pt::engine {

std::string hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool parse_hex16(std::string_view text, std::uint64_t& value) {
    if (text.size() != 16) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = v << 4 | static_cast<std::uint64_t>(digit);
    }
    // Set only once all 16 digits are good: a failed parse leaves the caller's value alone.
    value = v;
    return true;
}

}  // namespace pt::engine
