/*
 * Takes a fingerprint of a folder tree and compares two such fingerprints. hash_content walks the
 * tree, has hash_file digest each regular file, and sorts the result by path. content_changes
 * depends on that order to merge two listings in a single pass.
 */
#include "engine/content_hash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/fnv_hash.h"

namespace pt::engine {
namespace fs = std::filesystem;

bool hash_file(const std::string& path, std::uint64_t& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Fnv64 h;
    char buffer[1 << 16];
    while (in) {
        // The last read comes up short and ends the loop, but gcount still reports its bytes: a
        // 70000-byte file goes in as 65536, then 4464.
        in.read(buffer, sizeof buffer);
        h.bytes(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return false;
    out = h.value;
    return true;
}

bool hash_content(const std::string& root, std::vector<ContentFile>& out, std::string& error) {
    out.clear();
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        error = root + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        ContentFile f;
        f.path = it->path().lexically_relative(root).generic_string();
        if (!hash_file(it->path().string(), f.hash)) {
            error = it->path().string() + ": cannot be read";
            return false;
        }
        out.push_back(std::move(f));
    }
    // A failed increment leaves the iterator equal to end, so the loop stops on its own condition
    // and the error is caught here.
    if (ec) {
        error = root + ": " + ec.message();
        return false;
    }
    std::sort(out.begin(), out.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    return true;
}

std::vector<std::string> content_changes(const std::vector<ContentFile>& before,
                                         const std::vector<ContentFile>& now) {
    std::vector<std::string> out;
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        // With a and c before, b and c now: a is removed, b is added, and c is compared by hash.
        if (j == now.size() || (i < before.size() && before[i].path < now[j].path)) {
            out.push_back(before[i++].path + " (removed)");
        } else if (i == before.size() || now[j].path < before[i].path) {
            out.push_back(now[j++].path + " (added)");
        } else {
            if (before[i].hash != now[j].hash) out.push_back(now[j].path + " (changed)");
            ++i;
            ++j;
        }
    }
    return out;
}

}  // namespace pt::engine
