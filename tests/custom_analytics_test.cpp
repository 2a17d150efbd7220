/*
 * Runs the CustomAnalytics operations and compares the exact lines they leave in the debug log,
 * first through the default sink and then through sinks that throw. Text flows from an operation
 * to the current sink and on to the log, where the tests read it back by level. Sink and log are
 * shared by all the tests here, so the fixture clears the log before each one, and afterwards
 * restores the default sink and clears the log again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/services/CustomAnalytics.h"
#include "platform/log.h"

namespace {

// Keeps the order in which the lines were logged, so comparing the result with a vector checks
// sequence and count as well as wording.
std::vector<std::string> logged_texts(pt::log::Level level) {
    std::vector<std::string> out;
    for (const auto& line : pt::log::lines())
        if (line.level == level) out.push_back(line.text);
    return out;
}

class CustomAnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override { pt::log::clear(); }
    // Runs even when an assertion has failed, so a throwing sink set by one test cannot stay in
    // place for the next.
    void TearDown() override {
        CustomAnalytics::setSink(nullptr);
        pt::log::clear();
    }
};

TEST_F(CustomAnalyticsTest, EachOperationWritesItsLinesInOrder) {
    // `lines` is the complete info output of `call`, not a sample of it: an extra line fails the
    // row, and an empty list means that the operation logs nothing at info level.
    struct Row {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> lines;
    };
    const std::vector<Row> rows = {
        {"started, two arguments",
         [] { CustomAnalytics::logLevelStarted("Forest Run", "4"); },
         {"Analytics: level_started_Forest_Run_4", "Analytics: logLevelStarted:Forest_Run:4"}},
        {"started, world not written",
         [] { CustomAnalytics::logLevelStarted("Big W", "Forest Run", "4"); },
         {"Analytics: level_started_Forest_Run_4"}},
        {"failed, two arguments",
         [] { CustomAnalytics::logLevelFailed("Forest Run", "4"); },
         {"Analytics: level_failed_Forest_Run_4"}},
        {"failed, world keeps its spaces",
         [] { CustomAnalytics::logLevelFailed("Old Town W", "Forest Run", "4"); },
         {"Analytics: level_failed_Forest_Run_4",
          "Analytics: logLevelFailed:Old Town W:Forest_Run:4"}},
        {"completed, two arguments",
         [] { CustomAnalytics::logLevelCompleted("Forest Run", "4"); },
         {"Analytics: level_completed_Forest_Run_4"}},
        {"completed, world not written",
         [] { CustomAnalytics::logLevelCompleted("W", "Forest Run", "4"); },
         {"Analytics: level_completed_Forest_Run_4"}},
        {"level number keeps its spaces",
         [] { CustomAnalytics::logLevelFailed("a b", "1 2"); },
         {"Analytics: level_failed_a_b_1 2"}},
        {"design event",
         [] { CustomAnalytics::logDesignEvent("GameStarted"); },
         {"Analytics: GameStarted"}},
        {"design event with a space",
         [] { CustomAnalytics::logDesignEvent("Main menu"); },
         {"Analytics: Main_menu"}},
        {"every space replaced, runs and ends included",
         [] { CustomAnalytics::logDesignEvent(" a  b c "); },
         {"Analytics: _a__b_c_"}},
        {"only spaces are replaced",
         [] { CustomAnalytics::logDesignEvent("Level#3Started\tx"); },
         {"Analytics: Level#3Started\tx"}},
        {"empty names",
         [] { CustomAnalytics::logLevelStarted("", ""); },
         {"Analytics: level_started__", "Analytics: logLevelStarted::"}},
        {"spent currency", [] { CustomAnalytics::spent_virtual_currency("coins", 5); }, {}},
        {"earned currency", [] { CustomAnalytics::earn_virtual_currency("coins", 5); }, {}},
        {"upgraded item", [] { CustomAnalytics::upgrade_item("collar", "red one"); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, the lines of earlier rows would be counted in this row's output.
        pt::log::clear();
        row.call();
        EXPECT_EQ(logged_texts(pt::log::Level::info), row.lines);
        EXPECT_TRUE(logged_texts(pt::log::Level::error).empty());
    }
}

// A sink that accepts a number of lines and then fails, standing in for a broken log.
int lines_before_failure = 0;
// The counter is compared before it is decremented: with 1, the first call sees 1, passes and
// leaves 0, and the second throws. A throwing call decrements too and leaves -1, so the counter
// must be set again before each scenario.
void failing_sink(std::string_view line) {
    if (lines_before_failure-- <= 0) throw std::runtime_error("disk on fire");
    pt::log::info(line);
}
// An int is not a std::exception and carries no message, which is why the expected error line ends
// in "unknown error".
void throwing_non_standard_sink(std::string_view) {
    throw 42;
}

TEST_F(CustomAnalyticsTest, AWritingErrorBecomesAnErrorLineAndNeverReachesTheCaller) {
    CustomAnalytics::setSink(&failing_sink);

    lines_before_failure = 0;
    EXPECT_NO_THROW(CustomAnalytics::logDesignEvent("Main menu"));
    EXPECT_TRUE(logged_texts(pt::log::Level::info).empty());
    // The error line reaches the log although the sink throws on every call here, so the report
    // does not depend on the sink.
    EXPECT_EQ(logged_texts(pt::log::Level::error),
              std::vector<std::string>{"Analytics: Error in Analytics: disk on fire"});

    // A failure on the second line of an event keeps the first and drops the rest.
    pt::log::clear();
    lines_before_failure = 1;
    // Failing with a world given writes two lines, so an allowance of one puts the failure between
    // them.
    EXPECT_NO_THROW(CustomAnalytics::logLevelFailed("W", "Forest Run", "4"));
    EXPECT_EQ(logged_texts(pt::log::Level::info),
              std::vector<std::string>{"Analytics: level_failed_Forest_Run_4"});
    EXPECT_EQ(logged_texts(pt::log::Level::error),
              std::vector<std::string>{"Analytics: Error in Analytics: disk on fire"});

    pt::log::clear();
    CustomAnalytics::setSink(&throwing_non_standard_sink);
    // This operation normally writes two lines, yet one error is expected: the first throw ends
    // the whole event.
    EXPECT_NO_THROW(CustomAnalytics::logLevelStarted("x", "1"));
    EXPECT_EQ(logged_texts(pt::log::Level::error),
              std::vector<std::string>{"Analytics: Error in Analytics: unknown error"});

    // Restoring the default sink writes to the debug log again.
    pt::log::clear();
    CustomAnalytics::setSink(nullptr);
    CustomAnalytics::logDesignEvent("GameStarted");
    EXPECT_EQ(pt::log::count("Analytics: GameStarted"), 1u);
}

}  // namespace
