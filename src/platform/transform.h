// The transform of a scene object: local position, rotation and scale, its parent and its
// children in order. World values are derived from the parents and cached.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace pt {

class GameObject;
namespace engine {
class World;
class PhysicsWorld;
}  // namespace engine

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& game_object() const { return owner_; }

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    Vec3 local_euler_angles() const { return pt::euler_angles(local_rotation_); }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(euler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const { return pt::euler_angles(rotation()); }
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    void set_euler_angles(Vec3 degrees) { set_rotation(euler(degrees)); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    const Mat4& local_to_world() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    void translate(Vec3 world_delta) { set_position(position() + world_delta); }
    void rotate(Vec3 local_euler_degrees) {
        set_local_rotation(local_rotation_ * euler(local_euler_degrees));
    }
    // Turns so that forward points at the target, with world up as up.
    void look_at(Vec3 target);

    Transform* parent() const { return parent_; }
    // Re-parents; keeps the world position, rotation and scale when keep_world is set.
    void set_parent(Transform* parent, bool keep_world = true);
    int child_count() const { return static_cast<int>(children_.size()); }
    // The child at an index; a scene fault when outside.
    Transform& child(int index) const;
    int sibling_index() const;
    Transform& root();

  private:
    friend class GameObject;
    friend class engine::World;
    friend class engine::PhysicsWorld;
    void mark_dirty();

    // The physics world that holds colliders of this object, told of every change here or in a
    // parent, and the first of their slots there.
    engine::PhysicsWorld* physics_ = nullptr;
    std::uint32_t physics_first_ = 0;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable Mat4 world_{1.0f};
    mutable bool dirty_ = true;
};

}  // namespace pt
