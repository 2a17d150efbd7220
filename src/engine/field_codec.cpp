// The codecs of reflected fields: how each kind of value is read from a scene file, written
// back in the same shape, and copied (with references into a copied subtree remapped).
#include "engine/field_codec.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <utility>

#include "engine/assets.h"
#include "engine/field_error.h"
#include "platform/assets.h"
#include "platform/event_hook.h"
#include "platform/object.h"

namespace pt::engine {

// Tries one significant digit, then two, up to eight, and stops at the first text that strtof
// turns back into the same float. 0.1f stops at "0.1" on the first try; 1/3 needs eight digits,
// "0.33333334". A NaN equals nothing, itself included, so it falls through to the last line.
std::string shortest_float_text_by_search(float f) {
    char text[32];
    for (int digits = 1; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) return text;
    }
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));  // 9 digits always do
    return text;
}

// The two branches may lay a number out differently, 20000 as "20000" or as "2e+04", but either
// text reads back as the same float, and float_json parses the text again before it is written.
std::string shortest_float_text(float f) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char text[32];
    // to_chars does not end its output with a zero byte, so the string is built from the start of
    // the buffer and the returned end pointer. The shortest form of a float fits well within 32
    // characters.
    return std::string(text, std::to_chars(text, text + sizeof text, f).ptr);
#else
    return shortest_float_text_by_search(f);
#endif
}

}  // namespace pt::engine

namespace pt {
namespace {

// A C++ type's name as written in code, without the engine's namespace ("LevelTask").
std::string readable_type_name(const char* mangled) {
    int status = 0;
    // The demangler returns a buffer from malloc, which has to be released with free, not delete.
    // If it fails, the mangled name stands in, and freeing a null pointer does nothing.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    // Takes off a leading "pt::" (four characters) and nothing else: the namespace stays where it
    // occurs inside template arguments.
    if (name.starts_with("pt::")) name.erase(0, 4);
    return name;
}

using engine::CopyContext;
using engine::FieldError;
using engine::LoadContext;
using nlohmann::json;

using engine::shown;

// Marked noreturn because callers go straight on after it as if the value had the right shape;
// each of them relies on the throw to end the read there.
[[noreturn]] void expected(const std::string& what, const json& found) {
    throw FieldError("expected " + what + ", found " + shown(found));
}

// Floats are written with the shortest digits that read back to the same float, so 0.1f
// appears as 0.1 rather than 0.10000000149011612.
json float_json(float f) {
    // NaN and infinity have no digits to shorten, so they bypass the text step; the JSON library
    // writes such numbers as null.
    if (!std::isfinite(f)) return json(static_cast<double>(f));
    // Parsed back as a double, not a float, because the JSON library prints the digits of the
    // double it holds: the double nearest to "0.1" prints as 0.1, while 0.1f widened would bring
    // its extra digits along.
    return json(std::strtod(engine::shortest_float_text(f).c_str(), nullptr));
}

// Whole numbers are accepted too. The text in what describes the whole value being read, so a bad
// element of a vector is reported against "[x, y]" rather than as a lone number.
float read_float(const json& j, const char* what) {
    if (!j.is_number()) expected(what, j);
    double d = j.get<double>();
    // Compared while still a double, since converting a double beyond the float range is
    // undefined. 1e39 is refused here; 3e38 passes.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        throw FieldError(shown(j) + " is outside the range of a float");
    return static_cast<float>(d);
}

// Refuses anything written with a fraction or exponent, even 3.0, because the JSON library keeps
// such a number as floating point.
int read_int(const json& j) {
    if (!j.is_number_integer()) expected("a whole number", j);
    // The library keeps numbers without a minus sign as unsigned when it parses them. They must be
    // compared as unsigned: 18446744073709551615 read as a signed 64-bit number would become -1
    // and pass the check below.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
            throw FieldError(shown(j) + " is outside the range of a 32-bit integer");
    } else {
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw FieldError(shown(j) + " is outside the range of a 32-bit integer");
    }
    // Whichever branch ran, the value is now known to fit an int, so neither conversion can change
    // it.
    return static_cast<int>(j.get<std::int64_t>());
}

template <int N>
glm::vec<N, float> read_vec(const json& j, const char* what) {
    // The length must match exactly: a two-element list is not padded for a three-part vector, and
    // a longer one is not cut.
    if (!j.is_array() || j.size() != N) expected(what, j);
    glm::vec<N, float> v;
    // The parts collect in a local vector, so when one of them is refused the caller's field has
    // not been touched yet.
    for (int i = 0; i < N; ++i) v[i] = read_float(j[i], what);
    return v;
}

template <int N>
json vec_json(const glm::vec<N, float>& v) {
    json out = json::array();
    for (int i = 0; i < N; ++i) out.push_back(float_json(v[i]));
    return out;
}

// Where a reference points, written so that it reads back: template objects as "template:".
json object_path_json(const GameObject* o) {
    // An empty reference, or one whose object can no longer be found, ends up here as a null
    // pointer and is written as null.
    if (!o) return nullptr;
    // An object with the path "Parrot" is written as "template:Parrot" if its scene is named
    // "templates", and as "Parrot" otherwise.
    if (o->scene_name() == "templates") return "template:" + o->path();
    return o->path();
}

// Ref<T> is a plain Id whatever T is; the codecs that serve every T reach it as one.
static_assert(std::is_trivially_copyable_v<Ref<Component>> && sizeof(Ref<Component>) == sizeof(Id));
// The field's real type is Ref<T> for a T unknown here. Copying the bytes avoids reading it
// through a pointer to an unrelated type, which the language does not allow; the assertion above
// guards the size and the right to copy bytewise.
Id ref_id(const void* field) {
    Id id;
    std::memcpy(&id, field, sizeof id);
    return id;
}
void set_ref_id(void* field, Id id) {
    std::memcpy(field, &id, sizeof id);
}

// ---- plain values ----

class IntegerCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        *static_cast<int*>(f) = read_int(j);
    }
    json save(const void* f) const override { return *static_cast<const int*>(f); }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<int*>(d) = *static_cast<const int*>(s);
    }
    // The kind doubles as the key into the table in FieldCodec::type_name. If it is renamed here
    // alone, type_name falls back to the raw kind.
    const char* kind() const override { return "integer"; }
};

class RealCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        *static_cast<float*>(f) = read_float(j, "a number");
    }
    json save(const void* f) const override { return float_json(*static_cast<const float*>(f)); }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<float*>(d) = *static_cast<const float*>(s);
    }
    const char* kind() const override { return "real"; }
};

class BooleanCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        // Numbers are not taken as truth values, so 0 and 1 are refused.
        if (!j.is_boolean()) expected("true or false", j);
        *static_cast<bool*>(f) = j.get<bool>();
    }
    json save(const void* f) const override { return *static_cast<const bool*>(f); }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<bool*>(d) = *static_cast<const bool*>(s);
    }
    const char* kind() const override { return "boolean"; }
};

class TextCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        // Tested before get, which would otherwise throw the JSON library's own exception. The
        // container codecs catch FieldError alone, so such an error would pass them without
        // gaining its place in the file.
        if (!j.is_string()) expected("a string", j);
        *static_cast<std::string*>(f) = j.get<std::string>();
    }
    json save(const void* f) const override { return *static_cast<const std::string*>(f); }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<std::string*>(d) = *static_cast<const std::string*>(s);
    }
    const char* kind() const override { return "text"; }
};

// One template serves both vector sizes. The texts choose between N == 2 and everything else, so
// another size would need its own wording in load and kind.
template <int N>
class VecCodec final : public FieldCodec {
    using V = glm::vec<N, float>;

  public:
    void load(void* f, const json& j, LoadContext&) const override {
        *static_cast<V*>(f) = read_vec<N>(j, N == 2 ? "[x, y]" : "[x, y, z]");
    }
    json save(const void* f) const override { return vec_json<N>(*static_cast<const V*>(f)); }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<V*>(d) = *static_cast<const V*>(s);
    }
    const char* kind() const override { return N == 2 ? "vec2" : "vec3"; }
};

// Rotations are written as Euler angles in degrees, the way a designer thinks of them.
class QuatCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        *static_cast<Quat*>(f) = euler(read_vec<3>(j, "Euler angles in degrees [x, y, z]"));
    }
    // Rounded to 1/10000 of a degree: a rotation read from [10, 20, 30] saves as exactly that,
    // not as [9.999998, 20, 30.000002].
    json save(const void* f) const override {
        // The angles are worked out from the quaternion, so a saved triple may differ from the one
        // loaded and still describe the same rotation.
        Vec3 e = euler_angles(*static_cast<const Quat*>(f));
        for (int i = 0; i < 3; ++i) {
            // Scaled and rounded as a double, because a float near 3,600,000 can no longer hold
            // the small fractions that decide the rounding.
            e[i] = static_cast<float>(std::round(double(e[i]) * 1e4) / 1e4);
            // Rounding can push an angle just under a full turn up to it: 359.99997 becomes
            // 3600000 / 10000 = 360, which is then written as 0.
            if (e[i] >= 360.0f) e[i] -= 360.0f;
        }
        return vec_json<3>(e);
    }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<Quat*>(d) = *static_cast<const Quat*>(s);
    }
    const char* kind() const override { return "quat"; }
};

// Returns 0 to 15, or -1 for any other character. The caller has to test for -1 before combining
// two digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes two notations, hexadecimal text and a list of numbers, and keeps neither: the field holds
// four floats, and saving uses the list form.
class ColorCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext&) const override {
        static const char* what =
            "[r, g, b] or [r, g, b, a] from 0 to 1, or \"#RRGGBB\" or \"#RRGGBBAA\"";
        // Starts as opaque white, so the forms without alpha, "#RRGGBB" and [r, g, b], come out
        // with alpha 1.
        float c[4] = {1, 1, 1, 1};
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') expected(what, j);
            // i counts the hex digits after the '#', two to a component. For "#FF8000" the pass
            // with i = 2 reads s[3] and s[4], "80", which is 128, and stores 128 / 255, about
            // 0.502, in c[1]. The length test above guarantees that s[i + 2] exists.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
                if (hi < 0 || lo < 0) expected(what, j);
                c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
        } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            for (std::size_t i = 0; i < j.size(); ++i) {
                // Range-checked one component at a time; the field itself is assigned after the
                // loop, so a refused colour leaves the old one in place.
                c[i] = read_float(j[i], what);
                // [255, 128, 0] is a common slip; it would read as plain white.
                if (c[i] < 0 || c[i] > 1)
                    throw FieldError("colour components go from 0 to 1, found " + shown(j) +
                                     " (write \"#RRGGBB\" for 0..255 values)");
            }
        } else {
            expected(what, j);
        }
        *static_cast<Color*>(f) = Color{c[0], c[1], c[2], c[3]};
    }
    json save(const void* f) const override {
        const Color& c = *static_cast<const Color*>(f);
        // Alpha is written even when it is 1. A colour loaded from "#FF8000" is therefore saved as
        // four numbers, not in the form it was read from.
        return json::array({float_json(c.r), float_json(c.g), float_json(c.b), float_json(c.a)});
    }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<Color*>(d) = *static_cast<const Color*>(s);
    }
    const char* kind() const override { return "color"; }
};

// Enumerations are written by name, so that reordering the enumerators cannot silently change
// what a scene file means.
class EnumCodec final : public FieldCodec {
  public:
    // Keeps a reference, not a copy: the list must not be null and must outlive this codec, which
    // cached keeps until the program ends.
    explicit EnumCodec(const std::vector<std::string>* names) : names_(*names) {}
    void load(void* f, const json& j, LoadContext&) const override {
        if (!j.is_string()) expected("one of " + listed(), j);
        const std::string s = j.get<std::string>();
        // The position in the list is the stored value: with the names "idle" and "walk", "walk"
        // stores 1. The enumerators must therefore count up from 0 in the order of the list, and
        // the field must be stored as an int.
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == s) {
                *static_cast<int*>(f) = static_cast<int>(i);
                return;
            }
        throw FieldError("unknown value \"" + s + "\" (one of " + listed() + ")");
    }
    json save(const void* f) const override {
        int v = *static_cast<const int*>(f);
        // A number outside the list has no name, so it is written as the bare number instead of
        // reading past the end of the names.
        if (v >= 0 && static_cast<std::size_t>(v) < names_.size()) return names_[v];
        return v;
    }
    void copy(void* d, const void* s, const CopyContext&) const override {
        *static_cast<int*>(d) = *static_cast<const int*>(s);
    }
    const char* kind() const override { return "enumeration"; }
    const std::vector<std::string>* choices() const override { return &names_; }
    std::string type_name() const override { return "choice of " + listed(); }
    void words(std::vector<std::string>& out) const override {
        out.insert(out.end(), names_.begin(), names_.end());
    }

  private:
    std::string listed() const {
        std::string out;
        // Quotes and separates the names for messages, giving for instance "idle", "walk" with the
        // quotation marks included.
        for (const auto& n : names_) out += (out.empty() ? "\"" : ", \"") + n + "\"";
        return out;
    }
    const std::vector<std::string>& names_;
};

// ---- references ----

class ObjectRefCodec final : public FieldCodec {
  public:
    void load(void* f, const json& j, LoadContext& ctx) const override {
        // Null is the written form of an empty reference, so it clears the field without asking
        // the context to resolve anything.
        if (j.is_null()) return set_ref_id(f, Id{});
        if (!j.is_string()) expected("an object path such as \"Canvas/Panel\", or null", j);
        set_ref_id(f, ctx.resolve_object(j.get<std::string>()));
    }
    json save(const void* f) const override {
        return object_path_json(detail::find_object(ref_id(f)));
    }
    void copy(void* d, const void* s, const CopyContext& ctx) const override {
        // The Id is not carried over unchanged: the context decides which object the copied field
        // refers to, so that a copy can point at its own parts instead of the original's.
        set_ref_id(d, ctx.map_object(ref_id(s)));
    }
    const char* kind() const override { return "object_ref"; }
};

class ComponentRefCodec final : public FieldCodec {
  public:
    explicit ComponentRefCodec(const TypeInfo& (*target)()) : target_(target) {}
    void load(void* f, const json& j, LoadContext& ctx) const override {
        if (j.is_null()) return set_ref_id(f, Id{});
        if (!j.is_string())
            expected("the path of an object with a " + target_().name + ", or null", j);
        // The file holds just the path of an object. The component is picked by the field's
        // declared type, which is why that type goes along with the path.
        set_ref_id(f, ctx.resolve_component(j.get<std::string>(), target_()));
    }
    json save(const void* f) const override {
        const Component* c = detail::find_component(ref_id(f));
        // Writes the path of the object that owns the component, matching what load expects; the
        // component's type need not be written because the field fixes it.
        return c ? object_path_json(&c->game_object()) : json(nullptr);
    }
    void copy(void* d, const void* s, const CopyContext& ctx) const override {
        set_ref_id(d, ctx.map_component(ref_id(s)));
    }
    const char* kind() const override { return "component_ref"; }
    std::string type_name() const override { return "`" + target_().name + "`"; }

  private:
    // Asked for lazily: the target may register after the type that refers to it.
    const TypeInfo& (*target_)();
};

// An asset field is a `const SomeAsset*`. Asset kinds derive from Asset alone (checked when a
// kind is registered), so the pointer has the same value whichever of the two it is seen as.
class AssetCodec final : public FieldCodec {
  public:
    // Keeping a reference is sound because type_info objects last until the program ends.
    explicit AssetCodec(const std::type_info& kind) : kind_(kind) {}
    void load(void* f, const json& j, LoadContext& ctx) const override {
        const Asset* a = nullptr;
        if (!j.is_null()) {
            if (!j.is_string()) expected("an asset name, or null", j);
            a = ctx.resolve_asset(kind_, j.get<std::string>());
        }
        // The field is declared as a pointer to a derived asset kind, so its bytes are written
        // instead of assigning through a pointer to a different pointer type. For a JSON null, a
        // is still null and clears the field.
        std::memcpy(f, &a, sizeof a);
    }
    json save(const void* f) const override {
        const Asset* a = get(f);
        return a ? json(a->name()) : json(nullptr);
    }
    void copy(void* d, const void* s, const CopyContext&) const override {
        // Copies the pointer, so the original and the copy refer to one and the same asset.
        std::memcpy(d, s, sizeof(const Asset*));
    }
    const char* kind() const override { return "asset"; }
    std::string type_name() const override {
        // The kind's key in asset lists, as one of them reads: "sprites" -> "sprite asset".
        std::string key =
            engine::AssetRegistry::kind_name(kind_) ? engine::AssetRegistry::kind_name(kind_) : "";
        // Plurals in "-shes" lose two letters, so "meshes" becomes "mesh" and not "meshe". This
        // test has to come before the plain "s" one, which would match as well. A kind without a
        // registered name leaves the key empty and reads simply as "asset".
        if (key.ends_with("shes"))
            key.resize(key.size() - 2);
        else if (key.ends_with("s"))
            key.pop_back();
        return key.empty() ? "asset" : key + " asset";
    }

  private:
    static const Asset* get(const void* f) {
        const Asset* a;
        std::memcpy(&a, f, sizeof a);
        return a;
    }
    const std::type_info& kind_;
};

// ---- event hooks ----

const char* arg_kind_name(ArgKind k) {
    // The phrases bring their own article because load_call puts them between "needs" and
    // "argument": "needs a string argument".
    switch (k) {
        case ArgKind::none:
            return "no";
        case ArgKind::integer:
            return "a whole-number";
        case ArgKind::real:
            return "a number";
        case ArgKind::boolean:
            return "a true/false";
        case ArgKind::text:
            return "a string";
        case ArgKind::object:
            return "an object";
        case ArgKind::asset:
            return "an asset";
    }
    return "an";
}

std::string names_of_ops(const TypeInfo& t) {
    std::string out;
    // Operations can share a name. Comparing addresses keeps the entry that find_op would return
    // for it, so the loop has to bind by reference; a copy of o would never match.
    for (const auto& o : t.ops)
        if (&o == t.find_op(o.name)) out += (out.empty() ? "" : ", ") + o.name;  // once a name
    return out.empty() ? "none" : out;
}

class EventHookCodec final : public FieldCodec {
    // load_call refuses any key outside this list, and words reports the same list. A new key must
    // be added here as well as read in load_call.
    static constexpr const char* call_keys[] = {"target", "component", "operation", "arg"};

  public:
    void load(void* f, const json& j, LoadContext& ctx) const override {
        auto& hook = *static_cast<EventHook*>(f);
        if (j.is_null()) return hook.clear();
        if (!j.is_array())
            expected("a list of calls [{\"target\": ..., \"component\": ..., \"operation\": ...}]",
                     j);
        // The calls are gathered in a separate list and moved into the hook once all of them have
        // loaded. An error in the third call leaves the hook with the calls it had before.
        std::vector<BoundCall> calls;
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                calls.push_back(load_call(j[i], ctx));
            } catch (const FieldError& e) {
                // Adds the position of the call, counted from 0, to the place of the error: a
                // wrong operation in the second call is located by "[1]" and ".operation".
                throw e.inside("[" + std::to_string(i) + "]");
            }
        }
        hook.calls() = std::move(calls);
    }

    json save(const void* f) const override {
        json out = json::array();
        for (const BoundCall& c : static_cast<const EventHook*>(f)->calls()) {
            // A call built in code may lack its target, type or operation; each missing part is
            // written as null, so the call keeps its place in the list.
            json call = {{"target", object_path_json(c.target.get())},
                         {"component", c.type ? json(c.type->name) : json(nullptr)},
                         {"operation", c.op ? json(c.op->name) : json(nullptr)}};
            // The key is left out when there is no argument, because load_call refuses "arg" for
            // an operation that takes none. An empty object or asset argument is a different case:
            // it is present, and is written as null.
            if (!std::holds_alternative<std::monostate>(c.arg)) call["arg"] = save_arg(c.arg);
            out.push_back(std::move(call));
        }
        return out;
    }

    void copy(void* d, const void* s, const CopyContext& ctx) const override {
        auto& dst = *static_cast<EventHook*>(d);
        // The whole list is copied first, which settles types, operations and plain arguments. The
        // loop then corrects what may point into the copied subtree: the target, and an argument
        // that is itself an object. Asset arguments stay shared.
        dst.calls() = static_cast<const EventHook*>(s)->calls();
        for (BoundCall& c : dst.calls()) {
            c.target = pt::detail::ref_from_id<GameObject>(ctx.map_object(c.target.id()));
            if (auto* o = std::get_if<Ref<GameObject>>(&c.arg))
                *o = pt::detail::ref_from_id<GameObject>(ctx.map_object(o->id()));
        }
    }
    const char* kind() const override { return "event_hook"; }
    void words(std::vector<std::string>& out) const override {
        out.insert(out.end(), std::begin(call_keys), std::end(call_keys));
    }

  private:
    // Returns a reference into the JSON itself, so the result is valid only while the call's JSON
    // exists unchanged. A missing key is reported against the call as a whole; a value of the
    // wrong type is reported at its own key.
    static const std::string& text_key(const json& call, const char* key) {
        auto it = call.find(key);
        if (it == call.end()) throw FieldError(std::string("a call needs \"") + key + "\"");
        if (!it->is_string())
            throw FieldError(std::string("expected a string, found ") + shown(*it),
                             std::string(".") + key);
        return it->get_ref<const std::string&>();
    }

    // Each check builds on the one before: the component name gives the type, the type gives the
    // operation, and the operation says whether an argument is wanted and of which kind.
    static BoundCall load_call(const json& call, LoadContext& ctx) {
        if (!call.is_object())
            expected(
                "a call {\"target\": ..., \"component\": ..., \"operation\": ..., \"arg\": ...}",
                call);
        // Runs before the required keys are read, so a misspelt "opperation" is reported as an
        // unknown key instead of as a missing "operation".
        for (const auto& [key, value] : call.items())
            if (std::find(std::begin(call_keys), std::end(call_keys), key) == std::end(call_keys))
                throw FieldError("unknown key \"" + key +
                                 "\" (a call has target, component, operation and arg)");
        BoundCall out;
        const std::string& target = text_key(call, "target");
        const std::string& component = text_key(call, "component");
        const std::string& operation = text_key(call, "operation");
        out.type = find_type(component);
        if (!out.type)
            throw FieldError("unknown component type \"" + component + "\"", ".component");
        out.op = out.type->find_op(operation);
        if (!out.op)
            throw FieldError(component + " has no operation \"" + operation + "\" (it has " +
                                 names_of_ops(*out.type) + ")",
                             ".operation");
        if (out.op->args.size() > 1)
            throw FieldError(component + "." + operation + " takes " +
                                 std::to_string(out.op->args.size()) +
                                 " arguments; a hook passes at most one",
                             ".operation");
        // The component found here is not stored. EventHook::invoke searches the target for it at
        // every call, so the hook keeps just the object and the type.
        try {
            out.target = pt::detail::ref_from_id<GameObject>(ctx.resolve_object(target));
            // A hook wired to an object without the component could never do anything.
            ctx.resolve_component(target, *out.type);
        } catch (const FieldError& e) {
            throw e.inside(".target");
        }

        auto arg = call.find("arg");
        if (out.op->arg == ArgKind::none) {
            if (arg != call.end())
                throw FieldError(component + "." + operation + " takes no argument", ".arg");
            return out;
        }
        // A missing key is an error, while an explicit null goes on to load_arg, which accepts it
        // for objects and assets and refuses it for the other kinds.
        if (arg == call.end())
            throw FieldError(component + "." + operation + " needs " + arg_kind_name(out.op->arg) +
                             " argument \"arg\"");
        try {
            out.arg = load_arg(*out.op, *arg, ctx);
        } catch (const FieldError& e) {
            throw e.inside(".arg");
        }
        return out;
    }

    // The operation's declared kind, not the shape of the JSON, decides which alternative of Value
    // is made. A whole number such as 3 given to a real argument thus becomes the float 3, not an
    // int.
    static Value load_arg(const OpInfo& op, const json& j, LoadContext& ctx) {
        switch (op.arg) {
            case ArgKind::none:
                return {};
            case ArgKind::integer:
                return read_int(j);
            case ArgKind::real:
                return read_float(j, "a number");
            case ArgKind::boolean:
                if (!j.is_boolean()) expected("true or false", j);
                return j.get<bool>();
            case ArgKind::text:
                if (!j.is_string()) expected("a string", j);
                return j.get<std::string>();
            case ArgKind::object:
                // An empty reference still counts as an object argument, unlike the empty Value of
                // an operation without one, so it is saved as "arg": null and loads again.
                if (j.is_null()) return Ref<GameObject>();
                if (!j.is_string()) expected("an object path, or null", j);
                return pt::detail::ref_from_id<GameObject>(
                    ctx.resolve_object(j.get<std::string>()));
            case ArgKind::asset:
                // The cast gives the null the asset pointer type, so that Value holds its asset
                // alternative.
                if (j.is_null()) return static_cast<const Asset*>(nullptr);
                if (!j.is_string()) expected("an asset name, or null", j);
                if (!op.asset_type) throw FieldError("the operation's asset kind is unknown");
                return ctx.resolve_asset(*op.asset_type, j.get<std::string>());
        }
        return {};
    }

    static json save_arg(const Value& v) {
        return std::visit(
            [](const auto& a) -> json {
                using A = std::decay_t<decltype(a)>;
                // The branches are chosen at compile time because one body serves every
                // alternative, and a->name() would not compile for an int. The last branch takes
                // the types that convert to JSON directly; floats have their own branch for the
                // sake of short digits.
                if constexpr (std::is_same_v<A, std::monostate>)
                    return nullptr;
                else if constexpr (std::is_same_v<A, float>)
                    return float_json(a);
                else if constexpr (std::is_same_v<A, Ref<GameObject>>)
                    return object_path_json(a.get());
                else if constexpr (std::is_same_v<A, const Asset*>)
                    return a ? json(a->name()) : json(nullptr);
                else
                    return a;
            },
            v);
    }
};

// ---- containers ----

class ArrayCodec final : public ArrayCodecInfo {
  public:
    // Knows nothing about the array's C++ type: ops supplies its size, resizing and element
    // addresses, and the element codec handles what lies at those addresses. Elements may
    // themselves be arrays or records.
    ArrayCodec(codec::ArrayOps ops, const FieldCodec* element) : ops_(ops), element_(element) {}
    const codec::ArrayOps& ops() const override { return ops_; }
    void load(void* f, const json& j, LoadContext& ctx) const override {
        if (!j.is_array()) expected("a list [...]", j);
        // Resized first, so that every index has an element to load into. Loading happens in
        // place: if element 2 is refused, the array already has its new length and elements 0 and
        // 1 their new values.
        ops_.resize(f, j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                element_->load(ops_.at(f, i), j[i], ctx);
            } catch (const FieldError& e) {
                throw e.inside("[" + std::to_string(i) + "]");
            }
        }
    }
    json save(const void* f) const override {
        json out = json::array();
        void* a = const_cast<void*>(f);  // at() only reads here
        for (std::size_t i = 0, n = ops_.size(f); i < n; ++i)
            out.push_back(element_->save(ops_.at(a, i)));
        return out;
    }
    void copy(void* d, const void* s, const CopyContext& ctx) const override {
        void* src = const_cast<void*>(s);  // at() only reads here
        std::size_t n = ops_.size(s);
        // The destination needs its full length before at can be asked for its elements. They are
        // copied through their codec, not as raw memory, so that references inside them are
        // remapped too.
        ops_.resize(d, n);
        for (std::size_t i = 0; i < n; ++i) element_->copy(ops_.at(d, i), ops_.at(src, i), ctx);
    }
    void label(void* f, Id owner, const char* name) const override {
        // Owner and name are what pt::detail::index_fault reports for an index outside the array.
        // Elements receive the name of the outer field, so a fault in a nested list is reported
        // under that name.
        ops_.label(f, owner, name);
        for (std::size_t i = 0, n = ops_.size(f); i < n; ++i)
            element_->label(ops_.at(f, i), owner, name);
    }
    const char* kind() const override { return "array"; }
    std::string type_name() const override { return "list of " + element_->type_name(); }
    void words(std::vector<std::string>& out) const override { element_->words(out); }

  private:
    codec::ArrayOps ops_;
    const FieldCodec* element_;
};

class RecordCodec final : public FieldCodec {
  public:
    // Refers to the record's description without copying it; the description must last as long as
    // the cached codec does.
    explicit RecordCodec(const RecordInfo* info) : info_(*info) {}
    void load(void* f, const json& j, LoadContext& ctx) const override {
        if (!j.is_object()) expected("an object {" + field_names() + "}", j);
        // Goes through the keys in the file, not the record's fields: a field the file leaves out
        // keeps the value it already had, and an unknown key is an error. Fields are loaded in
        // place, so those read before an error stay changed.
        for (const auto& [key, value] : j.items()) {
            const FieldInfo* field = find(key);
            if (!field)
                throw FieldError("unknown field \"" + key + "\" (fields: " + field_names() + ")");
            try {
                field->codec->load(field->address(f), value, ctx);
            } catch (const FieldError& e) {
                throw e.inside("." + key);
            }
        }
    }
    json save(const void* f) const override {
        json out = json::object();
        void* r = const_cast<void*>(f);  // address() only locates the field
        // Every field is written, including those that load would have allowed the file to omit.
        for (const auto& field : info_.fields)
            out[field.name] = field.codec->save(field.address(r));
        return out;
    }
    void copy(void* d, const void* s, const CopyContext& ctx) const override {
        void* src = const_cast<void*>(s);
        for (const auto& field : info_.fields)
            field.codec->copy(field.address(d), field.address(src), ctx);
    }
    void label(void* f, Id owner, const char* name) const override {
        (void)name;
        // The name handed in is replaced by the field's own, so a fault inside a record names the
        // inner field. The character pointer belongs to the record's description, which outlives
        // this call.
        for (const auto& field : info_.fields)
            field.codec->label(field.address(f), owner, field.name.c_str());
    }
    const char* kind() const override { return "record"; }
    std::string type_name() const override {
        // Nested types spell themselves out in turn, giving for example "record LevelTask {count:
        // int, done: bool}".
        std::string out = "record " + readable_type_name(info_.name.c_str()) + " {";
        for (std::size_t i = 0; i < info_.fields.size(); ++i)
            out +=
                (i ? ", " : "") + info_.fields[i].name + ": " + info_.fields[i].codec->type_name();
        return out + "}";
    }
    void words(std::vector<std::string>& out) const override {
        for (const auto& field : info_.fields) {
            // Gives the field's name first, then whatever words its codec adds, such as the names
            // of an enumeration or the fields of a nested record.
            out.push_back(field.name);
            field.codec->words(out);
        }
    }

  private:
    const FieldInfo* find(const std::string& name) const {
        for (const auto& field : info_.fields)
            if (field.name == name) return &field;
        return nullptr;
    }
    std::string field_names() const {
        std::string out;
        for (const auto& field : info_.fields) out += (out.empty() ? "" : ", ") + field.name;
        return out;
    }
    const RecordInfo& info_;
};

// Codecs with parameters are made once per parameter and live as long as the program.
template <class Key, class Make>
const FieldCodec* cached(const Key& key, Make make) {
    // These statics exist once per instantiation. Each caller passes its own lambda, which has its
    // own type, so each factory below has a separate mutex and map, and equal keys from two
    // factories cannot collide.
    static std::mutex mutex;
    static std::map<Key, std::unique_ptr<FieldCodec>> made;
    // Held while make runs, so make must not ask the same factory for another codec. A list of
    // lists keeps to this: the inner codec is an argument, finished before the outer call begins.
    std::lock_guard lock(mutex);
    // Creates an empty slot for a new key. If make throws, the slot stays empty and the next
    // request tries again.
    auto& slot = made[key];
    if (!slot) slot = make();
    return slot.get();
}

}  // namespace

std::string FieldCodec::type_name() const {
    // Readable names for the kinds without parameters. Codecs whose name depends on a parameter,
    // such as enumerations, lists and records, override this method; a kind that is not in the
    // table is returned as it is.
    static const std::pair<std::string_view, const char*> names[] = {
        {"integer", "int"},       {"real", "float"},
        {"boolean", "bool"},      {"text", "text"},
        {"vec2", "vector 2"},     {"vec3", "vector 3"},
        {"quat", "rotation"},     {"color", "colour"},
        {"object_ref", "object"}, {"event_hook", "event hook"}};
    for (const auto& [k, name] : names)
        if (k == kind()) return name;
    return kind();
}

namespace codec {

// Built on the first call, so it can be used while other files' static objects are still being
// initialised. The codec holds no data of its own, so one instance serves all fields of the kind;
// the functions below follow the same pattern.
const FieldCodec* integer() {
    static const IntegerCodec c;
    return &c;
}
const FieldCodec* real() {
    static const RealCodec c;
    return &c;
}
const FieldCodec* boolean() {
    static const BooleanCodec c;
    return &c;
}
const FieldCodec* text() {
    static const TextCodec c;
    return &c;
}
const FieldCodec* vec2() {
    static const VecCodec<2> c;
    return &c;
}
const FieldCodec* vec3() {
    static const VecCodec<3> c;
    return &c;
}
const FieldCodec* quat() {
    static const QuatCodec c;
    return &c;
}
const FieldCodec* color() {
    static const ColorCodec c;
    return &c;
}
const FieldCodec* object_ref() {
    static const ObjectRefCodec c;
    return &c;
}
const FieldCodec* event_hook() {
    static const EventHookCodec c;
    return &c;
}
// Keyed by the address of the list, not its contents: two equal lists at different addresses get a
// codec each.
const FieldCodec* enumeration(const std::vector<std::string>* names) {
    return cached(names, [&] { return std::make_unique<EnumCodec>(names); });
}
// The function serves as the key and is not called here, so asking for the codec does not require
// the target type to be registered yet.
const FieldCodec* component_ref(const TypeInfo& (*target)()) {
    return cached(reinterpret_cast<void*>(target),
                  [&] { return std::make_unique<ComponentRefCodec>(target); });
}
// type_info can be neither copied nor ordered, so type_index stands in for it as the map key.
const FieldCodec* asset(const std::type_info& asset_type) {
    return cached(std::type_index(asset_type),
                  [&] { return std::make_unique<AssetCodec>(asset_type); });
}
const FieldCodec* array(ArrayOps ops, const FieldCodec* element) {
    // resize and label are not part of the key. Operations that share their size and at functions
    // must therefore share the other two as well, since the first set seen is the one the codec
    // keeps.
    auto key = std::make_tuple(reinterpret_cast<void*>(ops.size), reinterpret_cast<void*>(ops.at),
                               element);
    return cached(key, [&] { return std::make_unique<ArrayCodec>(ops, element); });
}
const FieldCodec* record(const RecordInfo* info) {
    return cached(info, [&] { return std::make_unique<RecordCodec>(info); });
}

}  // namespace codec
}  // namespace pt

namespace pt::engine {

// Renders a value for an error message, with strings in their JSON quotes, in at most 48 bytes so
// that a large list or object cannot flood the log.
std::string shown(const nlohmann::json& value) {
    std::string s = value.dump();
    if (s.size() <= 48) return s;
    // 45 bytes plus the three dots make 48. The loop steps back while the first byte to be dropped
    // is a UTF-8 continuation byte: if a two-byte letter begins at 44, cut moves from 45 to 44 and
    // the letter is left out whole instead of being split.
    std::size_t cut = 45;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut) + "...";
}

}  // namespace pt::engine
