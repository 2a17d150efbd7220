// Reading an SQLite write-ahead log (a store's -wal file) from its bytes alone, the way SQLite
// recovers one: the header and each frame are checked by their salts and running checksums, the
// first frame that fails ends the log, and frames after the last commit are not part of it.
//
// The settings store reads logs this way so that a command that only reads, or that must first
// tell whose database a file is, never lets SQLite open the log (which would checkpoint it,
// rebuild its -shm index or delete it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace pt::engine {

struct LogPages {
    std::uint32_t page_size = 0;
    std::uint32_t database_pages = 0;  // the size after the last commit; 0: the log holds none
    // Page number -> offset in the log of the page's newest committed content.
    std::unordered_map<std::uint32_t, std::size_t> latest;
};

LogPages read_log(std::span<const unsigned char> log);

// The database as a reader sees it: `main` (the database file's bytes) with the log's committed
// pages laid over it and cut to the committed size. A log without a commit leaves `main` as it is.
std::vector<unsigned char> overlay(std::vector<unsigned char> main,
                                   std::span<const unsigned char> log, const LogPages& pages);

}  // namespace pt::engine
