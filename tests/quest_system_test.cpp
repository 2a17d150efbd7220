// The quest chain of the quest gameplay scene, on a small fixture: the cycle of templates,
// counting kills by kind, the quest HUD, badges, the next-quest countdown in real time, the
// dog's death and templates that break the rules.
#include <gmock/gmock.h>

#include "game/state/PrefsKeys.h"
#include "platform/animal_stats.h"
#include "platform/respawner.h"
#include "quest_fixture.h"

namespace {
using namespace quest_fixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Called after the quest system by the respawner's hook: what it sees of the reset step.
class ResetProbe : public pt::Behaviour {
  public:
    // The flags are static so that the test can read what the hook saw without keeping hold of the
    // component it added.
    static inline bool sawSilver = false, sawLine = false, sawEnded = false;
    void Look() {
        sawSilver = pt::prefs::get_int(Keys::Rewardsilver, 0) == 1;
        // Compares with the very last log line, so the reset step must log this line last before
        // the respawner reaches the probe's call.
        sawLine = pt::log::lines().back().text == "Called ResetScene";
        // Goes through the manager's own reference, so it also relies on the reset step ending the
        // quest while currentQuest still points at it.
        sawEnded = QuestManager::instance->currentQuest->Ended();
    }
    // The string must match the one the test passes to find_op, as the hook finds the method by
    // that name and not by its C++ symbol.
    static void reflect(pt::TypeBuilder<ResetProbe>& t) { t.op("Look", &ResetProbe::Look); }
};
OWN_COMPONENT(ResetProbe)

class QuestSystemTest : public QuestTest {
  protected:
    // Completes the current quest with the kills its targets ask for.
    void Complete() {
        // Copied by value because the kills below act on the live quest, and the last of them
        // takes the current quest away while the loop is still running.
        const std::map<Animals, int> left = Current().targets;
        for (const auto& [kind, count] : left) Kill(pt::enum_name(kind), count);
        // A fatal assertion in a helper returns from the helper alone, so a test goes on after a
        // failed Complete and may report follow-on failures.
        ASSERT_FALSE(Manager().currentQuest) << "the kills should have completed the quest";
    }
    // Runs until the manager has started its next quest (at most 30 s of real time).
    void UntilNextQuest() {
        // At 60 frames a second the limit is 1800 frames, well above the 1140 that the longest
        // delay of 19 s takes, so a quest that never comes fails the assertion instead of hanging
        // the run.
        for (int k = 0; k < 30 * 60 && !Manager().currentQuest; ++k) frames(1);
        ASSERT_TRUE(Manager().currentQuest);
    }
    std::size_t Logged(const std::string& line) { return pt::log::count(line); }
};

// The expected order fits (quests completed + 1) modulo the number of templates: with three
// templates, 0, 1, 2 and 3 completed quests give 1, 2, 0 and 1.
TEST_F(QuestSystemTest, FreshInstallPlaysTemplatesOneTwoZeroOneWithItsNumbersAndEvents) {
    Play();
    EXPECT_EQ(TextOf("Ui/Level"), "0");
    EXPECT_EQ(TextOf("Ui/Number"), "0");
    EXPECT_EQ(Manager().CurrentQuestID(), 1);
    EXPECT_EQ(TextOf("Ui/Objective/Text"), "Hunt three wolves");
    // Compares the addresses of the game objects, since a copy has the same content as its
    // template and differs in identity alone.
    EXPECT_NE(&Current().game_object(), &Manager().quests[1]->game_object())
        << "the manager plays a copy";
    // The targets map is filled on the running copy. A filled map here would mean that kills could
    // change the template and spoil its next turn in the cycle.
    EXPECT_TRUE(Manager().quests[1]->targets.empty()) << "the template stays untouched";

    Complete();
    EXPECT_EQ(TextOf("Ui/Level"), "1");
    EXPECT_EQ(TextOf("Ui/Number"), "1");
    EXPECT_EQ(Key(Keys::QuestCompleted), 1);
    EXPECT_EQ(Key(Keys::GoldCollected), 1);
    EXPECT_EQ(TextOf("Ui/Badges/Count"), "1");

    // Read after the first quest has ended and before the next begins, so the ID has to keep
    // naming the finished quest in between.
    std::vector<int> played = {Manager().CurrentQuestID()};
    for (int k = 0; k < 3; ++k) {
        UntilNextQuest();
        played.push_back(Manager().CurrentQuestID());
        // The fourth quest is left running: one completion before the loop and two inside it make
        // the three that the level, the number and the stored key show below.
        if (k < 2) Complete();
    }
    EXPECT_THAT(played, ElementsAre(1, 2, 0, 1));
    EXPECT_EQ(TextOf("Ui/Level"), "3") << "quests done, not the index of template 0";
    EXPECT_EQ(TextOf("Ui/Number"), "3");
    std::vector<std::string> events = Analytics();
    // The run logs seven events, four starts and three completions, and the first three show the
    // pattern. Were there fewer, resize would pad with empty strings and the comparison would fail
    // without reading past the end.
    events.resize(3);
    EXPECT_THAT(events, ElementsAre("Analytics: Quest_Started1", "Analytics: Quest_Completed1",
                                    "Analytics: Quest_Started2"));
    EXPECT_EQ(Key(Keys::QuestCompleted), 3);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(QuestSystemTest, ASingleTemplateIsPlayedEveryTime) {
    // With one template the cycle has nowhere else to go: (0 + 1) modulo 1 is 0, and so it stays
    // after each completion.
    Play({{"Only", {{"Fox", 1}}}});
    EXPECT_EQ(Manager().CurrentQuestID(), 0);
    Complete();
    UntilNextQuest();
    EXPECT_EQ(Manager().CurrentQuestID(), 0);
    // The list is compared whole, so a start or completion reported twice would fail here too.
    EXPECT_THAT(Analytics(), ElementsAre("Analytics: Quest_Started0", "Analytics: Quest_Completed0",
                                         "Analytics: Quest_Started0"));
}

TEST_F(QuestSystemTest, SlotsShowEachKindsCountAndExtraKillsOfOneKindStillComplete) {
    // The quest's total is the sum over its targets, 2 wolves + 1 fox = 3, and the percentage is
    // measured against that sum.
    Play({{"FoxAndWolves", {{"Wolf", 2}, {"Fox", 1}}}});
    EXPECT_EQ(TextOf("Ui/Info/Total"), "3");
    EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 0%");
    EXPECT_FALSE(Find("Ui/Info/Slot2").active_self()) << "one slot per target, the rest hidden";

    Kill("Wolf");
    EXPECT_EQ(TextOf("Ui/Info/Killed"), "1");
    EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 33.3%");
    // The bar gets the unrounded share: a fill taken from the shown 33.3 would be off by about
    // 0.0003, far outside the tolerance.
    EXPECT_NEAR(component_at<pt::Image>("Ui/Info/Bar").fill_amount(), 1.0f / 3, 1e-6);
    EXPECT_EQ(component_at<pt::Image>("Ui/Info/Slot0").sprite->name(), "Icon");
    EXPECT_EQ(TextOf("Ui/Info/Slot0/Required"), "2");
    EXPECT_EQ(TextOf("Ui/Info/Slot0/Killed"), "1");
    EXPECT_EQ(TextOf("Ui/Info/Slot1/Required"), "1");
    EXPECT_EQ(TextOf("Ui/Info/Slot1/Killed"), "0");
    EXPECT_TRUE(Find("Ui/Info/Slot1").active_self());

    // Completion looks at the sum of counted kills, not at each kind: 1 + 2 wolves reach the total
    // of 3 although the fox's slot still lacks its kill.
    Kill("Wolf", 2);  // three wolves and no fox
    EXPECT_FALSE(Manager().currentQuest);
    EXPECT_EQ(TextOf("Ui/Info/Slot0/Killed"), "3") << "a slot can show more than required";
    EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 100%");
    // The line logs what is left of the killed kind and is not held at zero: 2 wolves asked for
    // minus 3 killed gives -1.
    EXPECT_EQ(Logged("KILL : -1"), 1u);
    EXPECT_EQ(Key(Keys::QuestCompleted), 1);
}

TEST_F(QuestSystemTest, PercentageRoundsToOneDecimalWithHalvesToTheEvenNeighbour) {
    // Sixteen makes each kill worth 6.25 %, which binary floating point holds exactly, so one and
    // three kills land on true halves of a tenth.
    Play({{"Sixteen", {{"Wolf", 16}}}});
    Kill("Wolf");
    EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 6.2%") << "62.5 rounds to 62";
    EXPECT_EQ(Logged("6.2per"), 1u);
    Kill("Wolf", 2);
    EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 18.8%") << "187.5 rounds to 188";
    // The field holds the rounded value as well, not the exact 18.75, so readers of the field and
    // of the text agree.
    EXPECT_NEAR(Current().percentage, 18.8f, 1e-5);
}

// The shown percentage is the exact one, rounded: single precision once fell a hair off the
// halves (47 of 80 showed 58.7) and multiplied by 0.1 into long tails (3 of 32 showed 9.400001).
TEST(QuestPercentage, IsTheExactPercentageRoundedToOneDecimal) {
    struct Case {
        int achieved, total;
        const char* text;
    };
    // The rows cover halves going down (1 of 80 is 12.5 tenths, to 12) and up (3 of 80 is 37.5, to
    // 38), values under a tenth (1 of 2000 is 0.5 tenths, to 0), whole numbers shown without a
    // decimal, and 3 of 2, which is not capped at 100.
    const Case cases[] = {{0, 5, "0"},     {1, 3, "33.3"},   {2, 3, "66.7"},     {1, 16, "6.2"},
                          {3, 16, "18.8"}, {3, 32, "9.4"},   {7, 71, "9.9"},     {47, 80, "58.8"},
                          {1, 80, "1.2"},  {3, 80, "3.8"},   {5, 5, "100"},      {3, 2, "150"},
                          {1, 2000, "0"},  {3, 2000, "0.2"}, {999, 1000, "99.9"}};
    for (const Case& c : cases)
        EXPECT_EQ(QuestNumberText(QuestPercentage(c.achieved, c.total)), c.text)
            << c.achieved << " of " << c.total;
    // Every count of up to 200 targets: the text is the exact value rounded, halves to even.
    for (int total = 1; total <= 200; ++total) {
        for (int achieved = 0; achieved <= total; ++achieved) {
            // The reference value is worked out in integers, free of rounding error, in tenths of
            // a percent: 3 of 16 gives 3000 / 16 = 187 with rest 8. The largest product, 200000,
            // fits an int easily.
            const int scaled = achieved * 1000;
            int tenths = scaled / total;
            const int rest = scaled % total;
            // Doubling the rest compares it with one half without a division. For 3 of 16, 2 * 8
            // equals 16, a tie, and the odd 187 goes up to 188; for 1 of 16 the even 62 stays.
            if (2 * rest > total || (2 * rest == total && tenths % 2 == 1)) ++tenths;
            // A zero decimal is left out, so 1000 tenths read "100" and not "100.0".
            const std::string exact = std::to_string(tenths / 10) +
                                      (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
            // Fatal on purpose: the loops check 20300 pairs, and one broken rounding rule would
            // otherwise flood the report.
            ASSERT_EQ(QuestNumberText(QuestPercentage(achieved, total)), exact)
                << achieved << " of " << total;
        }
    }
}

TEST_F(QuestSystemTest, KillsOfUnlistedKindsOrOfObjectsWithoutAKindCountNothing) {
    expect_error("\"Animals/Rock\" has no AnimalType");
    expect_error("no animal was reported");
    Play({{"WolfPack", {{"Wolf", 3}}}});
    Kill("Bear");
    EXPECT_EQ(Current().KillsCounted(), 0);
    EXPECT_EQ(TextOf("Ui/Info/Killed"), "0");
    // Shows that the bear's death did reach the quest system, so the zero count comes from its
    // kind and not from a lost report.
    EXPECT_EQ(Logged("Target killed"), 1u);
    // This is the line a counted wolf would leave, 3 - 1 = 2; its absence shows that the bear was
    // not taken for one.
    EXPECT_EQ(Logged("KILL : 2"), 0u);

    // As a hook or a scenario calls them: a fault ends the call, and the game goes on.
    engine_.world().guarded(&Manager(), "hook",
                            [&] { Manager().AnimalKilled(&Find("Animals/Rock")); });
    engine_.world().guarded(&Current(), "hook", [&] { Current().OnTargetAchieved(nullptr); });
    EXPECT_EQ(Current().KillsCounted(), 0);
    std::vector<std::string> errors = Errors();
    // Fatal because the lines below index both entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("\"Animals/Rock\" has no AnimalType"));
    EXPECT_THAT(errors[1], HasSubstr("no animal was reported"));
}

TEST_F(QuestSystemTest, CompletionPaysAGoldBadgeUnlessTheDogDiedSinceTheLast) {
    struct Case {
        int rewardSilver;
        int goldAfter;
    };
    for (const Case c : {Case{0, 6}, Case{1, 5}}) {
        SCOPED_TRACE(c.rewardSilver);
        // The keys are stored before Play because the scene shows them as it starts: the badge
        // count must read 5 before any kill.
        pt::prefs::set_int(Keys::QuestCompleted, 2);
        pt::prefs::set_int(Keys::GoldCollected, 5);
        pt::prefs::set_int(Keys::Rewardsilver, c.rewardSilver);
        Play();
        EXPECT_EQ(TextOf("Ui/Badges/Count"), "5");
        Complete();
        EXPECT_EQ(Key(Keys::QuestCompleted), 3);
        EXPECT_EQ(Key(Keys::GoldCollected), c.goldAfter);
        EXPECT_EQ(TextOf("Ui/Badges/Count"), std::to_string(c.goldAfter));
        // Checked in both cases, so the effect belongs to completing a quest and does not depend
        // on the badge.
        EXPECT_TRUE(Active("Fx"));
    }
}

TEST_F(QuestSystemTest, ALateOrSecondCompletionReportPaysAndCountsOnce) {
    Play({{"Pair", {{"Wolf", 2}}}});
    // Keeps its own reference, since completion empties the manager's currentQuest and the late
    // report below needs the quest it was meant for.
    pt::Ref<Quest> quest = Manager().currentQuest;
    Kill("Wolf", 2);
    ASSERT_EQ(Key(Keys::QuestCompleted), 1);

    quest->OnTargetAchieved(&Find("Animals/Wolf"));  // a report that still holds the quest
    // With no current quest, a second completion has to change nothing: no key, no badge and no
    // further event.
    Manager().OnQuestCompleted();
    EXPECT_EQ(Key(Keys::QuestCompleted), 1);
    EXPECT_EQ(Key(Keys::GoldCollected), 1);
    EXPECT_EQ(quest->KillsCounted(), 2);
    EXPECT_EQ(Logged("Analytics: Quest_Completed0"), 1u);
}

TEST_F(QuestSystemTest, NextQuestComesFifteenToNineteenRealSecondsLaterEvenWhilePaused) {
    Play();
    Complete();
    const float delay = Manager().NextQuestDelay();
    EXPECT_GE(delay, 15.0f);
    EXPECT_LE(delay, 19.0f);
    // The cast drops any fraction, so equality holds for whole numbers alone; the countdown text
    // below relies on that.
    EXPECT_EQ(delay, static_cast<int>(delay)) << "a whole number of seconds";
    EXPECT_EQ(TextOf("Ui/Next/Seconds"), std::to_string(static_cast<int>(delay)));

    // Taken before any further frame runs, so that the difference measured below is the delay
    // itself.
    const double completedAt = pt::time::real_since_start();
    GamePlayUIHandler::GPH->Pause();
    RealSeconds(3);  // the pause dialogue has slowed the game to a thousandth
    ASSERT_FLOAT_EQ(pt::time::scale(), 0.001f);
    // A delay of 17 would now show 14. On game time the countdown would have moved by 0.003 s and
    // still show about the full delay.
    EXPECT_EQ(TextOf("Ui/Next/Seconds"), std::to_string(static_cast<int>(delay) - 3));

    Kill("Wolf");  // between quests: nothing to count
    // The three reports come from the wolves that completed the quest; the fourth wolf adds none.
    EXPECT_EQ(Logged("Target killed"), 3u);

    while (!Manager().currentQuest) frames(1);
    // The next quest can start only on a frame, so the measured time may miss the delay by about
    // one; the tolerance is a frame and a half.
    EXPECT_NEAR(pt::time::real_since_start() - completedAt, delay, 1.5 / 60);
    EXPECT_FALSE(Active("Ui/Next"));
    EXPECT_EQ(TextOf("Ui/Next/Seconds"), "0");
    // The wolf killed during the countdown must not be credited to the quest that follows it.
    EXPECT_EQ(Current().KillsCounted(), 0);
    EXPECT_EQ(Key(Keys::QuestCompleted), 1);

    // The banner of the new quest runs in game time and crawls under the pause.
    EXPECT_TRUE(Active("Ui/Objective"));
    // Five real seconds are 0.005 s of game time at this scale, nowhere near the four seconds the
    // banner stays up.
    RealSeconds(5);
    EXPECT_TRUE(Active("Ui/Objective"));
}

TEST_F(QuestSystemTest, ObjectiveBannerThenInfoAndTheFadeRunInGameTime) {
    Play();
    EXPECT_TRUE(Active("Ui/Objective"));
    EXPECT_FALSE(Active("Ui/Info"));
    // The steps add up to 1.45, 1.55, 3.95, 4.05, 4.95 and 5.05 s, one just before and one just
    // after each change: the fade comes at 1.5 s, the banner gives way to the info at 4 s and the
    // fade goes at 5 s.
    GameSeconds(1.45);
    EXPECT_FALSE(Active("Ui/Fade"));
    GameSeconds(0.1);
    EXPECT_TRUE(Active("Ui/Fade"));
    GameSeconds(2.4);
    EXPECT_TRUE(Active("Ui/Objective"));
    GameSeconds(0.1);
    EXPECT_FALSE(Active("Ui/Objective"));
    EXPECT_TRUE(Active("Ui/Info"));
    GameSeconds(0.9);
    EXPECT_TRUE(Active("Ui/Fade"));
    GameSeconds(0.1);
    EXPECT_FALSE(Active("Ui/Fade"));
}

TEST_F(QuestSystemTest, DeathResetsTheSceneOnceAndTheSameTemplateRestartsAndPaysSilver) {
    Play();
    Kill("Wolf");
    pt::Respawner& respawner = component_at<pt::Respawner>("Respawn");
    // The fatal damage makes the first of the three death reports counted below; the two direct
    // calls make the others.
    component_at<pt::AnimalStats>("Dog").damage(1000);
    respawner.on_character_dead();  // more reports of the same death
    respawner.on_character_dead();
    // Stops just short of the three-second wait; the 0.2 s step further down crosses it.
    GameSeconds(2.9);
    EXPECT_EQ(Logged("Called ResetScene"), 0u);
    // The key reads -1 until something stores it, so silver is granted by the reset and not at the
    // moment of death.
    EXPECT_EQ(Key(Keys::Rewardsilver), -1);
    GameSeconds(0.2);
    EXPECT_EQ(Logged("Called OnCharacter dead"), 3u);
    EXPECT_EQ(Logged("Called ResetScene"), 1u);
    EXPECT_EQ(Key(Keys::Rewardsilver), 1);

    // The respawner reference belongs to the scene that this frame replaces and must not be used
    // from here on; the helpers below look their objects up again.
    frames(1);  // the reloaded scene: the same template from zero kills
    EXPECT_EQ(Manager().CurrentQuestID(), 1);
    EXPECT_EQ(Current().KillsCounted(), 0);
    EXPECT_EQ(TextOf("Ui/Info/Killed"), "0");
    EXPECT_EQ(Logged("Analytics: Quest_Started1"), 2u);
    // Longer than the three-second wait, so a reset still pending from one of the extra reports
    // would show up here.
    GameSeconds(5);
    EXPECT_EQ(Logged("Called ResetScene"), 1u) << "one reset per death";

    Complete();
    EXPECT_EQ(Key(Keys::QuestCompleted), 1);
    EXPECT_EQ(Key(Keys::GoldCollected), -1) << "no badge after a death";
    RealSeconds(5.1);
    EXPECT_TRUE(Active("Ui/Silver"));
    EXPECT_FALSE(Active("Ui/Gold"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(QuestSystemTest, TheResetStepSetsSilverLogsThenAbandonsTheQuestInThatOrder) {
    Play();
    pt::Respawner& respawner = component_at<pt::Respawner>("Respawn");
    // The quest system's call comes first in the respawner's hook: a call the scene wires
    // after it sees its whole step done.
    pt::GameObject& probe = Find("Camera");
    probe.add_component<ResetProbe>();
    respawner.on_reset.add(
        {&probe, &pt::type_of<ResetProbe>(), pt::type_of<ResetProbe>().find_op("Look"), {}});
    // Held here so that the quest can still be asked after the reset has let go of it.
    pt::Ref<Quest> quest = Manager().currentQuest;
    // Called directly, which skips the wait after a death and lets the flags be read at once.
    respawner.reset_scene();
    EXPECT_TRUE(ResetProbe::sawSilver);
    EXPECT_TRUE(ResetProbe::sawLine);
    EXPECT_TRUE(ResetProbe::sawEnded);
    EXPECT_TRUE(quest->Ended());
    Kill("Wolf");
    EXPECT_EQ(quest->KillsCounted(), 0) << "an abandoned quest counts nothing";
}

TEST_F(QuestSystemTest, AttackButtonsFollowTheQuestsCompletedAndLeaveButtonTwoAlone) {
    struct Row {
        int completed;
        bool shown[5];  // button 2 is checked against what the scene gave it
        const char* log;
    };
    // Entry 2 of each row is a filler that the loop over buttons 0, 1, 3 and 4 skips.
    const Row rows[] = {{3, {false, false, false, true, true}, "Working Condition"},
                        {4, {true, false, false, false, true}, "Working Condition2"},
                        {7, {true, true, false, true, true}, "Working Condition2"}};
    for (const Row& row : rows) {
        // Both starting states are tried, because code that forced button 2 on, or off, would go
        // unnoticed in one of them.
        for (bool button2 : {true, false}) {
            SCOPED_TRACE(std::to_string(row.completed) + (button2 ? " button 2 shown" : ""));
            // Each pass expects exactly one line of each kind, so lines from the pass before must
            // be gone.
            pt::log::clear();
            pt::prefs::set_int(Keys::QuestCompleted, row.completed);
            pt::prefs::set_int(Keys::FirstAttempt, 2);  // hold the quests back
            Play(ThreeQuests(), 2);
            // Set before the quests go active, as the point is that their start leaves this button
            // as it finds it.
            Find("Ui/Controls/A2").set_active(button2);
            Find("Quests").set_active(true);
            for (int b : {0, 1, 3, 4})
                EXPECT_EQ(Find("Ui/Controls/A" + std::to_string(b)).active_self(), row.shown[b])
                    << "button " << b;
            EXPECT_EQ(Find("Ui/Controls/A2").active_self(), button2);
            EXPECT_EQ(Logged("Working Outside"), 1u);
            EXPECT_EQ(Logged(row.log), 1u);
        }
    }
}

TEST_F(QuestSystemTest, TemplatesThatBreakTheRulesAreReportedAndStillPlaySafely) {
    struct Case {
        std::vector<std::pair<std::string, int>> targets;
        const char* error;
        int threshold;
    };
    // The thresholds show what survives: of two entries for a kind the first counts (1, not 3), an
    // entry with count 0 is dropped and the fox remains, and an empty list gives 0.
    const Case cases[] = {
        {{{"Wolf", 1}, {"Wolf", 2}}, "field \"questTargets[1]\": Wolf is listed twice", 1},
        {{{"Wolf", 0}, {"Fox", 1}},
         "field \"questTargets[0]\": the count of Wolf must be above 0",
         1},
        {{}, "field \"questTargets\": no usable target", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        expect_error(c.error);
        pt::log::clear();
        // A name of its own for each case ties the reported error to the template just played.
        const std::string name = "Broken" + std::to_string(n++);
        Play({{name, c.targets}});
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_THAT(Errors()[0], HasSubstr("object \"" + name + "\", component Quest, "));
        EXPECT_THAT(Errors()[0], HasSubstr(c.error));
        EXPECT_EQ(Current().Threshold(), c.threshold);
        // The empty case needs this most: its threshold is 0, so zero kills already reach it, and
        // a completion check run for an unlisted kind would end the quest.
        Kill("Bear");
        EXPECT_TRUE(Manager().currentQuest) << "no kill of an unlisted kind completes it";
        // With no targets the share would be 0 of 0, and it must still read 0%.
        EXPECT_EQ(TextOf("Ui/Info/Percentage"), "Quest Completed 0%");
    }
}

TEST_F(QuestSystemTest, AManagerWithoutTemplatesSaysSoAndTheSceneGoesOn) {
    expect_error("quests");
    Play({});
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("quests"));
    EXPECT_FALSE(Manager().currentQuest);
    // A kill with no quest running must pass quietly; the key below still reads -1, so nothing was
    // ever stored for it.
    Kill("Wolf");
    frames(2);
    EXPECT_EQ(Key(Keys::QuestCompleted), -1);
}

}  // namespace
