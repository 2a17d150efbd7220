// The registry of component types. The engine's own types are registered before the registry
// answers its first question; the game's libraries register theirs from their lists. Fields
// and operations are filled in on first use, so a type can take over those of a base
// registered elsewhere.
#include "platform/reflect.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/components.h"

namespace pt {
namespace {

struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> by_name;
    std::unordered_map<std::type_index, TypeInfo*> by_cpp_type;
    // Recursive: building a type may look up (and build) its base.
    std::recursive_mutex mutex;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The registry for those who look types up: the engine's own types are in it from the first
// question on, whoever asks first.
Registry& answering_registry() {
    static const bool engine_types = (engine::register_engine_components(), true);
    (void)engine_types;
    return registry();
}

std::string readable(const char* cpp_name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(cpp_name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : cpp_name;
    std::free(plain);
    return out;
}

const TypeInfo* built(TypeInfo* info) {
    if (info && !info->built) {
        // Marked first, so that a build that comes back here (through inherit<Base>()) does
        // not start over.
        info->built = true;
        if (info->build) info->build(*info);
    }
    return info;
}

}  // namespace

namespace detail {

TypeInfo& new_type(std::type_index cpp_type, std::string name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Two types under one name would make scene files ambiguous; this is a programming error
    // caught at start-up, before anything is loaded.
    if (r.by_name.count(name)) {
        std::fprintf(stderr, "pawtown: component type name \"%s\" is registered twice\n",
                     name.c_str());
        std::abort();
    }
    if (r.by_cpp_type.count(cpp_type)) {
        std::fprintf(
            stderr, "pawtown: component type %s is registered twice (as \"%s\" and \"%s\")\n",
            readable(cpp_type.name()).c_str(), r.by_cpp_type[cpp_type]->name.c_str(), name.c_str());
        std::abort();
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->cpp_type = cpp_type;
    TypeInfo* raw = info.get();
    r.types.push_back(std::move(info));
    r.by_name.emplace(raw->name, raw);
    r.by_cpp_type.emplace(cpp_type, raw);
    return *raw;
}

const TypeInfo* find_type(std::type_index cpp_type) {
    Registry& r = answering_registry();
    std::lock_guard lock(r.mutex);
    auto it = r.by_cpp_type.find(cpp_type);
    return it == r.by_cpp_type.end() ? nullptr : built(it->second);
}

void unregistered_type(const char* cpp_name) {
    throw std::logic_error(
        "component type " + readable(cpp_name) +
        " is not registered (missing from its library's components.cpp, or the library's "
        "registration was not called?)");
}

}  // namespace detail

const TypeInfo* find_type(std::string_view name) {
    Registry& r = answering_registry();
    std::lock_guard lock(r.mutex);
    auto it = r.by_name.find(name);
    return it == r.by_name.end() ? nullptr : built(it->second);
}

std::vector<const TypeInfo*> all_types() {
    Registry& r = answering_registry();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> out;
    out.reserve(r.by_name.size());
    // By name, so that listings do not depend on the order of static initialisation.
    for (auto& [name, info] : r.by_name) out.push_back(built(info));
    return out;
}

}  // namespace pt
