// The layers of the source tree, and what each may include:
//
//   quest_flow   level_flow      neither flow includes the other
//          \      /
//            game                the shared game includes neither flow
//             |
//          platform              everyone's API
//             |
//           engine               includes the platform and itself, never a game header
//
// Game code never includes the engine. The build holds to it with include roots: each library
// compiles against folders that hold only what it may see, so a breach is a file that is not
// there. This test compiles one-line files on each library's include folders, as the build
// gives them (layers.h, made by CMakeLists.txt from its list of libraries), and shows every
// kind of breach refused beside an allowed include that builds.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layers.h"
#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const fs::path kSource = fs::path(PAWTOWN_SOURCE_DIR) / "src";

const Layer* layer_of(const std::string& library) {
    for (const Layer& layer : kLayers)
        if (library == layer.library) return &layer;
    return nullptr;
}

// Compiles a file that includes `header`, on the include folders of `library`.
pt::testing::Outcome compile_include(const std::string& library, const std::string& header,
                                     const pt::testing::TempDir& scratch) {
    const Layer* layer = layer_of(library);
    if (!layer) throw std::runtime_error("no library " + library + " in layers.h");
    const std::string file = scratch.write("breach.cpp", "#include \"" + header + "\"\n");
    std::vector<std::string> argv = {kCompiler, "-std=c++20", "-fsyntax-only"};
    std::stringstream dirs(layer->include_dirs);
    for (std::string dir; std::getline(dirs, dir, '|');)
        if (dir != "/usr/include") argv.push_back("-I" + dir);  // the compiler's own stays last
    argv.push_back(file);
    return pt::testing::run_process(argv, scratch.path());
}

TEST(Layering, EachLibraryIncludesOnlyWhatItsLayerMaySee) {
    struct Case {
        const char* library;
        const char* header;
        bool builds;
        const char* rule;
    };
    const Case cases[] = {
        {"engine", "platform/object.h", true, "the engine implements the platform"},
        {"engine", "engine/world.h", true, "the engine sees itself"},
        {"engine", "game/state/PrefsKeys.h", false, "the engine into the shared game"},
        {"engine", "level_flow/tasks/TaskHandeler.h", false, "the engine into a flow"},
        {"engine", "quest_flow/quests/Quest.h", false, "the engine into a flow"},
        {"game", "platform/object.h", true, "the game is written against the platform"},
        {"game", "game/state/StoreScriptHandler.h", true, "the shared game sees itself"},
        {"game", "engine/engine.h", false, "the game into the engine"},
        {"game", "level_flow/play/LevelManager.h", false, "the shared game up into a flow"},
        {"game", "quest_flow/hud/GamePlayUIHandler.h", false, "the shared game up into a flow"},
        {"level_flow", "game/audio/SoundManager.h", true, "a flow sees the shared game"},
        {"level_flow", "quest_flow/quests/QuestManager.h", false, "across the flows"},
        {"level_flow", "engine/world.h", false, "the game into the engine"},
        {"quest_flow", "game/services/GoogleAdMobController.h", true,
         "a flow sees the shared game"},
        {"quest_flow", "level_flow/play/LevelManager.h", false, "across the flows"},
        {"quest_flow", "engine/scene_file.h", false, "the game into the engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " includes " + c.header + " (" + c.rule + ")");
        // A refusal counts only for a header that is there to be found.
        ASSERT_TRUE(fs::is_regular_file(kSource / c.header));
        pt::testing::TempDir scratch;
        const pt::testing::Outcome built = compile_include(c.library, c.header, scratch);
        if (c.builds) {
            EXPECT_EQ(built.code, 0) << built.err;
        } else {
            EXPECT_NE(built.code, 0) << "the build let it through";
            EXPECT_THAT(built.err, HasSubstr(c.header)) << "refused for another reason";
        }
    }
}

// A folder under src/ that is in no library would be neither built nor held to a layer.
TEST(Layering, EveryFolderUnderSrcIsALibraryOfTheBuild) {
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(kSource)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name != "platform" && !layer_of(name))
            strays.push_back("src/" + name +
                             " is in no library: add it to "
                             "PAWTOWN_GAME_LIBRARIES in CMakeLists.txt");
    }
    EXPECT_THAT(strays, IsEmpty());
}

// The target of every #include "..." or <...> line of the sources under src/FOLDER, as
// "file:line: target".
std::vector<std::string> includes_under(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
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

// Two ways round the include roots that only reading the lines can see: a quoted include is
// looked up beside its own file first, so "../" climbs into another layer; and the engine's
// libraries are installed where every compiler looks, so a root cannot hide them.
TEST(Layering, NoIncludeClimbsOutOfItsFolderAndTheGameUsesNoneOfTheEnginesLibraries) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(kSource)) {
        if (!entry.is_directory()) continue;
        const std::string folder = entry.path().filename().string();
        ASSERT_FALSE(includes_under(folder).empty()) << "the scan must see src/" << folder;
        for (const std::string& include : includes_under(folder)) {
            const std::string target = include.substr(include.rfind(": ") + 2);
            const bool climbs = target.find("..") != std::string::npos;
            bool engines = false;
            if (folder != "engine")
                for (const char* library :
                     {"sqlite3", "nlohmann/", "btBullet", "Bullet", "Recast", "Detour"})
                    engines = engines || target.rfind(library, 0) == 0;
            if (climbs || engines) found.push_back(include);
        }
    }
    EXPECT_THAT(found, IsEmpty());
}

}  // namespace
