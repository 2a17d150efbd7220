// The expectations of scenario scripts: each compares one thing in the engine with what the
// script says and fails the step with "expected ..., actual ...".
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/settings_store.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

using nlohmann::json;

// The default for fields, float keys and material floats, and the fixed tolerance for the time
// scale and the listener volume.
constexpr double float_tolerance = 1e-4;

// Does not return, so callers go on to use a pointer or an entry right after a test that ends
// here.
[[noreturn]] void mismatch(const std::string& expected, const std::string& actual) {
    fail("expected " + expected + ", actual " + actual);
}

// Writes the value on one line. Text that is not valid UTF-8 gets replacement characters; by
// default dump would throw, and the step would end with that error instead of its own message.
std::string dumped(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string activity(const GameObject& o) {
    // The hierarchy is asked first: an object whose own flag is on but that is not active here can
    // only be held back by a parent, which the message then says.
    if (o.active_in_hierarchy()) return "active";
    return o.active_self() ? "inactive (its own flag is on; a parent is inactive)" : "inactive";
}

// Judges the state in the hierarchy, so `expect inactive` also passes for an object whose own flag
// is on under an inactive parent.
void expect_activity(const Words& a, bool active) {
    const GameObject& object = object_at(a[0]);
    if (object.active_in_hierarchy() != active)
        mismatch(in_quotes(a[0]) + (active ? " active" : " inactive"), activity(object));
}
void run_active(Context&, const Words& a) {
    expect_activity(a, true);
}
void run_inactive(Context&, const Words& a) {
    expect_activity(a, false);
}

void run_text(Context&, const Words& a) {
    // component_of has matched Text or a type derived from it, which is what makes the static_cast
    // valid.
    const auto& text = static_cast<const Text&>(component_of(object_at(a[0]), type_of<Text>()));
    if (text.text != a[1])
        mismatch("text of " + in_quotes(a[0]) + " " + in_quotes(a[1]), in_quotes(text.text));
}

void check_fill(const Words& a) {
    float_arg(a[1], "the fill amount");
    // The table allows two or three words, so the tolerance is read only when it is there.
    if (a.size() == 3) non_negative_arg(a[2], "the tolerance");
}
void run_fill(Context&, const Words& a) {
    const auto& image = static_cast<const Image&>(component_of(object_at(a[0]), type_of<Image>()));
    const float expected = float_arg(a[1], "the fill amount");
    // Without a third word the fill may be off by a thousandth: 0.5005 passes for 0.5, 0.502 does
    // not.
    const float tolerance = a.size() == 3 ? non_negative_arg(a[2], "the tolerance") : 0.001f;
    if (std::fabs(image.fill_amount() - expected) > tolerance)
        mismatch("fill of " + in_quotes(a[0]) + " " + shown(expected) + " (within " +
                     shown(tolerance) + ")",
                 shown(image.fill_amount()));
}

std::string shown_vec(Vec3 v) {
    v += Vec3(0.0f);           // -0 reads as 0
    std::string text(1, '(');  // a std::string first: g++ 12 misreads "(" + ... as an overlap
    return text + shown(v.x) + ", " + shown(v.y) + ", " + shown(v.z) + ")";
}

// `expect position PATH X Y Z [within D]`: D is a distance in world units. World positions
// come out of matrix products, so without one they are equal within a thousandth.
float position_tolerance(const Words& a) {
    // Four words mean no distance and six mean "within D". Five fit the table's range of 4 to 6
    // but are refused on the next line.
    if (a.size() == 4) return 0.001f;
    if (a.size() != 6 || a[4] != "within") fail("usage: expect position PATH X Y Z [within D]");
    return non_negative_arg(a[5], "the distance");
}

void check_position(const Words& a) {
    // Only the numbers are checked here; the path in a[0] is looked up when the step runs, as the
    // object need not exist before then.
    for (std::size_t i = 1; i < 4; ++i) float_arg(a[i], "a coordinate");
    position_tolerance(a);
}
void run_position(Context&, const Words& a) {
    const Vec3 expected(float_arg(a[1], "x"), float_arg(a[2], "y"), float_arg(a[3], "z"));
    const float within = position_tolerance(a);
    const Vec3 actual = object_at(a[0]).transform().position();
    // The straight-line distance, not one per axis: 0.001 off on all three axes is about 0.0017
    // away and fails the default tolerance.
    const float off = glm::length(actual - expected);
    if (off > within)
        mismatch("position of " + in_quotes(a[0]) + " " + shown_vec(expected) +
                     (a.size() == 6 ? " (within " + shown(within) + ")" : ""),
                 shown_vec(actual) + (a.size() == 6 ? ", " + shown(off) + " away" : ""));
}

// Equal as saved values: whole numbers exactly, other numbers within the tolerance.
bool same(const json& a, const json& b, double tolerance) {
    if (a.is_number() && b.is_number()) {
        // One side with a decimal part is enough for the tolerance to apply, so a script may write
        // 5 for a field saved as 5.0.
        if (a.is_number_float() || b.is_number_float())
            return std::fabs(a.get<double>() - b.get<double>()) <= tolerance;
        return a == b;
    }
    // Comes after the numbers on purpose: 5 and 5.0 have different JSON types and would be told
    // apart here.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i], tolerance)) return false;
        return true;
    }
    if (a.is_object()) {
        // The sizes are equal by now, so finding each key of `a` in `b` proves that neither has a
        // key the other lacks.
        for (const auto& [key, value] : a.items())
            if (!b.contains(key) || !same(value, b.at(key), tolerance)) return false;
        return true;
    }
    return a == b;
}

// The optional last word of an expectation, a tolerance; `fallback` when it is not given.
double tolerance_arg(const Words& a, std::size_t at, double fallback) {
    return a.size() > at ? non_negative_arg(a[at], "the tolerance") : fallback;
}

void check_field(const Words& a) {
    // The tolerance is all that can be judged early; the type, the field and the object are looked
    // up when the step runs.
    tolerance_arg(a, 4, float_tolerance);
}
void run_field(Context& c, const Words& a) {
    const TypeInfo& type = type_named(a[1]);
    const Component& component = component_of(object_or_template_at(c, a[0]), type);
    const FieldInfo& field = field_of(type, a[2]);
    // The field has to be known first, because its codec decides whether the word is text or is
    // read as JSON.
    const json expected = field_value(field, a[3]);
    // The component is compared in its saved form, the same form field_value gives the script's
    // word. The cast is there because address takes a non-const component; the object itself was
    // not declared const.
    const json actual = field.codec->save(field.address(const_cast<Component*>(&component)));
    const double tolerance = tolerance_arg(a, 4, float_tolerance);
    if (!same(expected, actual, tolerance))
        mismatch(type.name + "." + field.name + " of " + in_quotes(a[0]) + " " + dumped(expected) +
                     (a.size() > 4 ? " (within " + a[4] + ")" : ""),
                 dumped(actual));
}

// The object is there and carries no component of that type (nor of a type derived from it).
void run_no_component(Context& c, const Words& a) {
    // The type and the object must both be found: a misspelt type or path fails the step and does
    // not pass as "no such component".
    const TypeInfo& type = type_named(a[1]);
    GameObject& object = object_or_template_at(c, a[0]);
    std::size_t found = 0;
    // Counts them all instead of stopping at the first, so the failure can say "2 Image" with its
    // plural ending.
    for (const auto& component : object.components())
        if (&component->type() == &type || (type.is_instance && type.is_instance(*component)))
            ++found;
    if (found > 0)
        mismatch("no " + type.name + " on " + in_quotes(a[0]),
                 std::to_string(found) + " " + type.name + (found == 1 ? "" : "s"));
}

// `expect number PATH COMPONENT.FIELD between A B` (or COMPONENT FIELD as two words): a field
// that holds a number lies from A to B, both included.
struct NumberCheck {
    std::string component, field;
    // The upper bound is at the next index, and the word "between" at the one before.
    std::size_t bounds = 0;  // where A is
};

NumberCheck number_check_of(const Words& a) {
    NumberCheck n;
    // The number of words tells the two spellings apart: 5 with COMPONENT.FIELD as one word, 6
    // with two. The table lets no other count through.
    if (a.size() == 5) {
        // Splits at the first dot: in "Image.fill_amount" it is at 5, giving "Image" and
        // "fill_amount". A dot at either end would leave one of the names empty and is refused.
        const std::size_t dot = a[1].find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == a[1].size())
            fail("the field is written COMPONENT.FIELD (Image.fill_amount), not " +
                 in_quotes(a[1]));
        n.component = a[1].substr(0, dot);
        n.field = a[1].substr(dot + 1);
        n.bounds = 3;
    } else {
        n.component = a[1];
        n.field = a[2];
        n.bounds = 4;
    }
    // Checks a[2] in the dotted spelling and a[3] in the other. Both the check and the run come
    // through here, so they agree on where the bounds are.
    if (a[n.bounds - 1] != "between") fail("usage: expect number PATH COMPONENT.FIELD between A B");
    return n;
}

void check_number_between(const Words& a) {
    const NumberCheck n = number_check_of(a);
    const float low = float_arg(a[n.bounds], "the lower bound");
    const float high = float_arg(a[n.bounds + 1], "the upper bound");
    // Equal bounds are allowed and ask for exactly that number.
    if (low > high)
        fail("the lower bound " + a[n.bounds] + " is above the upper " + a[n.bounds + 1]);
}

void run_number_between(Context& c, const Words& a) {
    const NumberCheck n = number_check_of(a);
    const TypeInfo& type = type_named(n.component);
    const Component& component = component_of(object_or_template_at(c, a[0]), type);
    const FieldInfo& field = field_of(type, n.field);
    const json value = field.codec->save(field.address(const_cast<Component*>(&component)));
    const std::string what = type.name + "." + field.name + " of " + in_quotes(a[0]);
    // A field that saves as something else, such as text or a list, fails with what it holds, as a
    // range says nothing about it.
    if (!value.is_number()) fail(what + " is not a number: it holds " + dumped(value));
    const double low = float_arg(a[n.bounds], "the lower bound");
    const double high = float_arg(a[n.bounds + 1], "the upper bound");
    const double actual = value.get<double>();
    if (actual < low || actual > high)
        mismatch(what + " between " + a[n.bounds] + " and " + a[n.bounds + 1], dumped(value));
}

// Shows the type along with the value, so "int 1" and "float 1" can be told apart in a failure.
// Any type other than int32 is shown as a float.
std::string stored(const engine::SettingsStore::Entry& e) {
    if (e.type == engine::ValueType::int32) return "int " + std::to_string(e.int_value);
    return "float " + shown(e.float_value);
}

// An int key matches a whole number exactly; a float key any number within the tolerance.
bool key_matches(const engine::SettingsStore::Entry& e, const std::string& word) {
    if (e.type == engine::ValueType::int32) {
        // A word that does not read as a whole number simply does not match an int key; the caller
        // then reports the stored value.
        auto value = parse_int(word);
        return value && *value == e.int_value;
    }
    return std::fabs(double(e.float_value) - double(float_arg(word, "the value"))) <=
           float_tolerance;
}

void check_key(const Words& a) {
    // The key's type is known only when the step runs, so the early check asks just for a number
    // of some kind.
    float_arg(a[1], "the value");
}
void run_key(Context& c, const Words& a) {
    const auto entry = c.store.find(a[0]);
    const std::string expected = "key " + in_quotes(a[0]) + " " + a[1];
    // A missing key ends the step here, so the entry is there for the next line.
    if (!entry) mismatch(expected, "no such key");
    if (!key_matches(*entry, a[1])) mismatch(expected, stored(*entry));
}

void run_no_key(Context& c, const Words& a) {
    if (const auto entry = c.store.find(a[0]))
        mismatch("no key " + in_quotes(a[0]), stored(*entry));
}

std::string times(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

void check_log(const Words& a) {
    if (a.size() == 1) return;
    // One word or three: TEXT alone, or TEXT times N. Two words pass the table's range and are
    // refused here.
    if (a.size() != 3 || a[1] != "times") fail("usage: expect log TEXT [times N]");
    count_arg(a[2], "the number of times");
}
// Without `times` one or more matching lines will do; with it the count must be exact, so `times
// 0` asks the same as `expect no-log`.
void run_log(Context&, const Words& a) {
    const std::size_t seen = log::count(a[0]);
    if (a.size() == 1) {
        if (seen == 0) mismatch("log line " + in_quotes(a[0]), "not in the log");
        return;
    }
    const auto wanted = static_cast<std::size_t>(count_arg(a[2], "the number of times"));
    if (seen != wanted) mismatch("log line " + in_quotes(a[0]) + " " + times(wanted), times(seen));
}

void run_no_log(Context&, const Words& a) {
    if (const std::size_t seen = log::count(a[0]))
        mismatch("no log line " + in_quotes(a[0]), times(seen));
}

void check_time_scale(const Words& a) {
    float_arg(a[0], "the time scale");
}
void run_time_scale(Context&, const Words& a) {
    const float expected = float_arg(a[0], "the time scale");
    // Both floats are widened first, so the subtraction and the comparison are done in double.
    if (std::fabs(double(time::scale()) - double(expected)) > float_tolerance)
        mismatch("time scale " + shown(expected), shown(time::scale()));
}

// The rendering resolution, and whether it is full screen when the script says.
void check_resolution(const Words& a) {
    count_arg(a[0], "the width");
    count_arg(a[1], "the height");
    if (a.size() == 3 && a[2] != "full-screen" && a[2] != "windowed")
        fail("the screen mode must be full-screen or windowed, not " + in_quotes(a[2]));
}
void run_resolution(Context&, const Words& a) {
    const auto said = [](int w, int h, bool full) {
        return std::to_string(w) + " x " + std::to_string(h) +
               (full ? " full-screen" : " windowed");
    };
    const int width = count_arg(a[0], "the width"), height = count_arg(a[1], "the height");
    // When the script leaves the mode out, the present one is taken as expected: the mode then
    // cannot cause a mismatch, and both halves of the message show it.
    const bool full = a.size() == 3 ? a[2] == "full-screen" : screen::full_screen();
    if (width != screen::width() || height != screen::height() || full != screen::full_screen())
        mismatch("resolution " + said(width, height, full),
                 said(screen::width(), screen::height(), screen::full_screen()));
}

void check_quality(const Words& a) {
    count_arg(a[0], "the quality level");
}
void run_quality(Context&, const Words& a) {
    const int expected = count_arg(a[0], "the quality level");
    if (quality::level() != expected)
        mismatch("quality level " + std::to_string(expected), std::to_string(quality::level()));
}

void run_scene(Context& c, const Words& a) {
    const engine::SceneRecord* active = c.engine.scenes().active();
    // The mismatch does not return, so the next line can use the pointer.
    if (!active) mismatch("active scene " + in_quotes(a[0]), "no active scene");
    if (active->name != a[0]) mismatch("active scene " + in_quotes(a[0]), in_quotes(active->name));
}

void check_rotation_or_scale(const Words& a) {
    for (std::size_t i = 1; i < 4; ++i) float_arg(a[i], "a coordinate");
    // Read for its failure alone and the result dropped, so the fallback of 0 has no effect; each
    // run function passes its own default.
    tolerance_arg(a, 4, 0);
}

// Reads words 1 to 3, the place of X, Y and Z after PATH in both commands that use it.
Vec3 vec_arg(const Words& a) {
    return Vec3(float_arg(a[1], "x"), float_arg(a[2], "y"), float_arg(a[3], "z"));
}

// The angle between two rotations in degrees, whichever Euler angles spell them: (0, 180, 0)
// and (180, 0, 180) are one rotation. Computed as an arc tangent, which stays exact for the
// small angles a tolerance speaks of.
double degrees_between(Quat a, Quat b) {
    // A quaternion and its negative are the same rotation, so `b` is negated when the two have a
    // negative dot product.
    const glm::dquat p(a), q(glm::dot(a, b) < 0 ? -b : b);
    return glm::degrees(2 * std::atan2(glm::length(p - q), glm::length(p + q)));
}

void run_rotation(Context&, const Words& a) {
    const Vec3 expected = vec_arg(a);
    const double tolerance = tolerance_arg(a, 4, 0.01);
    const Transform& transform = object_at(a[0]).transform();
    if (degrees_between(transform.rotation(), euler(expected)) > tolerance)
        mismatch("rotation of " + in_quotes(a[0]) + " " + shown_vec(expected) + " (within " +
                     shown(static_cast<float>(tolerance)) + " degrees)",
                 shown_vec(transform.euler_angles()));
}

void run_scale(Context&, const Words& a) {
    const Vec3 expected = vec_arg(a);
    const double tolerance = tolerance_arg(a, 4, 0.001);
    // The object's local scale: a parent that is scaled does not change the result.
    const Vec3 actual = object_at(a[0]).transform().local_scale();
    // One distance over the three axes together, as for positions.
    if (glm::length(actual - expected) > tolerance)
        mismatch("scale of " + in_quotes(a[0]) + " " + shown_vec(expected), shown_vec(actual));
}

void expect_enabled(const Words& a, bool enabled) {
    const TypeInfo& type = type_named(a[1]);
    // A component need not be a Behaviour. The cast gives null for one that is not, and the step
    // fails with that reason, whichever state was expected.
    const auto* behaviour = dynamic_cast<const Behaviour*>(&component_of(object_at(a[0]), type));
    if (!behaviour) fail(type.name + " has no enabled flag (it is not a behaviour)");
    if (behaviour->enabled() != enabled)
        mismatch(type.name + " of " + in_quotes(a[0]) + (enabled ? " enabled" : " disabled"),
                 behaviour->enabled() ? "enabled" : "disabled");
}
void run_enabled(Context&, const Words& a) {
    expect_enabled(a, true);
}
void run_disabled(Context&, const Words& a) {
    expect_enabled(a, false);
}

std::string objects(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " object" : " objects");
}

void run_no_object(Context&, const Words& a) {
    // A count of 0 ends the test as false. Otherwise the message says how many objects share the
    // path.
    if (const std::size_t n = objects_at(a[0]))
        mismatch("no object " + in_quotes(a[0]), objects(n));
}

void check_count(const Words& a) {
    count_arg(a[1], "the number of objects");
}
void run_count(Context&, const Words& a) {
    const auto expected = static_cast<std::size_t>(count_arg(a[1], "the number of objects"));
    const std::size_t actual = objects_at(a[0]);
    // Exact in both directions, so extra copies under the same path fail the step as well as
    // missing ones.
    if (actual != expected) mismatch(objects(expected) + " at " + in_quotes(a[0]), objects(actual));
}

void expect_playing(const Words& a, bool playing) {
    // The lookup fails the step when the object has no AudioSource, so `expect stopped` does not
    // pass on an object without a sound.
    const bool actual = component_at<AudioSource>(a[0]).is_playing();
    if (actual != playing)
        mismatch("the sound of " + in_quotes(a[0]) + (playing ? " playing" : " stopped"),
                 actual ? "playing" : "stopped");
}
void run_playing(Context&, const Words& a) {
    expect_playing(a, true);
}
void run_stopped(Context&, const Words& a) {
    expect_playing(a, false);
}

void check_number(const Words& a) {
    float_arg(a[0], "the value");
}
void run_listener_volume(Context&, const Words& a) {
    const float expected = float_arg(a[0], "the value");
    if (std::fabs(double(audio::listener_volume()) - double(expected)) > float_tolerance)
        mismatch("listener volume " + shown(expected), shown(audio::listener_volume()));
}

void check_material_float(const Words& a) {
    float_arg(a[2], "the value");
    tolerance_arg(a, 3, float_tolerance);
}
void run_material_float(Context&, const Words& a) {
    const Material* material = find_asset<Material>(a[0]);
    if (!material) fail("no material " + in_quotes(a[0]) + " among the loaded assets");
    const float expected = float_arg(a[2], "the value");
    const double tolerance = tolerance_arg(a, 3, float_tolerance);
    // Not-a-number stands for a property that is not set, which keeps it apart from one set to 0.
    const float actual = material->get_float(a[1], std::numeric_limits<float>::quiet_NaN());
    const std::string what = a[1] + " of material " + in_quotes(a[0]) + " " + shown(expected);
    // Must come before the comparison: a difference with not-a-number is never greater than the
    // tolerance, so an unset property would pass.
    if (std::isnan(actual)) mismatch(what, "not set");
    if (std::fabs(double(actual) - double(expected)) > tolerance) mismatch(what, shown(actual));
}

void run_material_texture(Context&, const Words& a) {
    const Material* material = find_asset<Material>(a[0]);
    if (!material) fail("no material " + in_quotes(a[0]) + " among the loaded assets");
    const Texture* actual = material->get_texture(a[1]);
    const std::string what = a[1] + " of material " + in_quotes(a[0]) + " " + in_quotes(a[2]);
    // An unset texture is reported on its own, before its name is read below.
    if (!actual) mismatch(what, "not set");
    if (actual->name() != a[2]) mismatch(what, in_quotes(actual->name()));
}

void run_opened(Context& c, const Words& a) {
    // Looks through all the addresses opened so far in any order, and the text must match in full.
    if (std::find(c.opened.begin(), c.opened.end(), a[0]) != c.opened.end()) return;
    std::string actual;
    for (const std::string& url : c.opened) actual += (actual.empty() ? "" : ", ") + in_quotes(url);
    mismatch("the browser asked to open " + in_quotes(a[0]),
             actual.empty() ? "no address was opened" : "opened " + actual);
}

void run_quit(Context&, const Words&) {
    if (!device::quit_requested()) mismatch("the game to ask to quit", "it did not");
}

// The index of the first line reading `text` at or after `from`; the number of lines when none.
std::size_t first_line(const std::string& text, std::size_t from = 0) {
    const auto& lines = log::lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].text == text) return i;
    // One past the last index, so a caller tells "none" by comparing with the number of lines.
    return lines.size();
}

void run_no_error(Context&, const Words& a) {
    const auto& lines = log::lines();
    std::size_t from = 0;
    std::string since = "since the file began";
    // Without a marker `from` stays 0 and the whole log counts.
    if (!a.empty()) {  // counted from the last line that reads the marker
        std::size_t marker = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == a[0]) marker = i;
        // A marker that was never logged fails the step; counting from nowhere could hide a
        // misspelt marker.
        if (marker == lines.size())
            fail("no log line " + in_quotes(a[0]) + " to count from (write it with `log`)");
        from = marker + 1;
        since = "since " + in_quotes(a[0]);
    }
    std::size_t errors = 0;
    std::string first;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].level != log::Level::error) continue;
        // The count goes up for each error, while the text is kept from the first one only.
        if (errors++ == 0) first = lines[i].text;
    }
    if (errors > 0)
        mismatch("no error line " + since,
                 std::to_string(errors) +
                     (errors == 1 ? " error line: " : " error lines, first: ") + in_quotes(first));
}

void run_log_order(Context&, const Words& a) {
    // The same value first_line gives for a text it does not find, so it serves below as the sign
    // for a missing line.
    const std::size_t end = log::lines().size();
    // The first occurrence of each text decides; later repeats do not change the order.
    const std::size_t first = first_line(a[0]), second = first_line(a[1]);
    const std::string expected = "log line " + in_quotes(a[0]) + " before " + in_quotes(a[1]);
    if (first == end) mismatch(expected, in_quotes(a[0]) + " not in the log");
    if (second == end) mismatch(expected, in_quotes(a[1]) + " not in the log");
    if (second < first)
        mismatch(expected, in_quotes(a[1]) + " first (line " + std::to_string(second + 1) +
                               " of the log), " + in_quotes(a[0]) + " at line " +
                               std::to_string(first + 1));
}

// The two numbers are the fewest and most words after the name. A null check means that nothing
// beyond that count can be judged before the script runs, as with paths and names.
const Command core_expectations[] = {
    {"expect active", "expect active PATH", 1, 1, nullptr, run_active},
    {"expect inactive", "expect inactive PATH", 1, 1, nullptr, run_inactive},
    {"expect text", "expect text PATH TEXT", 2, 2, nullptr, run_text},
    {"expect fill", "expect fill PATH AMOUNT [TOLERANCE]", 2, 3, check_fill, run_fill},
    {"expect position", "expect position PATH X Y Z [within D]", 4, 6, check_position,
     run_position},
    {"expect rotation", "expect rotation PATH X Y Z [TOLERANCE]", 4, 5, check_rotation_or_scale,
     run_rotation},
    {"expect scale", "expect scale PATH X Y Z [TOLERANCE]", 4, 5, check_rotation_or_scale,
     run_scale},
    {"expect field", "expect field PATH COMPONENT FIELD VALUE [TOLERANCE]", 4, 5, check_field,
     run_field},
    {"expect number", "expect number PATH COMPONENT.FIELD between A B", 5, 6, check_number_between,
     run_number_between},
    {"expect enabled", "expect enabled PATH COMPONENT", 2, 2, nullptr, run_enabled},
    {"expect disabled", "expect disabled PATH COMPONENT", 2, 2, nullptr, run_disabled},
    {"expect no-object", "expect no-object PATH", 1, 1, nullptr, run_no_object},
    {"expect no-component", "expect no-component PATH COMPONENT", 2, 2, nullptr, run_no_component},
    {"expect count", "expect count PATH N", 2, 2, check_count, run_count},
    {"expect key", "expect key KEY VALUE", 2, 2, check_key, run_key},
    {"expect no-key", "expect no-key KEY", 1, 1, nullptr, run_no_key},
    {"expect log", "expect log TEXT [times N]", 1, 3, check_log, run_log},
    {"expect no-log", "expect no-log TEXT", 1, 1, nullptr, run_no_log},
    {"expect time-scale", "expect time-scale X", 1, 1, check_time_scale, run_time_scale},
    {"expect scene", "expect scene NAME", 1, 1, nullptr, run_scene},
    {"expect resolution", "expect resolution WIDTH HEIGHT [full-screen|windowed]", 2, 3,
     check_resolution, run_resolution},
    {"expect quality", "expect quality LEVEL", 1, 1, check_quality, run_quality},
    {"expect playing", "expect playing PATH", 1, 1, nullptr, run_playing},
    {"expect stopped", "expect stopped PATH", 1, 1, nullptr, run_stopped},
    {"expect listener-volume", "expect listener-volume X", 1, 1, check_number, run_listener_volume},
    {"expect material-float", "expect material-float NAME PROPERTY X [TOLERANCE]", 3, 4,
     check_material_float, run_material_float},
    {"expect material-texture", "expect material-texture NAME PROPERTY TEXTURE", 3, 3, nullptr,
     run_material_texture},
    {"expect opened", "expect opened URL", 1, 1, nullptr, run_opened},
    {"expect quit", "expect quit", 0, 0, nullptr, run_quit},
    {"expect no-error", "expect no-error [MARKER]", 0, 1, nullptr, run_no_error},
    {"expect log-order", "expect log-order A B", 2, 2, nullptr, run_log_order},
};

}  // namespace

std::span<const Command> expectation_commands() {
    // Joined once, on the first call, and kept for the rest of the program: the returned span and
    // the Command pointers taken from it point into this vector, so it must not change afterwards.
    static const std::vector<Command> all = [] {
        std::vector<Command> joined(std::begin(core_expectations), std::end(core_expectations));
        // The core table comes first, and since lookup stops at the first match, it wins over a
        // group that repeats one of its names.
        for (std::span<const Command> part :
             {media_expectations(), ad_expectations(), screen_expectations()})
            joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    }();
    return all;
}

}  // namespace pt::scenario
