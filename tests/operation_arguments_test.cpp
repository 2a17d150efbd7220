// Operations that take several arguments: the scenario runner calls them with every argument,
// while event hooks and delayed calls, which pass at most one, refuse them plainly.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/object.h"
#include "test_support.h"

namespace {

using pt::testing::events;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Its operations only write their arguments to the event list, so a test can see what arrived, and
// an empty list proves that neither was run.
class TestArgsProbe : public pt::Behaviour {
  public:
    void place(const std::string& where, int count) {
        events().push_back("place " + where + " " + std::to_string(count));
    }
    void aim(float angle, bool smooth, pt::Ref<pt::GameObject> at) {
        // std::to_string writes a float with six decimals, so 0.5 is recorded as "0.500000"; an
        // empty reference is recorded as "none".
        events().push_back("aim " + std::to_string(angle) + (smooth ? " smooth " : " sharp ") +
                           (at ? at->name() : "none"));
    }
    // The names given here are the ones find_op(), invoke() and a scene file's hooks use to reach
    // the methods.
    static void reflect(pt::TypeBuilder<TestArgsProbe>& t) {
        t.op("place", &TestArgsProbe::place).op("aim", &TestArgsProbe::aim);
    }
};
OWN_COMPONENT(TestArgsProbe)

using OperationArgumentsTest = pt::testing::EngineTest;

TEST_F(OperationArgumentsTest, EveryArgumentArrivesAsTheOperationTakesIt) {
    auto& probe = *object("Probe").add_component<TestArgsProbe>();
    pt::GameObject& kennel = object("Kennel");
    const pt::TypeInfo& type = pt::type_of<TestArgsProbe>();
    const pt::OpInfo& place = *type.find_op("place");
    const pt::OpInfo& aim = *type.find_op("aim");
    ASSERT_EQ(place.args.size(), 2u);
    EXPECT_EQ(place.args[0].kind, pt::ArgKind::text);
    EXPECT_EQ(place.args[1].kind, pt::ArgKind::integer);
    ASSERT_EQ(aim.args.size(), 3u);
    EXPECT_EQ(aim.args[2].kind, pt::ArgKind::object);

    // The values stand in the order of the method's parameters and match the kinds checked above:
    // text, then integer.
    const std::vector<pt::Value> where = {std::string("yard"), 3};
    place.call_args(probe, where);
    const std::vector<pt::Value> how = {0.5f, true, pt::Ref<pt::GameObject>(kennel)};
    aim.call_args(probe, how);
    EXPECT_THAT(events(), ElementsAre("place yard 3", "aim 0.500000 smooth Kennel"));
}

TEST_F(OperationArgumentsTest, HooksAndDelayedCallsRefuseAnOperationOfSeveralArguments) {
    expect_error("TestArgsProbe.place takes 2 arguments; a hook passes at most one");
    write_content("scenes/hooked.json", R"({"objects": [
      {"name": "Probe", "components": [{"type": "TestArgsProbe"}, {"type": "Button", "fields": {
        "on_click": [{"target": "Probe", "component": "TestArgsProbe", "operation": "place",
                      "arg": "yard"}]}}]}]})");
    // The hook is refused while the scene loads, so the load as a whole yields null, and the
    // message also names the place in the file: the first on_click entry's operation.
    EXPECT_EQ(engine_.scenes().load_file_now("scenes/hooked.json", pt::LoadMode::additive),
              nullptr);
    ASSERT_FALSE(pt::log::lines().empty());
    EXPECT_THAT(pt::log::lines().back().text,
                HasSubstr("TestArgsProbe.place takes 2 arguments; a hook passes at most one"));
    EXPECT_THAT(pt::log::lines().back().text, HasSubstr("on_click[0].operation"));

    auto& probe = *object("Probe").add_component<TestArgsProbe>();
    // One argument is refused for an operation that takes two, and so is an empty value for one
    // that takes three. Both throw before the method is entered, which the empty event list
    // confirms.
    EXPECT_THROW(probe.invoke("place", 1), pt::SceneFault);
    EXPECT_THROW(pt::type_of<TestArgsProbe>().find_op("aim")->call(probe, {}), pt::SceneFault);
    EXPECT_TRUE(events().empty());
    pt::log::clear();
}

}  // namespace
