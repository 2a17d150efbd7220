// How one kind of reflected field is read from a scene file, written back, and copied.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/handle.h"
#include "platform/reflect.h"

namespace pt {
class Asset;
}

namespace pt::engine {

// A scene file that is not valid. The loader fills in file, object path and field.
class LoadError : public std::runtime_error {
  public:
    explicit LoadError(const std::string& message) : std::runtime_error(message) {}
};

// The shortest decimal text of a finite float that reads back as the same float ("0.1" for
// 0.1f), as scene files are written.
std::string shortest_float_text(float f);
// The same answer found by trying one to nine significant digits in turn: what serves where the
// standard library has no floating-point std::to_chars (the browser build's).
std::string shortest_float_text_by_search(float f);

// Resolves the names a field refers to while a file is loaded.
class LoadContext {
  public:
    virtual ~LoadContext() = default;
    // An object by path from the scene's roots ("Canvas/Panel"), or "template:Name".
    virtual Id resolve_object(const std::string& path) = 0;
    // A component by "path" plus the wanted type (the first component of that type there).
    virtual Id resolve_component(const std::string& path, const TypeInfo& type) = 0;
    virtual const Asset* resolve_asset(const std::type_info& kind, const std::string& name) = 0;
};

// A value as the designer wrote it, for messages: its JSON text, cut short when long (between
// two characters, never inside one).
std::string shown(const nlohmann::json& value);

// Maps objects and components of a copied subtree to their copies.
struct CopyContext {
    std::unordered_map<std::uint64_t, Id> objects;
    std::unordered_map<std::uint64_t, Id> components;
    static std::uint64_t key(Id id) { return (std::uint64_t(id.index) << 32) | id.generation; }
    Id map_object(Id id) const {
        auto it = objects.find(key(id));
        return it == objects.end() ? id : it->second;
    }
    Id map_component(Id id) const {
        auto it = components.find(key(id));
        return it == components.end() ? id : it->second;
    }
};

}  // namespace pt::engine

namespace pt {

class FieldCodec {
  public:
    virtual ~FieldCodec() = default;
    // Throws engine::LoadError with a message naming what is wrong with the value.
    virtual void load(void* field, const nlohmann::json& value, engine::LoadContext& ctx) const = 0;
    virtual nlohmann::json save(const void* field) const = 0;
    virtual void copy(void* dst, const void* src, const engine::CopyContext& ctx) const = 0;
    // Arrays learn their owner and name, so that an index fault can name the field.
    virtual void label(void* /*field*/, Id /*owner*/, const char* /*name*/) const {}
    virtual const char* kind() const = 0;
    // The names an enumeration's values take, in order; nullptr for every other kind.
    virtual const std::vector<std::string>* choices() const { return nullptr; }
    // The kind as a designer reads it in the list of components: "int", "list of object",
    // "choice of Player, Animal".
    virtual std::string type_name() const;
    // The words a value of this kind may be written with: the names of a choice, the fields of
    // a record (and theirs), the keys of a hook's call. For tools such as a fuzzer's dictionary.
    virtual void words(std::vector<std::string>& /*out*/) const {}
};

}  // namespace pt

namespace pt {

// The array codec also exposes its element access, so a fault can name the element it hit.
class ArrayCodecInfo : public FieldCodec {
  public:
    virtual const codec::ArrayOps& ops() const = 0;
};

}  // namespace pt
