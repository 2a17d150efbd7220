#include "platform/pickup.h"

#include <limits>

#include "platform/physics.h"

namespace pt {

namespace {

bool is_inside(const Transform& t, const Transform& ancestor) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The Pickable a collider belongs to: its own object or the nearest parent carrying one, so
// a pickable object may keep its volume on a child.
GameObject* pickable_of(Collider& collider) {
    for (Transform* t = &collider.transform(); t; t = t->parent())
        if (t->game_object().get_component<Pickable>()) return &t->game_object();
    return nullptr;
}

void show(const Ref<GameObject>& button, bool shown) {
    if (GameObject* b = button.get(); b && b->active_self() != shown) b->set_active(shown);
}

}  // namespace

void Pickable::reflect(TypeBuilder<Pickable>&) {}

Transform& PickUp::holder() {
    GameObject* point = hold_point.get();
    return point ? point->transform() : transform();
}

GameObject* PickUp::nearest_in_reach() {
    const Vec3 centre = transform().transform_point(reach_center);
    physics::overlap_sphere(centre, reach, found_, physics::all_layers, physics::Triggers::hit);
    GameObject* best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    for (Collider* c : found_) {
        GameObject* candidate = pickable_of(*c);
        // What the dog holds, or carries anywhere on itself, is not there to be picked up.
        if (!candidate || is_inside(candidate->transform(), transform())) continue;
        const float d = glm::distance(candidate->transform().position(), centre);
        if (d < best_distance) {  // strict: on a tie the earlier collider keeps its place
            best_distance = d;
            best = candidate;
        }
    }
    return best;
}

void PickUp::toggle() {
    if (holding())
        drop();
    else
        pick_up();
}

void PickUp::pick_up() {
    if (holding()) return;
    GameObject* target = nearest_in_reach();
    if (!target) return;
    Transform* parent = target->transform().parent();
    held_parent_ = parent ? Ref<GameObject>(parent->game_object()) : Ref<GameObject>();
    held_ = target;
    target->transform().set_parent(&holder(), false);
    target->transform().set_local_position(Vec3(0, 0, 0));
    target->transform().set_local_rotation(Quat(1, 0, 0, 0));
    show_buttons();
    on_pick_up.invoke();
}

void PickUp::drop() {
    GameObject* object = held_.get();
    if (!object) return;
    release();
    Vec3 forward = transform().forward();
    forward.y = 0;
    if (glm::length(forward) > 1e-6f) forward = glm::normalize(forward);
    object->transform().set_position(transform().position() + forward * drop_distance);
    show_buttons();
    on_drop.invoke();
}

void PickUp::release() {
    GameObject* object = held_.get();
    held_.reset();
    if (!object) return;
    GameObject* parent = held_parent_.get();
    held_parent_.reset();
    object->transform().set_parent(parent ? &parent->transform() : nullptr, true);
}

void PickUp::show_buttons() {
    const bool has = holding();
    show(drop_button, has);
    show(pick_button, !has && nearest_in_reach() != nullptr);
}

void PickUp::update() {
    // The game may hide or destroy what the dog carries (a delivered item): let go of it.
    if (held_ && !held_->active_in_hierarchy()) release();
    if (!held_) {  // destroyed, or never held: forget where it came from as well
        held_.reset();
        held_parent_.reset();
    }
    show_buttons();
}

void PickUp::on_disable() {
    show(pick_button, false);
    show(drop_button, false);
}

void PickUp::reflect(TypeBuilder<PickUp>& t) {
    t.field("hold_point", &PickUp::hold_point)
        .field("reach", &PickUp::reach)
        .field("reach_center", &PickUp::reach_center)
        .field("drop_distance", &PickUp::drop_distance)
        .field("pick_button", &PickUp::pick_button)
        .field("drop_button", &PickUp::drop_button)
        .field("on_pick_up", &PickUp::on_pick_up)
        .field("on_drop", &PickUp::on_drop)
        .op("toggle", &PickUp::toggle)
        .op("pick_up", &PickUp::pick_up)
        .op("drop", &PickUp::drop);
}

}  // namespace pt
