// Where an object or a component sits in the loaded scenes, in terms that hold from one run of
// the same game to the next (handles do not: their numbers depend on everything made before):
// the scene's name, the place of the object and of each of its parents among their siblings,
// and their names, which a person reads and which tell that the content changed when they no
// longer match. A recording names what the player pressed this way.
#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"

namespace pt {
class Component;
class GameObject;
}  // namespace pt

namespace pt::engine {

class World;

struct ObjectAddress {
    std::string scene;        // "MainMenu", or "DontDestroyOnLoad"
    std::string path;         // "Canvas/Panel/Play"
    std::vector<int> places;  // its root's place among the scene's roots, then each child's
};

struct ComponentAddress {
    ObjectAddress object;
    std::string type;    // "Button"
    int occurrence = 0;  // among the object's components of that type
};

ObjectAddress address_of(const World& world, const GameObject& object);
ComponentAddress address_of(const World& world, const Component& component);

// The live object at the address: found by its places when the names along them match, else
// by its path when exactly one object has it. nullptr when neither finds it.
GameObject* find_address(World& world, const ObjectAddress& address);
Component* find_address(World& world, const ComponentAddress& address);

}  // namespace pt::engine
