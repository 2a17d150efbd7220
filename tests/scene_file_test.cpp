// Scene files as a designer writes them: what a valid file builds, what an invalid one says
// (and that it then loads nothing), event hooks wired in files, copies and templates.
#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/field_codec.h"
#include "platform/assets.h"
#include "platform/event_hook.h"
#include "platform/fault.h"
#include "platform/object.h"
#include "test_support.h"

namespace {

using pt::testing::events;

// The valid file gives "sleepy" and the saved one "eager", neither of them the default calm, so a
// mood that was never read cannot pass for one that was.
enum class TestLoadMood { calm, eager, sleepy };
// These texts are what a file writes for a mood. The unknown_enum_name case expects them quoted in
// this order in its error, so renaming or reordering them here means changing that case too.
PT_ENUM_NAMES(TestLoadMood, "calm", "eager", "sleepy")

struct TestLoadStop {
    // Defaults matter here: the valid file's second stop is an empty {}, and its coins must come
    // out as 0.
    int coins = 0;
    pt::Vec3 spot{0, 0, 0};
    // An array inside a record inside an array. It lets the index fault test go one level deeper
    // than the probe's own levels.
    pt::EditorArray<int> steps;
    // The names given here are the keys a stops element may use. A key that is not among them,
    // such as "cions" in the bad_record_field case, fails the whole file.
    static void reflect(pt::RecordBuilder<TestLoadStop>& r) {
        r.field("coins", &TestLoadStop::coins)
            .field("spot", &TestLoadStop::spot)
            .field("steps", &TestLoadStop::steps);
    }
};

// Receives the calls of event hooks and says what it got.
class TestLoadTarget : public pt::Behaviour {
  public:
    // Each operation appends one line to the shared events() list. Because all targets write to
    // the same list, a test can compare the order of calls across several objects and not just
    // within one.
    void ping() { events().push_back("ping"); }
    void add(int n) { events().push_back("add " + std::to_string(n)); }
    // std::to_string prints a float with six decimals, so an argument of 0.5 is logged as "scale
    // 0.500000", the text the hook test expects.
    void scale(float f) { events().push_back("scale " + std::to_string(f)); }
    void toggle(bool b) { events().push_back(std::string("toggle ") + (b ? "true" : "false")); }
    void say(std::string s) { events().push_back("say " + s); }
    // Takes the reference by value and checks it before use, since the object may have been
    // destroyed between loading and firing. It then logs "point_at none". A living object is
    // logged by its full path.
    void point_at(pt::Ref<pt::GameObject> o) {
        events().push_back("point_at " + (o ? o->path() : "none"));
    }
    // A null sprite is logged as "none", the same word point_at uses for a missing object.
    void show(const pt::Sprite* s) { events().push_back("show " + (s ? s->name() : "none")); }
    // The first argument is the name a hook's "operation" must match. The parameter of the method
    // decides what "arg" may be: add(int) refuses "x" and also a missing argument, while ping(),
    // which has no parameter, refuses to be given one.
    static void reflect(pt::TypeBuilder<TestLoadTarget>& t) {
        t.op("ping", &TestLoadTarget::ping)
            .op("add", &TestLoadTarget::add)
            .op("scale", &TestLoadTarget::scale)
            .op("toggle", &TestLoadTarget::toggle)
            .op("say", &TestLoadTarget::say)
            .op("point_at", &TestLoadTarget::point_at)
            .op("show", &TestLoadTarget::show);
    }
};

// Derived: found wherever a TestLoadTarget is wanted.
class TestLoadLoudTarget : public TestLoadTarget {
  public:
    // Without the inherited registration this type would have no operations of its own. Parrot in
    // the hook test carries just this component, yet is called through entries that name
    // TestLoadTarget.
    static void reflect(pt::TypeBuilder<TestLoadLoudTarget>& t) { t.inherit<TestLoadTarget>(); }
};

// Carries a spread of field kinds, from plain numbers to arrays of records and an event hook, so
// that one component can show how each is read, refused, saved and copied. The error cases mostly
// break one of its fields at a time.
class TestLoadProbe : public pt::Behaviour {
  public:
    // The starting values of the simple fields differ from what the valid file writes (0 against
    // -7, 1 against 2.5, "unset" against "Rex"), so a field the loader skipped fails the
    // comparison.
    int count = 0;
    float speed = 1;
    bool flag = false;
    std::string label = "unset";
    pt::Vec2 v2{0, 0};
    pt::Vec3 v3{0, 0, 0};
    // Held as a quaternion, here the identity, but written in files as three angles in degrees:
    // [0, 0, 90] reads back as 90 about z.
    pt::Quat turn{1, 0, 0, 0};
    pt::Color tint;
    TestLoadMood mood = TestLoadMood::calm;
    pt::Ref<pt::GameObject> buddy;
    // A file names an object here, not a component. The loader has to find a TestLoadTarget on
    // that object, which is why "target": "Root" fails in the component_missing_there case: Root
    // has just the probe.
    pt::Ref<TestLoadTarget> target;
    const pt::Sprite* icon = nullptr;
    pt::EditorArray<int> levels;
    pt::EditorArray<pt::Ref<pt::GameObject>> panels;
    pt::EditorArray<TestLoadStop> stops;
    pt::EventHook on_fire;

    // Lets a test set off the hook directly, without any input or frame having to pass.
    void fire() { on_fire.invoke(); }

    // The names are the keys allowed under "fields". The read-back test walks this registered list
    // instead of naming fields itself, so a field added here is saved and loaded again there
    // without further work, provided its codec can do both.
    static void reflect(pt::TypeBuilder<TestLoadProbe>& t) {
        t.field("count", &TestLoadProbe::count)
            .field("speed", &TestLoadProbe::speed)
            .field("flag", &TestLoadProbe::flag)
            .field("label", &TestLoadProbe::label)
            .field("v2", &TestLoadProbe::v2)
            .field("v3", &TestLoadProbe::v3)
            .field("turn", &TestLoadProbe::turn)
            .field("tint", &TestLoadProbe::tint)
            .field("mood", &TestLoadProbe::mood)
            .field("buddy", &TestLoadProbe::buddy)
            .field("target", &TestLoadProbe::target)
            .field("icon", &TestLoadProbe::icon)
            .field("levels", &TestLoadProbe::levels)
            .field("panels", &TestLoadProbe::panels)
            .field("stops", &TestLoadProbe::stops)
            .field("on_fire", &TestLoadProbe::on_fire)
            .op("fire", &TestLoadProbe::fire);
    }
};

OWN_COMPONENT(TestLoadTarget)
OWN_COMPONENT(TestLoadLoudTarget)
OWN_COMPONENT(TestLoadProbe)

class SceneFileTest : public pt::testing::EngineTest {
  protected:
    // Runs for each test before its body, so the sprite list is on disk before a scene is loaded.
    // "coin" and "lock" are the names the icon fields use; "bone" is left out, and the
    // unknown_asset case depends on that.
    SceneFileTest() { write_content("assets/ui.json", R"({"sprites": ["coin", "lock"]})"); }

    // Writes scenes/NAME.json and loads it additively at once.
    pt::engine::SceneRecord* load(const std::string& name, const std::string& text) {
        // The text is written first because the loader reads from disk. Additive mode keeps scenes
        // loaded earlier in the same test, so a test that reuses object names must remove the
        // older scene or search within one scene record. The result is null when the file is
        // refused.
        write_content("scenes/" + name + ".json", text);
        return engine_.scenes().load_file_now("scenes/" + name + ".json", pt::LoadMode::additive);
    }
    // Builds the full path as error lines print it. load() passes the path relative to the content
    // folder, so the two must keep the same folder and extension.
    std::string scene_path(const std::string& name) const {
        return content_.path().string() + "/scenes/" + name + ".json";
    }
    // Collects the error lines logged since the last pt::log::clear(). A test that counts them per
    // case has to clear the log before each load, or the lines of earlier cases are counted again.
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& line : pt::log::lines())
            if (line.level == pt::log::Level::error) out.push_back(line.text);
        return out;
    }
    // Throws when the object or its probe is absent, so the test fails with the path in the
    // message instead of going on with a null pointer. GoogleTest reports the exception as a
    // failure of the running test.
    static TestLoadProbe& probe(const char* path) {
        pt::GameObject* o = pt::find_object(path);
        if (!o) throw std::runtime_error(std::string("no object ") + path);
        auto* p = o->get_component<TestLoadProbe>();
        if (!p) throw std::runtime_error(std::string("no probe on ") + path);
        return *p;
    }
    // Reads a field by its registered name and returns the JSON its codec writes for it. The name
    // must be one registered in reflect, as the lookup result is used directly. The cast is there
    // because address() wants a non-const component, while the callers hold const ones.
    static nlohmann::json saved(const pt::Component& c, const char* field) {
        const pt::FieldInfo* f = c.type().find_field(field);
        return f->codec->save(f->address(const_cast<pt::Component*>(&c)));
    }
};

// One file that uses each of the probe's fields but on_fire, which has tests of its own. Its
// references point at objects further down: "Side" is a later root and "Root/Loud" a child of the
// object being described, so they can be resolved only when the objects of the file exist.
TEST_F(SceneFileTest, ValidFileBuildsTheTreeWithFieldsAndForwardReferences) {
    ASSERT_TRUE(load("valid", R"({"objects": [
      {"name": "Root", "tag": "Player", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2],
       "components": [{"type": "TestLoadProbe", "fields": {
          "count": -7, "speed": 2.5, "flag": true, "label": "Rex", "v2": [1, 2], "v3": [3, 4, 5],
          "turn": [0, 0, 90], "tint": "#FF800040", "mood": "sleepy",
          "buddy": "Side", "target": "Root/Loud", "icon": "coin",
          "levels": [3, 1, 4], "panels": ["Root/Later", null, "Side"],
          "stops": [{"coins": 2, "spot": [0, 1, 0], "steps": [9]}, {}]}}],
       "children": [
         {"name": "Loud", "components": [{"type": "TestLoadLoudTarget"}]},
         {"name": "Later", "active": false, "components": [{"type": "TestLoadTarget", "enabled": false}]}]},
      {"name": "Side"}
    ]})"));
    // A successful load must also be a quiet one: a returned scene with an error line in the log
    // would still be wrong.
    EXPECT_TRUE(errors().empty());

    pt::GameObject* root = pt::find_object("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform().local_position(), pt::Vec3(1, 2, 3));
    // The angle has gone from degrees to a rotation and back, so it is compared with a tolerance,
    // unlike the position and scale, which must match exactly.
    EXPECT_NEAR(root->transform().local_euler_angles().y, 90, 1e-3);
    EXPECT_EQ(root->transform().local_scale(), pt::Vec3(2, 2, 2));
    ASSERT_EQ(root->transform().child_count(), 2);
    EXPECT_EQ(root->transform().child(0).game_object().name(), "Loud");
    EXPECT_TRUE(root->active_in_hierarchy());

    // Being switched off does not hide an object from find_object: "Later" is inactive in the file
    // and is still found by its path.
    pt::GameObject* later = pt::find_object("Root/Later");
    ASSERT_NE(later, nullptr);
    // Two separate switches: "active" belongs to the object, "enabled" to the component. The file
    // sets both to false, and each has to arrive at its own place.
    EXPECT_FALSE(later->active_self());
    EXPECT_FALSE(later->get_component<TestLoadTarget>()->enabled());

    TestLoadProbe& p = probe("Root");
    EXPECT_EQ(p.count, -7);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.label, "Rex");
    EXPECT_EQ(p.v2, pt::Vec2(1, 2));
    EXPECT_EQ(p.v3, pt::Vec3(3, 4, 5));
    EXPECT_NEAR(pt::euler_angles(p.turn).z, 90, 1e-3);
    // Two hex digits make one channel, divided by 255: FF is 1, 80 is 128/255, 00 is 0, and the
    // last pair, 40, is the alpha 64/255.
    EXPECT_EQ(p.tint, (pt::Color{1, 128 / 255.0f, 0, 64 / 255.0f}));
    EXPECT_EQ(p.mood, TestLoadMood::sleepy);
    // "Side" comes after Root in the file.
    EXPECT_EQ(p.buddy.get(), pt::find_object("Side"));
    // A TestLoadTarget reference takes the derived component.
    EXPECT_EQ(p.target.get(), pt::find_object("Root/Loud")->get_component<TestLoadLoudTarget>());
    ASSERT_NE(p.icon, nullptr);
    // Compared as pointers: the field must hold the very sprite that a lookup by name returns, not
    // another one of the same name.
    EXPECT_EQ(p.icon, pt::find_asset<pt::Sprite>("coin"));
    EXPECT_EQ(p.levels.items(), (std::vector<int>{3, 1, 4}));
    ASSERT_EQ(p.panels.size(), 3);
    EXPECT_EQ(p.panels[0].get(), later);
    // A null in the file's array keeps its place as an empty reference. It is not dropped, which
    // is why the size is 3 and "Side" stays at index 2.
    EXPECT_FALSE(p.panels[1]);
    ASSERT_EQ(p.stops.size(), 2);
    EXPECT_EQ(p.stops[0].coins, 2);
    EXPECT_EQ(p.stops[0].spot, pt::Vec3(0, 1, 0));
    // The second stop was written as {}. It still counts as an element and takes its values from
    // the defaults of TestLoadStop.
    EXPECT_EQ(p.stops[1].coins, 0);
    // Fields the file leaves out keep their defaults.
    pt::GameObject* side = pt::find_object("Side");
    EXPECT_EQ(side->tag(), "Untagged");
    EXPECT_EQ(side->layer(), 0);

    // Arrays know their field, so an index fault names it, nested ones too.
    try {
        (void)p.levels[7];
        // Reached only when the index did not throw. levels has three elements, so index 7 lies
        // past the end.
        ADD_FAILURE() << "no fault";
    } catch (const pt::SceneFault& f) {
        // The fault carries the field's name with the index, and the id of the component that owns
        // the array, so the message leads to the place without a debugger.
        EXPECT_EQ(f.field(), "levels[7]");
        EXPECT_EQ(f.owner(), p.id());
    }
    try {
        (void)p.stops[0].steps[3];
        ADD_FAILURE() << "no fault";
    } catch (const pt::SceneFault& f) {
        // stops[0].steps holds the single value 9, so index 3 is out of range. The inner array
        // reports its own name with the index and not the path through stops.
        EXPECT_EQ(f.field(), "steps[3]");
    }
}

// What the scenario runner reads back: values in the shapes a file uses, which load again to
// the same values.
TEST_F(SceneFileTest, SavedFieldsHaveTheFileShapesAndReadBack) {
    // The record is kept because this scene has to be removed before its saved copy is loaded
    // under the same object names.
    pt::engine::SceneRecord* first = load("saved", R"({"objects": [
      {"name": "Root", "components": [{"type": "TestLoadProbe", "fields": {
          "count": 12, "speed": 0.1, "label": "x", "turn": [10, 20, 30], "tint": [0.5, 0.25, 1],
          "mood": "eager", "buddy": "Root/Kid", "target": "Root/Kid", "icon": "lock",
          "panels": ["Root", null], "stops": [{"coins": 3}],
          "on_fire": [{"target": "Root/Kid", "component": "TestLoadTarget", "operation": "add", "arg": 4},
                      {"target": "Root/Kid", "component": "TestLoadTarget", "operation": "point_at", "arg": "Root"}]}}],
       "children": [{"name": "Kid", "components": [{"type": "TestLoadTarget"}]}]}
    ]})");
    ASSERT_TRUE(first);
    const TestLoadProbe& p = probe("Root");
    EXPECT_EQ(saved(p, "count"), 12);
    // Compares the text, not the number. The float nearest 0.1, widened to a double, would print
    // as 0.10000000149011612; a designer who wrote 0.1 must see 0.1 again.
    EXPECT_EQ(saved(p, "speed").dump(), "0.1");
    EXPECT_EQ(saved(p, "mood"), "eager");
    EXPECT_EQ(saved(p, "buddy"), "Root/Kid");
    // A reference to a component is saved as the path of its object alone. The field's own type
    // says which component to look for when it is read back.
    EXPECT_EQ(saved(p, "target"), "Root/Kid");
    EXPECT_EQ(saved(p, "icon"), "lock");
    // The file gave three channels, 0.5, 0.25 and 1. Saving writes four, so the alpha that was
    // filled in as 1 is now explicit.
    EXPECT_EQ(saved(p, "tint"), nlohmann::json::parse("[0.5, 0.25, 1, 1]"));
    EXPECT_EQ(saved(p, "panels"), nlohmann::json::parse(R"(["Root", null])"));
    // The saved call has the same four keys as the one in the file, so it can be pasted back as it
    // is.
    EXPECT_EQ(
        saved(p, "on_fire")[0],
        nlohmann::json::parse(
            R"({"target": "Root/Kid", "component": "TestLoadTarget", "operation": "add", "arg": 4})"));
    // An argument that is an object is saved as its path, in the same shape as the hook's target.
    EXPECT_EQ(saved(p, "on_fire")[1]["arg"], "Root");

    // Every saved value, written into a second file, gives the same saved value back.
    const pt::TypeInfo& type = p.type();
    // Gathers all registered fields, including those the first file left out, such as v2 and
    // levels. Default values therefore have to survive the round trip as well.
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& f : type.fields) fields[f.name] = saved(p, f.name.c_str());
    // In nlohmann's brace lists, a list of pairs that start with a string becomes an object, and
    // one more pair of braces around it makes an array of that object. Removing a brace level here
    // would quietly change an array to an object. Kid with its target must be present, because the
    // saved references and hook calls name it.
    nlohmann::json doc = {
        {"objects",
         {{{"name", "Root"},
           {"components", {{{"type", "TestLoadProbe"}, {"fields", fields}}}},
           {"children", {{{"name", "Kid"}, {"components", {{{"type", "TestLoadTarget"}}}}}}}}}}};
    // Takes the first Root out of the world, so that probe("Root") below finds the new one. From
    // here on p must not be used; type describes the class, not the object, and stays valid.
    engine_.world().remove_scene(*first);
    // On failure the last error line is shown, which names the field whose saved form could not be
    // read.
    ASSERT_TRUE(load("again", doc.dump())) << (errors().empty() ? "" : errors().back());
    const TestLoadProbe& q = probe("Root");
    // Compares the second saving with the first, field by field, so a mismatch is reported under
    // the field's name instead of as two whole documents.
    for (const auto& f : type.fields) EXPECT_EQ(saved(q, f.name.c_str()), fields[f.name]) << f.name;
}

// Significant digits of a number's text: "0.00120" and "1.2e-03" have two.
int significant_digits(const std::string& text) {
    // Cuts off the exponent, whose digits say nothing about precision. Without an "e" the search
    // returns npos and substr keeps the whole text.
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    // Sign and decimal point are left out, so "0.00120" becomes "000120". The first non-zero digit
    // is at index 3 and the last at 4, which gives 4 - 3 + 1 = 2.
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    // Text made of zeros alone, such as "0" or "-0", has no first significant digit and is counted
    // as one.
    if (first == std::string::npos) return 1;
    // Trailing zeros are dropped whether they stand before or after the point, so "100" counts as
    // one digit, the same as "1e+02".
    const std::size_t last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

// The browser build writes floats without the library's floating-point to_chars: its search
// for the fewest digits must give what the desktop writes, and always read back exactly.
TEST(FloatText, TheBrowserBuildsDigitsAreTheDesktopsAndReadBack) {
    // Values at the edges: the largest float, the smallest normal one, one from the very bottom of
    // the subnormal range, both zeros, and 16777216, which is 2 to the 24th, where floats stop
    // holding every whole number. For these the two texts must be identical, not merely equal in
    // value.
    for (float f : {0.1f, 0.3f, 1.0f, -2.5f, 123456.79f, 16777216.0f, 1e20f, 3.4028235e38f,
                    1.17549435e-38f, 1e-45f, 0.0f, -0.0f}) {
        EXPECT_EQ(pt::engine::shortest_float_text_by_search(f), pt::engine::shortest_float_text(f))
            << f;
    }
    // A fixed start makes the sequence the same on each run, so a failure can be repeated. The
    // multiplication wraps around, which is well defined for unsigned integers.
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float f;
        // Takes the 32 bits as a float as they are. Copying bytes is the well-defined way to do
        // it, and it spreads the samples over tiny, huge and negative values, where a random
        // decimal would stay in a narrow range.
        std::memcpy(&f, &bits, sizeof f);
        // Some bit patterns are infinities or NaN. They have no digits to search for, and a NaN
        // would fail the comparison below even against itself.
        if (!std::isfinite(f)) continue;
        const std::string text = pt::engine::shortest_float_text_by_search(f);
        const std::string desktop = pt::engine::shortest_float_text(f);
        // Exact equality is intended: the text has to lead back to the same float, not a near one.
        // ASSERT stops at the first failure, since one broken digit rule could otherwise print
        // thousands.
        ASSERT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
        // The desktop may write more digits where they make a shorter text ("6528615424").
        ASSERT_LE(significant_digits(text), significant_digits(desktop)) << text << " " << desktop;
    }
}

// Each case: a file that starts with a valid object, then one fault. The whole file must fail,
// with one error line naming the file and the spot.
TEST_F(SceneFileTest, InvalidFilesLoadNothingAndNameFileObjectAndField) {
    // A case is a name, which also becomes the scene's file name and so must be unique and fit for
    // a path, the object text that holds the fault, and the fragments the error must contain.
    struct Case {
        const char* name;
        std::string objects;  // after a valid first object "Before"
        // All of these must occur in the one error line, in whatever order. They pin down the spot
        // and the cause and leave the rest of the wording free.
        std::vector<std::string> says;
    };
    // Wraps a JSON object of fields in a Root that suits the cases: Kid carries a TestLoadTarget
    // for hooks to call, and the two children named Twin make the path "Root/Twin" ambiguous. The
    // argument has to be the whole object, braces included.
    auto probe_with = [](const std::string& fields) {
        return R"({"name": "Root", "components": [{"type": "TestLoadProbe", "fields": )" + fields +
               R"(}], "children": [{"name": "Kid", "components": [{"type": "TestLoadTarget"}]}, {"name": "Twin"}, {"name": "Twin"}]})";
    };
    // Numbers fail at different stages. 1e400 is beyond a double (about 1.8e308), so the parser
    // stops and the error gives a byte. 1e39 fits a double but not a float (about 3.4e38), so the
    // error can name the field. 5000000000 is whole but above 2147483647, the 32-bit limit. The
    // duplicate cases need a check during parsing, since a finished JSON object holds a key once
    // and the first value would already be gone.
    const std::vector<Case> cases = {
        {"unknown_component",
         R"({"name": "Root", "children": [{"name": "Kid", "components": [{"type": "TestLoadNoSuch"}]}]})",
         {"object \"Root/Kid\"", "\"TestLoadNoSuch\"", "unknown component type"}},
        {"unknown_field",
         probe_with(R"({"cuont": 1})"),
         {"object \"Root\"", "component TestLoadProbe", "field \"cuont\"", "count"}},
        {"unknown_enum_name",
         probe_with(R"({"mood": "grumpy"})"),
         {"field \"mood\"", "\"grumpy\"", "\"calm\", \"eager\", \"sleepy\""}},
        {"reference_to_nothing",
         probe_with(R"({"buddy": "Root/Nobody"})"),
         {"field \"buddy\"", "no object \"Root/Nobody\""}},
        {"ambiguous_reference",
         probe_with(R"({"buddy": "Root/Twin"})"),
         {"field \"buddy\"", "\"Root/Twin\" is ambiguous"}},
        {"component_missing_there",
         probe_with(R"({"target": "Root"})"),
         {"field \"target\"", "object \"Root\" has no TestLoadTarget"}},
        {"wrong_value_type",
         probe_with(R"({"count": "three"})"),
         {"field \"count\"", "expected a whole number, found \"three\""}},
        {"fraction_for_integer",
         probe_with(R"({"count": 2.5})"),
         {"field \"count\"", "whole number"}},
        {"integer_out_of_range",
         probe_with(R"({"count": 5000000000})"),
         {"field \"count\"", "32-bit"}},
        {"bad_array_element", probe_with(R"({"levels": [1, 2, "x"]})"), {"field \"levels[2]\""}},
        {"bad_record_field",
         probe_with(R"({"stops": [{"coins": 1}, {"cions": 2}]})"),
         {"field \"stops[1]\"", "unknown field \"cions\""}},
        {"nested_record_value",
         probe_with(R"({"stops": [{"spot": [1, 2]}]})"),
         {"field \"stops[0].spot\""}},
        {"colour_out_of_range",
         probe_with(R"({"tint": [255, 0, 0]})"),
         {"field \"tint\"", "0 to 1"}},
        {"bad_hex_colour", probe_with(R"({"tint": "#12345G"})"), {"field \"tint\""}},
        {"unknown_asset", probe_with(R"({"icon": "bone"})"), {"field \"icon\"", "\"bone\""}},
        {"hook_unknown_type",
         probe_with(
             R"({"on_fire": [{"target": "Root/Kid", "component": "TestLoadNope", "operation": "ping"}]})"),
         {"field \"on_fire[0].component\"", "\"TestLoadNope\""}},
        {"hook_unknown_operation",
         probe_with(
             R"({"on_fire": [{"target": "Root/Kid", "component": "TestLoadTarget", "operation": "pong"}]})"),
         {"field \"on_fire[0].operation\"", "ping"}},
        {"hook_argument_missing",
         probe_with(
             R"({"on_fire": [{"target": "Root/Kid", "component": "TestLoadTarget", "operation": "add"}]})"),
         {"field \"on_fire[0]\"", "needs"}},
        {"hook_argument_wrong_kind",
         probe_with(
             R"({"on_fire": [{"target": "Root/Kid", "component": "TestLoadTarget", "operation": "add", "arg": "x"}]})"),
         {"field \"on_fire[0].arg\"", "whole number"}},
        {"hook_argument_unwanted",
         probe_with(
             R"({"on_fire": [{"target": "Root/Kid", "component": "TestLoadTarget", "operation": "ping", "arg": 1}]})"),
         {"field \"on_fire[0].arg\"", "takes no argument"}},
        {"hook_target_without_component",
         probe_with(
             R"({"on_fire": [{"target": "Root", "component": "TestLoadTarget", "operation": "ping"}]})"),
         {"field \"on_fire[0].target\"", "has no TestLoadTarget"}},
        {"unknown_object_key",
         R"({"name": "Root", "positon": [0, 0, 0]})",
         {"object \"Root\"", "field \"positon\""}},
        {"layer_out_of_range",
         R"({"name": "Root", "layer": 40})",
         {"object \"Root\"", "field \"layer\""}},
        {"bad_position",
         R"({"name": "Root", "children": [{"name": "Kid", "position": [0, 0]}]})",
         {"object \"Root/Kid\"", "field \"position\""}},
        {"missing_template",
         probe_with(R"({"buddy": "template:TestLoadNoTemplate"})"),
         {"field \"buddy\"", "TestLoadNoTemplate.json"}},
        {"template_escaping_content",
         probe_with(R"({"buddy": "template:../scenes/valid"})"),
         {"field \"buddy\"", "bad template name"}},
        {"asset_name_with_separator",
         probe_with(R"({"icon": "../coin"})"),
         {"field \"icon\"", "bad asset name"}},
        {"duplicate_key",
         R"({"name": "Root", "tag": "A", "tag": "B"})",
         {"object \"Root\", field \"tag\": the key \"tag\" appears twice in one object"}},
        {"duplicate_field",
         probe_with(R"({"count": 1, "count": 2})"),
         {"object \"Root\", component TestLoadProbe, field \"count\": the key \"count\" appears "
          "twice"}},
        {"duplicate_in_a_record_of_a_child",
         R"({"name": "Root", "children": [{"name": "Kid", "components": [{"type": "TestLoadProbe", "fields": {"stops": [{}, {"coins": 1, "coins": 2}]}}]}]})",
         {"object \"Root/Kid\", component TestLoadProbe, field \"stops[1].coins\""}},
        {"duplicate_key_of_a_component",
         R"({"name": "Root", "components": [{"type": "TestLoadTarget", "type": "TestLoadProbe"}]})",
         {"object \"Root\", component TestLoadProbe: the key \"type\" appears twice"}},
        {"duplicate_in_an_object_replaced_later",
         R"({"name": "Root", "children": [{"name": "A", "name": "B"}], "children": []})",
         {"the key \"name\" appears twice in one object"}},
        {"number_beyond_any_double",
         R"({"name": "Root", "layer": 1e400})",
         {"not valid JSON at byte", "number overflow parsing '1e400'"}},
        {"negative_number_beyond_any_double",
         probe_with(R"({"speed": -2e308})"),
         {"not valid JSON at byte", "number overflow parsing '-2e308'"}},
        {"number_beyond_a_float",
         probe_with(R"({"v3": [0, 1e39, 0]})"),
         {"field \"v3\"", "outside the range of a float"}},
        {"whole_number_beyond_any_integer",
         probe_with(R"({"levels": [1, 123456789012345678901234567890]})"),
         {"field \"levels[1]\"", "expected a whole number"}},
        {"layer_beyond_an_integer",
         R"({"name": "Root", "layer": -9223372036854775809})",
         {"object \"Root\", field \"layer\"", "expected a whole number"}},
    };

    // Both counts are taken before any case runs. Each refused file must bring the world back to
    // them, which would show objects that were built before the fault was found.
    const std::size_t objects_before = engine_.world().object_count();
    const std::size_t scenes_before = engine_.world().scenes().size();
    for (const Case& c : cases) {
        // Adds the case's name to any failure inside the loop; the line number alone would be the
        // same for all cases.
        SCOPED_TRACE(c.name);
        expect_error(scene_path(c.name) + ": ");
        // Without this the second case would find two error lines and fail the count below.
        pt::log::clear();
        // The valid object comes first on purpose. A loader that built objects while reading would
        // already have made "Before" when it met the fault in the next one.
        const std::string text =
            R"({"objects": [{"name": "Before", "components": [{"type": "TestLoadTarget"}]}, )" +
            c.objects + "]}";
        EXPECT_EQ(load(c.name, text), nullptr);
        auto lines = errors();
        // Exactly one line: a fault must not be reported again by each layer it passes through.
        // ASSERT, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(scene_path(c.name) + ": "), std::string::npos) << lines[0];
        for (const auto& s : c.says)
            EXPECT_NE(lines[0].find(s), std::string::npos) << "wanted " << s << " in\n" << lines[0];
        EXPECT_EQ(pt::find_object("Before"), nullptr);
        EXPECT_EQ(engine_.world().object_count(), objects_before);
        // A refused scene must not be remembered as loaded either. The scene goes by its file's
        // name without folder and extension.
        EXPECT_FALSE(pt::scenes::is_loaded(c.name));
    }
    EXPECT_EQ(engine_.world().scenes().size(), scenes_before);
}

// A build list is a content file like any other: what is wrong with it is named, with the
// entry, and the list in use stays as it was.
TEST_F(SceneFileTest, BrokenBuildListsAreRefusedNamingFileAndEntry) {
    // This list has to be accepted first. Its single entry, "Menu", is what the broken lists below
    // are checked against.
    write_content("flows/good.json",
                  R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"}]})");
    ASSERT_TRUE(engine_.scenes().use_flow("good"));
    // Here a single fragment is enough. For a fault within an entry it includes the entry's index,
    // counted from 0.
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    // no_list and not_an_object expect the same message, since both lack a "scenes" array at the
    // top. In entry_without_file the first entry is valid and the second is not, so the error must
    // say scenes[1], and the valid "A" must not be taken over alone.
    const Case cases[] = {
        {"huge", R"({"scenes": [{"name": "A", "file": "a.json", "index": 1e400}]})",
         "number overflow parsing '1e400'"},
        {"twice", R"({"scenes": [], "scenes": []})", "the key \"scenes\" appears twice"},
        {"entry_twice", R"({"scenes": [{"name": "A", "file": "a.json", "file": "b.json"}]})",
         "scenes[0]: the key \"file\" appears twice"},
        {"no_list", R"({"scenes": {"name": "A"}})", "expected {\"scenes\": ["},
        {"not_an_object", R"([1, 2])", "expected {\"scenes\": ["},
        {"entry_without_file", R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "B"}]})",
         "scenes[1]: needs \"file\", a string"},
        {"entry_not_an_object", R"({"scenes": ["menu.json"]})", "scenes[0]: needs \"name\""},
        {"deep",
         R"({"scenes": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]}]})",
         "nested more than 128 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::log::clear();
        // write_content returns the path of the file it wrote, which is how the error line must
        // begin. use_flow is given the bare name and finds the file under flows/ itself.
        const std::string file = write_content(std::string("flows/") + c.name + ".json", c.text);
        expect_error(file + ": ");
        EXPECT_FALSE(engine_.scenes().use_flow(c.name));
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find(file + ": "), std::string::npos) << errors()[0];
        EXPECT_NE(errors()[0].find(c.says), std::string::npos) << errors()[0];
        // The list set by "good" must still be in force after each refusal: one entry, named Menu.
        // The size is asserted first because the next line reads entry 0.
        ASSERT_EQ(engine_.scenes().build_list().size(), 1u);
        EXPECT_EQ(engine_.scenes().build_list()[0].name, "Menu");
    }
}

// Text that cannot be parsed and a file that is not there are separate faults with separate
// messages. Both must name the file and return null.
TEST_F(SceneFileTest, MalformedJsonNamesFileAndPosition) {
    expect_error("broken.json: not valid JSON");
    expect_error("absent.json: cannot read the file");
    EXPECT_EQ(load("broken", "{\"objects\": [\n  {\"name\": \"A\",}\n]}"), nullptr);
    auto lines = errors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find(scene_path("broken") + ": not valid JSON at byte 30 (line 2, column 16)"),
        std::string::npos)
        << lines[0];
    EXPECT_EQ(pt::find_object("A"), nullptr);

    // The parse error above would otherwise be counted with the next one.
    pt::log::clear();
    // Calls the loader directly, because load() would first write the file whose absence is being
    // tested.
    EXPECT_EQ(engine_.scenes().load_file_now("scenes/absent.json", pt::LoadMode::additive),
              nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("absent.json: cannot read the file"), std::string::npos);
}

// Eight calls to two objects, one for each kind of argument the target accepts and two without
// any. They are mixed between Dog and Parrot so that grouping the calls by object would change the
// order seen.
TEST_F(SceneFileTest, EventHookCallsItsOperationsInOrderWithTheirArguments) {
    ASSERT_TRUE(load("hooks", R"({"objects": [
      {"name": "Button", "components": [{"type": "TestLoadProbe", "fields": {"on_fire": [
        {"target": "Dog", "component": "TestLoadTarget", "operation": "add", "arg": 3},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "say", "arg": "woof"},
        {"target": "Parrot", "component": "TestLoadTarget", "operation": "ping"},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "scale", "arg": 0.5},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "toggle", "arg": true},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "point_at", "arg": "Parrot"},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "show", "arg": "coin"},
        {"target": "Dog", "component": "TestLoadTarget", "operation": "ping"}]}}]},
      {"name": "Dog", "components": [{"type": "TestLoadTarget"}]},
      {"name": "Parrot", "components": [{"type": "TestLoadLoudTarget"}]}
    ]})"));
    TestLoadProbe& button = probe("Button");
    button.fire();
    // The third entry, "ping", comes from Parrot and the last from Dog. Parrot has just the
    // derived component and is still called through the base type named in the file.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"add 3", "say woof", "ping", "scale 0.500000",
                                        "toggle true", "point_at Parrot", "show coin", "ping"}));

    // A target that is gone is skipped with a line; the rest still run.
    events().clear();
    // Parrot plays two parts in the hook: target of the third call and argument of the sixth.
    // Destroying it tests both at once.
    pt::destroy(*pt::find_object("Parrot"));
    // Lets a frame pass so the destruction has been carried out before the hook fires again.
    frames(1);
    button.fire();
    // The object is gone and has no name to give, so the line identifies the call by component and
    // operation.
    EXPECT_EQ(pt::log::count("Event hook target missing: TestLoadTarget.ping"), 1u);
    // Seven lines instead of eight. A missing target drops its call, but a missing argument does
    // not: point_at still runs and receives an empty reference, logged as "none".
    EXPECT_EQ(events(),
              (std::vector<std::string>{"add 3", "say woof", "scale 0.500000", "toggle true",
                                        "point_at none", "show coin", "ping"}));

    // A target without the component is skipped with a line naming the object.
    events().clear();
    // Built in code because a file cannot bring about this state: a target without the named
    // component is already refused at load, as the hook_target_without_component case shows.
    pt::EventHook hook;
    // The values are the target object, the component type, the operation and the argument, left
    // empty since ping takes none. Button has a probe but no TestLoadTarget, so this call must be
    // skipped.
    hook.add({pt::Ref<pt::GameObject>(pt::find_object("Button")),
              &pt::type_of<TestLoadTarget>(),
              pt::type_of<TestLoadTarget>().find_op("ping"),
              {}});
    hook.add({pt::Ref<pt::GameObject>(pt::find_object("Dog")),
              &pt::type_of<TestLoadTarget>(),
              pt::type_of<TestLoadTarget>().find_op("ping"),
              {}});
    hook.invoke();
    EXPECT_EQ(pt::log::count("Event hook target has no TestLoadTarget: Button"), 1u);
    // The one "ping" is Dog's. The first call being skipped did not end the run.
    EXPECT_EQ(events(), (std::vector<std::string>{"ping"}));
}

// The original refers to its own child, to itself and to an object outside, through plain fields,
// an array and hook calls. The rule for a copy is the same in all these places: what lies inside
// the copied subtree is replaced by its counterpart, what lies outside is kept.
TEST_F(SceneFileTest, CopyRemapsReferencesInsideTheSubtreeAndKeepsOutsideOnes) {
    ASSERT_TRUE(load("copy", R"({"objects": [
      {"name": "Outside", "components": [{"type": "TestLoadTarget"}]},
      {"name": "Original", "components": [{"type": "TestLoadProbe", "fields": {
         "buddy": "Original/Inner", "target": "Original/Inner", "panels": ["Original/Inner", "Outside", "Original"],
         "on_fire": [{"target": "Original/Inner", "component": "TestLoadTarget", "operation": "point_at", "arg": "Original/Inner"},
                     {"target": "Outside", "component": "TestLoadTarget", "operation": "point_at", "arg": "Outside"}]}}],
       "children": [{"name": "Inner", "components": [{"type": "TestLoadTarget"}]}]}
    ]})"));
    pt::GameObject& original = *pt::find_object("Original");
    pt::GameObject* outside = pt::find_object("Outside");
    pt::GameObject& copy = pt::instantiate(original);
    ASSERT_NE(&copy, &original);
    // Children keep their order, so the first child of the copy is the counterpart of Inner.
    pt::GameObject& inner_copy = copy.transform().child(0).game_object();

    auto* p = copy.get_component<TestLoadProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->buddy.get(), &inner_copy);
    // References to components follow the same rule: this one must reach the target on the copied
    // Inner, not the one on the original.
    EXPECT_EQ(p->target.get(), inner_copy.get_component<TestLoadTarget>());
    ASSERT_EQ(p->panels.size(), 3);
    EXPECT_EQ(p->panels[0].get(), &inner_copy);
    EXPECT_EQ(p->panels[1].get(), outside);
    // The subtree includes its root, so a reference to Original itself becomes one to the copy.
    EXPECT_EQ(p->panels[2].get(), &copy);
    ASSERT_EQ(p->on_fire.calls().size(), 2u);
    EXPECT_EQ(p->on_fire.calls()[0].target.get(), &inner_copy);
    // The argument is a variant, and std::get throws if it holds something other than an object
    // reference. Arguments need remapping as much as targets do; otherwise a copied button would
    // act on the original's child.
    EXPECT_EQ(std::get<pt::Ref<pt::GameObject>>(p->on_fire.calls()[0].arg).get(), &inner_copy);
    EXPECT_EQ(p->on_fire.calls()[1].target.get(), outside);

    // The original is untouched.
    const auto& o = *original.get_component<TestLoadProbe>();
    // Guards against references being rewritten in place, or the hook's list of calls being shared
    // between original and copy.
    pt::GameObject* inner = &original.transform().child(0).game_object();
    EXPECT_EQ(o.buddy.get(), inner);
    EXPECT_EQ(o.on_fire.calls()[0].target.get(), inner);
}

// A template file names its own objects by paths that begin with its root's name, as in
// "TestLoadCoin/Sparkle". From a scene the same object is reached with "template:" in front.
TEST_F(SceneFileTest, TemplatesAreReferencedByNameAndCopiedIntoTheScene) {
    write_content("templates/TestLoadCoin.json", R"({"objects": [
      {"name": "TestLoadCoin", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "TestLoadCoin/Sparkle", "count": 5}}],
       "children": [{"name": "Sparkle"}]}]})");
    ASSERT_TRUE(load("spawner", R"({"objects": [
      {"name": "Spawner", "components": [{"type": "TestLoadProbe", "fields": {
         "buddy": "template:TestLoadCoin", "panels": ["template:TestLoadCoin/Sparkle", "template:TestLoadCoin"]}}]}
    ]})"));
    TestLoadProbe& spawner = probe("Spawner");
    pt::GameObject* coin = spawner.buddy.get();
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->name(), "TestLoadCoin");
    // Read once: both references reach the same template, which never becomes active.
    EXPECT_EQ(spawner.panels[1].get(), coin);
    // A path that goes on after the template's name leads to an object inside it, here its first
    // child.
    EXPECT_EQ(spawner.panels[0].get(), &coin->transform().child(0).game_object());
    EXPECT_FALSE(coin->active_in_hierarchy());
    // Templates are kept apart from the scene: a search by path does not find them, so they cannot
    // be taken for placed objects.
    EXPECT_EQ(pt::find_object("TestLoadCoin"), nullptr);
    // The prefix is written again on saving. Without it the saved text would be looked up as an
    // object of the scene and not be found.
    EXPECT_EQ(saved(spawner, "buddy"), "template:TestLoadCoin");

    pt::GameObject& copy = pt::instantiate(*coin);
    // The copy is active although its template never is, so being a template must not be carried
    // over to what is made from it.
    EXPECT_TRUE(copy.active_in_hierarchy());
    EXPECT_EQ(copy.scene_name(), "Test");  // the active scene
    auto* p = copy.get_component<TestLoadProbe>();
    EXPECT_EQ(p->count, 5);
    // The template's reference to its own Sparkle now points to the copy's Sparkle, by the same
    // remapping as for any other copied subtree.
    EXPECT_EQ(p->buddy.get(), &copy.transform().child(0).game_object());

    // A later scene finds the same template again.
    ASSERT_TRUE(load("spawner2", R"({"objects": [
      {"name": "Spawner2", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "template:TestLoadCoin"}}]}]})"));
    // Same pointer as before, not just an equal tree: the template is shared by scenes that are
    // loaded at different times.
    EXPECT_EQ(probe("Spawner2").buddy.get(), coin);
}

// A template is read while the scene that names it is being loaded, so a fault in the template
// must fail the scene as well. Each case has its name used twice, for the template and for the
// scene that refers to it.
TEST_F(SceneFileTest, InvalidTemplatesFailTheSceneAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    // TestLoadLoop holds a reference to itself. Following it without a check would read the same
    // file over and over, so it must be refused by name. TestLoadTwoRoots is refused because a
    // template reference stands for one object, and two roots leave open which.
    const Case cases[] = {
        {"TestLoadTwoRoots", R"({"objects": [{"name": "A"}, {"name": "B"}]})",
         "exactly one root object"},
        {"TestLoadBadField",
         R"({"objects": [{"name": "A", "components": [{"type": "TestLoadProbe", "fields": {"count": true}}]}]})",
         "field \"count\""},
        {"TestLoadLoop",
         R"({"objects": [{"name": "A", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "template:TestLoadLoop"}}]}]})",
         "refers to itself"},
        {"TestLoadHuge", R"({"objects": [{"name": "A", "scale": [1, 1e400, 1]}]})",
         "number overflow parsing '1e400'"},
        {"TestLoadTwice", R"({"objects": [{"name": "A", "active": true, "active": false}]})",
         "object \"A\", field \"active\": the key \"active\" appears twice"},
    };
    // Covers the template's objects along with the scene's: neither may remain after a failure.
    const std::size_t objects_before = engine_.world().object_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(scene_path(c.name) + ": ");
        pt::log::clear();
        write_content(std::string("templates/") + c.name + ".json", c.text);
        EXPECT_EQ(
            load(
                c.name,
                std::string(
                    R"({"objects": [{"name": "S", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "template:)") +
                    c.name + R"("}}]}]})"),
            nullptr);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find(scene_path(c.name)), std::string::npos) << errors()[0];
        EXPECT_NE(errors()[0].find(std::string(c.name) + ".json"), std::string::npos)
            << errors()[0];
        EXPECT_NE(errors()[0].find(c.says), std::string::npos) << errors()[0];
        EXPECT_EQ(engine_.world().object_count(), objects_before);
    }

    // Once the file is fixed, the template loads.
    write_content(
        "templates/TestLoadBadField.json",
        R"({"objects": [{"name": "A", "components": [{"type": "TestLoadProbe", "fields": {"count": 2}}]}]})");
    // The name failed earlier in this test, in the loop above. Loading now shows that a failure is
    // not remembered and the file is read again.
    ASSERT_TRUE(load(
        "fixed",
        R"({"objects": [{"name": "S", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "template:TestLoadBadField"}}]}]})"));
    EXPECT_EQ(probe("S").buddy->get_component<TestLoadProbe>()->count, 2);
}

// A level piece made once as a template and placed with a few changes: each placement is its
// own copy, the same objects as if its lines were written out with the changes made by hand.
class TemplateInstanceTest : public SceneFileTest {
  protected:
    // The base constructor has written the sprite list by now. The piece is shaped for the tests
    // below: two targets on its root, the second switched off, to tell components of one type
    // apart; an inactive Marker with a child, for a deeper override path; and a reference to
    // another template, which must not be copied along.
    TemplateInstanceTest() {
        write_content("templates/TestLoadPiece.json", R"({"objects": [
          {"name": "TestLoadPiece", "tag": "Keys", "position": [5, 5, 5], "components": [
             {"type": "TestLoadProbe", "fields": {"count": 5, "label": "piece", "buddy": "TestLoadPiece/Spark",
              "panels": ["TestLoadPiece/Marker", "template:TestLoadSpare"],
              "on_fire": [{"target": "TestLoadPiece/Spark", "component": "TestLoadTarget", "operation": "ping"}]}},
             {"type": "TestLoadTarget"}, {"type": "TestLoadTarget", "enabled": false}],
           "children": [
             {"name": "Spark", "position": [0, 1, 0], "components": [
                {"type": "TestLoadTarget"}, {"type": "TestLoadProbe", "fields": {"label": "spark"}}]},
             {"name": "Marker", "active": false, "children": [{"name": "Arrow"}]}]}]})");
        write_content("templates/TestLoadSpare.json",
                      R"({"objects": [{"name": "TestLoadSpare"}]})");
    }
    // The tree of the root of that name in one loaded scene.
    static nlohmann::json tree(const pt::engine::SceneRecord* scene, const std::string& name) {
        // Looks through the roots of the given scene instead of searching by path, because two
        // loaded scenes both have a "Gem" and an "Outside".
        for (const pt::GameObject* root : scene->roots)
            if (root->name() == name) return pt::engine::save_object(*root);
        throw std::runtime_error("no root " + name);
    }
};

// Both versions are loaded side by side and compared as saved JSON. References are saved as paths,
// so two trees with separate objects come out equal when they have the same structure and values.
TEST_F(TemplateInstanceTest, AnInstanceLoadsTheObjectsItsLinesWouldWithTheChangesItGives) {
    // By hand: the template's lines, changed where the instance below changes them.
    const auto* by_hand = load("by_hand", R"({"objects": [
      {"name": "Outside", "components": [{"type": "TestLoadTarget"},
         {"type": "TestLoadProbe", "fields": {"buddy": "Gem/Spark", "target": "Gem/Spark"}}]},
      {"name": "Gem", "tag": "Correct", "position": [1, 0, 2], "rotation": [0, 90, 0], "components": [
         {"type": "TestLoadProbe", "fields": {"count": 9, "label": "piece", "buddy": "Gem/Spark",
          "target": "Outside", "panels": ["Gem/Marker", "template:TestLoadSpare"],
          "on_fire": [{"target": "Gem/Spark", "component": "TestLoadTarget", "operation": "ping"}]}},
         {"type": "TestLoadTarget"}, {"type": "TestLoadTarget", "enabled": true}],
       "children": [
         {"name": "Spark", "position": [0, 3, 0], "components": [
            {"type": "TestLoadTarget", "enabled": false}, {"type": "TestLoadProbe", "fields": {"label": "spark"}}]},
         {"name": "Marker", "active": false, "children": [{"name": "Arrow", "tag": "Toy"}]},
         {"name": "Extra", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "Gem/Marker/Arrow"}}]}]}
    ]})");
    ASSERT_TRUE(by_hand);
    // The same as a placed piece: its own name and place, a field of its root's probe (a
    // reference forward to an object of the scene), the second of its targets switched on, an
    // object inside moved and switched off, another tagged, and one more object added.
    const auto* placed = load("placed", R"({"objects": [
      {"name": "Outside", "components": [{"type": "TestLoadTarget"},
         {"type": "TestLoadProbe", "fields": {"buddy": "Gem/Spark", "target": "Gem/Spark"}}]},
      {"name": "Gem", "template": "TestLoadPiece", "tag": "Correct", "position": [1, 0, 2], "rotation": [0, 90, 0],
       "components": [{"type": "TestLoadProbe", "fields": {"count": 9, "target": "Outside"}},
                      {"type": "TestLoadTarget"}, {"type": "TestLoadTarget", "enabled": true}],
       "overrides": {"Spark": {"position": [0, 3, 0], "components": [{"type": "TestLoadTarget", "enabled": false}]},
                     "Marker/Arrow": {"tag": "Toy"}},
       "children": [{"name": "Extra", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "Gem/Marker/Arrow"}}]}]}
    ]})");
    // Component entries of an instance are matched by type and then by order. To switch on the
    // second TestLoadTarget, the file writes a plain first entry that changes nothing and puts
    // "enabled" in the next.
    ASSERT_TRUE(placed);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(tree(placed, "Gem"), tree(by_hand, "Gem"));
    // Outside refers into Gem by path, so it must be the same whether Spark was written out in the
    // scene or came from the template.
    EXPECT_EQ(tree(placed, "Outside"), tree(by_hand, "Outside"));

    // References inside the piece reach the copy; the scene reaches into it by path.
    pt::GameObject& gem = *placed->roots[1];
    // The template's children come before the ones the scene adds, so Spark is still first and
    // Extra last.
    pt::GameObject& spark = gem.transform().child(0).game_object();
    auto* gem_probe = gem.get_component<TestLoadProbe>();
    EXPECT_EQ(gem_probe->buddy.get(), &spark);
    EXPECT_EQ(gem_probe->on_fire.calls()[0].target.get(), &spark);
    // The scene written by hand is still loaded and has a "Gem/Spark" too. Comparing pointers
    // shows that the reference goes to the one in its own scene, which the saved paths alone could
    // not tell.
    EXPECT_EQ(placed->roots[0]->get_component<TestLoadProbe>()->target.get(),
              spark.get_component<TestLoadTarget>());
}

// Places the same piece twice, once as a root and once as a child, with a different change to
// each. A change showing up in the other placement or in the template would mean that they share
// objects.
TEST_F(TemplateInstanceTest, PlacementsAreCopiesOfTheirOwnAndLeaveTheTemplateAlone) {
    const auto* scene = load("two", R"({"objects": [
      {"name": "A", "template": "TestLoadPiece", "components": [{"type": "TestLoadProbe", "fields": {"count": 1}}]},
      {"name": "Row", "children": [
        {"name": "B", "template": "TestLoadPiece", "overrides": {"Spark": {"components": [
           {"type": "TestLoadProbe", "fields": {"label": "bright"}}]}}}]}
    ]})");
    ASSERT_TRUE(scene);
    EXPECT_EQ(probe("A").count, 1);
    // The template's value. A was given 1 in the same scene, and B must not see it.
    EXPECT_EQ(probe("Row/B").count, 5);
    EXPECT_EQ(probe("A/Spark").label, "spark");
    // An override reaches into one placement only: Spark under B is "bright", while Spark under A
    // keeps the template's "spark".
    EXPECT_EQ(probe("Row/B/Spark").label, "bright");
    // The template wrote this as "TestLoadPiece/Spark". In the placement it follows the new name
    // and the new parent.
    EXPECT_EQ(probe("Row/B").buddy.get(), pt::find_object("Row/B/Spark"));
    // Not named otherwise, a placement keeps the template's place and flags.
    EXPECT_EQ(pt::find_object("Row/B")->transform().local_position(), pt::Vec3(5, 5, 5));
    EXPECT_EQ(pt::find_object("Row/B")->tag(), "Keys");
    EXPECT_TRUE(pt::find_object("A")->active_in_hierarchy());
    EXPECT_FALSE(pt::find_object("A/Marker")->active_self());

    pt::GameObject* root = probe("A").panels[1].get();  // the other template, kept as it is
    ASSERT_NE(root, nullptr);
    // A reference to another template stays a reference. It is not turned into a copy when the
    // piece is placed, and is saved in the form the template file uses.
    EXPECT_EQ(saved(probe("A"), "panels")[1], "template:TestLoadSpare");
    pt::GameObject* piece = pt::find_object("A");
    const pt::engine::SceneRecord* again = load("again", R"({"objects": [
      {"name": "Holder", "components": [{"type": "TestLoadProbe", "fields": {"buddy": "template:TestLoadPiece"}}]}]})");
    ASSERT_TRUE(again);
    // Goes to the template itself, through a reference from a new scene, to see whether placing it
    // has altered it. Its count must still be 5, although A was placed with 1.
    auto* original = probe("Holder").buddy->get_component<TestLoadProbe>();
    EXPECT_EQ(original->count, 5);
    EXPECT_EQ(original->buddy->name(), "Spark");
    EXPECT_NE(
        original->buddy.get(),
        piece->transform().child(0).game_object().get_component<TestLoadProbe>()->buddy.get());
}

TEST_F(TemplateInstanceTest, WrongInstancesLoadNothingAndSayWhatToDo) {
    // The root of this template is an instance of the same template, so building it would never
    // end. The template_of_itself case expects this to be refused.
    write_content("templates/TestLoadSelf.json",
                  R"({"objects": [{"name": "TestLoadSelf", "template": "TestLoadSelf"}]})");
    // The template is read once and stays; what counts is that the failed scenes leave nothing.
    ASSERT_TRUE(load("warm", R"({"objects": [{"name": "W", "template": "TestLoadPiece"}]})"));
    struct Case {
        const char* name;
        std::string object;
        std::vector<std::string> says;
    };
    // Overrides are keyed by the path below the placed root, so Arrow is "Marker/Arrow", and
    // override_of_nothing expects the error to list the paths that exist. Faults inside a piece
    // are named by their place in the scene, "Gem/Spark", since that is where the designer wrote
    // them. An instance changes the components it has but adds none, so a third TestLoadTarget
    // entry for a root with two is an error.
    const std::vector<Case> cases = {
        {"template_not_a_name",
         R"({"name": "Gem", "template": 3})",
         {"object \"Gem\", field \"template\"", "expected the name of a template"}},
        {"template_missing",
         R"({"name": "Gem", "template": "TestLoadNone"})",
         {"object \"Gem\", field \"template\"", "TestLoadNone.json"}},
        {"template_leaving_content",
         R"({"name": "Gem", "template": "../scenes/x"})",
         {"field \"template\"", "bad template name"}},
        {"template_of_itself",
         R"({"name": "Gem", "template": "TestLoadSelf"})",
         {"field \"template\"", "refers to itself"}},
        {"change_of_a_component_it_lacks",
         R"({"name": "Gem", "template": "TestLoadPiece", "components": [{"type": "TestLoadLoudTarget"}]})",
         {"object \"Gem\", component TestLoadLoudTarget", "gives this object no TestLoadLoudTarget",
          "adds none"}},
        {"third_target_of_two",
         R"({"name": "Gem", "template": "TestLoadPiece", "components": [{"type": "TestLoadTarget"}, {"type": "TestLoadTarget"}, {"type": "TestLoadTarget"}]})",
         {"component TestLoadTarget", "2 TestLoadTarget only"}},
        {"unknown_type_changed",
         R"({"name": "Gem", "template": "TestLoadPiece", "components": [{"type": "TestLoadNoSuch"}]})",
         {"\"TestLoadNoSuch\"", "unknown component type"}},
        {"bad_field_of_the_root",
         R"({"name": "Gem", "template": "TestLoadPiece", "components": [{"type": "TestLoadProbe", "fields": {"cuont": 1}}]})",
         {"object \"Gem\", component TestLoadProbe, field \"cuont\""}},
        {"override_of_nothing",
         R"({"name": "Gem", "template": "TestLoadPiece", "overrides": {"Sprak": {"position": [0, 0, 0]}}})",
         {"object \"Gem\", field \"overrides.Sprak\"", "no object \"Sprak\"",
          "its objects: Spark, Marker, Marker/Arrow"}},
        {"override_renaming",
         R"({"name": "Gem", "template": "TestLoadPiece", "overrides": {"Spark": {"name": "Flash"}}})",
         {"object \"Gem/Spark\", field \"name\"", "an override changes tag"}},
        {"bad_field_inside",
         R"({"name": "Gem", "template": "TestLoadPiece", "overrides": {"Spark": {"components": [{"type": "TestLoadProbe", "fields": {"count": "x"}}]}}})",
         {"object \"Gem/Spark\", component TestLoadProbe, field \"count\""}},
        {"overrides_without_template",
         R"({"name": "Gem", "overrides": {}})",
         {"object \"Gem\", field \"overrides\"", "only a placed template"}},
        {"added_child_named_like_the_templates",
         R"({"name": "Gem", "template": "TestLoadPiece", "children": [{"name": "Spark"}]})",
         {"object \"Gem/Spark\", field \"name\"", "already has an object \"Spark\"",
          "under \"overrides\""}},
    };
    // Taken after the "warm" scene, so the objects of the template that stay once it has been read
    // are already included. Counted earlier, they would look like something a failed case left
    // behind.
    const std::size_t objects_before = engine_.world().object_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_error(scene_path(c.name) + ": ");
        pt::log::clear();
        // A valid object stands before the faulty one here too, so a scene built halfway would
        // raise the object count.
        EXPECT_EQ(load(c.name, R"({"objects": [{"name": "Before"}, )" + c.object + "]}"), nullptr);
        auto lines = errors();
        // One fault, one line, even where the fault is found inside the template and passed on to
        // the scene that places it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(scene_path(c.name) + ": "), std::string::npos) << lines[0];
        for (const auto& s : c.says)
            EXPECT_NE(lines[0].find(s), std::string::npos) << "wanted " << s << " in\n" << lines[0];
        EXPECT_EQ(engine_.world().object_count(), objects_before);
    }
}

}  // namespace
