// The task sequencer on a small level scene: the level start with either actor, the
// companion's start pose, advancing with and without an opening delay, two advances in one
// opening, and advancing past the last task.
#include <gmock/gmock.h>

#include "gameplay_fixture.h"
#include "platform/time.h"

namespace {

class TaskHandelerTest : public pt::testing::LevelTasksTest {
  protected:
    // Loads the level and enables level 0's sequencer, as showButtons does; its level start
    // runs on the next frame and its zero-delay switches on the frame after.
    void startLevel(const std::string& level0 = "") {
        load_tasks(level0);
        tasks0().set_enabled(true);
        frames(2);
    }
    static bool near(pt::Vec3 a, pt::Vec3 b) { return glm::length(a - b) < 1e-4f; }
    static bool sameTurn(pt::Quat a, pt::Quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }
    static bool controlsShown() {
        return obj("Canvas/TaskPanel").active_self() && obj("Markers").active_self() &&
               obj("Canvas/DogControls").transform().local_scale().x == 1.0f;
    }
    static bool controlsHidden() {
        return !obj("Canvas/TaskPanel").active_self() && !obj("Markers").active_self() &&
               obj("Canvas/DogControls").transform().local_scale().x == 0.0f;
    }
    static const std::string& panelText() {
        return component_at<pt::Text>("Canvas/TaskPanel/Text").text;
    }
};

TEST_F(TaskHandelerTest, LevelStartsWithTheParrotAtItsSpawn) {
    startLevel();  // the defaults: start with the parrot, place it
    LevelManager& m = manager();
    EXPECT_TRUE(m.parrotActiveFlag);
    EXPECT_TRUE(parrotShown());
    EXPECT_FALSE(obj("Dog").active_self()) << "the dog is switched off";
    EXPECT_TRUE(near(obj("Parrot").transform().position(), pt::Vec3(10, 5, 10)));
    EXPECT_TRUE(sameTurn(obj("Parrot").transform().rotation(),
                         obj("Spawns/Parrot").transform().rotation()));
    EXPECT_TRUE(near(obj("Dog").transform().position(), pt::Vec3(100, 0, 0))) << "not placed";
    EXPECT_TRUE(obj("Canvas/TaskPanel").active_self());
    EXPECT_EQ(panelText(), "Task 0 text");
    EXPECT_TRUE(obj("Level0/Task0").active_self());
    EXPECT_FALSE(obj("Level0/Task1").active_self());
    EXPECT_EQ(errors().size(), 0u);
}

TEST_F(TaskHandelerTest, LevelStartsWithTheDogAtItsSpawnAndTheParrotHiddenWhereItWas) {
    startLevel(R"("startWithParrot": false, "IsParrotUsed": false, "IsPlayerUsed": true)");
    EXPECT_FALSE(manager().parrotActiveFlag);
    EXPECT_TRUE(dogInControl());
    EXPECT_TRUE(parrotHidden());
    EXPECT_TRUE(near(obj("Dog").transform().position(), pt::Vec3(-3, 0, 4)));
    EXPECT_TRUE(
        sameTurn(obj("Dog").transform().rotation(), obj("Spawns/Dog").transform().rotation()));
    EXPECT_TRUE(near(obj("Parrot").transform().position(), pt::Vec3(7, 3, 0)));
    EXPECT_EQ(pt::MarkerHud::instance()->player.get(), &obj("Dog"));
}

TEST_F(TaskHandelerTest, CompanionTakesItsStartPoseAfterTheDelay) {
    struct Case {
        const char* fields;
        bool moved;
        bool shown;
    } cases[] = {
        {R"("AIKisEnable": true, "AIKidEnableInStart": false, "delay": 1.5)", true, false},
        {R"("AIKisEnable": true, "AIKidEnableInStart": true, "delay": 1.5)", true, true},
        {R"("AIKisEnable": false, "AIKidEnableInStart": true, "delay": 1.5)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        startLevel(c.fields);
        seconds(1.3);
        EXPECT_TRUE(near(obj("Kid").transform().position(), pt::Vec3(-5, 0, -5)));
        EXPECT_FALSE(obj("Kid").active_self());
        seconds(0.3);
        EXPECT_EQ(near(obj("Kid").transform().position(), pt::Vec3(2, 0, 8)), c.moved);
        EXPECT_EQ(obj("Kid").active_self(), c.shown);
    }
}

TEST_F(TaskHandelerTest, AdvanceWithoutDelayBringsTheControlsBackNextFrame) {
    startLevel(R"("startWithParrot": false)");
    ASSERT_TRUE(controlsShown());
    tasks0().StartNewTask(0);
    EXPECT_TRUE(controlsHidden());
    EXPECT_FALSE(obj("Level0/Task0").active_self());
    EXPECT_TRUE(obj("Level0/Task1").active_self());
    EXPECT_EQ(tasks0().taskNo, 1);
    frames(1);
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(panelText(), "Task 1 text");
}

TEST_F(TaskHandelerTest, AdvanceWithDelayKeepsEverythingHiddenWhileTheNextTaskOpens) {
    startLevel(R"("startWithParrot": false)");
    tasks0().StartNewTask(3);
    seconds(2.9);
    EXPECT_TRUE(controlsHidden());
    EXPECT_TRUE(obj("Level0/Task1").active_self()) << "its objects are there from the start";
    // The opening hands control to the parrot: its controls are the ones that come back.
    manager().ParrotEnable(0);
    seconds(0.2);
    EXPECT_TRUE(obj("Canvas/TaskPanel").active_self());
    EXPECT_TRUE(obj("Markers").active_self());
    EXPECT_TRUE(obj("Canvas/ParrotControls").active_self());
    EXPECT_EQ(obj("Canvas/DogControls").transform().local_scale().x, 0.0f) << "not the dog's";
    EXPECT_EQ(panelText(), "Task 1 text");
}

TEST_F(TaskHandelerTest, TwoAdvancesInOneOpeningShowTheNewestTask) {
    startLevel(R"("startWithParrot": false)");
    tasks0().StartNewTask(3);
    seconds(1);
    tasks0().StartNewTask(3);
    EXPECT_FALSE(obj("Level0/Task1").active_self());
    EXPECT_TRUE(obj("Level0/Task2").active_self());
    seconds(2.1);  // the first opening ends
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(panelText(), "Task 2 text");
    seconds(1);  // the second one too, with the same task
    EXPECT_EQ(panelText(), "Task 2 text");
    EXPECT_EQ(errors().size(), 0u);
}

TEST_F(TaskHandelerTest, AdvancingPastTheLastTaskIsASceneFaultThatChangesNothing) {
    expect_error("component TaskHandeler, field levelTask[3]");
    startLevel(R"("startWithParrot": false, "taskNo": 2)");
    ASSERT_TRUE(obj("Level0/Task2").active_self());
    ASSERT_TRUE(controlsShown());
    // As a trigger in the last task would call it, through an event hook.
    pt::EventHook hook;
    hook.add({pt::Ref<pt::GameObject>(obj("Level0")), &pt::type_of<TaskHandeler>(),
              pt::type_of<TaskHandeler>().find_op("StartNewTask"), pt::Value(0.0f)});
    hook.invoke();
    EXPECT_EQ(errors_mentioning("component TaskHandeler, field levelTask[3]"), 1u);
    EXPECT_EQ(tasks0().taskNo, 2);
    EXPECT_TRUE(obj("Level0/Task2").active_self()) << "the last task goes on";
    frames(2);
    EXPECT_TRUE(controlsShown()) << "the player keeps the controls";
    EXPECT_EQ(panelText(), "Task 2 text");
    // And the level can still be played: the manager's switches work as before.
    manager().PlayerDisable(0);
    frames(1);
    EXPECT_FALSE(obj("Dog").active_self());
}

}  // namespace
