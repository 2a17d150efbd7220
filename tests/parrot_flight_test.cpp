// The parrot's flip-book flight: six stages shown in turn at a fixed pace, the last one
// staying, extra stages kept hidden, and every activation starting over.
#include <gtest/gtest.h>

#include <string>

#include "level_flow/world/ParrotFly.h"
#include "platform/object.h"
#include "test_support.h"

using namespace pt;

namespace {

class ParrotFlightTest : public pt::testing::EngineTest {
  protected:
    // A flight of seven stage objects (one more than takes part), all shown in the file so
    // that hiding them is the flight's doing.
    void SetUp() override {
        std::string stages, refs;
        for (int i = 0; i < 7; ++i) {
            stages += std::string(i ? ", " : "") + R"({"name": "Stage)" + std::to_string(i) + "\"}";
            refs += std::string(i ? ", " : "") + "\"Flight/Stage" + std::to_string(i) + "\"";
        }
        write_content("scenes/flight.json",
                      R"({"objects": [{"name": "Flight", "active": false, "components": [
                            {"type": "ParrotFly", "fields": {"adder": 0.4, "parrots": [)" +
                          refs + R"(]}}], "children": [)" + stages + "]}]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/flight.json", LoadMode::single), nullptr);
        flight_ = find_object("Flight");
    }
    // The stages on show, as their numbers ("5"), "" for none.
    std::string shown() const {
        std::string s;
        for (int i = 0; i < 7; ++i)
            if (find_object("Flight/Stage" + std::to_string(i))->active_self())
                s += std::to_string(i);
        return s;
    }
    void seconds(double s) { engine_.run_seconds(s); }

    GameObject* flight_ = nullptr;
};

TEST_F(ParrotFlightTest, StagesFollowEachOtherEveryPauseAndTheLastStays) {
    flight_->set_active(true);
    EXPECT_EQ(shown(), "0") << "the others, the seventh too, are hidden at once";
    struct Sample {
        double at;  // seconds since activation
        const char* stage;
    };
    const Sample samples[] = {{0.2, "0"}, {0.6, "1"},  {1.0, "2"},  {1.4, "3"},
                              {1.8, "4"}, {1.95, "4"}, {2.05, "5"}, {6.0, "5"}};
    double now = 0;
    for (const Sample& s : samples) {
        seconds(s.at - now);
        now = s.at;
        EXPECT_EQ(shown(), s.stage) << "at " << s.at << " s";
        // A new pause set mid-flight waits for the next flight.
        flight_->get_component<ParrotFly>()->adder = 3;
    }
}

TEST_F(ParrotFlightTest, EveryActivationStartsTheFlightOverFromTheFirstStage) {
    flight_->set_active(true);
    seconds(1.0);
    EXPECT_EQ(shown(), "2");
    flight_->set_active(false);
    seconds(3.0);  // a hidden flight does not go on
    flight_->set_active(true);
    EXPECT_EQ(shown(), "0");
    seconds(0.6);
    EXPECT_EQ(shown(), "1");
    seconds(1.45);
    EXPECT_EQ(shown(), "5") << "the full five pauses from the new activation";
}

TEST_F(ParrotFlightTest, AFlightWithTooFewStagesIsASceneFaultNamingTheField) {
    expect_error("component ParrotFly, field parrots[3]");
    auto* fly = flight_->get_component<ParrotFly>();
    fly->parrots.resize(3);
    flight_->set_active(true);
    seconds(3.0);
    EXPECT_EQ(shown(), "23456")
        << "the flight stays on the last stage it has; 3 to 6 are not its own";
    bool named = false;
    for (const auto& line : log::lines())
        named = named || line.text.find("parrots[3]") != std::string::npos;
    EXPECT_TRUE(named) << "the fault names the missing stage";
}

}  // namespace
