// Reflection: every component type registers its name, its fields and its operations.
// That one table serves scene loading, copying, delayed calls by name, event hooks and the
// scenario runner's get, set and call.
//
//   // Foo.h
//   class Foo : public pt::Behaviour {
//   public:
//       int coins = 0;
//       pt::EditorArray<pt::Ref<pt::GameObject>> panels;
//       void show();
//       static void reflect(pt::TypeBuilder<Foo>& t) {
//           t.field("coins", &Foo::coins).field("panels", &Foo::panels).op("show", &Foo::show);
//       }
//   };
//   // the library's components.cpp
//   register_component<Foo>("Foo");
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/editor_array.h"
#include "platform/fault.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace pt {

class Component;
class Behaviour;
class GameObject;
class Asset;
class EventHook;

// The argument of an operation called by name: none, int, float, bool, text, object or asset.
using Value =
    std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>, const Asset*>;
enum class ArgKind { none, integer, real, boolean, text, object, asset };

// Type-erased load, save and copy of one kind of field; implemented by the engine.
class FieldCodec;

struct FieldInfo {
    std::string name;
    const FieldCodec* codec = nullptr;
    // The field's address inside an object (a Component* for components, the record itself).
    std::function<void*(void*)> address;
};

// One argument of an operation.
struct ArgInfo {
    ArgKind kind = ArgKind::none;
    const std::type_info* asset_type = nullptr;  // for asset arguments
};

// An operation takes no argument, one, or several. Event hooks and delayed calls take only the
// first two kinds (through `arg` and `call`); `args` and `call_args` serve every operation, which
// is how the scenario runner calls any of them. Overloads of one name register as several
// operations with different numbers of arguments; find_op(name) finds the first registered.
struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::none;                 // of a one-argument operation
    const std::type_info* asset_type = nullptr;  // for an asset argument
    // Calls an operation of at most one argument; one of several arguments raises a scene fault.
    std::function<void(Component&, const Value&)> call;
    std::array<unsigned char, 16> member{};  // identity of the member, for invoke by member
    std::vector<ArgInfo> args;               // every argument, in order
    // Calls with one value per argument, each of its argument's kind.
    std::function<void(Component&, std::span<const Value>)> call_args;
};

namespace moment {
enum : std::uint32_t {
    start = 1,
    update = 2,
    late_update = 4,
    fixed_update = 8,
    trigger = 16,
    collision = 32,
    // Overrides the stay report itself: only these hear of a pair in every step it lasts.
    trigger_stay = 64,
    collision_stay = 128,
};
}

struct TypeInfo {
    std::string name;
    std::type_index cpp_type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::uint32_t moments = 0;
    bool is_behaviour = false;
    // Whether a component is of this type or of one derived from it (references and event
    // hooks accept a derived component where a base is wanted).
    bool (*is_instance)(const Component&) = nullptr;
    // Fields and operations are filled in on first use, so that a type may take over those
    // of a base registered in another file, whatever the order of static initialisation.
    std::function<void(TypeInfo&)> build;
    bool built = false;

    const FieldInfo* find_field(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const OpInfo* find_op(std::string_view n) const {
        for (const auto& o : ops)
            if (o.name == n) return &o;
        return nullptr;
    }
    template <class M>
    requires std::is_member_function_pointer_v<M>
    const OpInfo* find_op(M member) const {
        static_assert(sizeof(M) <= 16);
        std::array<unsigned char, 16> bytes{};
        std::memcpy(bytes.data(), &member, sizeof(M));
        for (const auto& o : ops)
            if (o.member == bytes) return &o;
        return nullptr;
    }
};

// A plain record used as a field (one camera stop, one prize): its own field table.
struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
};

namespace detail {
TypeInfo& new_type(std::type_index cpp_type, std::string name);
const TypeInfo* find_type(std::type_index cpp_type);
[[noreturn]] void unregistered_type(const char* cpp_name);
}  // namespace detail

const TypeInfo* find_type(std::string_view name);
std::vector<const TypeInfo*> all_types();

template <class T>
const TypeInfo& type_of() {
    static const TypeInfo* info = detail::find_type(typeid(T));
    if (!info) {
        info = detail::find_type(typeid(T));
        if (!info) detail::unregistered_type(typeid(T).name());
    }
    return *info;
}

// Enumerations used as fields list their names once; values are 0, 1, 2, ... in order.
//   enum class Tags { Player, Animal };  PT_ENUM_NAMES(Tags, "Player", "Animal")
#define PT_ENUM_NAMES(E, ...)                                     \
    inline const std::vector<std::string>& pt_enum_names(E) {     \
        static const std::vector<std::string> names{__VA_ARGS__}; \
        return names;                                             \
    }

template <class E>
std::string enum_name(E value) {
    const auto& names = pt_enum_names(E{});
    auto i = static_cast<std::size_t>(value);
    return i < names.size() ? names[i] : std::to_string(static_cast<long long>(i));
}

namespace codec {
const FieldCodec* integer();
const FieldCodec* real();
const FieldCodec* boolean();
const FieldCodec* text();
const FieldCodec* vec2();
const FieldCodec* vec3();
const FieldCodec* quat();  // written as Euler degrees
const FieldCodec* color();
const FieldCodec* enumeration(const std::vector<std::string>* names);  // stored as int
const FieldCodec* object_ref();
const FieldCodec* component_ref(const TypeInfo& (*target)());
const FieldCodec* asset(const std::type_info& asset_type);
const FieldCodec* event_hook();
struct ArrayOps {
    std::size_t (*size)(const void*);
    void (*resize)(void*, std::size_t);
    void* (*at)(void*, std::size_t);
    void (*label)(void*, Id owner, const char* field);
};
const FieldCodec* array(ArrayOps ops, const FieldCodec* element);
const FieldCodec* record(const RecordInfo* info);
}  // namespace codec

template <class R>
struct RecordBuilder;

template <class M>
const FieldCodec* codec_for();

namespace detail {
template <class T>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {
    using target = T;
};
template <class T>
struct is_array : std::false_type {};
template <class T>
struct is_array<EditorArray<T>> : std::true_type {
    using element = T;
};
template <class T>
concept record_type = requires(RecordBuilder<T>& b) {
    T::reflect(b);
};

template <class A>
const std::type_info& asset_type() {
    return typeid(A);
}
}  // namespace detail

template <class R>
const RecordInfo* record_info();

template <class M>
const FieldCodec* codec_for() {
    if constexpr (std::is_same_v<M, int>)
        return codec::integer();
    else if constexpr (std::is_same_v<M, float>)
        return codec::real();
    else if constexpr (std::is_same_v<M, bool>)
        return codec::boolean();
    else if constexpr (std::is_same_v<M, std::string>)
        return codec::text();
    else if constexpr (std::is_same_v<M, Vec2>)
        return codec::vec2();
    else if constexpr (std::is_same_v<M, Vec3>)
        return codec::vec3();
    else if constexpr (std::is_same_v<M, Quat>)
        return codec::quat();
    else if constexpr (std::is_same_v<M, Color>)
        return codec::color();
    else if constexpr (std::is_enum_v<M>) {
        static_assert(sizeof(M) == sizeof(int));
        return codec::enumeration(&pt_enum_names(M{}));
    } else if constexpr (std::is_same_v<M, EventHook>)
        return codec::event_hook();
    else if constexpr (detail::is_ref<M>::value) {
        using T = typename detail::is_ref<M>::target;
        if constexpr (std::is_same_v<T, GameObject>)
            return codec::object_ref();
        else
            return codec::component_ref(&type_of<T>);
    } else if constexpr (std::is_pointer_v<M> &&
                         std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<M>>>) {
        return codec::asset(typeid(std::remove_cv_t<std::remove_pointer_t<M>>));
    } else if constexpr (detail::is_array<M>::value) {
        using E = typename detail::is_array<M>::element;
        static const codec::ArrayOps ops{
            [](const void* a) { return static_cast<const M*>(a)->items().size(); },
            [](void* a, std::size_t n) { static_cast<M*>(a)->resize(n); },
            [](void* a, std::size_t i) -> void* { return &static_cast<M*>(a)->items()[i]; },
            [](void* a, Id owner, const char* f) { static_cast<M*>(a)->set_label(owner, f); }};
        return codec::array(ops, codec_for<E>());
    } else if constexpr (detail::record_type<M>) {
        return codec::record(record_info<M>());
    } else {
        static_assert(sizeof(M) == 0, "this field type cannot be reflected");
    }
}

namespace detail {
template <class A>
struct ArgTraits;
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::integer;
    static int get(const Value& v) { return std::get<int>(v); }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::real;
    static float get(const Value& v) { return std::get<float>(v); }
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::boolean;
    static bool get(const Value& v) { return std::get<bool>(v); }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::text;
    static const std::string& get(const Value& v) { return std::get<std::string>(v); }
};
template <>
struct ArgTraits<Ref<GameObject>> {
    static constexpr ArgKind kind = ArgKind::object;
    static Ref<GameObject> get(const Value& v) { return std::get<Ref<GameObject>>(v); }
};
template <>
struct ArgTraits<GameObject*> {
    static constexpr ArgKind kind = ArgKind::object;
    static GameObject* get(const Value& v) { return std::get<Ref<GameObject>>(v).get(); }
};
template <class A>
requires std::is_base_of_v<Asset, A>
struct ArgTraits<const A*> {
    static constexpr ArgKind kind = ArgKind::asset;
    static const A* get(const Value& v) { return static_cast<const A*>(std::get<const Asset*>(v)); }
};
}  // namespace detail

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, M C::*member) {
        info_.fields.push_back(
            FieldInfo{std::move(name), codec_for<M>(), [member](void* p) -> void* {
                          T* t = static_cast<T*>(static_cast<Component*>(p));
                          return &(t->*member);
                      }});
        return *this;
    }

    template <class R, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& op(std::string name, R (C::*fn)()) {
        OpInfo o;
        o.name = std::move(name);
        o.call = [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); };
        o.call_args = [fn](Component& c, std::span<const Value>) { (static_cast<T&>(c).*fn)(); };
        remember(o, fn);
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class R, class C, class A>
    requires std::is_base_of_v<C, T> TypeBuilder& op(std::string name, R (C::*fn)(A)) {
        OpInfo o;
        o.name = std::move(name);
        o.args = {arg_info<A>()};
        o.arg = o.args[0].kind;
        o.asset_type = o.args[0].asset_type;
        o.call = [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(get<A>(v)); };
        o.call_args = [fn](Component& c, std::span<const Value> v) {
            (static_cast<T&>(c).*fn)(get<A>(v[0]));
        };
        remember(o, fn);
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class R, class C, class A1, class A2, class... More>
    requires std::is_base_of_v<C, T> TypeBuilder& op(std::string name,
                                                     R (C::*fn)(A1, A2, More...)) {
        OpInfo o;
        o.name = std::move(name);
        o.args = {arg_info<A1>(), arg_info<A2>(), arg_info<More>()...};
        o.call = [label = info_.name + "." + o.name](Component&, const Value&) {
            scene_fault(label + " takes several arguments; a hook or a delayed call passes one");
        };
        o.call_args = [fn](Component& c, std::span<const Value> v) {
            call_members(static_cast<T&>(c), fn, v, std::index_sequence_for<A1, A2, More...>{});
        };
        remember(o, fn);
        info_.ops.push_back(std::move(o));
        return *this;
    }

    // Takes over the fields and operations of a registered base type.
    template <class Base>
    requires std::is_base_of_v<Base, T> TypeBuilder& inherit() {
        const TypeInfo& b = type_of<Base>();
        info_.fields.insert(info_.fields.end(), b.fields.begin(), b.fields.end());
        info_.ops.insert(info_.ops.end(), b.ops.begin(), b.ops.end());
        return *this;
    }

  private:
    template <class A>
    static ArgInfo arg_info() {
        using Traits = detail::ArgTraits<std::remove_cvref_t<A>>;
        ArgInfo info{Traits::kind, nullptr};
        if constexpr (Traits::kind == ArgKind::asset)
            info.asset_type =
                &typeid(std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<A>>>);
        return info;
    }
    template <class A>
    static decltype(auto) get(const Value& v) {
        return detail::ArgTraits<std::remove_cvref_t<A>>::get(v);
    }
    // One value per argument, converted as each argument takes it.
    template <class R, class C, class... A, std::size_t... I>
    static void call_members(T& target, R (C::*fn)(A...), std::span<const Value> v,
                             std::index_sequence<I...>) {
        (target.*fn)(get<A>(v[I])...);
    }
    template <class F>
    static void remember(OpInfo& o, F fn) {
        static_assert(sizeof(F) <= 16);
        std::memcpy(o.member.data(), &fn, sizeof(F));
    }
    TypeInfo& info_;
};

template <class R>
struct RecordBuilder {
    RecordInfo& info;
    template <class M>
    RecordBuilder& field(std::string name, M R::*member) {
        info.fields.push_back(
            FieldInfo{std::move(name), codec_for<M>(),
                      [member](void* p) -> void* { return &(static_cast<R*>(p)->*member); }});
        return *this;
    }
};

template <class R>
const RecordInfo* record_info() {
    static const RecordInfo* info = [] {
        auto* r = new RecordInfo{typeid(R).name(), {}};  // lives as long as the program
        RecordBuilder<R> b{*r};
        R::reflect(b);
        return r;
    }();
    return info;
}

}  // namespace pt
