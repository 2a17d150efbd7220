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

World::World()
    : starts_(*this, &World::wants_start),
      updates_(*this, &World::wants_moments),
      late_updates_(*this, &World::wants_moments),
      fixed_updates_(*this, &World::wants_moments) {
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
        if (free_objects_.capacity() < objects_.capacity()) reserve_bookkeeping();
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
        // Every slot may come free at once: a removal then has room to list it.
        free_components_.reserve(components_.capacity());
    }
    components_[index].component = component;
    components_[index].generation = fresh_generation();
    return Id{index, components_[index].generation};
}

// Every object may be freed, doomed or waiting to be destroyed at once: room for each is taken
// while objects are made (which allocates anyway), so that removing them never asks the heap.
void World::reserve_bookkeeping() {
    const std::size_t n = objects_.capacity();
    free_objects_.reserve(n);
    spare_doomed_.reserve(n);
    spare_parents_.reserve(n);
    destroys_.reserve(n);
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
    object.forget_lookups();
    for (const FieldInfo& f : type.fields) f.codec->label(f.address(&c), c.id_, f.name.c_str());
    // The object's colliders that already take part now have someone to tell of their pairs.
    if (type.moments & (moment::collision | moment::trigger))
        Engine::current().physics().listeners_changed(object);
    if (type.is_behaviour) {
        auto& b = static_cast<Behaviour&>(c);
        b.serial_ = next_serial_++;
        if (object.active_in_hierarchy_) {
            wake(b);
            settle(b);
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

// Brings active_in_hierarchy of a subtree in line with the flags and makes the calls: every
// flag first, then, object by object in depth-first order, each behaviour's calls. Each call is
// made only if the behaviour still needs it when its turn comes, so a call that changes the
// tree again (in any way) neither doubles nor loses another's calls.
void World::update_activation(GameObject& root) {
    Transform* parent = root.transform_.parent_;
    const bool parent_active =
        parent ? parent->owner_.active_in_hierarchy_ : (root.scene_ && root.scene_->live);
    const std::size_t base = changed_.size();
    collect_changes(root, parent_active);
    const std::size_t end = changed_.size();
    Scheduler& scheduler = Engine::current().scheduler();
    for (std::size_t k = base; k < end; ++k) {
        const Id id = changed_[k];
        // Looked up by id after every call: a call may add components to the object.
        for (std::size_t i = 0;; ++i) {
            GameObject* o = find_object(id);
            if (!o || i >= o->components_.size()) break;
            Component* c = o->components_[i].get();
            if (!c->type_->is_behaviour) continue;
            auto& b = static_cast<Behaviour&>(*c);
            if (o->active_in_hierarchy_ && !b.awoken_) wake(b);
            settle(b);
            // Routines end with the object's activity (not with disabling).
            if (GameObject* now = find_object(id); now && !now->active_in_hierarchy_)
                scheduler.stop_all(b);
        }
    }
    changed_.resize(base);
}

void World::collect_changes(GameObject& object, bool parent_active) {
    const bool now = parent_active && object.active_self_ && !object.destroy_pending_;
    if (now != object.active_in_hierarchy_) {
        object.active_in_hierarchy_ = now;
        changed_.push_back(object.id_);
    } else if (!now) {
        return;  // an inactive branch stays inactive below
    }
    for (Transform* c : object.transform_.children_) collect_changes(c->owner_, now);
}

// The creation call: once in a behaviour's life, the first time its object is active.
void World::wake(Behaviour& b) {
    b.awoken_ = true;
    guarded(&b, "creation", [&b] { b.awake(); });
}

// Makes the one activation or deactivation call a behaviour needs now, if any: on_enable once
// it is enabled on an active object, on_disable once it no longer is. The two alternate.
void World::settle(Behaviour& b) {
    const bool wanted = b.enabled_ && b.owner_->active_in_hierarchy_;
    if (wanted == b.activated_) return;
    if (wanted) {
        if (!b.awoken_) {
            wake(b);
            settle(b);  // the creation call may have changed what is wanted
            return;
        }
        set_activated(b, true);
        guarded(&b, "activation", [&b] { b.on_enable(); });
    } else {
        set_activated(b, false);
        guarded(&b, "deactivation", [&b] { b.on_disable(); });
    }
}

namespace {

constexpr std::uint32_t runs_mask =
    moment::start | moment::update | moment::late_update | moment::fixed_update;

}  // namespace

bool World::wants_start(const Behaviour& b) {
    return b.activated_ && !b.started_;
}

bool World::wants_moments(const Behaviour& b) {
    return b.activated_ && b.started_;
}

// A behaviour is in the moment lists exactly while it is activated: first in the list of
// first-frame calls, then, once started, in those of its moments.
void World::set_activated(Behaviour& b, bool activated) {
    b.activated_ = activated;
    if (!(b.type_->moments & runs_mask)) return;
    if (b.started_) {
        join_moments(b, activated);
    } else if (activated) {
        starts_.add(b);
    } else {
        starts_.remove(b);
    }
}

void World::join_moments(Behaviour& b, bool join) {
    const std::uint32_t m = b.type_->moments;
    auto put = [&](MomentList& list) { join ? list.add(b) : list.remove(b); };
    if (m & moment::update) put(updates_);
    if (m & moment::late_update) put(late_updates_);
    if (m & moment::fixed_update) put(fixed_updates_);
}

void World::set_enabled(Behaviour& b, bool enabled) {
    if (b.enabled_ == enabled) return;
    b.enabled_ = enabled;
    settle(b);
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
    destroys_.push_back({due_time, destroy_seq_++, object.id_});
    std::push_heap(destroys_.begin(), destroys_.end(), std::greater<>{});
}

void World::process_destroys(double now) {
    if (destroys_.empty() || destroys_.front().due > now) return;
    // The list of the last pass is reused, so that a frame's destruction allocates nothing once
    // it has grown; taken out while in use, so a call inside it that gets here gets its own.
    std::vector<Id> doomed = std::move(spare_doomed_);
    doomed.clear();
    // A destruction call may destroy more: those due now are carried out in this same frame.
    while (!destroys_.empty() && destroys_.front().due <= now) {
        const Id id = destroys_.front().object;
        std::pop_heap(destroys_.begin(), destroys_.end(), std::greater<>{});
        destroys_.pop_back();
        if (GameObject* o = find_object(id); o && !o->destroy_pending_) destroy_subtree(*o, doomed);
    }
    finish_removal(doomed, nullptr);
    spare_doomed_ = std::move(doomed);
}

void World::destroy_now(GameObject& object) {
    if (object.destroy_pending_) return;
    std::vector<Id> doomed;
    destroy_subtree(object, doomed);
    finish_removal(doomed, nullptr);
}

// Marks an object and everything below it as decided to die: from here on they are inactive
// wherever a call may move them. Breadth first, the order of the destruction calls.
void World::doom(GameObject& root, std::vector<Id>& doomed) {
    if (root.destroy_pending_) return;
    const std::size_t from = doomed.size();
    root.destroy_pending_ = true;
    doomed.push_back(root.id_);
    for (std::size_t k = from; k < doomed.size(); ++k) {
        GameObject& o = *find_object(doomed[k]);  // marking makes no calls: all are there
        for (Transform* c : o.transform_.children_) {
            if (c->owner_.destroy_pending_) continue;
            c->owner_.destroy_pending_ = true;
            doomed.push_back(c->owner_.id_);
        }
    }
}

// Deactivation calls for the subtree, then destruction calls.
void World::destroy_subtree(GameObject& root, std::vector<Id>& doomed) {
    const std::size_t from = doomed.size();
    doom(root, doomed);
    update_activation(root);
    run_destruction_calls(doomed, from, doomed.size());
}

void World::run_destruction_calls(const std::vector<Id>& doomed, std::size_t from, std::size_t to) {
    Scheduler& scheduler = Engine::current().scheduler();
    for (std::size_t k = from; k < to; ++k) {
        // By index and id: a destruction call may add components to its own object.
        for (std::size_t i = 0;; ++i) {
            GameObject* o = find_object(doomed[k]);
            if (!o || i >= o->components_.size()) break;
            Component* c = o->components_[i].get();
            if (!c->type_->is_behaviour) continue;
            auto& b = static_cast<Behaviour&>(*c);
            scheduler.stop_all(b);
            if (b.awoken_) guarded(&b, "destruction", [&b] { b.on_destroy(); });
            scheduler.cancel_calls(b, nullptr);  // also those its destruction call made
        }
    }
}

// Whatever ended up under a dying object meanwhile, or at the root of the scene being removed,
// dies with it (made there by a destruction call, or moved there); then everything decided is
// removed at once, whatever the calls did with it.
void World::finish_removal(std::vector<Id>& doomed, SceneRecord* dying_scene) {
    // Objects made during destruction are never active, so they make no calls and the rounds
    // end; objects moved in from elsewhere get theirs. A game that keeps moving live objects
    // under dying ones is cut off after a few rounds.
    constexpr int most_rounds = 8;
    for (int round = 0;; ++round) {
        const std::size_t before = doomed.size();
        for (std::size_t k = 0; k < before; ++k) {
            GameObject* o = find_object(doomed[k]);
            if (!o) continue;
            for (Transform* c : o->transform_.children_)
                if (!c->owner_.destroy_pending_) doom(c->owner_, doomed);
        }
        if (dying_scene)
            for (GameObject* r : dying_scene->roots)
                if (!r->destroy_pending_) doom(*r, doomed);
        if (doomed.size() == before) break;
        if (round == most_rounds) {
            log::error("Objects kept arriving under objects being destroyed; the last " +
                       std::to_string(doomed.size() - before) +
                       " are removed without their destruction calls");
            break;
        }
        for (std::size_t k = before; k < doomed.size(); ++k)
            if (GameObject* o = find_object(doomed[k])) update_activation(*o);
        run_destruction_calls(doomed, before, doomed.size());
    }
    free_objects(doomed);
}

// Unhooks the doomed objects from what stays (a parent that lives on, a scene's roots), each
// list swept once, then frees them: linear in what is removed.
void World::free_objects(const std::vector<Id>& doomed) {
    if (doomed.empty()) return;
    // Reused list; taken out while in use, so a nested removal gets its own.
    std::vector<Transform*> parents = std::move(spare_parents_);
    parents.clear();
    std::vector<SceneRecord*> scenes;
    for (const Id id : doomed) {
        GameObject* o = find_object(id);
        if (!o) continue;
        if (Transform* p = o->transform_.parent_) {
            if (!p->owner_.destroy_pending_) parents.push_back(p);
        } else if (o->scene_) {
            scenes.push_back(o->scene_);
        }
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (Transform* p : parents)
        std::erase_if(p->children_, [](Transform* t) { return t->owner_.destroy_pending_; });
    spare_parents_ = std::move(parents);
    std::sort(scenes.begin(), scenes.end());
    scenes.erase(std::unique(scenes.begin(), scenes.end()), scenes.end());
    for (SceneRecord* s : scenes)
        std::erase_if(s->roots, [](GameObject* g) { return g->destroy_pending_; });
    for (const Id id : doomed) {
        GameObject* found = find_object(id);
        if (!found) continue;
        GameObject& o = *found;
        ObjectSlot& slot = objects_[id.index];
        for (auto& c : o.components_) release_component(*c);
        o.transform_.parent_ = nullptr;
        o.transform_.children_.clear();
        slot.generation = 0;  // matches no handle until the slot is used again
        free_objects_.push_back(id.index);
        --live_objects_;
        slot.object.reset();
    }
}

void World::release_component(Component& c) {
    if (c.type_->is_behaviour) {
        auto& b = static_cast<Behaviour&>(c);
        starts_.remove(b);
        join_moments(b, false);
        Scheduler& scheduler = Engine::current().scheduler();
        scheduler.stop_all(b);
        scheduler.cancel_calls(b, nullptr);
    }
    ComponentSlot& slot = components_[c.id_.index];
    slot.component = nullptr;
    slot.generation = 0;
    free_components_.push_back(c.id_.index);
}

SceneRecord& World::new_scene(std::string name, int build_index, bool live) {
    scenes_.push_back(std::make_unique<SceneRecord>());
    SceneRecord& s = *scenes_.back();
    s.name = std::move(name);
    s.build_index = build_index;
    s.live = live;
    return s;
}

// Every object of the scene is decided to die at once; then, root by root from the last, the
// deactivation and destruction calls of its subtree.
void World::remove_scene(SceneRecord& scene) {
    scene.unloading = true;
    scene.live = false;  // nothing in it is active from here on, nor anything made in it now
    std::vector<Id> roots;
    roots.reserve(scene.roots.size());
    for (GameObject* r : scene.roots) roots.push_back(r->id_);
    std::vector<Id> doomed;
    std::vector<std::size_t> first(roots.size() + 1);
    for (std::size_t r = 0; r < roots.size(); ++r) {
        first[r] = doomed.size();
        doom(*find_object(roots[r]), doomed);
    }
    first[roots.size()] = doomed.size();
    for (std::size_t r = roots.size(); r-- > 0;) {
        if (GameObject* o = find_object(roots[r])) update_activation(*o);
        run_destruction_calls(doomed, first[r], first[r + 1]);
    }
    finish_removal(doomed, &scene);
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() == &scene) {
            scenes_.erase(it);
            break;
        }
    }
}

void World::replace_scenes(SceneRecord& incoming) {
    std::vector<SceneRecord*> old;
    for (const auto& s : scenes_)
        if (s->live && s.get() != persistent_ && s.get() != &incoming) old.push_back(s.get());
    SceneRecord* outer = incoming_;
    incoming_ = &incoming;
    for (SceneRecord* s : old) remove_scene(*s);
    incoming_ = outer;
}

void World::make_live(SceneRecord& scene) {
    scene.live = true;
    // By id: a creation call may destroy or move a root.
    std::vector<Id> roots;
    roots.reserve(scene.roots.size());
    for (GameObject* r : scene.roots) roots.push_back(r->id_);
    for (const Id id : roots)
        if (GameObject* r = find_object(id)) update_activation(*r);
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

SceneRecord& World::spawn_scene() {
    if (incoming_) return *incoming_;
    if (SceneRecord* s = active_scene()) return *s;
    SceneRecord* dying = nullptr;
    for (const auto& s : scenes_)
        if (s->unloading) dying = s.get();
    if (!dying) return *persistent_;  // nothing loaded (boot, tools): the persistent set
    for (const auto& s : scenes_)
        if (s->live && s.get() != persistent_) return *s;  // another loaded scene stays
    return *dying;
}

// Runs one moment's pass; current() reads the behaviour being called from the list meanwhile.
template <class Call>
void World::run_pass(MomentList& list, const char* moment, Call&& call) {
    const MomentList* outer = passing_;
    const int outer_depth = guard_depth_;
    passing_ = &list;
    guard_depth_ = 0;
    list.run(moment, next_serial_, call);
    passing_ = outer;
    guard_depth_ = outer_depth;
}

void World::run_starts() {
    run_pass(starts_, "first frame", [this](Behaviour& b) {
        starts_.remove(b);
        b.started_ = true;
        join_moments(b, true);
        if (b.type_->moments & moment::start) b.start();
    });
}

void World::run_updates() {
    run_pass(updates_, "frame", [](Behaviour& b) { b.update(); });
}

void World::run_late_updates() {
    run_pass(late_updates_, "after frame", [](Behaviour& b) { b.late_update(); });
}

void World::run_fixed_updates() {
    run_pass(fixed_updates_, "fixed step", [](Behaviour& b) { b.fixed_update(); });
}

}  // namespace pt::engine
