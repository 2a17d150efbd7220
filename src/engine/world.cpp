#include "engine/world.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/reflect.h"

namespace pt::engine {
namespace {

// Generations are unique across every world of the process, not per slot: a handle kept from
// an earlier engine (a static instance, say) then never matches an object of a later one.
std::uint32_t fresh_generation() {
    static std::uint32_t last = 0;
    if (++last == 0) ++last;  // 0 is the empty handle
    return last;
}

}  // namespace

World::World() {
    scenes_.push_back(std::make_unique<SceneRecord>());
    persistent_ = scenes_.back().get();
    persistent_->name = "DontDestroyOnLoad";
    persistent_->live = true;
}

World::~World() {
    // Tear down without calls: the game is over, nothing may observe it.
    for (auto& slot : objects_) slot.object.reset();
}

Id World::allocate_object(std::unique_ptr<GameObject> object) {
    std::uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back({});
    }
    ObjectSlot& slot = objects_[index];
    slot.generation = fresh_generation();
    Id id{index, slot.generation};
    object->id_ = id;
    slot.object = std::move(object);
    ++live_objects_;
    return id;
}

Id World::allocate_component(Component* component) {
    std::uint32_t index;
    if (!free_components_.empty()) {
        index = free_components_.back();
        free_components_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(components_.size());
        components_.push_back({});
    }
    components_[index].component = component;
    components_[index].generation = fresh_generation();
    return Id{index, components_[index].generation};
}

GameObject* World::find_object(Id id) const {
    if (id.empty() || id.index >= objects_.size()) return nullptr;
    const ObjectSlot& slot = objects_[id.index];
    return slot.generation == id.generation ? slot.object.get() : nullptr;
}

Component* World::find_component(Id id) const {
    if (id.empty() || id.index >= components_.size()) return nullptr;
    const ComponentSlot& slot = components_[id.index];
    return slot.generation == id.generation ? slot.component : nullptr;
}

GameObject& World::create_object(std::string name, SceneRecord& scene, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject& object = *owned;
    allocate_object(std::move(owned));
    if (parent) {
        object.scene_ = parent->game_object().scene_;
        object.transform_.parent_ = parent;
        parent->children_.push_back(&object.transform_);
    } else {
        object.scene_ = &scene;
        scene.roots.push_back(&object);
    }
    return object;
}

Component& World::add_component(GameObject& object, const TypeInfo& type) {
    std::unique_ptr<Component> owned = type.create();
    Component& c = *owned;
    c.owner_ = &object;
    c.type_ = &type;
    c.id_ = allocate_component(&c);
    object.components_.push_back(std::move(owned));
    for (const FieldInfo& f : type.fields) f.codec->label(f.address(&c), c.id_, f.name.c_str());
    // The object's solids that already take part now have someone to tell of their contacts.
    if (type.moments & moment::collision) Engine::current().physics().listeners_changed(object);
    if (type.is_behaviour) {
        auto* b = static_cast<Behaviour*>(&c);
        if (type.moments &
            (moment::start | moment::update | moment::late_update | moment::fixed_update))
            pending_start_.push_back(b);
        if (type.moments & moment::update) updates_.push_back(b);
        if (type.moments & moment::late_update) late_updates_.push_back(b);
        if (type.moments & moment::fixed_update) fixed_updates_.push_back(b);
        if (object.active_in_hierarchy_) {
            b->awoken_ = true;
            guarded(b, "creation", [b] { b->awake(); });
            if (b->enabled_ && object.active_in_hierarchy_)
                guarded(b, "activation", [b] { b->on_enable(); });
        }
    }
    return c;
}

void World::activate_new(GameObject& object) {
    update_activation(object);
}

void World::set_active(GameObject& object, bool active) {
    if (object.active_self_ == active) return;
    object.active_self_ = active;
    update_activation(object);
}

// Brings active_in_hierarchy of a subtree in line with the flags and makes the calls:
// every flag first, then, object by object in depth-first order, each behaviour's calls.
void World::update_activation(GameObject& root) {
    Transform* parent = root.transform_.parent_;
    bool parent_active =
        parent ? parent->game_object().active_in_hierarchy_ : (root.scene_ && root.scene_->live);
    std::vector<GameObject*> changed;
    collect_changes(root, parent_active, changed);
    for (GameObject* o : changed) {
        // A call may have destroyed or flipped the object meanwhile.
        if (!find_object(o->id_)) continue;
        notify_activation(*o, o->active_in_hierarchy_);
    }
}

void World::collect_changes(GameObject& object, bool parent_active, std::vector<GameObject*>& out) {
    bool now = parent_active && object.active_self_ && !object.destroy_pending_;
    if (now != object.active_in_hierarchy_) {
        object.active_in_hierarchy_ = now;
        out.push_back(&object);
    } else if (!now) {
        return;  // an inactive branch stays inactive below
    }
    for (Transform* c : object.transform_.children_) collect_changes(c->game_object(), now, out);
}

void World::notify_activation(GameObject& object, bool became_active) {
    // Index loop: a call may add components to this object.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(object.components_[i].get());
        if (!b) continue;
        if (became_active) {
            if (!object.active_in_hierarchy_) return;
            if (!b->awoken_) {
                b->awoken_ = true;
                guarded(b, "creation", [b] { b->awake(); });
            }
            if (b->enabled_ && object.active_in_hierarchy_)
                guarded(b, "activation", [b] { b->on_enable(); });
        } else {
            if (b->enabled_ && b->awoken_) guarded(b, "deactivation", [b] { b->on_disable(); });
            Engine::current().scheduler().stop_all(*b);
        }
    }
}

void World::set_enabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    GameObject& o = b.game_object();
    if (!o.active_in_hierarchy_) return;
    if (enabled) {
        if (!b.awoken_) {
            b.awoken_ = true;
            guarded(&b, "creation", [&b] { b.awake(); });
        }
        guarded(&b, "activation", [&b] { b.on_enable(); });
    } else if (b.awoken_) {
        guarded(&b, "deactivation", [&b] { b.on_disable(); });
    }
}

void World::set_parent(Transform& child, Transform* parent, bool keep_world) {
    if (child.parent_ == parent) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == &child) scene_fault("an object cannot become a child of its own subtree");
    Vec3 pos = child.position();
    Quat rot = child.rotation();
    Vec3 scale = child.lossy_scale();
    GameObject& object = child.game_object();
    detach(object);
    if (parent) {
        child.parent_ = parent;
        parent->children_.push_back(&child);
        object.scene_ = parent->game_object().scene_;
    } else {
        SceneRecord* scene = object.scene_ ? object.scene_ : active_scene();
        if (!scene) scene = persistent_;
        object.scene_ = scene;
        scene->roots.push_back(&object);
    }
    // Children follow their root's scene.
    std::vector<Transform*> stack(child.children_.begin(), child.children_.end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->game_object().scene_ = object.scene_;
        stack.insert(stack.end(), t->children_.begin(), t->children_.end());
    }
    child.mark_dirty();
    if (keep_world) {
        child.set_position(pos);
        child.set_rotation(rot);
        Vec3 parent_scale = parent ? parent->lossy_scale() : Vec3(1);
        child.set_local_scale(scale / glm::max(glm::abs(parent_scale), Vec3(1e-6f)) *
                              glm::sign(parent_scale));
    }
    update_activation(object);
}

// Unhooks an object from its parent's children or its scene's roots.
void World::detach(GameObject& object) {
    Transform& t = object.transform_;
    if (t.parent_) {
        auto& siblings = t.parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &t));
        t.parent_ = nullptr;
    } else if (object.scene_) {
        auto& roots = object.scene_->roots;
        auto it = std::find(roots.begin(), roots.end(), &object);
        if (it != roots.end()) roots.erase(it);
    }
}

namespace {

struct CopyJob {
    const GameObject* source;
    GameObject* copy;
};

}  // namespace

GameObject& World::copy(const GameObject& original, SceneRecord& scene, Transform* parent,
                        const Vec3* position, const Quat* rotation) {
    CopyContext map;
    std::vector<CopyJob> jobs;
    // First every object and component, so that references anywhere in the copy can be remapped.
    auto clone = [&](auto& self, const GameObject& src, Transform* under) -> GameObject& {
        GameObject& dst = create_object(src.name_, scene, under);
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.active_self_ = src.active_self_;
        dst.transform_.local_position_ = src.transform_.local_position_;
        dst.transform_.local_rotation_ = src.transform_.local_rotation_;
        dst.transform_.local_scale_ = src.transform_.local_scale_;
        map.objects[CopyContext::key(src.id_)] = dst.id_;
        jobs.push_back({&src, &dst});
        for (Transform* c : src.transform_.children_) self(self, c->game_object(), &dst.transform_);
        return dst;
    };
    // Build under no parent (in a holding state) so nothing is called before fields are copied.
    SceneRecord& holding = new_scene("copy", -1, false);
    GameObject& root = clone(clone, original, nullptr);
    // clone() put the root in `scene`; move it to the holding scene while fields are copied.
    detach(root);
    root.scene_ = &holding;
    holding.roots.push_back(&root);
    for (auto& job : jobs) {
        job.copy->scene_ = &holding;
        for (const auto& c : job.source->components_) {
            Component& dc = add_component(*job.copy, *c->type_);
            map.components[CopyContext::key(c->id_)] = dc.id_;
            if (auto* sb = dynamic_cast<Behaviour*>(c.get()))
                static_cast<Behaviour&>(dc).enabled_ = sb->enabled_;
        }
    }
    for (auto& job : jobs) {
        for (std::size_t i = 0; i < job.source->components_.size(); ++i) {
            const Component& sc = *job.source->components_[i];
            Component& dc = *job.copy->components_[i];
            for (const FieldInfo& f : sc.type_->fields)
                f.codec->copy(f.address(&dc), f.address(const_cast<Component*>(&sc)), map);
        }
    }
    // Move into place and activate.
    holding.roots.clear();
    root.scene_ = nullptr;
    for (auto& job : jobs) job.copy->scene_ = parent ? parent->game_object().scene_ : &scene;
    if (parent) {
        root.transform_.parent_ = parent;
        parent->children_.push_back(&root.transform_);
    } else {
        root.scene_ = &scene;
        scene.roots.push_back(&root);
    }
    root.transform_.mark_dirty();
    if (position) root.transform_.set_position(*position);
    if (rotation) root.transform_.set_rotation(*rotation);
    remove_scene(holding);
    update_activation(root);
    return root;
}

void World::destroy(GameObject& object, double due_time) {
    destroys_.push({due_time, destroy_seq_++, object.id_});
}

void World::process_destroys(double now) {
    while (!destroys_.empty() && destroys_.top().due <= now) {
        Id id = destroys_.top().object;
        destroys_.pop();
        if (GameObject* o = find_object(id)) destroy_now(*o);
    }
    if (lists_dirty_) compact();
}

void World::destroy_now(GameObject& object) {
    // Deactivation calls for the subtree, then destruction calls, then removal.
    object.destroy_pending_ = true;
    update_activation(object);
    std::vector<GameObject*> subtree{&object};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform_.children_) subtree.push_back(&c->game_object());
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b) continue;
            Engine::current().scheduler().stop_all(*b);
            if (b->awoken_) guarded(b, "destruction", [b] { b->on_destroy(); });
            b->pending_calls_.clear();
        }
    }
    detach(object);
    erase_subtree(object);
}

void World::erase_subtree(GameObject& object) {
    for (Transform* c : object.transform_.children_) {
        c->parent_ = nullptr;  // already torn down together
        erase_subtree(c->game_object());
    }
    object.transform_.children_.clear();
    for (auto& c : object.components_) release_component(*c);
    ObjectSlot& slot = objects_[object.id_.index];
    slot.generation = 0;  // matches no handle until the slot is used again
    free_objects_.push_back(object.id_.index);
    --live_objects_;
    slot.object.reset();
}

void World::release_component(Component& c) {
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        remove_from(pending_start_, b, lists_dirty_);
        remove_from(updates_, b, lists_dirty_);
        remove_from(late_updates_, b, lists_dirty_);
        remove_from(fixed_updates_, b, lists_dirty_);
        if (current_ == b) current_ = nullptr;
    }
    ComponentSlot& slot = components_[c.id_.index];
    slot.component = nullptr;
    slot.generation = 0;
    free_components_.push_back(c.id_.index);
}

// Lists keep creation order; a removed behaviour leaves a hole filled in at the end of the frame.
void World::remove_from(std::vector<Behaviour*>& list, Behaviour* b, bool& dirty) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == b) {
            *it = nullptr;
            dirty = true;
            return;
        }
    }
}

void World::compact() {
    auto squeeze = [](std::vector<Behaviour*>& v) {
        v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
    };
    squeeze(pending_start_);
    squeeze(updates_);
    squeeze(late_updates_);
    squeeze(fixed_updates_);
    lists_dirty_ = false;
}

SceneRecord& World::new_scene(std::string name, int build_index, bool live) {
    scenes_.push_back(std::make_unique<SceneRecord>());
    SceneRecord& s = *scenes_.back();
    s.name = std::move(name);
    s.build_index = build_index;
    s.live = live;
    return s;
}

void World::remove_scene(SceneRecord& scene) {
    while (!scene.roots.empty()) destroy_now(*scene.roots.back());
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() == &scene) {
            scenes_.erase(it);
            break;
        }
    }
    if (lists_dirty_) compact();
}

void World::make_live(SceneRecord& scene) {
    scene.live = true;
    std::vector<GameObject*> roots = scene.roots;
    for (GameObject* r : roots)
        if (find_object(r->id_)) update_activation(*r);
}

void World::make_persistent(GameObject& object) {
    GameObject* root = &object;
    while (root->transform_.parent_) root = &root->transform_.parent_->game_object();
    if (root->scene_ == persistent_) return;
    detach(*root);
    root->scene_ = persistent_;
    persistent_->roots.push_back(root);
    std::vector<Transform*> stack(root->transform_.children_.begin(),
                                  root->transform_.children_.end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->game_object().scene_ = persistent_;
        stack.insert(stack.end(), t->children_.begin(), t->children_.end());
    }
}

SceneRecord* World::active_scene() const {
    for (const auto& s : scenes_)
        if (s->live && s->single && !s->unloading) return s.get();
    return nullptr;
}

void World::run_starts() {
    // Behaviours that may not start yet (disabled, inactive) stay in the list, in order.
    const std::size_t n = pending_start_.size();
    bool started_any = false;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = pending_start_[i];
        if (!b || !b->enabled_ || !b->game_object().active_in_hierarchy_ ||
            b->game_object().destroy_pending_)
            continue;
        b->started_ = true;
        pending_start_[i] = nullptr;
        started_any = true;
        if (b->type().moments & moment::start) guarded(b, "first frame", [b] { b->start(); });
    }
    // Squeezed in place (no allocation), keeping any added during the calls at the end.
    if (started_any) std::erase(pending_start_, nullptr);
}

namespace {

inline bool may_run(const Behaviour* b) {
    return b && b->enabled() && b->game_object().active_in_hierarchy();
}

}  // namespace

void World::run_updates() {
    std::size_t n = updates_.size();  // behaviours added during the loop wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updates_[i];
        if (may_run(b) && b->started_) guarded(b, "frame", [b] { b->update(); });
    }
}

void World::run_late_updates() {
    std::size_t n = late_updates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = late_updates_[i];
        if (may_run(b) && b->started_) guarded(b, "after frame", [b] { b->late_update(); });
    }
}

void World::run_fixed_updates() {
    std::size_t n = fixed_updates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = fixed_updates_[i];
        if (may_run(b) && b->started_) guarded(b, "fixed step", [b] { b->fixed_update(); });
    }
}

}  // namespace pt::engine
