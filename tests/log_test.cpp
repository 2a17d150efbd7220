// The debug log: what it keeps when it is told to keep only the recent lines.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Log, KeepingRecentLinesLetsTheOlderHalfGoAndKeepsTheOrder) {
    struct Reset {
        ~Reset() {
            pt::log::keep_recent(0);
            pt::log::clear();
        }
    } reset;
    pt::log::clear();
    pt::log::keep_recent(8);
    for (int i = 0; i < 20; ++i) pt::log::info("line " + std::to_string(i));
    const auto& lines = pt::log::lines();
    ASSERT_LE(lines.size(), 8u);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back().text, "line 19");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].text, "line " + std::to_string(20 - lines.size() + i));
    EXPECT_EQ(pt::log::count("line 0"), 0u);

    pt::log::keep_recent(0);  // every line again
    for (int i = 0; i < 20; ++i) pt::log::info("more");
    EXPECT_EQ(pt::log::count("more"), 20u);
}

}  // namespace
