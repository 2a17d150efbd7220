// The commands of scenario scripts that pass time: frames, seconds, waits for a condition, the
// real length of frames and the time scale. Every frame a script runs goes through run_frames,
// so the file's time limit and a quit of the game stop all of them alike.
#include <cmath>
#include <thread>

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "options.h"
#include "platform/animal_controller.h"
#include "platform/joystick.h"
#include "platform/time.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

std::string shown_seconds(double seconds) {
    return shown(static_cast<float>(seconds)) + " s";
}

// How many whole frames of the coming length make at least `seconds` of real time.
std::int64_t frames_for(const Context& c, double seconds) {
    const double frames = std::ceil(seconds / frame_length(c) - 1e-9);
    if (!(frames > 0)) return 0;     // also NaN
    constexpr double most = 9.0e15;  // far beyond any run, and still exact in a double
    return static_cast<std::int64_t>(frames < most ? frames : most);
}

void check_frames(const Words& a) {
    count_arg(a[0], "the number of frames");
}
void run_frames_command(Context& c, const Words& a) {
    run_frames(c, count_arg(a[0], "the number of frames"));
}

// The same limit as `pawtown run --seconds`.
double seconds_arg(const std::string& word, const char* what = "the seconds") {
    const auto seconds = parse_double(word);
    if (!seconds || *seconds < 0)
        fail(std::string(what) + " must be a finite number, 0 or more, not " + in_quotes(word));
    if (*seconds > cli::max_seconds)
        fail(std::string(what) + " must be at most 1000000, not " + word);
    return *seconds;
}

void check_seconds(const Words& a) {
    seconds_arg(a[0]);
}
void run_seconds(Context& c, const Words& a) {
    run_frames(c, frames_for(c, seconds_arg(a[0])));
}

// Beyond a hundredfold the fixed steps fall far behind the game (a frame runs at most a
// third of a second of them), so a scenario would no longer show what a player sees.
constexpr float max_time_scale = 100;
float time_scale_arg(const std::string& word) {
    const float scale = non_negative_arg(word, "the time scale");
    if (scale > max_time_scale) fail("the time scale goes from 0 to 100, not " + word);
    return scale;
}

void check_time_scale(const Words& a) {
    time_scale_arg(a[0]);
}
void run_time_scale(Context&, const Words& a) {
    time::set_scale(time_scale_arg(a[0]));
}

// A frame of more than a second is no longer a slow device but a stalled one; the engine
// already caps a frame's game time at a third of a second.
constexpr float max_frame_ms = 1000;
double frame_time_arg(const std::string& word) {
    if (word == "off") return 0;
    const auto ms = parse_float(word);
    if (!ms || !(*ms > 0) || *ms > max_frame_ms)
        fail("the frame time is a number of milliseconds above 0 and at most 1000, or off, not " +
             in_quotes(word));
    return *ms / 1000.0;
}

void check_frame_time(const Words& a) {
    frame_time_arg(a[0]);
}
void run_frame_time(Context& c, const Words& a) {
    c.frame_seconds = frame_time_arg(a[0]);
}

// `wait-until CONDITION [within S]`: the condition is an expectation without its `expect`; a
// trailing `within S` is the wait's own, so a condition that ends in a tolerance of its own
// (`position PATH X Y Z within D`) needs the wait's written after it.
constexpr double default_wait_seconds = 10;

struct Wait {
    Step condition;
    double seconds = default_wait_seconds;
};

Wait wait_of(const Words& a) {
    Wait wait;
    std::size_t end = a.size();
    if (end >= 3 && a[end - 2] == "within" && parse_double(a[end - 1])) {
        wait.seconds = seconds_arg(a[end - 1], "the time to wait");
        end -= 2;
    }
    // `wait-until expect text ...` reads as well as `wait-until text ...`.
    const std::size_t begin = !a.empty() && a[0] == "expect" ? 1 : 0;
    wait.condition.words.push_back("expect");
    if (begin < end)
        wait.condition.words.insert(wait.condition.words.end(),
                                    a.begin() + static_cast<std::ptrdiff_t>(begin),
                                    a.begin() + static_cast<std::ptrdiff_t>(end));
    return wait;
}

void check_wait(const Words& a) {
    const Wait wait = wait_of(a);
    if (wait.condition.words.size() < 2)
        fail("wait until what? usage: wait-until CONDITION [within S]");
    check_step(wait.condition);
}

void run_wait(Context& c, const Words& a) {
    const Wait wait = wait_of(a);
    std::string last;
    bool met = false;
    const auto check = [&] {
        try {
            run_step(c, wait.condition);
            met = true;
        } catch (const StepFailure& f) {
            last = f.what();  // not yet: the object may not exist yet, the text not read so
        }
        return met;
    };
    if (check()) return;
    const std::int64_t frames = frames_for(c, wait.seconds);
    const std::int64_t ran = run_frames(c, frames, check);
    if (met) return;
    const std::string counted = std::to_string(ran) + (ran == 1 ? " frame" : " frames");
    if (ran < frames)  // the game asked to quit: no frame will change the answer
        fail("stopped waiting after " + counted + ": " + last);
    fail("waited " + shown_seconds(wait.seconds) + " (" + counted + "): " + last);
}

const Command commands[] = {
    {"frames", "frames N", 1, 1, check_frames, run_frames_command},
    {"seconds", "seconds S", 1, 1, check_seconds, run_seconds},
    {"wait-until", "wait-until CONDITION [within S]", 1, 99, check_wait, run_wait},
    {"frame-time", "frame-time MS|off", 1, 1, check_frame_time, run_frame_time},
    {"time-scale", "time-scale X", 1, 1, check_time_scale, run_time_scale},
};

}  // namespace

double frame_length(const Context& c) {
    return c.frame_seconds > 0 ? c.frame_seconds : c.engine.options().frame_seconds;
}

void check_time_limit(const Context& c) {
    if (Context::Clock::now() > c.deadline)
        fail("stopped here: the file ran past its time limit of " + shown_seconds(c.time_limit) +
             " of real time (--time-limit S sets another)");
}

namespace {
// The push that moves a steered animal its way this frame, read through its camera.
void push_steered_stick(Context& c) {
    AnimalController* controller = c.steered.get();
    if (!controller) return;
    if (Joystick* stick = controller->joystick.get())
        stick->set_input(controller->stick_toward(c.steer_toward));
}
}  // namespace

std::int64_t run_frames(Context& c, std::int64_t frames, const std::function<bool()>& done) {
    std::int64_t ran = 0;
    // A stop signal ends the step at the end of the frame in which it came.
    while (ran < frames && !c.engine.device().quit_requested && !engine::stop_signal()) {
        check_time_limit(c);
        const auto start = Context::Clock::now();
        push_steered_stick(c);
        c.engine.step(c.frame_seconds > 0 ? c.frame_seconds : -1);
        ++ran;
        c.input_queued = false;
        // A slow device: the frame lasts as long in real time as the engine was told.
        if (c.frame_seconds > 0)
            std::this_thread::sleep_until(start + std::chrono::duration<double>(c.frame_seconds));
        if (done && done()) break;
    }
    return ran;
}

std::span<const Command> time_commands() {
    return commands;
}

}  // namespace pt::scenario
