// Live reload under a running headless engine: a scene file or a template edited on the disk is
// loaded again with the dog where it stood, and a file that does not load leaves the game as it
// was with the error kept for the screen.
#include "engine/scene_watch.h"

#include <gtest/gtest.h>

#include "platform/object.h"
#include "test_support.h"

using namespace pt;

namespace {

// A sign with a number on it and a piece it points at; `jump` sends the dog there on the
// object's second frame, as a level sends the dog to its start when its tasks begin.
class WatchProbe : public Behaviour {
  public:
    int count = 0;
    Ref<GameObject> piece;
    bool jump = false;
    Vec3 to{0, 0, 0};
    int frames = 0;
    void update() override {
        if (++frames != 2 || !jump) return;
        if (GameObject* dog = find_with_tag("Player")) dog->transform().set_position(to);
    }
    static void reflect(TypeBuilder<WatchProbe>& t) {
        t.field("count", &WatchProbe::count)
            .field("piece", &WatchProbe::piece)
            .field("jump", &WatchProbe::jump)
            .field("to", &WatchProbe::to);
    }
};
OWN_COMPONENT(WatchProbe)

std::string town(const std::string& sign_fields, const std::string& extra = "") {
    return R"({"objects": [
        {"name": "Dog", "tag": "Player"},
        {"name": "Sign", "components": [{"type": "WatchProbe", "fields": )" +
           sign_fields + "}]}" + extra + "]}";
}

std::string piece(const std::string& count) {
    return R"({"objects": [{"name": "Piece", "components": [{"type": "WatchProbe", "fields": {"count": )" +
           count + "}}]}]}";
}

class SceneWatchTest : public pt::testing::EngineTest {
  protected:
    SceneWatchTest() {
        write_content("scenes/town.json", town(R"({"count": 1, "piece": "template:Piece"})"));
        write_content("templates/Piece.json", piece("1"));
        write_content("flows/test.json",
                      R"({"scenes": [{"name": "Town", "file": "scenes/town.json"}]})");
        EXPECT_TRUE(engine_.scenes().use_flow("test"));
        engine_.world().remove_scene(*scene_);
        engine_.scenes().load(0, LoadMode::single);
        engine_.scenes().end_of_frame();
        frames(1);
        watcher_.check();  // the files as they were loaded
    }
    // Between two frames, as the window calls it.
    void frames_watched(int n) {
        for (int i = 0; i < n; ++i) {
            watcher_.check();
            frames(1);
        }
    }
    static WatchProbe& probe(const std::string& path) {
        GameObject* o = find_object(path);
        EXPECT_NE(o, nullptr) << path;
        return *o->get_component<WatchProbe>();
    }
    static Vec3 dog_at() { return find_object("Dog")->transform().position(); }

    engine::SceneWatcher watcher_{engine_, 0};
};

TEST_F(SceneWatchTest, AnEditedSceneIsLoadedAgainWithTheDogWhereItStood) {
    find_object("Dog")->transform().set_position({5, 0, 3});
    frames_watched(1);
    write_content("scenes/town.json", town(R"({"count": 2, "piece": "template:Piece"})",
                                           R"(, {"name": "Bench", "position": [1, 0, 1]})"));
    frames_watched(2);
    EXPECT_EQ(watcher_.reloads(), 1);
    EXPECT_EQ(watcher_.error(), "");
    EXPECT_EQ(probe("Sign").count, 2);
    EXPECT_NE(find_object("Bench"), nullptr);
    EXPECT_EQ(dog_at(), Vec3(5, 0, 3));
    EXPECT_EQ(scenes::active_name(), "Town");

    // Untouched files, or the same bytes written again, load nothing.
    write_content("scenes/town.json", town(R"({"count": 2, "piece": "template:Piece"})",
                                           R"(, {"name": "Bench", "position": [1, 0, 1]})"));
    frames_watched(3);
    EXPECT_EQ(watcher_.reloads(), 1);
}

TEST_F(SceneWatchTest, TheDogStaysPutWhenTheReloadedSceneSendsItToTheStart) {
    find_object("Dog")->transform().set_position({5, 0, 3});
    write_content("scenes/town.json", town(R"({"count": 1, "jump": true, "to": [40, 0, 40]})"));
    frames_watched(4);
    ASSERT_EQ(watcher_.reloads(), 1);
    EXPECT_EQ(dog_at(), Vec3(5, 0, 3));
    // Once given back, the dog's place is the game's again.
    find_object("Dog")->transform().set_position({9, 0, 9});
    frames_watched(2);
    EXPECT_EQ(dog_at(), Vec3(9, 0, 9));
}

TEST_F(SceneWatchTest, AFileThatDoesNotLoadKeepsTheRunningGameAndSaysWhy) {
    expect_error("Not reloaded, the game goes on as it was");
    Ref<GameObject> sign(find_object("Sign"));
    write_content("scenes/town.json", town(R"({"count": "many"})"));
    frames_watched(3);
    EXPECT_EQ(watcher_.reloads(), 0);
    ASSERT_TRUE(sign) << "the running scene was replaced";
    EXPECT_EQ(probe("Sign").count, 1);
    for (const char* named : {"town.json", "Sign", "count"})
        EXPECT_NE(watcher_.error().find(named), std::string::npos) << watcher_.error();
    std::size_t said = 0;
    for (const std::string& line : errors_.lines)
        said += line.find("Not reloaded") != std::string::npos;
    EXPECT_EQ(said, 1u) << "the same error is said once, not every look";

    write_content("scenes/town.json", town(R"({"count": 3, "piece": "template:Piece"})"));
    frames_watched(1);
    EXPECT_EQ(watcher_.reloads(), 1);
    EXPECT_EQ(watcher_.error(), "");
    EXPECT_EQ(probe("Sign").count, 3);
}

TEST_F(SceneWatchTest, ATemplateTheSceneUsesIsReadAgain) {
    write_content("templates/Piece.json", piece("7"));
    frames_watched(1);
    ASSERT_EQ(watcher_.reloads(), 1);
    EXPECT_EQ(probe("Sign").piece->get_component<WatchProbe>()->count, 7);

    // A broken template: the scene keeps the one it was built with.
    expect_error("Not reloaded");
    write_content("templates/Piece.json", piece("\"seven\""));
    frames_watched(1);
    EXPECT_EQ(watcher_.reloads(), 1);
    EXPECT_NE(watcher_.error().find("Piece.json"), std::string::npos) << watcher_.error();
    ASSERT_TRUE(probe("Sign").piece);
    EXPECT_EQ(probe("Sign").piece->get_component<WatchProbe>()->count, 7);
}

}  // namespace
