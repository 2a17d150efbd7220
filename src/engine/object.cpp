// The game's view of objects, components and behaviours, forwarded to the current world.
#include "platform/object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/physics_world.h"
#include "platform/fault.h"
#include "platform/log.h"

namespace pt {

namespace detail {
// With no engine running, a handle has nothing to point at: it reads empty.
GameObject* find_object(Id id) {
    // The text passed in names the caller, here and in the lookups below, and a null engine yields
    // a null result instead of a call on a world.
    engine::Engine* e = engine::engine_for("a handle to an object");
    return e ? e->world().find_object(id) : nullptr;
}
Component* find_component(Id id) {
    engine::Engine* e = engine::engine_for("a handle to a component");
    return e ? e->world().find_component(id) : nullptr;
}
}  // namespace detail

GameObject::~GameObject() = default;

void GameObject::set_layer(int layer) {
    // Out-of-range layers are pulled to the nearest end, not refused: -3 is stored as 0 and 40 as
    // 31.
    layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    // Queries that follow see the object's colliders on their new layer.
    if (transform_.physics_) transform_.physics_->layer_changed(transform_);
}

void GameObject::set_active(bool active) {
    engine::current_world().set_active(*this, active);
}

// Built from the object upwards, each parent's name going in front: "Play", then "Panel/Play",
// then "Canvas/Panel/Play". The scene's name is not part of it.
std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->game_object().name() + "/" + p;
    return p;
}

const std::string& GameObject::scene_name() const {
    // The function returns a reference, so the empty name for an object without a scene has to
    // outlive the call.
    static const std::string none;
    return scene_ ? scene_->name : none;
}

// Compares the exact type name and takes the first match in component order; a base type's name
// does not find a derived component. The object keeps ownership of what is returned.
Component* GameObject::get_component(std::string_view type_name) const {
    for (const auto& c : components_)
        if (c->type().name == type_name) return c.get();
    return nullptr;
}

Component* GameObject::add_component(const TypeInfo& type) {
    return &engine::current_world().add_component(*this, type);
}

void Behaviour::set_enabled(bool enabled) {
    engine::current_world().set_enabled(*this, enabled);
}

// The routine is moved into the scheduler together with this behaviour, which is what
// stop_all_routines later passes to end them. The returned id is what stop_routine takes.
RoutineId Behaviour::start_routine(Routine routine) {
    return engine::Engine::current().scheduler().start(*this, std::move(routine));
}

void Behaviour::stop_routine(RoutineId routine) {
    engine::Engine::current().scheduler().stop(routine);
}

void Behaviour::stop_all_routines() {
    engine::Engine::current().scheduler().stop_all(*this);
}

// The name is looked up now, not when the delay runs out, so a misspelt operation faults at the
// call that named it.
void Behaviour::invoke(std::string_view operation, double delay) {
    const OpInfo* op = type().find_op(operation);
    if (!op)
        scene_fault(type().name + " has no operation \"" + std::string(operation) +
                    "\" to call later");
    invoke_op(op, delay);
}

void Behaviour::invoke_op(const OpInfo* op, double delay) {
    // The checks below read op without testing it again, so they count on scene_fault not
    // returning.
    if (!op)
        scene_fault(type().name + ": a delayed call names an operation that is not registered");
    // The scheduler receives only the behaviour, the operation and the delay, so there is no way
    // to hand over an argument. A single entry in args passes as long as arg is none.
    if (op->arg != ArgKind::none || op->args.size() > 1)
        scene_fault(type().name + "." + op->name + " takes an argument and cannot be called later");
    engine::Engine::current().scheduler().invoke(*this, *op, delay);
}

void Behaviour::cancel_invoke(std::string_view operation) {
    // The address of a parameter is passed, so it is good only until this call returns. The
    // overload without a name passes nullptr to cancel regardless of operation.
    engine::Engine::current().scheduler().cancel_calls(*this, &operation);
}

void Behaviour::cancel_invoke() {
    engine::Engine::current().scheduler().cancel_calls(*this, nullptr);
}

// Reads the behaviour's own list of pending calls. An unregistered name simply gives false, where
// invoke would fault.
bool Behaviour::is_invoking(std::string_view operation) const {
    return std::any_of(pending_calls_.begin(), pending_calls_.end(),
                       [&](const PendingCall& p) { return p.op->name == operation; });
}

namespace {

// Where an object made now goes when it has no parent. While the last loaded scene is being
// removed nothing made from it can stay: the object goes with that scene, and the log says so.
engine::SceneRecord& target_scene(const std::string& name, Transform* parent) {
    engine::SceneRecord& s = engine::current_world().spawn_scene();
    if (!parent && s.unloading)
        log::error("Object \"" + name + "\" made while scene \"" + s.name +
                   "\" is unloaded, with no other scene loaded: it is removed with that scene");
    return s;
}

}  // namespace

GameObject& create_object(std::string name, Transform* parent) {
    engine::World& w = engine::current_world();
    // Must come before the move on the next line: target_scene puts the name in its message, and a
    // moved-from string could be logged empty.
    engine::SceneRecord& scene = target_scene(name, parent);
    GameObject& o = w.create_object(std::move(name), scene, parent);
    // Activation comes last, when the object already has its scene and its parent.
    w.activate_new(o);
    return o;
}

GameObject& instantiate(const GameObject& original, Transform* parent) {
    // The message uses the original's name because the copy does not exist yet when the scene is
    // chosen.
    return engine::current_world().copy(original, target_scene(original.name(), parent), parent);
}

GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent) {
    // Placed before activation, so creation calls already see the position.
    return engine::current_world().copy(original, target_scene(original.name(), parent), parent,
                                        &position, &rotation);
}

void destroy(GameObject& object, double delay) {
    engine::Engine& e = engine::Engine::current();
    // The world is given a moment, not a delay: at time 12, a delay of 0 asks for 12. Negative and
    // NaN delays fail the comparison and also mean now.
    e.world().destroy(object, e.time().time + (delay > 0 ? engine::seconds_as_meant(delay) : 0));
}

void dont_destroy_on_load(GameObject& object) {
    engine::current_world().make_persistent(object);
}

namespace {

// Depth first: an object is tested before its children, and the first child's whole branch before
// the second child. An inactive object ends its branch, so nothing beneath it is found.
GameObject* find_tag_in(GameObject& o, std::string_view tag) {
    if (!o.active_in_hierarchy()) return nullptr;
    if (o.compare_tag(tag)) return &o;
    for (int i = 0; i < o.transform().child_count(); ++i)
        if (GameObject* hit = find_tag_in(o.transform().child(i).game_object(), tag)) return hit;
    return nullptr;
}

// Matches one name per level: "Canvas/Panel/Play" looks for "Canvas" here and passes "Panel/Play"
// down to its children. Activity is not checked, so inactive objects are found too, unlike in
// find_tag_in.
GameObject* find_path_in(const std::vector<GameObject*>& roots, std::string_view path) {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (GameObject* r : roots) {
        if (r->name() != head) continue;
        if (slash == std::string_view::npos) return r;
        std::vector<GameObject*> children;
        for (int i = 0; i < r->transform().child_count(); ++i)
            children.push_back(&r->transform().child(i).game_object());
        // A miss under this object does not end the search: a later sibling with the same name may
        // hold the rest of the path.
        if (GameObject* hit = find_path_in(children, path.substr(slash + 1))) return hit;
    }
    return nullptr;
}

}  // namespace

GameObject* find_with_tag(std::string_view tag) {
    engine::Engine* e = engine::engine_for("find_with_tag");
    if (!e) return nullptr;
    // Scenes are searched in the world's order, so when several objects carry the tag the earliest
    // live scene wins.
    for (const auto& s : e->world().scenes()) {
        if (!s->live) continue;
        for (GameObject* r : s->roots)
            if (GameObject* hit = find_tag_in(*r, tag)) return hit;
    }
    return nullptr;
}

GameObject* find_object(std::string_view path) {
    engine::Engine* e = engine::engine_for("find_object");
    if (!e) return nullptr;
    for (const auto& s : e->world().scenes()) {
        if (!s->live) continue;
        // Duplicates do not make this fail: the first match is returned, whereas by_path in the
        // address lookup insists on a single one.
        if (GameObject* hit = find_path_in(s->roots, path)) return hit;
    }
    return nullptr;
}

}  // namespace pt
