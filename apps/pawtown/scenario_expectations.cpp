// The expectations of scenario scripts: each compares one thing in the engine with what the
// script says and fails the step with "expected ..., actual ...".
#include <cmath>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/settings_store.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

using nlohmann::json;

constexpr double float_tolerance = 1e-4;

[[noreturn]] void mismatch(const std::string& expected, const std::string& actual) {
    fail("expected " + expected + ", actual " + actual);
}

std::string dumped(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string activity(const GameObject& o) {
    if (o.active_in_hierarchy()) return "active";
    return o.active_self() ? "inactive (its own flag is on; a parent is inactive)" : "inactive";
}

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
    const auto& text = static_cast<const Text&>(component_of(object_at(a[0]), type_of<Text>()));
    if (text.text != a[1])
        mismatch("text of " + in_quotes(a[0]) + " " + in_quotes(a[1]), in_quotes(text.text));
}

void check_fill(const Words& a) {
    float_arg(a[1], "the fill amount");
    if (a.size() == 3) non_negative_arg(a[2], "the tolerance");
}
void run_fill(Context&, const Words& a) {
    const auto& image = static_cast<const Image&>(component_of(object_at(a[0]), type_of<Image>()));
    const float expected = float_arg(a[1], "the fill amount");
    const float tolerance = a.size() == 3 ? non_negative_arg(a[2], "the tolerance") : 0.001f;
    if (std::fabs(image.fill_amount() - expected) > tolerance)
        mismatch("fill of " + in_quotes(a[0]) + " " + shown(expected) + " (within " +
                     shown(tolerance) + ")",
                 shown(image.fill_amount()));
}

std::string shown_vec(Vec3 v) {
    std::string text(1, '(');  // a std::string first: g++ 12 misreads "(" + ... as an overlap
    return text + shown(v.x) + ", " + shown(v.y) + ", " + shown(v.z) + ")";
}

void check_position(const Words& a) {
    for (std::size_t i = 1; i < 4; ++i) float_arg(a[i], "a coordinate");
}
// World positions come out of matrix products: equal within a thousandth.
void run_position(Context&, const Words& a) {
    const Vec3 expected(float_arg(a[1], "x"), float_arg(a[2], "y"), float_arg(a[3], "z"));
    const Vec3 actual = object_at(a[0]).transform().position();
    if (glm::length(actual - expected) > 0.001f)
        mismatch("position of " + in_quotes(a[0]) + " " + shown_vec(expected), shown_vec(actual));
}

// Equal as saved values: whole numbers exactly, other numbers within the float tolerance.
bool same(const json& a, const json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float())
            return std::fabs(a.get<double>() - b.get<double>()) <= float_tolerance;
        return a == b;
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (const auto& [key, value] : a.items())
            if (!b.contains(key) || !same(value, b.at(key))) return false;
        return true;
    }
    return a == b;
}

void run_field(Context&, const Words& a) {
    const TypeInfo& type = type_named(a[1]);
    const Component& component = component_of(object_at(a[0]), type);
    const FieldInfo& field = field_of(type, a[2]);
    const json expected = field_value(field, a[3]);
    const json actual = field.codec->save(field.address(const_cast<Component*>(&component)));
    if (!same(expected, actual))
        mismatch(type.name + "." + field.name + " of " + in_quotes(a[0]) + " " + dumped(expected),
                 dumped(actual));
}

std::string stored(const engine::SettingsStore::Entry& e) {
    if (e.type == engine::ValueType::int32) return "int " + std::to_string(e.int_value);
    return "float " + shown(e.float_value);
}

// An int key matches a whole number exactly; a float key any number within the tolerance.
bool key_matches(const engine::SettingsStore::Entry& e, const std::string& word) {
    if (e.type == engine::ValueType::int32) {
        auto value = parse_int(word);
        return value && *value == e.int_value;
    }
    return std::fabs(double(e.float_value) - double(float_arg(word, "the value"))) <=
           float_tolerance;
}

void check_key(const Words& a) {
    float_arg(a[1], "the value");
}
void run_key(Context& c, const Words& a) {
    const auto entry = c.store.find(a[0]);
    const std::string expected = "key " + in_quotes(a[0]) + " " + a[1];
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
    if (a.size() != 3 || a[1] != "times") fail("usage: expect log TEXT [times N]");
    count_arg(a[2], "the number of times");
}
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
    if (std::fabs(double(time::scale()) - double(expected)) > float_tolerance)
        mismatch("time scale " + shown(expected), shown(time::scale()));
}

void run_scene(Context& c, const Words& a) {
    const engine::SceneRecord* active = c.engine.scenes().active();
    if (!active) mismatch("active scene " + in_quotes(a[0]), "no active scene");
    if (active->name != a[0]) mismatch("active scene " + in_quotes(a[0]), in_quotes(active->name));
}

const Command expectations[] = {
    {"expect active", "expect active PATH", 1, 1, nullptr, run_active},
    {"expect inactive", "expect inactive PATH", 1, 1, nullptr, run_inactive},
    {"expect text", "expect text PATH TEXT", 2, 2, nullptr, run_text},
    {"expect fill", "expect fill PATH AMOUNT [TOLERANCE]", 2, 3, check_fill, run_fill},
    {"expect position", "expect position PATH X Y Z", 4, 4, check_position, run_position},
    {"expect field", "expect field PATH COMPONENT FIELD VALUE", 4, 4, nullptr, run_field},
    {"expect key", "expect key KEY VALUE", 2, 2, check_key, run_key},
    {"expect no-key", "expect no-key KEY", 1, 1, nullptr, run_no_key},
    {"expect log", "expect log TEXT [times N]", 1, 3, check_log, run_log},
    {"expect no-log", "expect no-log TEXT", 1, 1, nullptr, run_no_log},
    {"expect time-scale", "expect time-scale X", 1, 1, check_time_scale, run_time_scale},
    {"expect scene", "expect scene NAME", 1, 1, nullptr, run_scene},
};

}  // namespace

std::span<const Command> expectation_commands() {
    return expectations;
}

}  // namespace pt::scenario
