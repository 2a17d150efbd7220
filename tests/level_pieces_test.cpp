// Level pieces that need a partner in their level (a ring its RingCounter, a drop point its
// CookiesCounter, a cage the Cage chooser): a level names each piece left without one when it
// starts, in words that say what to add, and a piece reached without one says the same.
#include <gmock/gmock.h>

#include "gameplay_fixture.h"

using namespace pt;
using pt::testing::component;
using pt::testing::GameplayScene;
using pt::testing::json;
using pt::testing::List;
using pt::testing::node;

namespace {

class LevelPiecesTest : public pt::testing::GameplayTest {
  protected:
    static json ring(const std::string& name) { return node(name, {component("ringCollectable")}); }
    static json drop(const std::string& name) { return node(name, {component("Cookiestrigger")}); }
    static json cage(const std::string& name) { return node(name, {component("CageTrigger")}); }
    static json partner(const std::string& name, const std::string& type) {
        return node(name, {component(type)});
    }
};

TEST_F(LevelPiecesTest, APieceWithoutAPartnerLiveByItsTaskIsNamedWhenTheLevelStarts) {
    struct Case {
        const char* what;
        List task0, task1;              // the objects of the level's two tasks
        List outside;                   // components on the level's root, outside its tasks
        List other_level;               // objects of the second level's task
        std::vector<std::string> said;  // one error line with all of these; none when empty
    };
    const std::vector<Case> cases = {
        {"rings and no ring counter",
         {ring("Ring0"), ring("Ring1"), ring("Ring2")},
         {},
         {},
         {},
         {"Gameplay: object \"Level0/Task0/Ring0\" (and 2 more like it), component "
          "ringCollectable: no RingCounter in level \"Level0\", so passing its rings would "
          "count nothing and never end the level; add an object with a RingCounter beside the "
          "rings, listing every ring in \"rings\""}},
        {"the ring counter comes with a later task",
         {ring("Ring0")},
         {partner("Counter", "RingCounter")},
         {},
         {},
         {"object \"Level0/Task0/Ring0\", component ringCollectable: its RingCounter "
          "(\"Level0/Task1/Counter\") comes only in task 2 of level \"Level0\" "
          "(\"Level0/Task1\"), after this piece in task 1",
          "move the RingCounter into this piece's task"}},
        {"another level's counter counts nothing here",
         {ring("Ring0")},
         {},
         {},
         {partner("Counter", "RingCounter")},
         {"object \"Level0/Task0/Ring0\", component ringCollectable: no RingCounter in level "
          "\"Level0\""}},
        {"a drop point and no item counter",
         {},
         {drop("Bin")},
         {},
         {},
         {"object \"Level0/Task1/Bin\", component Cookiestrigger: no CookiesCounter in level "
          "\"Level0\", so an item brought there would count nothing; add an object with a "
          "CookiesCounter beside the drop point"}},
        {"a cage and no chooser",
         {cage("CageA")},
         {},
         {},
         {},
         {"object \"Level0/Task0/CageA\", component CageTrigger: no Cage in level \"Level0\""}},
        {"every partner in place: in the same task, an earlier one, or outside the tasks",
         {partner("Rings", "RingCounter"), cage("CageA"), partner("Chooser", "Cage")},
         {ring("Ring0"), drop("Bin")},
         {component("CookiesCounter")},
         {},
         {}},
    };
    expect_error("component");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log::clear();
        std::vector<pt::testing::LevelSettings> levels(2);
        levels[0].tasks = {"First", "Second"};
        GameplayScene scene(levels);
        scene.set("Level0/Task0", "children", c.task0).set("Level0/Task1", "children", c.task1);
        scene.set("Level1/Task0", "children", c.other_level);
        if (!c.outside.empty()) scene.with("Level0", c.outside);
        load(scene);
        frames(1);
        const std::vector<std::string> lines = errors();
        if (c.said.empty()) {
            EXPECT_THAT(lines, ::testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        for (const std::string& s : c.said) EXPECT_THAT(lines[0], ::testing::HasSubstr(s));
    }
}

// Reached all the same, a ring without its counter ends that call with the same advice, not
// with the name of a static the designer never sees.
TEST_F(LevelPiecesTest, ARingPassedWithNoCounterSaysWhatCountsRings) {
    expect_error("no RingCounter");
    load_with(R"({"name": "Ring0", "components": [
        {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
        {"type": "AudioSource", "fields": {"clip": "Ding", "play_on_awake": false}},
        {"type": "ringCollectable"}]})");
    move("Dog", {0, 0, 0});
    ASSERT_EQ(errors_mentioning("Scene fault"), 1u) << ::testing::PrintToString(errors());
    EXPECT_EQ(errors_mentioning("object \"Ring0\", component ringCollectable"), 1u);
    EXPECT_EQ(errors_mentioning("the ring was passed, but no RingCounter is counting"), 1u);
    EXPECT_EQ(errors_mentioning("RingCounter.instance"), 0u);
}

}  // namespace
