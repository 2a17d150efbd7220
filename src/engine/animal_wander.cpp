/*
 * Moves an animal about its starting place by alternating rests and walks of random length. start
 * records the place and begins with a rest; each update runs down the time left, lets next_leg
 * pick what follows and hands the controller a direction. Distances are measured on the ground
 * plane, ignoring height.
 */
#include <cmath>

#include "platform/animal_controller.h"
#include "platform/random.h"
#include "platform/time.h"

namespace pt {

void AnimalWander::start() {
    home_ = transform().position();
    resting_ = true;
    left_ = random::range(rest_time_min, rest_time_max);
}

// The next walk (a random heading, or home when it strayed) or the next rest.
void AnimalWander::next_leg() {
    resting_ = !resting_;
    if (resting_) {
        left_ = random::range(rest_time_min, rest_time_max);
        return;
    }
    left_ = random::range(walk_time_min, walk_time_max);
    const Vec3 away = transform().position() - home_;
    if (glm::length(Vec3(away.x, 0, away.z)) > radius) {
        // With radius 5 and away (6, 0, 8) the distance is 10, so the heading home is (-0.6, 0,
        // -0.8).
        heading_ = glm::normalize(Vec3(-away.x, 0, -away.z));
    } else {
        const float angle = glm::radians(random::range(0.0f, 360.0f));
        heading_ = Vec3(std::sin(angle), 0, std::cos(angle));
    }
}

void AnimalWander::update() {
    auto* controller = get_component<AnimalController>();
    if (!controller) return;
    if (controller->dead()) {
        controller->stop();
        return;
    }
    controller->drive = AnimalController::Drive::direction;
    left_ -= time::delta();
    if (left_ <= 0) next_leg();
    // Past the edge of its ground it turns for home at once, without waiting for the leg to end.
    const Vec3 away = transform().position() - home_;
    const float out = glm::length(Vec3(away.x, 0, away.z));
    // The dot product is positive while the heading leads outward, so an animal already coming
    // home is not turned again each frame. It also rules out a zero distance before the division
    // by out.
    if (!resting_ && out > radius && glm::dot(heading_, Vec3(away.x, 0, away.z)) > 0)
        heading_ = Vec3(-away.x, 0, -away.z) / out;
    controller->set_move_direction(resting_ ? Vec3(0, 0, 0) : heading_ * pace);
}

void AnimalWander::reflect(TypeBuilder<AnimalWander>& t) {
    t.field("radius", &AnimalWander::radius)
        .field("pace", &AnimalWander::pace)
        .field("walk_time_min", &AnimalWander::walk_time_min)
        .field("walk_time_max", &AnimalWander::walk_time_max)
        .field("rest_time_min", &AnimalWander::rest_time_min)
        .field("rest_time_max", &AnimalWander::rest_time_max);
}

}  // namespace pt
