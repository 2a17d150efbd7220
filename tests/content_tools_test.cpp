// The designer's tools: `pawtown lint` finds what would break a level before anyone plays it,
// naming file, object and field, and `pawtown components` is what docs/level-design.md lists.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using pt::testing::Outcome;
using pt::testing::TempDir;
using ::testing::HasSubstr;

Outcome pawtown(std::vector<std::string> args, const TempDir& scratch) {
    args.insert(args.begin(), PAWTOWN_EXE);
    return pt::testing::run_process(std::move(args), scratch.path());
}

// A content folder of both flows, the level flow with a yard scene; each case breaks one thing
// in it.
struct Yard {
    TempDir dir;
    Yard() {
        dir.write("content/flows/level.json",
                  R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"},
                                 {"name": "Shed", "file": "scenes/shed.json"}]})");
        dir.write("content/scenes/shed.json", R"({"objects": [{"name": "Roof"}]})");
        dir.write("content/flows/quest.json",
                  R"({"scenes": [{"name": "Meadow", "file": "scenes/meadow.json"}]})");
        dir.write("content/scenes/meadow.json", R"({"objects": [{"name": "Grass"}]})");
        dir.write("content/assets/yard.json", R"({"sprites": ["Paw"]})");
        dir.write("content/assets/images/Paw.png", "\x89PNG");
        scene(R"({"name": "Dog", "tag": "Player"})");
    }
    // The yard scene with these root objects.
    void scene(const std::string& objects) const {
        dir.write("content/scenes/yard.json", R"({"objects": [)" + objects + "]}");
    }
    std::string content() const { return (dir.path() / "content").string(); }
};

// The shipped content is linted by its own CTest entry (content_lint).
TEST(ContentLint, AFolderWithNothingWrongIsClean) {
    Yard yard;
    const Outcome clean = pawtown({"lint", "--content", yard.content()}, yard.dir);
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_THAT(clean.out, HasSubstr("is clean"));
}

TEST(ContentLint, EachProblemIsNamedByFileObjectAndField) {
    const std::string gate = R"({"name": "Dog", "tag": "Player"},
        {"name": "Gate", "components": [
          {"type": "BoxCollider", "fields": {"is_trigger": true}},)";
    struct Case {
        const char* what;
        std::string objects;         // the yard scene's roots; empty keeps the plain yard
        const char* file = nullptr;  // another file to write, relative to content/
        const char* text = nullptr;  // and its text
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"a trigger waits for a tag no object carries",
         gate + R"({"type": "Targets", "fields": {"targetTag": "Animal"}}]})",
         nullptr,
         nullptr,
         {"scenes/yard.json: object \"Gate\", component Targets, field \"targetTag\": no object "
          "of the level flow is tagged \"Animal\""}},
        {"a placed template's trigger waits for a tag no object carries",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Gate", "template": "Spot"})",
         "templates/Spot.json",
         R"({"objects": [{"name": "Spot", "components": [
            {"type": "BoxCollider", "fields": {"is_trigger": true}},
            {"type": "Targets", "fields": {"targetTag": "Animal"}}]}]})",
         {"scenes/yard.json: object \"Gate\", component Targets, field \"targetTag\": no "
          "object of the level flow is tagged \"Animal\""}},
        {"a delivery waits for a tag no object carries",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Kennel", "components": [
            {"type": "Cookiestrigger", "fields": {"tagg": "Toy"}}]})",
         nullptr,
         nullptr,
         {"object \"Kennel\", component Cookiestrigger, field \"tagg\"", "\"Toy\""}},
        {"a streamed section that is not in the build list",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Streets", "children": [{"name": "North",
            "components": [{"type": "LoadScene", "fields": {"sceneName": "Nort"}}]}]})",
         nullptr,
         nullptr,
         {"object \"Streets/North\", component LoadScene, field \"sceneName\": no scene "
          "\"Nort\""}},
        {"a hook that calls an object that is not there",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Canvas", "children": [{"name": "Ok",
            "components": [{"type": "Button", "fields": {"on_click": [
              {"target": "Gate", "component": "Activation", "operation": "show"}]}}]}]})",
         nullptr,
         nullptr,
         {"yard.json", "Canvas/Ok", "on_click", "Gate"}},
        {"a picture the asset list names is missing",
         "",
         "assets/more.json",
         R"({"sprites": ["Bone"]})",
         {"assets/more.json: sprites[0] \"Bone\": no file", "images/Bone.png"}},
        {"a template that does not load",
         "",
         "templates/Bone.json",
         R"({"objects": [{"name": "Bone", "components": [{"type": "Sniffer"}]}]})",
         {"templates/Bone.json", "object \"Bone\"", "Sniffer"}},
        {"a scene of quests whose respawner would not reset them",
         R"({"name": "Dog", "tag": "Player", "components": [{"type": "AnimalStats"}]},
            {"name": "Quests", "active": false, "components": [{"type": "QuestManager"}]},
            {"name": "Respawn", "components": [{"type": "Respawner", "fields": {"player": "Dog"}}]})",
         nullptr,
         nullptr,
         {"scenes/yard.json: object \"Respawn\", component Respawner, field \"on_reset\": the "
          "scene has a QuestManager, but no call of its OnSceneReset"}},
        {"a scene that writes an error line when it boots",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Rig", "components": [
            {"type": "CameraManager"}]})",
         nullptr,
         nullptr,
         {"scene 0 (Yard, scenes/yard.json)", "There is No Camera Taged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        if (!c.objects.empty()) yard.scene(c.objects);
        if (c.file) yard.dir.write(std::string("content/") + c.file, c.text);
        const Outcome run = pawtown({"lint", "--content", yard.content()}, yard.dir);
        EXPECT_EQ(run.code, 1);
        for (const std::string& s : c.said) EXPECT_THAT(run.err, HasSubstr(s));
        EXPECT_THAT(run.err, HasSubstr("pawtown lint: 1 problem\n"));
    }
}

// The yard (scene 0) and the shed each bring a wallet, which keeps its first copy: a later
// copy removes itself as its scene comes in, and a hook wired to it does nothing. Going back
// to the yard brings its copy in second too.
TEST(ContentLint, AHookAimedAtACopyThatRemovesItselfOnTheWayInIsNamed) {
    const std::string wallet =
        R"({"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]})";
    auto button = [](const std::string& target, const std::string& call) {
        return R"({"name": "Canvas", "children": [{"name": "Buy", "components": [{"type": "Button",
            "fields": {"on_click": [{"target": ")" +
               target + "\", " + call + "}]}}]}]}";
    };
    const std::string coins =
        R"("component": "StoreScriptHandler", "operation": "getTotalEarnedCoins")";
    struct Case {
        const char* what;
        std::string yard, shed;         // the two scenes' root objects
        std::vector<std::string> said;  // empty: clean
    };
    const std::vector<Case> cases = {
        {"the shed's button calls the shed's own copy",
         wallet,
         wallet + "," + button("Wallet", coins),
         {"scenes/shed.json: object \"Canvas/Buy\", component Button, field \"on_click\": the "
          "call at [0] (StoreScriptHandler.getTotalEarnedCoins) is aimed at \"Wallet\", which "
          "removes itself when the scene is entered (a second copy of an object the level flow "
          "keeps from an earlier scene), so it does nothing"}},
        {"the first scene's button, once the player comes back to it",
         wallet + "," + button("Wallet", coins),
         R"({"name": "Roof"})",
         {"scenes/yard.json: object \"Canvas/Buy\"", "aimed at \"Wallet\""}},
        {"a copy under another name",
         wallet,
         R"({"name": "Till", "components": [{"type": "StoreScriptHandler"}]},)" +
             button("Till", coins),
         {"scenes/shed.json: object \"Canvas/Buy\"", "aimed at \"Till\""}},
        {"a button aimed at an object that stays",
         wallet,
         R"({"name": "Shelf", "components": [{"type": "Activation"}]},)" +
             button("Shelf", R"("component": "Activation", "operation": "show")"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        yard.scene(R"({"name": "Dog", "tag": "Player"},)" + c.yard);
        yard.dir.write("content/scenes/shed.json", R"({"objects": [)" + c.shed + "]}");
        const Outcome run = pawtown({"lint", "--content", yard.content()}, yard.dir);
        if (c.said.empty()) {
            EXPECT_EQ(run.code, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.code, 1);
        for (const std::string& s : c.said) EXPECT_THAT(run.err, HasSubstr(s));
        EXPECT_THAT(run.err, HasSubstr("pawtown lint: 1 problem\n"));
    }
}

TEST(ContentLint, AFolderWithoutABuildListIsNotCalledClean) {
    TempDir dir;
    dir.write("content/scenes/yard.json", R"({"objects": []})");
    const Outcome run = pawtown({"lint", "--content", (dir.path() / "content").string()}, dir);
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("no build list"));
}

// The game plays both front ends: a build list that is gone, or that is not a file it can read,
// leaves a flow without scenes, and the file is named.
TEST(ContentLint, AFlowWhoseBuildListIsMissingOrNotAFileIsAProblem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& flows)> damage;
        const char* said;
    };
    const Case cases[] = {
        {"the quest flow's build list is missing",
         [](const fs::path& flows) { fs::remove(flows / "quest.json"); },
         "content/flows/quest.json: no build list: the quest flow has no scenes"},
        {"the level flow's build list is missing",
         [](const fs::path& flows) { fs::remove(flows / "level.json"); },
         "content/flows/level.json: no build list: the level flow has no scenes"},
        {"the quest flow's build list is a folder",
         [](const fs::path& flows) {
             fs::remove(flows / "quest.json");
             fs::create_directory(flows / "quest.json");
         },
         "content/flows/quest.json: not a file, so the quest flow has no build list"},
        {"a build list is a link to nothing",
         [](const fs::path& flows) {
             fs::remove(flows / "quest.json");
             fs::create_symlink(flows / "gone.json", flows / "quest.json");
         },
         "content/flows/quest.json: no build list"},
        {"a further flow's build list is a pipe",
         [](const fs::path& flows) { mkfifo((flows / "night.json").c_str(), 0644); },
         "content/flows/night.json: not a file, so the night flow has no build list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        c.damage(yard.dir.path() / "content" / "flows");
        const Outcome run = pawtown({"lint", "--content", yard.content()}, yard.dir);
        EXPECT_EQ(run.code, 1);
        EXPECT_THAT(run.err, HasSubstr(c.said));
        EXPECT_THAT(run.err, HasSubstr("pawtown lint: 1 problem\n"));
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("clean")));
    }
}

// The component list in docs/level-design.md is the generated one, word for word.
TEST(ComponentList, TheLevelDesignGuideCarriesTheGeneratedList) {
    TempDir dir;
    const Outcome run = pawtown({"components"}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("### `TaskHandeler`"));
    EXPECT_THAT(run.out, HasSubstr("| `levelTask` | list of record LevelTask {TaskDiscription: "
                                   "text, Tasks: object} |"));
    EXPECT_THAT(run.out, HasSubstr("| `StartNewTask` | float |"));
    EXPECT_THAT(run.out, HasSubstr("| `targetTag` | choice of \"Player\", \"Animal\", \"Car\""));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("### `Text`")));  // the engine's own

    const std::string doc =
        pt::testing::read_file(fs::path(PAWTOWN_SOURCE_DIR) / "docs" / "level-design.md");
    const std::string begin = "<!-- components: begin -->\n", end = "<!-- components: end -->";
    const std::size_t from = doc.find(begin), to = doc.find(end);
    ASSERT_NE(from, std::string::npos) << "docs/level-design.md has no begin marker";
    ASSERT_NE(to, std::string::npos) << "docs/level-design.md has no end marker";
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), run.out)
        << "docs/level-design.md is stale: put the output of `pawtown components` between "
           "its markers";
}

}  // namespace
