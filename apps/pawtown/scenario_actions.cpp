// The commands of scenario scripts that do something: load scenes, write settings, queue input,
// move, enable, call and set. Time and the device have files of their own.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/field_error.h"
#include "engine/live_names.h"
#include "engine/screen_state.h"
#include "engine/settings_store.h"
#include "engine/window/controls.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"
#include "platform/animal_controller.h"
#include "platform/joystick.h"
#include "platform/log.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

namespace fs = std::filesystem;

// What went wrong, as the engine logged it since `mark` (its last error line).
std::string logged_error_since(std::size_t mark) {
    // The search goes from the newest line back, so the last error wins. `mark` is the number of
    // lines before the action began: with a mark of 5 and 8 lines now, indexes 7, 6 and 5 are
    // looked at and older ones are left alone.
    const auto& lines = log::lines();
    for (std::size_t i = lines.size(); i > mark; --i)
        if (lines[i - 1].level == log::Level::error) return lines[i - 1].text;
    return "no error line in the log";
}

// Switches the flow and boots it within one step. A failure at any stage throws through fail, so
// the steps that follow can count on scene 0 being active.
void run_flow(Context& c, const Words& a) {
    engine::SceneManager& scenes = c.engine.scenes();
    // Taken before use_flow, so that an error logged by an earlier step is not quoted as the
    // reason for this one.
    const std::size_t mark = log::lines().size();
    if (!scenes.use_flow(a[0]))
        fail("cannot use flow " + in_quotes(a[0]) + ": " + logged_error_since(mark));
    // An empty build list has no scene 0, so this has to come before the load below.
    if (scenes.build_list().empty()) fail("flow " + in_quotes(a[0]) + " has no scenes");
    // Boot: scene 0 is there before the first frame, as in `pawtown run`.
    scenes.load(0, LoadMode::single);
    scenes.end_of_frame();
    // Neither load nor end_of_frame is asked for a result here; the active scene is the proof. It
    // must exist and have build index 0, or another scene left active would pass for a boot.
    const engine::SceneRecord* active = scenes.active();
    if (!active || active->build_index != 0)
        fail("scene 0 of flow " + in_quotes(a[0]) + " did not load: " + logged_error_since(mark));
}

// Next to the scenario first, so a scenario can bring its own fixtures; then the content root.
std::string scene_path(const Context& c, const std::string& file) {
    std::error_code ec;
    if (fs::path(file).is_absolute()) {
        // A pipe or a device would never end: only a file is read.
        if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
            fail("the scene " + in_quotes(file) + " is not a regular file");
        return file;
    }
    const fs::path beside = c.folder / file;
    if (fs::is_regular_file(beside, ec)) return beside.string();
    const fs::path in_content = fs::path(c.engine.scenes().content_root()) / file;
    if (fs::is_regular_file(in_content, ec)) return in_content.string();
    fail("no scene file " + in_quotes(file) + " beside the scenario (" + c.folder.string() +
         ") or in the content folder (" + c.engine.scenes().content_root() + ")");
}

// Unlike run_flow this loads a single file directly, with no flow chosen and no end_of_frame call.
void run_load(Context& c, const Words& a) {
    const std::size_t mark = log::lines().size();
    if (!c.engine.scenes().load_file_now(scene_path(c, a[0]), LoadMode::single))
        fail("cannot load " + in_quotes(a[0]) + ": " + logged_error_since(mark));
}

// The check functions work on the words alone, without a Context, so a badly written step can be
// refused before anything runs. The parsed values are dropped: the calls are made for the failure
// they throw. The run functions parse the same words again.
void check_set_key(const Words& a) {
    if (a[1] == "int")
        int_arg(a[2], "the value");
    else if (a[1] == "float")
        float_arg(a[2], "the value");
    else
        fail("the type is int or float, not " + in_quotes(a[1]));
}

// Every type other than "int" is written as a float here, so this relies on check_set_key having
// refused other words: run_step does not call the check itself.
void run_set_key(Context& c, const Words& a) {
    const bool written = a[1] == "int" ? c.store.set_int(a[0], int_arg(a[2], "the value"))
                                       : c.store.set_float(a[0], float_arg(a[2], "the value"));
    // A mark of 0 searches all the lines the log holds, so an error from before this step, such as
    // one from opening the store, can be quoted too.
    if (!written) fail("cannot write key " + in_quotes(a[0]) + ": " + logged_error_since(0));
}

void run_delete_key(Context& c, const Words& a) {
    if (!c.store.delete_key(a[0]))
        fail("cannot delete key " + in_quotes(a[0]) + ": " + logged_error_since(0));
}

void run_press(Context& c, const Words& a) {
    auto& button = static_cast<Button&>(component_of(object_at(a[0]), type_of<Button>()));
    c.engine.input().press_button(Ref<Button>(button));
    c.input_queued = true;
    c.tap_note.clear();
}

void check_tap(const Words& a) {
    if (a.size() == 1) return;  // an element's path
    non_negative_arg(a[0], "x");
    non_negative_arg(a[1], "y");
}

// What a tap at a point landed on, for a failure that follows it; empty when it pressed.
std::string tap_note(Context& c, const engine::UiTarget* hit, const std::string& at) {
    if (!hit) return "the tap at " + at + " landed on no interface element";
    if (!hit->joystick.id().empty() || (!hit->button.id().empty() && hit->interactable)) return {};
    const GameObject* object = c.engine.world().find_object(hit->object);
    return "the tap at " + at + " landed on " +
           (object ? in_quotes(object->path()) : "an element") + ", which takes no press";
}

// Where the element at a path is drawn now: the centre of its rectangle, in the frame.
Vec2 centre_of(const engine::UiFrame& ui, const std::string& path) {
    const GameObject& object = object_at(path);
    for (const engine::UiTarget& t : ui.targets)
        if (t.object == object.id()) return Vec2(t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2);
    fail(in_quotes(path) +
         " is not drawn where a tap could reach it (inactive, transparent or "
         "not an image, a text or a button)");
}

// A finger's tap: down and up at one point of the display (or at the centre of an element, as
// drawn), through the window's own controls on the interface laid out as the window draws it
// now. The topmost element there takes it; a panel over a button keeps the button from being
// pressed. The press is delivered at the next frame's input step, like `press`.
void run_tap(Context& c, const Words& a) {
    const engine::ScreenState& s = c.engine.screen();
    const auto ui = std::make_unique<engine::UiFrame>();
    const Vec2 frame = lay_out_screen(c, *ui);
    Vec2 point;
    std::string at;
    if (a.size() == 1) {
        point = centre_of(*ui, a[0]);
        at = "the centre of " + in_quotes(a[0]);
        if (point.x < 0 || point.y < 0 || point.x >= frame.x || point.y >= frame.y)
            fail(at + " is off the display of " + std::to_string(s.native_width) + " x " +
                 std::to_string(s.native_height) + " pixels");
    } else {
        const float x = non_negative_arg(a[0], "x"), y = non_negative_arg(a[1], "y");
        at = "(" + a[0] + ", " + a[1] + ")";
        if (x >= static_cast<float>(s.native_width) || y >= static_cast<float>(s.native_height))
            fail("the point " + at + " is off the display of " + std::to_string(s.native_width) +
                 " x " + std::to_string(s.native_height) + " pixels");
        // A point of the display is a point of the frame scaled.
        point = Vec2(x * frame.x / static_cast<float>(s.native_width),
                     y * frame.y / static_cast<float>(s.native_height));
    }
    engine::Controls controls(c.engine.input());
    controls.pointer_down(point, *ui);
    controls.pointer_up(point, *ui);
    c.tap_note = tap_note(c, ui->hit(point), at);
    if (c.tap_note.empty()) c.input_queued = true;
}

// The device's back key, as the window's keyboard gives it: the topmost shown button that
// takes it (a popup's close) is pressed, else the scene hears the key.
void run_back(Context& c, const Words&) {
    const auto ui = std::make_unique<engine::UiFrame>();
    engine::layout_as_drawn(c.engine.world(), c.engine.screen(), *ui);
    engine::Controls controls(c.engine.input());
    controls.key(engine::ControlKey::escape, true, *ui);
    c.input_queued = true;
}

void check_move(const Words& a) {
    // Starts at 1 because a[0] is the object's path, which can only be looked up once the step
    // runs and its scene is loaded.
    for (std::size_t i = 1; i < 4; ++i) float_arg(a[i], "a coordinate");
}
void run_move(Context&, const Words& a) {
    const Vec3 to(float_arg(a[1], "x"), float_arg(a[2], "y"), float_arg(a[3], "z"));
    // Takes effect at once and bypasses the input queue, so input_queued is not touched.
    object_at(a[0]).transform().set_position(to);
}

// An argument of an operation, converted as the operation takes it.
Value call_arg(const OpInfo& op, const ArgInfo& arg, const std::string& word) {
    switch (arg.kind) {
        case ArgKind::none:
            return {};
        case ArgKind::integer:
            return int_arg(word, "the argument");
        case ArgKind::real:
            return float_arg(word, "the argument");
        case ArgKind::boolean:
            if (word != "true" && word != "false")
                fail("the argument must be true or false, not " + in_quotes(word));
            return word == "true";
        case ArgKind::text:
            return word;
        case ArgKind::object:
            if (word == "null") return Ref<GameObject>();  // none, as a hook without a target
            return Ref<GameObject>(object_at(word));
        case ArgKind::asset: {
            if (word == "null") return static_cast<const Asset*>(nullptr);
            const Asset* asset = arg.asset_type ? find_asset(*arg.asset_type, word) : nullptr;
            if (!asset) fail("no asset " + in_quotes(word) + " of the kind " + op.name + " takes");
            return asset;
        }
    }
    return {};
}

// The operation of that name that takes as many arguments as given (overloads share a name).
const OpInfo& op_of(const TypeInfo& type, const std::string& name, std::size_t given) {
    // Collects the argument counts of the overloads that have the right name but the wrong count;
    // the messages below are built from it. If two overloads take the same number, the earlier one
    // in type.ops is chosen.
    std::vector<std::size_t> counts;
    for (const OpInfo& o : type.ops) {
        if (o.name != name) continue;
        if (o.args.size() == given) return o;
        counts.push_back(o.args.size());
    }
    // No count collected means that no operation has this name. As fail does not return, the code
    // below can rely on at least one count.
    if (counts.empty()) {
        std::string known;
        for (const OpInfo& o : type.ops)
            if (known.find(o.name) == std::string::npos)
                known += (known.empty() ? "" : ", ") + o.name;
        fail(type.name + " has no operation " + in_quotes(name) +
             " (its operations: " + (known.empty() ? "none" : known) + ")");
    }
    const std::string label = type.name + "." + name;
    if (counts.size() == 1 && counts[0] == 0) fail(label + " takes no argument");
    if (counts.size() == 1 && counts[0] == 1 && given == 0) fail(label + " needs an argument");
    std::string takes;
    // Joins the counts as a sentence would: 0 and 2 give "takes 0 or 2 arguments", and 1, 2 and 3
    // give "takes 1, 2 or 3 arguments".
    for (std::size_t i = 0; i < counts.size(); ++i)
        takes += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(counts[i]);
    fail(label + " takes " + takes +
         (counts.size() == 1 && counts[0] == 1 ? " argument" : " arguments") + ", not " +
         std::to_string(given));
}

// Path, component and operation take the first three words, and the command table guarantees them,
// so a.size() - 3 cannot wrap around. "call P C Op x y" looks for an overload with two arguments;
// op_of matches that count exactly, which keeps a[3 + i] in range.
void run_call(Context& c, const Words& a) {
    const TypeInfo& type = type_named(a[1]);
    Component& component = component_of(object_at(a[0]), type);
    const OpInfo& op = op_of(type, a[2], a.size() - 3);
    // All arguments are converted before the guarded call. A word that does not convert therefore
    // fails the step, while a fault inside the operation does not.
    std::vector<Value> values;
    for (std::size_t i = 0; i < op.args.size(); ++i)
        values.push_back(call_arg(op, op.args[i], a[3 + i]));
    // A fault in the operation is a scene fault like any other: logged, and the run goes on.
    c.engine.world().guarded(dynamic_cast<Behaviour*>(&component), "call",
                             [&] { op.call_args(component, values); });
}

void run_set(Context& c, const Words& a) {
    const TypeInfo& type = type_named(a[1]);
    Component& component = component_of(object_or_template_at(c, a[0]), type);
    const FieldInfo& field = field_of(type, a[2]);
    void* address = field.address(static_cast<void*>(&component));
    engine::LiveNames names;
    try {
        field.codec->load(address, field_value(field, a[3]), names);
    } catch (const engine::LoadError& e) {
        fail("cannot set " + type.name + "." + field.name + " to " + a[3] + ": " + e.what());
    }
    // As after a scene load: arrays learn their owner, so an index fault names the field.
    field.codec->label(address, component.id(), field.name.c_str());
}

void run_activate(Context&, const Words& a) {
    object_at(a[0]).set_active(true);
}
void run_deactivate(Context&, const Words& a) {
    object_at(a[0]).set_active(false);
}

// Any behaviour's enabled flag, as a component's own code or a hook sets it: a camera, a
// renderer, a controller.
void set_enabled(const Words& a, bool enabled) {
    const TypeInfo& type = type_named(a[1]);
    auto* behaviour = dynamic_cast<Behaviour*>(&component_of(object_at(a[0]), type));
    if (!behaviour) fail(type.name + " has no enabled flag (it is not a behaviour)");
    behaviour->set_enabled(enabled);
}
void run_enable(Context&, const Words& a) {
    set_enabled(a, true);
}
void run_disable(Context&, const Words& a) {
    set_enabled(a, false);
}

// Logged as information, so logged_error_since never takes this text for the reason of a failure.
void run_log(Context&, const Words& a) {
    log::info(a[0]);
}

void check_joystick(const Words& a) {
    float_arg(a[1], "x");
    float_arg(a[2], "y");
}
void run_joystick(Context&, const Words& a) {
    component_at<Joystick>(a[0]).set_input(Vec2(float_arg(a[1], "x"), float_arg(a[2], "y")));
}
void run_release(Context& c, const Words& a) {
    auto& stick = component_at<Joystick>(a[0]);
    if (AnimalController* steered = c.steered.get(); steered && steered->joystick.get() == &stick)
        c.steered.reset();
    stick.release();
}

void check_steer(const Words& a) {
    float_arg(a[1], "east");
    float_arg(a[2], "north");
}
// Holds the animal's joystick toward a compass direction until `release`: the push is worked
// out again before every frame from the camera, so a camera swinging round behind the dog does
// not bend its way.
void run_steer(Context& c, const Words& a) {
    auto& controller = component_at<AnimalController>(a[0]);
    if (!controller.joystick.get())
        fail("\"" + a[0] +
             "\" is steered by no joystick (its AnimalController's joystick is empty)");
    const Vec3 way(float_arg(a[1], "east"), 0, float_arg(a[2], "north"));
    if (glm::length(way) > 1.0001f)
        fail("a steer's push is at most 1 long, not " + std::to_string(glm::length(way)));
    c.steered = controller;
    c.steer_toward = way;
}

void check_drag(const Words& a) {
    float_arg(a[1], "dx");
    float_arg(a[2], "dy");
}
// As a finger's drag on the viewport: queued for the next frame's input step.
void run_drag(Context& c, const Words& a) {
    auto& scroll = component_at<ScrollRect>(a[0]);
    c.engine.input().drag_scroll(Ref<ScrollRect>(scroll),
                                 Vec2(float_arg(a[1], "dx"), float_arg(a[2], "dy")));
    c.input_queued = true;
    c.tap_note.clear();
}

const Command scene_actions[] = {
    {"flow", "flow NAME", 1, 1, nullptr, run_flow},
    {"load", "load FILE", 1, 1, nullptr, run_load},
    {"set-key", "set-key KEY int|float VALUE", 3, 3, check_set_key, run_set_key},
    {"delete-key", "delete-key KEY", 1, 1, nullptr, run_delete_key},
};

const Command input_actions[] = {
    {"press", "press PATH", 1, 1, nullptr, run_press},
    {"tap", "tap X Y | tap PATH", 1, 2, check_tap, run_tap},
    {"back", "back", 0, 0, nullptr, run_back},
    {"joystick", "joystick PATH X Y", 3, 3, check_joystick, run_joystick},
    {"release", "release PATH", 1, 1, nullptr, run_release},
    {"steer", "steer PATH EAST NORTH", 3, 3, check_steer, run_steer},
    {"drag", "drag PATH DX DY", 3, 3, check_drag, run_drag},
};

const Command object_actions[] = {
    {"activate", "activate PATH", 1, 1, nullptr, run_activate},
    {"deactivate", "deactivate PATH", 1, 1, nullptr, run_deactivate},
    {"enable", "enable PATH COMPONENT", 2, 2, nullptr, run_enable},
    {"disable", "disable PATH COMPONENT", 2, 2, nullptr, run_disable},
    {"move", "move PATH X Y Z", 4, 4, check_move, run_move},
    {"call", "call PATH COMPONENT OPERATION [ARGUMENT...]", 3, 99, nullptr, run_call},
    {"set", "set PATH COMPONENT FIELD VALUE", 4, 4, nullptr, run_set},
    {"log", "log TEXT", 1, 1, nullptr, run_log},
};

}  // namespace

std::span<const Command> action_commands() {
    static const std::vector<Command> all = [] {
        std::vector<Command> joined;
        for (std::span<const Command> part :
             {std::span<const Command>(scene_actions), time_commands(),
              std::span<const Command>(input_actions), std::span<const Command>(object_actions),
              device_commands(), screen_actions()})
            joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    }();
    return all;
}

}  // namespace pt::scenario
