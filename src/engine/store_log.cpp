/*
 * Turns the raw bytes of a write-ahead log into a map of committed pages, then lays those pages
 * over a copy of the database file. read_log runs first and keeps offsets instead of page bytes,
 * so overlay has to be given the very log the offsets were read from. A log that is too short, has
 * a bad header or holds no commit leaves database_pages at 0, which overlay takes as nothing to
 * lay over.
 */
#include "engine/store_log.h"

#include <algorithm>
#include <cstring>

namespace pt::engine {
namespace {

constexpr std::size_t header_size = 32;
constexpr std::size_t frame_header_size = 24;
constexpr std::uint32_t magic_little = 0x377f0682;  // checksums over little-endian words
constexpr std::uint32_t magic_big = 0x377f0683;     // checksums over big-endian words
constexpr std::uint32_t format_version = 3007000;

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

std::uint32_t little_endian(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 |
           std::uint32_t(p[0]);
}

// The log's running checksum, carried on over `size` bytes (a multiple of 8).
struct Checksum {
    // Decides just how summed words are read; the stored checksums are big-endian in both kinds of
    // log.
    bool big = false;
    std::uint32_t s0 = 0, s1 = 0;

    void add(const unsigned char* p, std::size_t size) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            // Each half feeds the other, so the order of the words counts; the sums wrap at 32
            // bits by design.
            s0 += (big ? big_endian(p + i) : little_endian(p + i)) + s1;
            s1 += (big ? big_endian(p + i + 4) : little_endian(p + i + 4)) + s0;
        }
    }
    bool matches(const unsigned char* stored) const {
        return s0 == big_endian(stored) && s1 == big_endian(stored + 4);
    }
};

bool valid_page_size(std::uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

}  // namespace

LogPages read_log(std::span<const unsigned char> log) {
    LogPages found;
    if (log.size() < header_size) return found;
    const unsigned char* header = log.data();
    const std::uint32_t magic = big_endian(header);
    const std::uint32_t page_size = big_endian(header + 8);
    if ((magic != magic_little && magic != magic_big) || big_endian(header + 4) != format_version ||
        !valid_page_size(page_size))
        return found;
    Checksum sum{magic == magic_big};
    // The same sum runs on into the frames, so each frame's checksum vouches for everything before
    // it too.
    sum.add(header, 24);
    if (!sum.matches(header + 24)) return found;

    found.page_size = page_size;
    std::unordered_map<std::uint32_t, std::size_t> pending;  // since the last commit
    const std::size_t frame_size = frame_header_size + page_size;
    // A frame cut short by the end of the log is left out. With 4096-byte pages a frame takes 4120
    // bytes, so they begin at 32, 4152, 8272.
    for (std::size_t at = header_size; at + frame_size <= log.size(); at += frame_size) {
        const unsigned char* frame = log.data() + at;
        const std::uint32_t page = big_endian(frame);
        if (page == 0 || std::memcmp(frame + 8, header + 16, 8) != 0) break;  // another log's
        // The frame's salts and its own stored checksum are not summed, just its first 8 bytes and
        // the page.
        sum.add(frame, 8);
        sum.add(frame + frame_header_size, page_size);
        if (!sum.matches(frame + 16)) break;  // torn or stale: the log ends here
        pending[page] = at + frame_header_size;
        // A nonzero size marks a commit. Until one comes, pages wait in pending, so an unfinished
        // transaction at the end is dropped.
        if (const std::uint32_t committed_size = big_endian(frame + 4); committed_size != 0) {
            for (const auto& [number, offset] : pending) found.latest[number] = offset;
            pending.clear();
            found.database_pages = committed_size;
        }
    }
    return found;
}

std::vector<unsigned char> overlay(std::vector<unsigned char> main,
                                   std::span<const unsigned char> log, const LogPages& pages) {
    if (pages.database_pages == 0) return main;
    main.resize(std::size_t(pages.database_pages) * pages.page_size);
    for (const auto& [number, offset] : pages.latest) {
        // If page 5 was committed and a later commit shrank the database to 3 pages, copying page
        // 5 would write past the end.
        if (number > pages.database_pages) continue;  // cut off by a later commit
        // Pages count from 1: page 3 of 4096 bytes lands at offset 8192.
        std::copy_n(log.data() + offset, pages.page_size,
                    main.begin() + std::ptrdiff_t(number - 1) * pages.page_size);
    }
    return main;
}

}  // namespace pt::engine
