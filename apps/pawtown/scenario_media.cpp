// The expectations of scenario scripts on what is drawn and played: a material's shader
// keywords, an animator's parameters, where a sound is in its clip and a particle burst just
// set off.
#include <algorithm>
#include <cmath>

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/time.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

[[noreturn]] void mismatch(const std::string& expected, const std::string& actual) {
    fail("expected " + expected + ", actual " + actual);
}

// The material a script names: the one an object's renderer draws with, or, when no object is
// at that path, the material asset of that name.
struct NamedMaterial {
    const Material* material;
    std::string said;  // how a message names it
};

NamedMaterial material_named(const std::string& path) {
    if (GameObject* object = pt::find_object(path)) {
        const auto* renderer = object->get_component<Renderer>();
        if (!renderer) {
            if (const Material* m = find_asset<Material>(path))
                return {m, "material " + in_quotes(path)};
            fail("object " + in_quotes(path) + " has no Renderer (and no material is named so)");
        }
        if (!renderer->material) fail("the Renderer of " + in_quotes(path) + " has no material");
        return {renderer->material, "material " + in_quotes(renderer->material->name()) +
                                        " (drawn on " + in_quotes(path) + ")"};
    }
    if (const Material* m = find_asset<Material>(path)) return {m, "material " + in_quotes(path)};
    fail("no object " + in_quotes(path) + " in the loaded scenes and no material of that name");
}

bool on_off_arg(const std::string& word) {
    if (word != "on" && word != "off") fail("a keyword is on or off, not " + in_quotes(word));
    return word == "on";
}

void check_keyword(const Words& a) {
    on_off_arg(a[2]);
}
void run_keyword(Context&, const Words& a) {
    const NamedMaterial named = material_named(a[0]);
    const bool expected = on_off_arg(a[2]);
    const bool actual = named.material->keyword_enabled(a[1]);
    if (actual != expected)
        mismatch("keyword " + in_quotes(a[1]) + " of " + named.said + (expected ? " on" : " off"),
                 actual ? "on" : "off");
}

// A parameter reads true while its bool is on or, for a trigger, from the moment it is set
// until it is reset; a number is a float parameter (0 until set).
void check_animator(const Words& a) {
    if (a[2] != "true" && a[2] != "false") float_arg(a[2], "the value");
    if (a.size() == 4) non_negative_arg(a[3], "the tolerance");
}
void run_animator(Context&, const Words& a) {
    const auto& animator = component_at<Animator>(a[0]);
    const std::string what = "animator parameter " + in_quotes(a[1]) + " of " + in_quotes(a[0]);
    if (a[2] == "true" || a[2] == "false") {
        const bool trigger = animator.trigger_set(a[1]);
        const bool actual = animator.get_bool(a[1]) || trigger;
        if (actual != (a[2] == "true"))
            mismatch(what + " " + a[2],
                     std::string(actual ? "true" : "false") + (trigger ? " (a trigger, set)" : ""));
        return;
    }
    const float expected = float_arg(a[2], "the value");
    const float tolerance = a.size() == 4 ? non_negative_arg(a[3], "the tolerance") : 1e-4f;
    const float actual = animator.get_float(a[1]);
    if (std::fabs(actual - expected) > tolerance) mismatch(what + " " + a[2], shown(actual));
}

// How far a sound moves in its clip in one frame: the frame's real length at its pitch.
float one_frame_of(const AudioSource& source) {
    return time::unscaled_delta() * std::max(source.pitch, 0.0f) + 1e-6f;
}

// Started in the frame just run (or by a call since): playing, and at most one frame into its
// clip. A click that is restarted passes; one left playing on from earlier does not.
void run_playing_from_start(Context&, const Words& a) {
    const auto& source = component_at<AudioSource>(a[0]);
    const std::string what = "the sound of " + in_quotes(a[0]) + " playing from its start";
    if (!source.is_playing()) mismatch(what, "stopped");
    if (source.position() > one_frame_of(source))
        mismatch(what, "playing " + shown(source.position()) + " s into its clip");
}

void check_audio_position(const Words& a) {
    non_negative_arg(a[1], "the position");
    if (a.size() == 3) non_negative_arg(a[2], "the tolerance");
}
void run_audio_position(Context&, const Words& a) {
    const auto& source = component_at<AudioSource>(a[0]);
    const float expected = non_negative_arg(a[1], "the position");
    const float tolerance = a.size() == 3 ? non_negative_arg(a[2], "the tolerance") : 0.001f;
    if (std::fabs(source.position() - expected) > tolerance)
        mismatch("the sound of " + in_quotes(a[0]) + " " + shown(expected) + " s into its clip",
                 shown(source.position()) + " s" + (source.is_playing() ? "" : " (stopped)"));
}

// Set off in the frame just run (or by a call since): playing, at most one frame's game time
// (or one fixed step, which moves it on) into its play, with particles out. A burst still
// flying from an earlier event does not pass.
void run_bursting(Context&, const Words& a) {
    const auto& system = component_at<ParticleSystem>(a[0]);
    const std::string what = "a burst of " + in_quotes(a[0]) + " set off just now";
    if (!system.is_playing()) mismatch(what, "not playing");
    const float one_frame = std::max(time::delta(), time::fixed_delta()) + 1e-4f;
    if (system.time() > one_frame)
        mismatch(what, "playing " + shown(system.time()) + " s into its play");
    if (system.particle_count() == 0) mismatch(what, "no particles out");
}

const Command commands[] = {
    {"expect keyword", "expect keyword PATH KEYWORD on|off", 3, 3, check_keyword, run_keyword},
    {"expect animator", "expect animator PATH PARAMETER true|false|NUMBER [TOLERANCE]", 3, 4,
     check_animator, run_animator},
    {"expect playing-from-start", "expect playing-from-start PATH", 1, 1, nullptr,
     run_playing_from_start},
    {"expect audio-position", "expect audio-position PATH SECONDS [TOLERANCE]", 2, 3,
     check_audio_position, run_audio_position},
    {"expect bursting", "expect bursting PATH", 1, 1, nullptr, run_bursting},
};

}  // namespace

std::span<const Command> media_expectations() {
    return commands;
}

}  // namespace pt::scenario
