/*
 * Turns the dog's pass through a ring into feedback, one count and a delayed shutdown. The trigger
 * handler does all the immediate work in one call, then schedules RemoveCollectable by name.
 * Optional parts such as the blast or a renderer are skipped when absent, while a missing
 * RingCounter is a scene fault.
 */
#include "level_flow/world/ringCollectable.h"

#include "level_flow/world/RingCounter.h"
#include "platform/audio.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/render.h"

namespace {

constexpr double RemoveDelay = 3.0;

void SwitchOffRenderer(pt::GameObject& object) {
    if (auto* renderer = object.get_component<pt::Renderer>()) renderer->set_enabled(false);
}

}  // namespace

void ringCollectable::reflect(pt::TypeBuilder<ringCollectable>& t) {
    // The op name must stay equal to the string passed to invoke in on_trigger_enter.
    t.field("blast", &ringCollectable::blast)
        .field("onTriger", &ringCollectable::onTriger)
        .op("RemoveCollectable", &ringCollectable::RemoveCollectable);
}

void ringCollectable::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;

    if (pt::GameObject* effect = blast.get())
        pt::instantiate(*effect, transform().position(), pt::Quat(1, 0, 0, 0));
    // A missing sound is only logged, so the ring still gets counted.
    if (auto* sound = get_component<pt::AudioSource>())
        sound->play();
    else
        pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                       "\", component ringCollectable: no AudioSource for the ring's sound");
    SwitchOffRenderer(game_object());
    // Only child 0 is hidden; renderers on later children or deeper levels stay on.
    if (transform().child_count() > 0) SwitchOffRenderer(transform().child(0).game_object());
    // Invoked before RingCollected, so this ring is not yet counted at this point.
    onTriger.invoke();
    if (auto* own = get_component<pt::Collider>()) own->set_enabled(false);

    RingCounter* counter = RingCounter::instance.get();
    if (!counter)
        pt::scene_fault(
            "the ring was passed, but no RingCounter is counting: one beside the rings (in their "
            "task or outside the level's tasks), listing every ring in \"rings\", counts them");
    counter->RingCollected();
    invoke("RemoveCollectable", RemoveDelay);
}

void ringCollectable::RemoveCollectable() {
    // The engine keeps components for their object's life; a disabled ring hears no more
    // arrivals, which is all that removing it would change.
    set_enabled(false);
}
