// Scene faults: raised by checked arrays and required references, caught around each call
// into the game, logged with scene, object path, component and field.
#include <string>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "platform/fault.h"
#include "platform/log.h"

namespace pt {

void scene_fault(std::string detail) {
    throw SceneFault(std::move(detail));
}

namespace detail {

void index_fault(Id owner, const char* field, long long index, std::size_t size) {
    std::string where = std::string(field ? field : "array") + "[" + std::to_string(index) + "]";
    throw SceneFault("index outside the array (size " + std::to_string(size) + ")", owner, where);
}

void missing_reference(const void* handle_address) {
    throw SceneFault("required reference is empty or destroyed", {}, {}, handle_address);
}

void missing_named_reference(const char* name) {
    throw SceneFault("required reference is empty or destroyed", {}, name ? name : "");
}

}  // namespace detail

}  // namespace pt

namespace pt::engine {
namespace {

// Finds which field of a component holds the faulty handle: a plain field, or an element
// of an array field.
std::string field_at(Component& c, const void* address) {
    for (const FieldInfo& f : c.type().fields) {
        void* at = f.address(&c);
        if (at == address) return f.name;
        if (auto* array = dynamic_cast<const ArrayCodecInfo*>(f.codec)) {
            std::size_t n = array->ops().size(at);
            for (std::size_t i = 0; i < n; ++i)
                if (array->ops().at(at, i) == address)
                    return f.name + "[" + std::to_string(i) + "]";
        }
    }
    return {};
}

// The field holding the handle in any component of the loaded scenes, named with its type
// ("LevelManager.parrotUi"): a behaviour may follow a reference another component holds.
std::string foreign_field_at(const World& world, const Component* skip, const void* address) {
    std::vector<const GameObject*> pending;
    for (const auto& scene : world.scenes())
        for (const GameObject* root : scene->roots) pending.push_back(root);
    while (!pending.empty()) {
        const GameObject* o = pending.back();
        pending.pop_back();
        for (const auto& c : o->components()) {
            if (c.get() == skip) continue;
            std::string field = field_at(*c, address);
            if (!field.empty()) return c->type().name + "." + field;
        }
        for (int i = 0; i < o->transform().child_count(); ++i)
            pending.push_back(&o->transform().child(i).game_object());
    }
    return {};
}

}  // namespace

void World::report_fault(Behaviour* b, const char* moment, const std::exception& e) const {
    const auto* fault = dynamic_cast<const SceneFault*>(&e);
    Component* c = b;
    if (fault && !fault->owner().empty())
        if (Component* owner = find_component(fault->owner())) c = owner;
    std::string field = fault ? fault->field() : std::string();
    if (fault && field.empty() && fault->address() && c) field = field_at(*c, fault->address());
    if (fault && field.empty() && fault->address())
        field = foreign_field_at(*this, c, fault->address());
    std::string line = fault ? "Scene fault" : "Error";
    if (c) {
        GameObject& o = c->game_object();
        line += ": scene \"" + o.scene_name() + "\", object \"" + o.path() + "\", component " +
                c->type().name;
    }
    if (!field.empty()) line += ", field " + field;
    line += std::string(", during ") + moment + ": " + e.what();
    log::error(line);
}

}  // namespace pt::engine
