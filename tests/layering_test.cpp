// The layers of the source tree: the game is written against the platform API only, and the
// engine knows nothing of the game. The build already refuses a game file that includes an
// engine header; this also catches a header no game file includes yet, and names every line.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kGameFolders = {"state",  "level",   "missions", "world",
                                               "combat", "camera",  "frontend", "audio",
                                               "device", "services"};

// The target of every #include line of the sources under a folder, as "file:line: target".
std::vector<std::string> includes_under(const std::string& folder) {
    std::vector<std::string> out;
    const fs::path root = fs::path(PAWTOWN_SOURCE_DIR) / "src" / folder;
    if (!fs::is_directory(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::size_t at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line.compare(at, 1, "#") != 0) continue;
            const std::size_t word = line.find_first_not_of(" \t", at + 1);
            if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
            const std::size_t open = line.find_first_of("\"<", word + 7);
            const std::size_t close =
                open == std::string::npos ? open : line.find_first_of("\">", open + 1);
            if (close == std::string::npos) continue;
            out.push_back(fs::relative(entry.path(), PAWTOWN_SOURCE_DIR).string() + ":" +
                          std::to_string(n) + ": " + line.substr(open + 1, close - open - 1));
        }
    }
    return out;
}

bool names_any(const std::string& include, const std::vector<std::string>& prefixes) {
    const std::string target = include.substr(include.rfind(": ") + 2);
    for (const std::string& p : prefixes)
        if (target.rfind(p, 0) == 0) return true;
    return false;
}

std::vector<std::string> offending(const std::vector<std::string>& folders,
                                   const std::vector<std::string>& forbidden) {
    std::vector<std::string> out;
    for (const std::string& folder : folders)
        for (const std::string& include : includes_under(folder))
            if (names_any(include, forbidden)) out.push_back(include);
    return out;
}

TEST(Layering, GameAndPlatformIncludeNoEngineHeaderNorTheEnginesLibraries) {
    std::vector<std::string> folders = kGameFolders;
    folders.push_back("platform");
    ASSERT_FALSE(includes_under("level").empty()) << "the scan must see the game's sources";
    EXPECT_THAT(offending(folders, {"engine/", "../engine", "sqlite3", "nlohmann/", "btBullet",
                                    "Bullet", "Recast", "Detour"}),
                ::testing::IsEmpty());
}

TEST(Layering, EngineIncludesNoGameHeader) {
    std::vector<std::string> game;
    for (const std::string& folder : kGameFolders) game.push_back(folder + "/");
    EXPECT_THAT(offending({"engine"}, game), ::testing::IsEmpty());
}

}  // namespace
