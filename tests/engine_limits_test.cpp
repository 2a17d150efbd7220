// Inputs that once crashed the engine: a hook that calls itself, a file nested absurdly deep,
// a run or a time scale far beyond any game.
#include <gtest/gtest.h>

#include <string>

#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

using namespace pt;

namespace {

class LimitsTest : public pt::testing::EngineTest {};

TEST_F(LimitsTest, ButtonWhoseHookPressesItselfIsCutOffWithAnErrorLine) {
    // The expected text is a prefix of the full message counted further down, so both must change
    // together if the nesting limit or the wording changes.
    expect_error("Event hook nested more than 16 deep");
    // The button's hook targets the button's own object and names press, so a single press would
    // call itself without end if nothing cut the chain.
    std::string file =
        write_content("scenes/loop.json", R"({"objects": [{"name": "B", "components": [
        {"type": "Button", "fields": {"on_click": [{"target": "B", "component": "Button", "operation": "press"}]}}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now(file, LoadMode::single), nullptr);
    find_object("B")->get_component<Button>()->press();
    // Exactly one line: the call past the limit is skipped and logged, and the levels above it
    // return without logging again.
    EXPECT_EQ(
        log::count("Event hook nested more than 16 deep (a hook that calls itself?); call skipped"),
        1u);
    frames(1);  // and the game goes on
}

TEST_F(LimitsTest, SceneFileNestedTooDeepIsRefusedWithAnError) {
    expect_error("deep.json: nested more than 128 levels deep");
    // The brackets are never closed, so the text is bad JSON too. The message counted below shows
    // that depth stopped the parse, at 128 of 200000 levels.
    std::string deep(200000, '[');
    std::string file = write_content("scenes/deep.json", R"({"objects": )" + deep);
    EXPECT_EQ(engine_.scenes().load_file_now(file, LoadMode::single), nullptr);
    EXPECT_EQ(log::count(file + ": nested more than 128 levels deep"), 1u);
}

class LimitsStepCounter : public Behaviour {
  public:
    int steps = 0;
    void fixed_update() override { ++steps; }
};
OWN_COMPONENT(LimitsStepCounter)

TEST_F(LimitsTest, HugeTimeScaleRunsAtMostAThirdOfASecondOfFixedStepsPerFrame) {
    GameObject& o = engine_.world().create_object("O", *scene_);
    engine_.world().activate_new(o);
    auto* counter = o.add_component<LimitsStepCounter>();
    engine_.step();  // started
    time::set_scale(1.0e6f);
    engine_.step();
    // A third of a second holds 16.67 steps of 0.02 s: 16 whole ones, or 17 when time left over
    // from the frame before completes another.
    EXPECT_GE(counter->steps, 16);
    EXPECT_LE(counter->steps, 17);  // ceil((1/3) / 0.02)
}

TEST(HandleAcrossEngines, HandleKeptFromAnEarlierEngineReadsEmptyInTheNext) {
    Ref<GameObject> kept;
    {
        // The inner block destroys the first engine while the handle lives on outside it.
        engine::Engine first;
        auto& scene = first.world().new_scene("One", 0, true);
        kept = first.world().create_object("Old", scene);
        EXPECT_TRUE(kept);
    }
    engine::Engine second;
    auto& scene = second.world().new_scene("Two", 0, true);
    second.world().create_object("New", scene);  // takes the same slot
    // The slot is occupied again, so a handle that checked the slot alone would now read as "New".
    EXPECT_FALSE(kept);
}

}  // namespace
