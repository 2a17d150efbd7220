/*
 * Turns live objects and components into addresses and finds them again from those addresses. On
 * the way out, address_of climbs from the object to its root, gathering sibling places and names,
 * then reverses both so they read from the root down. On the way back, find_address picks the live
 * scene by name, splits the path, and tries the places before the names alone. Component addresses
 * build on object addresses in both directions, adding a type name and a count. No state is kept
 * between calls.
 */
#include "engine/object_address.h"

#include <algorithm>

#include "engine/world.h"
#include "platform/object.h"

namespace pt::engine {
namespace {

// The live scene an object's root is a root of, and the root's place there.
const SceneRecord* scene_of(const World& world, const GameObject& root, int& place) {
    // place is written only on success, so the caller's starting value stands when no live scene
    // has this root.
    for (const auto& scene : world.scenes()) {
        if (!scene->live) continue;
        const auto it = std::find(scene->roots.begin(), scene->roots.end(), &root);
        if (it == scene->roots.end()) continue;
        place = static_cast<int>(it - scene->roots.begin());
        return scene.get();
    }
    return nullptr;
}

const SceneRecord* live_scene(const World& world, const std::string& name) {
    for (const auto& scene : world.scenes())
        if (scene->live && scene->name == name) return scene.get();
    return nullptr;
}

// Empty pieces are kept: "A//B" gives "A", "" and "B", and an empty path gives one empty name.
std::vector<std::string> names_of(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // At the last piece the length passed is npos, which takes the rest of the string. For
        // "Canvas/Play" the slash is at 6, so the pieces are substr(0, 6) and substr(7, npos).
        out.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) return out;
        start = slash + 1;
    }
}

GameObject* by_places(const SceneRecord& scene, const ObjectAddress& a,
                      const std::vector<std::string>& names) {
    // The walk below indexes both lists with one counter, so it needs exactly one name for each
    // place.
    if (a.places.empty() || a.places.size() != names.size()) return nullptr;
    const int root = a.places[0];
    if (root < 0 || root >= static_cast<int>(scene.roots.size())) return nullptr;
    GameObject* at = scene.roots[static_cast<std::size_t>(root)];
    // Places {0, 2} with "Canvas/Play" require root 0 to be called "Canvas" and its child 2
    // "Play". Checking the name at each level stops a reordered scene from yielding some other
    // object.
    for (std::size_t i = 0;; ++i) {
        if (at->name() != names[i]) return nullptr;
        if (i + 1 == a.places.size()) return at;
        const int child = a.places[i + 1];
        if (child < 0 || child >= at->transform().child_count()) return nullptr;
        at = &at->transform().child(child).game_object();
    }
}

// The one object of the scene at a path of names; nullptr when none or several are there.
GameObject* by_path(const SceneRecord& scene, const std::vector<std::string>& names) {
    // Every object matching the path so far is carried to the next level, so twin parents do no
    // harm: with two "Canvas" roots of which one has a "Play" child, "Canvas/Play" is still
    // unique.
    std::vector<GameObject*> level(scene.roots.begin(), scene.roots.end()), next;
    for (std::size_t i = 0; i < names.size(); ++i) {
        next.clear();
        for (GameObject* o : level) {
            if (o->name() != names[i]) continue;
            if (i + 1 == names.size()) {
                next.push_back(o);
                continue;
            }
            for (int c = 0; c < o->transform().child_count(); ++c)
                next.push_back(&o->transform().child(c).game_object());
        }
        if (i + 1 == names.size()) return next.size() == 1 ? next[0] : nullptr;
        level.swap(next);
    }
    return nullptr;
}

}  // namespace

ObjectAddress address_of(const World& world, const GameObject& object) {
    ObjectAddress a;
    const GameObject* at = &object;
    std::vector<std::string> names;
    while (const Transform* parent = at->transform().parent()) {
        const GameObject& up = parent->game_object();
        int place = 0;
        // A child does not give its own place here, so it is found by comparing identities among
        // the parent's children; names could repeat.
        for (int i = 0; i < parent->child_count(); ++i)
            if (&parent->child(i).game_object() == at) place = i;
        a.places.push_back(place);
        names.push_back(at->name());
        at = &up;
    }
    names.push_back(at->name());
    int root = 0;
    const SceneRecord* scene = scene_of(world, *at, root);
    a.places.push_back(root);
    // When the root is in no live scene, the address keeps root place 0 and takes the scene name
    // the object itself reports, which may be empty.
    a.scene = scene ? scene->name : object.scene_name();
    // Both lists were gathered from the object upwards, while the lookup reads them from the root
    // down.
    std::reverse(a.places.begin(), a.places.end());
    std::reverse(names.begin(), names.end());
    for (const std::string& n : names) a.path += (a.path.empty() ? "" : "/") + n;
    return a;
}

ComponentAddress address_of(const World& world, const Component& component) {
    ComponentAddress a;
    a.object = address_of(world, component.game_object());
    a.type = component.type().name;
    // Counts the components of the same type that stand before this one, so the second "Button"
    // gets 1 whatever other types lie between.
    for (const auto& c : component.game_object().components()) {
        if (c.get() == &component) break;
        if (&c->type() == &component.type()) ++a.occurrence;
    }
    return a;
}

GameObject* find_address(World& world, const ObjectAddress& address) {
    const SceneRecord* scene = live_scene(world, address.scene);
    // An empty path would split into one empty name and could match an unnamed root, so it is
    // refused first.
    if (!scene || address.path.empty()) return nullptr;
    const std::vector<std::string> names = names_of(address.path);
    // Places come first because they tell same-named siblings apart, which by_path cannot.
    if (GameObject* o = by_places(*scene, address, names)) return o;
    return by_path(*scene, names);
}

Component* find_address(World& world, const ComponentAddress& address) {
    GameObject* object = find_address(world, address.object);
    if (!object) return nullptr;
    int seen = 0;
    // seen advances only for components of the right type, since && skips the increment otherwise.
    // For occurrence 1, the first match compares 0 and the second compares 1 and is returned.
    for (const auto& c : object->components())
        if (c->type().name == address.type && seen++ == address.occurrence) return c.get();
    return nullptr;
}

}  // namespace pt::engine
