/*
 * Writes a played run to a file, one line of JSON a frame, reads and checks such a file, and plays
 * it again on an engine. The recorder hears of inputs through the input queue's tap and of frames
 * through the engine's observer; display changes and scene requests made between frames go on the
 * line too, with a hash of the state after the frame. The replayer puts the same things in before
 * each step and compares its own hash with the recorded one. Writing and reading share the name
 * functions and the kind predicates, so their layouts must change together.
 */
#include "engine/input_recording.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/device_backend.h"
#include "engine/fnv_hash.h"
#include "engine/state_hash.h"
#include "platform/daily_rewards.h"
#include "platform/device.h"
#include "platform/joystick.h"
#include "platform/log.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt::engine {
namespace {

using nlohmann::json;
// Written with keys in the order given, so a person reads the header from its first word.
using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Stands in the header's first member, and read_header refuses a file with any other number. A
// change to the layout of the lines needs a new number here, or older files would be misread.
constexpr int kFormat = 1;

const char* key_name(input::Key key) {
    switch (key) {
        case input::Key::escape:
            return "escape";
        case input::Key::space:
            return "space";
        case input::Key::enter:
            return "enter";
    }
    return "escape";
}

// The inverse of key_name, found by trying each key. A new key belongs in this list and in
// key_name's switch: missing here, its recordings could not be read back; missing there, it would
// be written as "escape".
bool key_of(const std::string& name, input::Key& out) {
    for (input::Key k : {input::Key::escape, input::Key::space, input::Key::enter})
        if (name == key_name(k)) {
            out = k;
            return true;
        }
    return false;
}

const char* kind_name(DeliveredInput::Kind kind) {
    switch (kind) {
        case DeliveredInput::Kind::key:
            return "key";
        case DeliveredInput::Kind::button:
            return "button";
        case DeliveredInput::Kind::refused_button:
            return "refused";
        case DeliveredInput::Kind::joystick:
            return "joystick";
        case DeliveredInput::Kind::joystick_release:
            return "release";
        case DeliveredInput::Kind::scroll:
            return "scroll";
        case DeliveredInput::Kind::low_memory:
            return "low_memory";
    }
    return "key";
}

// Works as key_of does, so a new kind goes in this list as well as in kind_name.
bool kind_of(const std::string& name, DeliveredInput::Kind& out) {
    using K = DeliveredInput::Kind;
    for (K k : {K::key, K::button, K::refused_button, K::joystick, K::joystick_release, K::scroll,
                K::low_memory})
        if (name == kind_name(k)) {
            out = k;
            return true;
        }
    return false;
}

// This and has_value decide which items an input has. input_json and read_input both ask them, so
// the written list and the expected one agree.
bool has_target(DeliveredInput::Kind kind) {
    return kind != DeliveredInput::Kind::key && kind != DeliveredInput::Kind::low_memory;
}

bool has_value(DeliveredInput::Kind kind) {
    return kind == DeliveredInput::Kind::joystick || kind == DeliveredInput::Kind::scroll;
}

// --- writing

ojson display_json(const DisplayState& d) {
    return {{"native", {d.native_width, d.native_height}},
            {"resolution", {d.width, d.height}},
            {"full_screen", d.full_screen},
            {"safe_area", {d.safe_area.x, d.safe_area.y, d.safe_area.width, d.safe_area.height}},
            {"dpi", d.dpi}};
}

// A flat list whose positions depend on the kind: the kind, then the key, or the target's scene,
// path, places and occurrence, then x and y. The target's type is not written, because read_input
// gets it from the kind.
ojson input_json(const RecordedInput& in) {
    ojson item = ojson::array({kind_name(in.kind)});
    if (in.kind == DeliveredInput::Kind::key) item.push_back(key_name(in.key));
    if (has_target(in.kind)) {
        const ComponentAddress& t = in.target;
        item.push_back(t.object.scene);
        item.push_back(t.object.path);
        item.push_back(t.object.places);
        item.push_back(t.occurrence);
    }
    if (has_value(in.kind)) {
        item.push_back(in.value.x);
        item.push_back(in.value.y);
    }
    return item;
}

ojson request_json(const SceneRequest& r) {
    if (r.unload) return ojson::array({"unload", r.name});
    return ojson::array({r.async ? "load_async" : "load", r.build_index,
                         r.mode == LoadMode::single ? "single" : "additive"});
}

ojson header_json(const RecordingStart& s) {
    ojson store = ojson::array();
    for (const SettingsStore::Entry& e : s.store) {
        // JSON has no NaN, so it is written as null, and read_header turns a null float back into
        // NAN.
        ojson value = e.type == ValueType::int32  ? ojson(e.int_value)
                      : std::isnan(e.float_value) ? ojson(nullptr)
                                                  : ojson(e.float_value);
        store.push_back({e.key, type_name(e.type), value});
    }
    ojson content = ojson::array();
    for (const ContentFile& f : s.content) content.push_back({f.path, hex16(f.hash)});
    return {{"pawtown_recording", kFormat},
            {"flow", s.flow},
            {"scene", s.scene.empty() ? ojson(nullptr) : ojson(s.scene)},
            {"seed", s.seed},
            {"booted", s.booted},
            {"window", {s.window_width, s.window_height}},
            {"day", s.day},
            {"memory_mb", s.memory_mb},
            {"store", store},
            {"content", content}};
}

// --- reading: every value checked, each fault naming what it found

struct Bad {
    std::string what;
};

// The readers stop at their first fault by throwing. read_recording catches it and puts the file
// and line number in front, so the messages given here need neither.
[[noreturn]] void bad(const std::string& what) {
    throw Bad{what};
}

// On a value that is not an object, find gives end() too, so that case is reported as a missing
// member. The reference points into the parsed document and lives only as long as it.
const json& member(const json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end()) bad(std::string("no \"") + key + "\"");
    return *it;
}

std::string text_of(const json& v, const char* what) {
    if (!v.is_string()) bad(std::string(what) + " is not a text");
    return v.get<std::string>();
}

// Both bounds are included. A number written with a fraction, such as 1.0, is refused, since the
// parser holds it as a float.
long long whole_of(const json& v, const char* what, long long least, long long most) {
    if (!v.is_number_integer()) bad(std::string(what) + " is not a whole number");
    // An unsigned value beyond the signed range would wrap: 18446744073709551615 would become -1
    // and could pass a check. Anything above 2^62 is therefore taken as most + 1, which fails
    // below. The largest bound used here is 2^62 - 1, so the addition cannot overflow.
    const long long n = v.is_number_unsigned() && v.get<unsigned long long>() > 1ull << 62
                            ? most + 1
                            : v.get<long long>();
    if (n < least || n > most)
        bad(std::string(what) + " is outside " + std::to_string(least) + " to " +
            std::to_string(most));
    return n;
}

double number_of(const json& v, const char* what) {
    if (!v.is_number()) bad(std::string(what) + " is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) bad(std::string(what) + " is not finite");
    return d;
}

int int_of(const json& v, const char* what) {
    return static_cast<int>(whole_of(v, what, INT32_MIN, INT32_MAX));
}

std::uint64_t hash_of(const json& v, const char* what) {
    std::uint64_t h = 0;
    if (!v.is_string() || !parse_hex16(v.get<std::string>(), h))
        bad(std::string(what) + " is not 16 hex digits");
    return h;
}

// A size of 0 means any length, the empty list included. With a size given, callers may index up
// to it without further checks.
const json& array_of(const json& v, const char* what, std::size_t size = 0) {
    if (!v.is_array() || (size && v.size() != size))
        bad(std::string(what) + " is not a list" +
            (size ? " of " + std::to_string(size) : std::string()));
    return v;
}

RecordingStart read_header(const json& h) {
    if (!h.is_object() || !h.contains("pawtown_recording")) bad("not a pawtown recording");
    // The const operator[] needs its key to be present, which the contains check above has
    // settled.
    const long long format = whole_of(h["pawtown_recording"], "the format", 0, 1000000);
    // Judged before the other members are read, so a file of another format is refused by its
    // number and not for some member it lacks.
    if (format != kFormat)
        bad("a recording of format " + std::to_string(format) + "; this pawtown reads format " +
            std::to_string(kFormat));
    RecordingStart s;
    s.flow = text_of(member(h, "flow"), "the flow");
    const json& scene = member(h, "scene");
    s.scene = scene.is_null() ? std::string() : text_of(scene, "the scene");
    s.seed = static_cast<std::uint32_t>(whole_of(member(h, "seed"), "the seed", 0, UINT32_MAX));
    const json& booted = member(h, "booted");
    if (!booted.is_boolean()) bad("booted is not true or false");
    s.booted = booted.get<bool>();
    const json& window = array_of(member(h, "window"), "the window", 2);
    s.window_width = static_cast<int>(whole_of(window[0], "the window's width", 1, 16384));
    s.window_height = static_cast<int>(whole_of(window[1], "the window's height", 1, 16384));
    s.day = whole_of(member(h, "day"), "the day", INT32_MIN, INT32_MAX);
    s.memory_mb = static_cast<int>(whole_of(member(h, "memory_mb"), "the memory", 0, INT32_MAX));
    for (const json& e : array_of(member(h, "store"), "the store")) {
        array_of(e, "a key of the store", 3);
        SettingsStore::Entry entry;
        entry.key = text_of(e[0], "a key's name");
        const std::string type = text_of(e[1], "a key's type");
        if (type == "int") {
            entry.type = ValueType::int32;
            entry.int_value = int_of(e[2], "an int key's value");
        } else if (type == "float") {
            entry.type = ValueType::float32;
            entry.float_value =
                e[2].is_null() ? NAN : static_cast<float>(number_of(e[2], "a value"));
        } else {
            bad("the key \"" + entry.key + "\" has the type \"" + type + "\" (int or float)");
        }
        s.store.push_back(std::move(entry));
    }
    for (const json& f : array_of(member(h, "content"), "the content")) {
        array_of(f, "a content file", 2);
        s.content.push_back({text_of(f[0], "a content file's path"), hash_of(f[1], "its hash")});
    }
    return s;
}

DisplayState read_display(const json& d) {
    if (!d.is_object()) bad("the display is not an object");
    DisplayState out;
    const json& native = array_of(member(d, "native"), "the display's size", 2);
    out.native_width = int_of(native[0], "a width");
    out.native_height = int_of(native[1], "a height");
    const json& resolution = array_of(member(d, "resolution"), "the resolution", 2);
    out.width = int_of(resolution[0], "a width");
    out.height = int_of(resolution[1], "a height");
    const json& full = member(d, "full_screen");
    if (!full.is_boolean()) bad("full_screen is not true or false");
    out.full_screen = full.get<bool>();
    const json& safe = array_of(member(d, "safe_area"), "the safe area", 4);
    out.safe_area = {int_of(safe[0], "x"), int_of(safe[1], "y"), int_of(safe[2], "a width"),
                     int_of(safe[3], "a height")};
    out.dpi = int_of(member(d, "dpi"), "the dpi");
    // Only the two sizes must be positive. The safe area and the dpi are held to the range of an
    // int and nothing more.
    if (out.native_width < 1 || out.native_height < 1 || out.width < 1 || out.height < 1)
        bad("a display of less than a pixel");
    return out;
}

RecordedInput read_input(const json& item) {
    if (!item.is_array() || item.empty()) bad("an input is not a list");
    RecordedInput in;
    const std::string kind = text_of(item[0], "an input's kind");
    if (!kind_of(kind, in.kind)) bad("an input of the unknown kind \"" + kind + "\"");
    // The length the kind calls for is worked out before the other items are read, so the running
    // index below cannot pass the end. A joystick has 1 + 4 + 2 = 7 items, a button 1 + 4 = 5, a
    // low-memory warning 1.
    std::size_t size = 1;
    if (in.kind == DeliveredInput::Kind::key) size += 1;
    if (has_target(in.kind)) size += 4;
    if (has_value(in.kind)) size += 2;
    if (item.size() != size)
        bad("a \"" + kind + "\" input has " + std::to_string(item.size()) + " items, not " +
            std::to_string(size));
    std::size_t i = 1;
    if (in.kind == DeliveredInput::Kind::key) {
        const std::string name = text_of(item[i++], "a key");
        if (!key_of(name, in.key)) bad("the unknown key \"" + name + "\"");
    }
    if (has_target(in.kind)) {
        ObjectAddress& a = in.target.object;
        a.scene = text_of(item[i++], "a scene");
        a.path = text_of(item[i++], "a path");
        for (const json& p : array_of(item[i++], "the places"))
            a.places.push_back(static_cast<int>(whole_of(p, "a place", 0, INT32_MAX)));
        in.target.occurrence = static_cast<int>(whole_of(item[i++], "an occurrence", 0, 1000));
        // Follows from the kind. put_in compares this name with the type of the component it finds
        // at the address.
        in.target.type = in.kind == DeliveredInput::Kind::button ||
                                 in.kind == DeliveredInput::Kind::refused_button
                             ? "Button"
                         : in.kind == DeliveredInput::Kind::scroll ? "ScrollRect"
                                                                   : "Joystick";
    }
    if (has_value(in.kind)) {
        in.value.x = static_cast<float>(number_of(item[i++], "a value"));
        in.value.y = static_cast<float>(number_of(item[i++], "a value"));
    }
    return in;
}

SceneRequest read_request(const json& item) {
    if (!item.is_array() || item.empty()) bad("a scene request is not a list");
    SceneRequest r;
    const std::string kind = text_of(item[0], "a scene request's kind");
    if (kind == "unload") {
        array_of(item, "an unload", 2);
        r.unload = true;
        r.name = text_of(item[1], "the scene's name");
        return r;
    }
    if (kind != "load" && kind != "load_async") bad("the unknown scene request \"" + kind + "\"");
    array_of(item, "a load", 3);
    r.async = kind == "load_async";
    r.build_index = static_cast<int>(whole_of(item[1], "a build index", 0, INT32_MAX));
    const std::string mode = text_of(item[2], "a load's mode");
    if (mode != "single" && mode != "additive") bad("the unknown load mode \"" + mode + "\"");
    r.mode = mode == "single" ? LoadMode::single : LoadMode::additive;
    return r;
}

// The caller passes the number of frames read so far, so the lines must count 0, 1, 2 without a
// gap or a repeat. The display, scenes and input members may be absent, because after_frame writes
// them only when there is something to tell.
RecordedFrame read_frame(const json& f, std::int64_t expected) {
    RecordedFrame out;
    const long long n = whole_of(member(f, "frame"), "the frame", 0, INT64_MAX >> 1);
    if (n != expected)
        bad("frame " + std::to_string(n) + " where frame " + std::to_string(expected) + " comes");
    out.seconds = number_of(member(f, "seconds"), "the frame's length");
    if (out.seconds < 0) bad("a frame of negative length");
    if (auto it = f.find("display"); it != f.end()) out.display = read_display(*it);
    if (auto it = f.find("scenes"); it != f.end())
        for (const json& item : array_of(*it, "the scenes"))
            out.scenes.push_back(read_request(item));
    if (auto it = f.find("input"); it != f.end())
        for (const json& item : array_of(*it, "the input")) out.input.push_back(read_input(item));
    out.state = hash_of(member(f, "state"), "the state");
    return out;
}

std::string address_text(const ComponentAddress& a) {
    return a.object.scene + ": " + a.object.path;
}

}  // namespace

// The counter resolution_changes stays behind: it belongs to one running engine, and
// set_display_state moves it on by itself.
DisplayState display_of(const ScreenState& s) {
    DisplayState d;
    d.native_width = s.native_width;
    d.native_height = s.native_height;
    d.width = s.width;
    d.height = s.height;
    d.full_screen = s.full_screen;
    d.safe_area = s.safe_area;
    d.dpi = s.dpi;
    return d;
}

void set_display_state(ScreenState& s, const DisplayState& d) {
    s.native_width = d.native_width;
    s.native_height = d.native_height;
    // Compared before the new size is stored, or no change would ever be counted. A change of the
    // native size, safe area or dpi alone does not count.
    if (s.width != d.width || s.height != d.height) ++s.resolution_changes;
    s.width = d.width;
    s.height = d.height;
    s.full_screen = d.full_screen;
    s.safe_area = d.safe_area;
    s.dpi = d.dpi;
}

// Expects a header line, then frames in order, then an end line. False means a fault, told in
// error, and out may then be partly filled. A run that merely stopped early still gives true, with
// the frames read so far and the reason in cut_short.
bool read_recording(const std::string& path, Recording& out, std::string& error) {
    out = Recording{};
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        error = path + ": is a folder, not a recording";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    std::int64_t number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        const bool last = in.peek() == std::char_traits<char>::eof();
        const bool complete = !in.eof();  // the line ended with its newline
        // With exceptions turned off, text that is not JSON comes back as a discarded value, which
        // is tested inside the try block.
        json doc = json::parse(line, nullptr, false);
        try {
            if (doc.is_discarded()) {
                // A game that was killed mid-write leaves the last line cut.
                if (last && !complete && header) {
                    out.cut_short =
                        "its last line is cut short (the game stopped while writing it)";
                    break;
                }
                bad("not a line of JSON");
            }
            if (!header) {
                out.start = read_header(doc);
                header = true;
                continue;
            }
            if (out.ended) bad("a line after the end line");
            if (doc.is_object() && doc.contains("end")) {
                // The count must match the frame lines above it: an end line that says 120 after
                // 119 frames is a fault, not a short run.
                const long long frames =
                    whole_of(member(doc, "frames"), "the frames", 0, INT64_MAX >> 1);
                if (frames != static_cast<long long>(out.frames.size()))
                    bad("the end line counts " + std::to_string(frames) + " frames, the file has " +
                        std::to_string(out.frames.size()));
                hash_of(member(doc, "state"), "the final state");
                out.ended = true;
                continue;
            }
            if (!doc.is_object()) bad("a frame is not an object");
            out.frames.push_back(read_frame(doc, static_cast<std::int64_t>(out.frames.size())));
        } catch (const Bad& b) {
            error = path + ":" + std::to_string(number) + ": " + b.what;
            return false;
        } catch (const json::exception& e) {
            error = path + ":" + std::to_string(number) + ": " + e.what();
            return false;
        }
    }
    // The loop ends in the same way at the end of the file and on a read error; bad() tells the
    // error apart, so half a file is not taken for a whole run.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    if (!header) {
        error = path + ": empty, not a recording";
        return false;
    }
    if (!out.ended && out.cut_short.empty())
        out.cut_short = "it has no end line (the game stopped before the end of its run)";
    return true;
}

// Undoes the shortening in InputRecorder::start: "maps/a.json" under the root "content" becomes
// "content/maps/a.json". An absolute path, or none at all, is returned as it is.
std::string recorded_scene_path(const RecordingStart& start, const std::string& content_root) {
    if (start.scene.empty() || fs::path(start.scene).is_absolute()) return start.scene;
    return (fs::path(content_root) / start.scene).string();
}

// --- recording

std::unique_ptr<InputRecorder> InputRecorder::start(Engine& engine, const std::string& path,
                                                    RecordingStart start, std::string& error) {
    // The input queue holds a single tap and finish() clears both tap and observer, so a second
    // recorder would cut off the first.
    if (engine.frame_observer()) {
        error = "the engine is recorded already";
        return nullptr;
    }
    if (!hash_content(engine.scenes().content_root(), start.content, error)) return nullptr;
    if (SettingsStore* store = engine.options().store) start.store = store->list();
    // The run keeps the day it started on, so that its replay sees the same calendar.
    start.day = DailyRewards::today();
    engine.device().today = start.day;
    start.memory_mb = device::system_memory_mb();
    // A scene of the content folder is named from it, so the recording replays on any copy.
    if (!start.scene.empty()) {
        const fs::path relative =
            fs::path(start.scene).lexically_relative(fs::absolute(engine.scenes().content_root()));
        // The relative form is empty when the paths have no common base, as when the scene's path
        // is itself relative, and starts with ".." when the scene lies outside the folder. Both
        // keep the path as given. With the root /game/content, /game/content/maps/a.json becomes
        // maps/a.json, while /tmp/a.json stays.
        if (!relative.empty() && *relative.begin() != "..") start.scene = relative.generic_string();
    }
    std::unique_ptr<InputRecorder> r(new InputRecorder(engine, path));
    // "x": never over an earlier file, which may be someone's bug report.
    r->file_ = std::fopen(path.c_str(), "wx");
    if (!r->file_) {
        std::error_code ec;
        error = path + (fs::exists(path, ec) ? ": exists already (a recording is never written "
                                               "over another file)"
                                             : ": cannot be made");
        return nullptr;
    }
    r->start_ = std::move(start);
    r->start_.booted = false;
    engine.set_frame_observer(r.get());
    engine.input().set_tap([self = r.get()](const DeliveredInput& d) { self->delivered(d); });
    // Raised only when observer and tap are both in place, because finish() takes both away when
    // it finds this set.
    r->attached_ = true;
    // The first marks: before_frame compares the display with this one and asks for the scene
    // requests made after this count.
    r->display_ = display_of(engine.screen());
    r->scene_requests_ = engine.scenes().pending_count();
    return r;
}

// Put off until the first frame's line or finish(), so that booted() can still change the start.
// The flag goes up before the write, so a failed header is not tried again; write_line then
// refuses the later lines through write_error_.
bool InputRecorder::write_header() {
    if (header_written_) return true;
    header_written_ = true;
    return write_line(header_json(start_).dump());
}

InputRecorder::~InputRecorder() {
    finish();
}

void InputRecorder::booted() {
    // Counts only before the first frame and before the header is written, as the header cannot be
    // changed afterwards.
    start_.booted = frames_ == 0 && !header_written_;
    // The marks are taken anew, so display changes and scene requests from before this call are
    // not put down to the first frame.
    display_ = display_of(engine_.screen());
    scene_requests_ = engine_.scenes().pending_count();
}

// May be called more than once, and the destructor calls it as well: attached_ and file_ each
// guard their half. It uses the engine, so a recorder still attached must be finished while its
// engine is alive.
void InputRecorder::finish() {
    if (attached_) {
        engine_.set_frame_observer(nullptr);
        engine_.input().set_tap(nullptr);
        attached_ = false;
        // A run without frames still gets its header and an end line. After a write error there is
        // no end line, so the file does not pass for a complete run.
        if (write_header() && write_error_.empty())
            write_line(ojson{{"end", true}, {"frames", frames_}, {"state", hex16(state_)}}.dump());
    }
    if (file_) {
        // Closing can still fail to write; an error found earlier is kept in preference to this
        // one.
        if (std::fclose(file_) != 0 && write_error_.empty()) write_error_ = "cannot be written";
        file_ = nullptr;
    }
}

bool InputRecorder::write_line(const std::string& line) {
    // After the first error nothing more is written, so the file never goes on past a gap.
    if (!file_ || !write_error_.empty()) return false;
    // Each line reaches the file as its frame ends: a game that crashes keeps what it played.
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF ||
        std::fflush(file_) != 0) {
        write_error_ = "cannot be written";
        log::error("Recording " + path_ + ": " + write_error_ + "; it stops at frame " +
                   std::to_string(frames_));
        return false;
    }
    return true;
}

void InputRecorder::before_frame(double real_seconds) {
    frame_ = RecordedFrame{};
    frame_.seconds = real_seconds;
    // Between frames only the window changes the display: what changed is its doing.
    const DisplayState now = display_of(engine_.screen());
    if (!(now == display_)) frame_.display = now;
    // Only requests made since the last mark, which are those from between the frames.
    frame_.scenes = engine_.scenes().pending_since(scene_requests_);
}

// Called during the input step, while the target is still alive, so its address can be taken now;
// by the end of the frame a click may have removed it. The address goes in the file instead of the
// Id, and find_address looks it up in the replay.
void InputRecorder::delivered(const DeliveredInput& d) {
    RecordedInput in;
    in.kind = d.kind;
    in.key = d.key;
    in.value = d.value;
    if (has_target(d.kind))
        if (const Component* c = engine_.world().find_component(d.target))
            in.target = address_of(engine_.world(), *c);
    frame_.input.push_back(std::move(in));
}

void InputRecorder::after_frame() {
    state_ = state_hash(engine_);
    frame_.state = state_;
    // What the game itself did to the display and the scenes during the frame is taken into the
    // new marks and not recorded. The replayed game does it again, and putting it in from the file
    // as well would do it twice.
    display_ = display_of(engine_.screen());
    scene_requests_ = engine_.scenes().pending_count();
    ojson line = {{"frame", frames_}, {"seconds", frame_.seconds}};
    if (frame_.display) line["display"] = display_json(*frame_.display);
    if (!frame_.scenes.empty()) {
        ojson scenes = ojson::array();
        for (const SceneRequest& r : frame_.scenes) scenes.push_back(request_json(r));
        line["scenes"] = std::move(scenes);
    }
    if (!frame_.input.empty()) {
        ojson input = ojson::array();
        for (const RecordedInput& in : frame_.input) input.push_back(input_json(in));
        line["input"] = std::move(input);
    }
    line["state"] = hex16(state_);
    // Only a line that was written counts, so the number in the end line equals the frame lines in
    // the file.
    if (write_header() && write_line(line.dump())) ++frames_;
}

// --- replay

void prepare_replay(Engine& engine, const RecordingStart& start) {
    // Sets what the game can see of the machine to the recorded values, so it belongs before the
    // first replayed frame. A memory of 0 leaves the device's own figure in use.
    engine.device().today = start.day;
    if (start.memory_mb > 0) engine.device().memory_override_mb = start.memory_mb;
    // What the player opened is told, never opened again by a replay.
    engine.device().url_opener = [](std::string_view address) {
        log::info("Replay: the game opens " + std::string(address) + " (not opened in a replay)");
    };
}

// Only queues the input; the step that follows delivers it. The Id comes from this engine's world,
// looked up by address.
void InputReplayer::put_in(const RecordedInput& in, std::int64_t frame) {
    InputQueue& queue = engine_.input();
    using K = DeliveredInput::Kind;
    if (in.kind == K::key) return queue.press_key(in.key);
    if (in.kind == K::low_memory) return queue.warn_low_memory();
    Component* c = find_address(engine_.world(), in.target);
    // The type name must match before the Id is made into a typed Ref below. An input whose target
    // is missing or of another type is noted and dropped, and the replay goes on.
    if (!c || c->type().name != in.target.type) {
        missing_.push_back("frame " + std::to_string(frame) + ": no " + in.target.type + " \"" +
                           address_text(in.target) + "\" for the recorded " + kind_name(in.kind));
        return;
    }
    const Id id = c->id();
    if (in.kind == K::button) queue.press_button(detail::ref_from_id<Button>(id));
    if (in.kind == K::refused_button) queue.refuse_button(detail::ref_from_id<Button>(id));
    if (in.kind == K::joystick) queue.set_joystick(detail::ref_from_id<Joystick>(id), in.value);
    if (in.kind == K::joystick_release) queue.release_joystick(detail::ref_from_id<Joystick>(id));
    if (in.kind == K::scroll) queue.drag_scroll(detail::ref_from_id<ScrollRect>(id), in.value);
}

// Plays one frame and returns false once none are left. Display and scene requests go in before
// the step, as they came between frames when recorded.
bool InputReplayer::next() {
    if (played_ >= static_cast<std::int64_t>(recording_.frames.size())) return false;
    const RecordedFrame& f = recording_.frames[static_cast<std::size_t>(played_)];
    if (f.display) set_display_state(engine_.screen(), *f.display);
    for (const SceneRequest& r : f.scenes) {
        if (r.unload)
            engine_.scenes().unload(r.name);
        else if (r.async)
            engine_.scenes().load_async(r.build_index, r.mode);
        else
            engine_.scenes().load(r.build_index, r.mode);
    }
    // Inputs of one kind keep their recorded order in their queue, and deliver() goes through the
    // kinds in its fixed order, so the game gets them in the order the tap heard them.
    for (const RecordedInput& in : f.input) put_in(in, played_);
    engine_.step(f.seconds);
    state_ = state_hash(engine_);
    // Only the first differing frame is kept, with both hashes: later frames build on the state
    // that had already parted. The replay still runs to its end.
    if (state_ != f.state && !first_difference_) {
        first_difference_ = played_;
        recorded_there_ = f.state;
        replayed_there_ = state_;
    }
    ++played_;
    return true;
}

}  // namespace pt::engine
