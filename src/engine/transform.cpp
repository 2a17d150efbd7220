/*
 * Keeps position, rotation and scale relative to the parent and works out world values from them
 * on demand. A setter stores the local value and marks the transform and those below it dirty; the
 * next local_to_world rebuilds the matrix and caches it. World setters first bring the value into
 * the parent's space.
 */
#include "platform/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/engine.h"
#include "engine/physics_world.h"
#include "platform/fault.h"
#include "platform/object.h"

namespace pt {

void Transform::mark_dirty() {
    if (dirty_) return;  // children of a dirty transform are dirty already
    dirty_ = true;
    // Once read, a transform is clean: the next change of it or of a parent passes here.
    if (physics_) physics_->transform_moved(*this);
    for (Transform* c : children_) c->mark_dirty();
}

void Transform::set_local_position(Vec3 p) {
    local_position_ = p;
    mark_dirty();
}

void Transform::set_local_rotation(Quat q) {
    local_rotation_ = glm::normalize(q);
    mark_dirty();
}

void Transform::set_local_scale(Vec3 s) {
    local_scale_ = s;
    mark_dirty();
}

const Mat4& Transform::local_to_world() const {
    if (dirty_) {
        // Read from the right: a point is scaled, then rotated, then moved.
        Mat4 local = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                     glm::scale(Mat4(1.0f), local_scale_);
        // The call cleans the parent before this one turns clean, so a clean transform does not
        // sit under a dirty one; mark_dirty's early return depends on that.
        world_ = parent_ ? parent_->local_to_world() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vec3 Transform::position() const {
    return Vec3(local_to_world()[3]);
}

// Multiplied up the chain and not taken from the matrix, where scale is mixed in.
Quat Transform::rotation() const {
    Quat q = local_rotation_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->local_rotation_ * q;
    return glm::normalize(q);
}

Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->local_scale_;
    return s;
}

void Transform::set_position(Vec3 p) {
    if (parent_) {
        // With an unrotated parent at x = 10 and scale 2, world x = 14 becomes local x = 2.
        local_position_ = Vec3(glm::inverse(parent_->local_to_world()) * Vec4(p, 1.0f));
    } else {
        local_position_ = p;
    }
    mark_dirty();
}

void Transform::set_rotation(Quat q) {
    // World rotation is parent * local, so the inverse of the parent on the left leaves the local
    // part.
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    mark_dirty();
}

Vec3 Transform::transform_point(Vec3 local) const {
    return Vec3(local_to_world() * Vec4(local, 1.0f));
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    return Vec3(glm::inverse(local_to_world()) * Vec4(world, 1.0f));
}

void Transform::look_at(Vec3 target) {
    Vec3 dir = target - position();
    // On top of the target there is no direction to normalize; the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // Yaw about Y, then pitch about X (positive pitch looks down).
    float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    // The clamp keeps rounding from pushing dir.y past 1, where asin gives NaN.
    float pitch = glm::degrees(-std::asin(glm::clamp(dir.y, -1.0f, 1.0f)));
    set_rotation(euler(Vec3(pitch, yaw, 0)));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    engine::current_world().set_parent(*this, parent, keep_world);
}

Transform& Transform::child(int index) const {
    if (index < 0 || index >= child_count())
        scene_fault("child " + std::to_string(index) + " of \"" + owner_.path() + "\" (it has " +
                    std::to_string(child_count()) + ")");
    return *children_[static_cast<std::size_t>(index)];
}

int Transform::sibling_index() const {
    if (!parent_) return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return static_cast<int>(i);
    return 0;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

}  // namespace pt
