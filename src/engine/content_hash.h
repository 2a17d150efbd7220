// What a content folder holds, file by file: each file's path inside the folder and the hash of
// its bytes. A recording keeps the list, so that a replay against other content can name the
// files that changed since it was made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pt::engine {

struct ContentFile {
    std::string path;  // inside the content folder, with '/' between folders
    std::uint64_t hash = 0;
};

// The hash of one file's bytes; false when it cannot be read.
bool hash_file(const std::string& path, std::uint64_t& out);

// Every regular file under `root`, sorted by path. False, with the reason, when the folder or a
// file in it cannot be read.
bool hash_content(const std::string& root, std::vector<ContentFile>& out, std::string& error);

// What differs between two listings, each sorted by path: "scenes/level/gameplay.json
// (changed)", "... (added)", "... (removed)", in path order.
std::vector<std::string> content_changes(const std::vector<ContentFile>& before,
                                         const std::vector<ContentFile>& now);

}  // namespace pt::engine
