/*
 * Looks names up at the moment of the call and turns each miss into a FieldError, to which
 * enclosing codecs can add their step. Object and component lookups share live(), so a bad path
 * fails alike in both.
 */
#include "engine/live_names.h"

#include "engine/field_error.h"
#include "platform/assets.h"
#include "platform/object.h"

namespace pt::engine {
namespace {

std::string quoted(const std::string& text) {
    // Without the replace handler, dump would throw its own error on invalid UTF-8 and hide the
    // FieldError being built.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

GameObject& live(const std::string& path) {
    GameObject* object = find_object(path);
    if (!object) throw FieldError("no object " + quoted(path) + " in the loaded scenes");
    return *object;
}

}  // namespace

Id LiveNames::resolve_object(const std::string& path) {
    return live(path).id();
}

Id LiveNames::resolve_component(const std::string& path, const TypeInfo& type) {
    // The first match in component order wins, whether by exact type or through is_instance, which
    // may be null.
    for (const auto& c : live(path).components())
        if (&c->type() == &type || (type.is_instance && type.is_instance(*c))) return c->id();
    throw FieldError("object " + quoted(path) + " has no " + type.name);
}

const Asset* LiveNames::resolve_asset(const std::type_info& kind, const std::string& name) {
    const Asset* asset = find_asset(kind, name);
    if (!asset) throw FieldError("no asset " + quoted(name));
    return asset;
}

}  // namespace pt::engine
