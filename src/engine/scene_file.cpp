// Reading scene files and building their objects. A file is either loaded whole or not at
// all: every fault is a LoadError naming the file, the object path and the field, and the
// caller throws the half-built scene away.
#include "engine/scene_file.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "engine/assets.h"
#include "engine/content_name.h"
#include "engine/field_codec.h"
#include "engine/field_error.h"
#include "engine/template_store.h"
#include "engine/world.h"

namespace pt::engine {
namespace {

using nlohmann::json;

// "line 3, column 2" of a 1-based byte position, for people who count lines, not bytes.
std::string line_and_column(const std::string& text, std::size_t byte) {
    std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own words about what it found, without its prefix and position:
// "[json.exception.parse_error.101] parse error at line 2, column 16: syntax error ..." and
// "[json.exception.out_of_range.406] number overflow parsing '1e400'".
std::string parse_reason(const std::string& what) {
    std::string reason = what;
    if (reason.rfind("[json.exception.", 0) == 0) {
        const auto close = reason.find("] ");
        if (close != std::string::npos) reason = reason.substr(close + 2);
    }
    if (reason.rfind("parse error", 0) == 0) {
        const auto colon = reason.find(": ");
        if (colon != std::string::npos) reason = reason.substr(colon + 2);
    }
    return reason;
}

const char* const object_keys[] = {"name",     "tag",      "layer",    "active",
                                   "position", "rotation", "scale",    "components",
                                   "children", "template", "overrides"};
const char* const component_keys[] = {"type", "enabled", "fields"};
// What an override may change on an object inside an instance of a template.
const char* const override_keys[] = {"tag",      "layer", "active",    "position",
                                     "rotation", "scale", "components"};

template <std::size_t N>
bool known(const char* const (&keys)[N], const std::string& key) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

std::string field_names(const TypeInfo& type) {
    std::string out;
    for (const auto& f : type.fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "none" : out;
}

bool is_of(const Component& c, const TypeInfo& type) {
    return &c.type() == &type || (type.is_instance && type.is_instance(c));
}

class Builder final : public LoadContext {
  public:
    Builder(World& world, SceneRecord& scene, const std::string& file, TemplateStore& templates)
        : world_(world), scene_(scene), file_(file), templates_(templates) {}

    void build(const json& doc) {
        if (!doc.is_object()) throw LoadError(file_ + ": expected {\"objects\": [...]}");
        for (const auto& [key, value] : doc.items())
            if (key != "objects")
                throw LoadError(file_ + ": unknown key \"" + key +
                                "\" (a scene file has \"objects\")");
        auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array())
            throw LoadError(file_ + ": expected {\"objects\": [...]}");

        // Pass 1: every object and component, so that fields may refer forward.
        for (std::size_t i = 0; i < objects->size(); ++i) create((*objects)[i], nullptr, {}, i);
        // Pass 2: every field.
        for (const Pending& p : pending_) read_fields(p);
    }

    Id resolve_object(const std::string& path) override {
        static const std::string prefix = "template:";
        if (path.compare(0, prefix.size(), prefix) != 0) {
            return walk(roots_, path, {})->id();
        }
        const std::string rest = path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        if (auto problem = content_name_problem(name); !problem.empty())
            throw FieldError("bad template name \"" + name + "\": " + problem);
        Id root;
        try {
            root = templates_.find(name);
        } catch (const LoadError& e) {
            throw FieldError("template \"" + name + "\" cannot be loaded: " + e.what());
        }
        if (slash == std::string::npos) return root;
        GameObject* r = world_.find_object(root);
        if (!r) throw FieldError("template \"" + name + "\" is gone");
        std::vector<GameObject*> children;
        for (int i = 0; i < r->transform().child_count(); ++i)
            children.push_back(&r->transform().child(i).game_object());
        return walk(children, rest.substr(slash + 1), prefix + name + "/")->id();
    }

    Id resolve_component(const std::string& path, const TypeInfo& type) override {
        GameObject* o = world_.find_object(resolve_object(path));
        if (o)
            for (const auto& c : o->components())
                if (is_of(*c, type)) return c->id();
        throw FieldError("object \"" + path + "\" has no " + type.name);
    }

    const Asset* resolve_asset(const std::type_info& kind, const std::string& name) override {
        if (auto problem = content_name_problem(name); !problem.empty())
            throw FieldError("bad asset name \"" + name + "\": " + problem);
        const Asset* a = nullptr;
        try {
            a = loaded_assets().find(kind, name);
        } catch (const LoadError& e) {
            throw FieldError(std::string("the assets cannot be loaded: ") + e.what());
        }
        if (!a) {
            const char* kind_name = AssetRegistry::kind_name(kind);
            throw FieldError("no asset \"" + name + "\" among the " +
                             (kind_name ? kind_name : "assets") + " (content/assets/*.json)");
        }
        return a;
    }

  private:
    struct Pending {
        Component* component;
        const TypeInfo* type;
        const json* fields;  // may be null
        std::string path;
    };

    [[noreturn]] void fail(const std::string& path, const std::string& component,
                           const std::string& field, const std::string& reason) const {
        std::string msg = file_ + ": object \"" + path + "\"";
        if (!component.empty()) msg += ", component " + component;
        if (!field.empty()) msg += ", field \"" + field + "\"";
        throw LoadError(msg + ": " + reason);
    }

    // Reads an object property (position, layer, ...) through a codec, naming it on failure.
    template <class T>
    T read(const FieldCodec* codec, const json& value, const std::string& path,
           const std::string& key) {
        T out{};
        try {
            codec->load(&out, value, *this);
        } catch (const FieldError& e) {
            fail(path, {}, key + e.where(), e.reason());
        }
        return out;
    }

    void create(const json& node, Transform* parent, const std::string& parent_path,
                std::size_t index) {
        // Until the object has a name, it is known by its place.
        const std::string place =
            (parent_path.empty() ? "" : parent_path + "/") + "[" + std::to_string(index) + "]";
        if (!node.is_object())
            fail(place, {}, {}, "expected an object {\"name\": ...}, found " + shown(node));
        auto name_it = node.find("name");
        const bool named = name_it != node.end() && name_it->is_string();
        const std::string name = named ? name_it->get<std::string>() : std::string();
        const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
        // A misspelt key ("nme") says more than the missing name it causes.
        for (const auto& [key, value] : node.items())
            if (!known(object_keys, key))
                fail(named ? path : place, {}, key,
                     "unknown key (an object has name, tag, layer, active, position, rotation, "
                     "scale, components and children; a placed template also template "
                     "and overrides)");
        if (name_it == node.end()) fail(place, {}, "name", "every object needs a name");
        if (!named) fail(place, {}, "name", "expected a string, found " + shown(*name_it));
        // Paths are names joined by '/': such a name could not be referred to.
        if (name.empty() || name.find('/') != std::string::npos)
            fail(place, {}, "name", "\"" + name + "\" is not a usable name (not empty, no '/')");

        if (node.contains("template")) return create_instance(node, parent, name, path);
        if (node.contains("overrides"))
            fail(path, {}, "overrides",
                 "only a placed template (an object with \"template\") has overrides");

        GameObject& object = world_.create_object(name, scene_, parent);
        if (!parent) roots_.push_back(&object);
        set_properties(object, node, path);

        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array())
                fail(path, {}, "components", "expected a list [...], found " + shown(*it));
            for (std::size_t i = 0; i < it->size(); ++i) add_component(object, (*it)[i], path, i);
        }
        create_children(node, object, path);
    }

    void create_children(const json& node, GameObject& object, const std::string& path) {
        auto it = node.find("children");
        if (it == node.end()) return;
        if (!it->is_array())
            fail(path, {}, "children", "expected a list [...], found " + shown(*it));
        for (std::size_t i = 0; i < it->size(); ++i) create((*it)[i], &object.transform(), path, i);
    }

    // Tag, layer, place and active flag: the keys an object and an override share.
    void set_properties(GameObject& object, const json& node, const std::string& path) {
        if (auto it = node.find("tag"); it != node.end())
            object.set_tag(read<std::string>(codec::text(), *it, path, "tag"));
        if (auto it = node.find("layer"); it != node.end()) {
            int layer = read<int>(codec::integer(), *it, path, "layer");
            if (layer < 0 || layer > 31)
                fail(path, {}, "layer", "layers go from 0 to 31, found " + shown(*it));
            object.set_layer(layer);
        }
        if (auto it = node.find("position"); it != node.end())
            object.transform().set_local_position(read<Vec3>(codec::vec3(), *it, path, "position"));
        if (auto it = node.find("rotation"); it != node.end())
            object.transform().set_local_rotation(read<Quat>(codec::quat(), *it, path, "rotation"));
        if (auto it = node.find("scale"); it != node.end())
            object.transform().set_local_scale(read<Vec3>(codec::vec3(), *it, path, "scale"));
        // The scene is not live: this only sets the flag.
        if (auto it = node.find("active"); it != node.end())
            object.set_active(read<bool>(codec::boolean(), *it, path, "active"));
    }

    // ---- placed templates ----

    // One copy of a template being placed: which template, and which pending field reading
    // belongs to each of its components, so that overrides can give it fields to read.
    struct Instance {
        std::string template_name;
        std::map<const Component*, std::size_t> pending;
    };

    // An object that is a copy of a template's tree: the file's own keys change the copy's root
    // (its components' fields among them), `overrides` change objects inside it and `children`
    // add objects under it. The copy is made now, with the template's field values; the file's
    // changes are read with every other field, so they may refer to anything in the scene.
    void create_instance(const json& node, Transform* parent, const std::string& name,
                         const std::string& path) {
        const json& which = node["template"];
        if (!which.is_string())
            fail(path, {}, "template",
                 "expected the name of a template (content/templates/NAME.json), found " +
                     shown(which));
        Instance instance{which.get<std::string>(), {}};
        if (auto problem = content_name_problem(instance.template_name); !problem.empty())
            fail(path, {}, "template",
                 "bad template name \"" + instance.template_name + "\": " + problem);
        GameObject* source = nullptr;
        try {
            source = world_.find_object(templates_.find(instance.template_name));
        } catch (const LoadError& e) {
            fail(path, {}, "template",
                 "template \"" + instance.template_name + "\" cannot be loaded: " + e.what());
        }
        if (!source)
            fail(path, {}, "template", "template \"" + instance.template_name + "\" is gone");

        GameObject& copy = world_.copy(*source, scene_, parent);
        copy.set_name(name);
        if (!parent) roots_.push_back(&copy);
        std::vector<std::string> from_template;
        for (int i = 0; i < copy.transform().child_count(); ++i)
            from_template.push_back(copy.transform().child(i).game_object().name());
        list_copied(copy, path, instance);

        set_properties(copy, node, path);
        if (auto it = node.find("components"); it != node.end())
            change_components(copy, *it, path, instance);
        if (auto it = node.find("overrides"); it != node.end())
            apply_overrides(copy, *it, path, instance);
        if (auto it = node.find("children"); it != node.end() && it->is_array())
            for (const json& child : *it) {
                if (!child.is_object() || !child.contains("name") || !child["name"].is_string())
                    continue;  // create() names what is wrong with it
                const std::string child_name = child["name"].get<std::string>();
                for (const std::string& taken : from_template)
                    if (taken == child_name)
                        fail(path + "/" + child_name, {}, "name",
                             "the template \"" + instance.template_name +
                                 "\" already has an object \"" + child_name +
                                 "\" here: change it under \"overrides\" of \"" + path +
                                 "\", or give the new object another name");
            }
        create_children(node, copy, path);
    }

    // Every component of a fresh copy gets its field reading (none, unless an override gives
    // it fields), which labels its fields for the messages of scene faults.
    void list_copied(GameObject& object, const std::string& path, Instance& instance) {
        for (const auto& c : object.components()) {
            instance.pending[c.get()] = pending_.size();
            pending_.push_back(Pending{c.get(), &c->type(), nullptr, path});
        }
        for (int i = 0; i < object.transform().child_count(); ++i) {
            GameObject& child = object.transform().child(i).game_object();
            list_copied(child, path + "/" + child.name(), instance);
        }
    }

    // A list of components of an instance: each entry changes the template's component of its
    // type on that object (the second entry of a type the second such component), never adds.
    void change_components(GameObject& object, const json& list, const std::string& path,
                           Instance& instance) {
        if (!list.is_array())
            fail(path, {}, "components", "expected a list [...], found " + shown(list));
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& node = list[i];
            const std::string& type_name = component_entry_type(node, path, i).name;
            const int nth = seen[type_name]++;
            Component* target = nullptr;
            int count = 0;
            for (const auto& c : object.components())
                if (c->type().name == type_name && count++ == nth) target = c.get();
            if (!target)
                fail(path, type_name, {},
                     "the template \"" + instance.template_name + "\" gives this object " +
                         (nth == 0 ? "no " + type_name
                                   : std::to_string(nth) + " " + type_name + " only") +
                         " to change; placing a template changes its components and adds "
                         "none (add it to the template, or to an object of its own)");
            auto fields = node.find("fields");
            if (fields != node.end() && !fields->is_object())
                fail(path, type_name, {},
                     "\"fields\" is an object {\"name\": value, ...}, found " + shown(*fields));
            if (auto it = node.find("enabled"); it != node.end()) {
                auto* behaviour = dynamic_cast<Behaviour*>(target);
                if (!behaviour)
                    fail(path, type_name, "enabled", type_name + " has no enabled flag");
                behaviour->set_enabled(read<bool>(codec::boolean(), *it, path, "enabled"));
            }
            if (fields != node.end()) pending_[instance.pending.at(target)].fields = &*fields;
        }
    }

    // {"Body": {...}, "Glow/Spark": {...}}: objects inside the instance, by their path below
    // its root, and what changes on each.
    void apply_overrides(GameObject& copy, const json& overrides, const std::string& path,
                         Instance& instance) {
        if (!overrides.is_object())
            fail(path, {}, "overrides",
                 "expected {\"path inside the instance\": {\"position\": ..., "
                 "\"components\": [...]}, ...}, found " +
                     shown(overrides));
        std::vector<GameObject*> children;
        for (int i = 0; i < copy.transform().child_count(); ++i)
            children.push_back(&copy.transform().child(i).game_object());
        for (const auto& [inner, change] : overrides.items()) {
            GameObject* target = nullptr;
            try {
                target = walk(children, inner, {});
            } catch (const FieldError& e) {
                fail(path, {}, "overrides." + inner,
                     e.reason() + " in the template \"" + instance.template_name + "\" (" +
                         objects_below(copy) + ")");
            }
            const std::string target_path = path + "/" + inner;
            if (!change.is_object())
                fail(path, {}, "overrides." + inner,
                     "expected {\"position\": ..., \"components\": [...]}, found " + shown(change));
            for (const auto& [key, value] : change.items())
                if (!known(override_keys, key))
                    fail(target_path, {}, key,
                         "an override changes tag, layer, active, position, rotation, scale and "
                         "components; objects inside an instance keep the template's name and "
                         "children");
            set_properties(*target, change, target_path);
            if (auto it = change.find("components"); it != change.end())
                change_components(*target, *it, target_path, instance);
        }
    }

    // "Body, Marker, Marker/Arrow": what an override may name, for the message of a wrong one.
    static std::string objects_below(GameObject& root) {
        std::string out;
        auto add = [&](auto& self, GameObject& o, const std::string& prefix) -> void {
            for (int i = 0; i < o.transform().child_count(); ++i) {
                GameObject& child = o.transform().child(i).game_object();
                const std::string p = prefix + child.name();
                out += (out.empty() ? "" : ", ") + p;
                self(self, child, p + "/");
            }
        };
        add(add, root, "");
        return out.empty() ? "it has no objects inside" : "its objects: " + out;
    }

    // The type a component entry of a scene file names, once the entry has a component's shape:
    // an object with a known "type" and no keys but a component's.
    const TypeInfo& component_entry_type(const json& node, const std::string& path,
                                         std::size_t index) {
        // Built in two steps: g++ 12 at -O2 misreads "#" + std::to_string(i) as an overlapping
        // copy.
        std::string place = std::to_string(index);
        place.insert(place.begin(), '#');
        if (!node.is_object())
            fail(path, place, {},
                 "expected {\"type\": ..., \"fields\": {...}}, found " + shown(node));
        auto type_it = node.find("type");
        if (type_it == node.end() || !type_it->is_string())
            fail(path, place, {}, "a component needs a \"type\"");
        const std::string type_name = type_it->get<std::string>();
        const TypeInfo* type = find_type(type_name);
        if (!type) fail(path, "\"" + type_name + "\"", {}, "unknown component type");
        for (const auto& [key, value] : node.items())
            if (!known(component_keys, key))
                fail(path, type_name, {},
                     "unknown key \"" + key + "\" (a component has type, enabled and fields)");
        return *type;
    }

    void add_component(GameObject& object, const json& node, const std::string& path,
                       std::size_t index) {
        const TypeInfo* type = &component_entry_type(node, path, index);
        const std::string& type_name = type->name;
        auto fields = node.find("fields");
        if (fields != node.end() && !fields->is_object())
            fail(path, type_name, {},
                 "\"fields\" is an object {\"name\": value, ...}, found " + shown(*fields));

        Component& component = world_.add_component(object, *type);
        if (auto it = node.find("enabled"); it != node.end()) {
            auto* behaviour = dynamic_cast<Behaviour*>(&component);
            if (!behaviour) fail(path, type_name, "enabled", type_name + " has no enabled flag");
            behaviour->set_enabled(read<bool>(codec::boolean(), *it, path, "enabled"));
        }
        pending_.push_back(
            Pending{&component, type, fields == node.end() ? nullptr : &*fields, path});
    }

    void read_fields(const Pending& p) {
        void* base = static_cast<void*>(p.component);
        if (p.fields) {
            for (const auto& [key, value] : p.fields->items()) {
                const FieldInfo* field = p.type->find_field(key);
                if (!field)
                    fail(p.path, p.type->name, key,
                         p.type->name + " has no such field (its fields: " + field_names(*p.type) +
                             ")");
                try {
                    field->codec->load(field->address(base), value, *this);
                } catch (const FieldError& e) {
                    fail(p.path, p.type->name, key + e.where(), e.reason());
                } catch (const LoadError& e) {
                    fail(p.path, p.type->name, key, e.what());
                } catch (const std::exception& e) {
                    // Whatever else a field's reading runs into is still this field's fault.
                    fail(p.path, p.type->name, key, e.what());
                }
            }
        }
        // Labelled after loading, so that the items of nested arrays are labelled too.
        for (const auto& field : p.type->fields)
            field.codec->label(field.address(base), p.component->id(), field.name.c_str());
    }

    // The object at a path of names among these roots; nothing or two candidates is an error.
    // `shown` is what the path was written after ("template:Coin/"), for the messages.
    GameObject* walk(const std::vector<GameObject*>& roots, const std::string& path,
                     const std::string& shown) {
        if (path.empty()) throw FieldError("empty object path \"" + shown + "\"");
        const std::vector<GameObject*>* level = &roots;
        std::vector<GameObject*> children;
        GameObject* found = nullptr;
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = path.find('/', start);
            const std::string name =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (name.empty())
                throw FieldError("\"" + shown + path + "\" is not an object path (an empty name)");
            const std::string so_far = shown + path.substr(0, slash);
            found = nullptr;
            int matches = 0;
            for (GameObject* o : *level)
                if (o->name() == name) {
                    if (!found) found = o;
                    ++matches;
                }
            if (matches == 0) throw FieldError("no object \"" + so_far + "\"");
            if (matches > 1)
                throw FieldError("\"" + so_far + "\" is ambiguous: " + std::to_string(matches) +
                                 " objects there have that name");
            if (slash == std::string::npos) return found;
            children.clear();
            for (int i = 0; i < found->transform().child_count(); ++i)
                children.push_back(&found->transform().child(i).game_object());
            level = &children;
            start = slash + 1;
        }
    }

    World& world_;
    SceneRecord& scene_;
    const std::string& file_;
    TemplateStore& templates_;
    // The roots of this file alone: the scene may hold others (the templates' holding area).
    std::vector<GameObject*> roots_;
    std::vector<Pending> pending_;
};

}  // namespace

namespace {

// Deeper than any real file: refused while it is read, since printing or freeing a value
// nested hundreds of thousands deep would exhaust the stack.
constexpr std::size_t max_depth = 128;

// One step from a value to one inside it: a key of an object or a place in a list.
struct Step {
    std::string key;
    std::size_t index = 0;
    bool in_list = false;
};

// Builds the document from the parser's events, as the library's own reader does, and notes
// what the library would not: the first key given twice in one object (which the library
// would keep silently, losing the first value), nesting beyond the limit, and where and why the
// parser stopped, numbers beyond any double's range included.
class Reader {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    json document;
    std::vector<Step> duplicate;  // the way to the first key given twice, the key last
    bool too_deep = false;
    std::size_t error_at = 0;
    std::string error;

    bool null() { return add(json(nullptr)) != nullptr; }
    bool boolean(bool v) { return add(json(v)) != nullptr; }
    bool number_integer(number_integer_t v) { return add(json(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return add(json(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return add(json(v)) != nullptr; }
    bool string(string_t& v) { return add(json(std::move(v))) != nullptr; }
    bool binary(binary_t& v) { return add(json(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& k) {
        json& object = *open_.back();
        if (duplicate.empty() && object.contains(k)) {
            duplicate = steps_;
            duplicate.back() = Step{k};
        }
        steps_.back() = Step{k};
        slot_ = &object[k];  // a second value replaces the first, as it would in any reader
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const json::exception& e) {
        error_at = position;
        error = parse_reason(e.what());
        return false;
    }

  private:
    // Places a value where the parser is: the whole document, the next item of a list, or the
    // value of the key just read.
    json* add(json&& value) {
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            steps_.back() = Step{{}, parent.size(), true};
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool open(json&& container) {
        if (open_.size() >= max_depth) {
            too_deep = true;
            return false;
        }
        open_.push_back(add(std::move(container)));
        steps_.emplace_back();
        return true;
    }
    bool close() {
        open_.pop_back();
        steps_.pop_back();
        return true;
    }

    std::vector<json*> open_;  // the containers being read, outermost first
    std::vector<Step> steps_;  // the step into each of them that is being read
    json* slot_ = nullptr;     // where the value of the key just read goes
};

// "[2].coins": steps written as a field's place inside its value.
std::string place_of(const std::vector<Step>& steps, std::size_t from) {
    // Appended piece by piece: g++ 12 at -O2 misreads "[" + std::to_string(i) as an overlapping
    // copy.
    std::string out;
    for (std::size_t i = from; i < steps.size(); ++i) {
        if (steps[i].in_list) {
            out += '[';
            out += std::to_string(steps[i].index);
            out += ']';
        } else {
            out += '.';
            out += steps[i].key;
        }
    }
    return out;
}

// The value one step inside another, or nullptr when the document has no such value (a later
// key of the same name replaced the one the step went into).
const json* step_into(const json* node, const Step& step) {
    if (!node) return nullptr;
    if (step.in_list)
        return node->is_array() && step.index < node->size() ? &(*node)[step.index] : nullptr;
    if (!node->is_object()) return nullptr;
    const auto it = node->find(step.key);
    return it == node->end() ? nullptr : &*it;
}

// Where a key given twice sits, in the words of the loader's other errors: object path,
// component and field for scene and template files, the way through the document for others.
std::string duplicate_place(const json& doc, const std::vector<Step>& steps) {
    const std::size_t last = steps.size() - 1;  // the key itself
    auto is_key = [&](std::size_t i, const char* k) {
        return i < last && !steps[i].in_list && steps[i].key == k;
    };
    auto is_item = [&](std::size_t i) { return i < last && steps[i].in_list; };
    auto generic = [&] {
        std::string out = place_of(steps, 0);
        out.erase(out.size() - steps[last].key.size() - 1);  // the key is named on its own
        return out.empty() || out.front() != '.' ? out : out.substr(1);
    };
    if (!is_key(0, "objects") || !is_item(1)) return generic();
    std::string path;
    const json* node = &doc;
    std::size_t i = 0;
    for (const char* list = "objects"; is_key(i, list) && is_item(i + 1); list = "children") {
        node = step_into(step_into(node, steps[i]), steps[i + 1]);
        if (!node) return generic();
        const json* name = step_into(node, Step{"name"});
        path += (path.empty() ? "" : "/") + (name && name->is_string()
                                                 ? name->get<std::string>()
                                                 : "[" + std::to_string(steps[i + 1].index) + "]");
        i += 2;
    }
    std::string out = "object \"" + path + "\"";
    if (is_key(i, "components") && is_item(i + 1)) {
        const json* type =
            step_into(step_into(step_into(node, steps[i]), steps[i + 1]), Step{"type"});
        out +=
            ", component " + (type && type->is_string() ? type->get<std::string>()
                                                        : "#" + std::to_string(steps[i + 1].index));
        i += 2;
        if (!is_key(i, "fields")) return out;  // a key of the component itself
        ++i;
    }
    return out + ", field \"" + place_of(steps, i).substr(1) + "\"";
}

}  // namespace

json parse_content(const std::string& text, const std::string& path) {
    Reader reader;
    const bool ok = json::sax_parse(text, &reader);
    if (reader.too_deep)
        throw LoadError(path + ": nested more than " + std::to_string(max_depth) + " levels deep");
    if (!ok)
        throw LoadError(path + ": not valid JSON at byte " + std::to_string(reader.error_at) +
                        " (" + line_and_column(text, reader.error_at) + "): " + reader.error);
    if (!reader.duplicate.empty()) {
        const std::string where = duplicate_place(reader.document, reader.duplicate);
        throw LoadError(path + ": " + (where.empty() ? "" : where + ": ") + "the key \"" +
                        reader.duplicate.back().key + "\" appears twice in one object");
    }
    return std::move(reader.document);
}

json read_scene_file(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw LoadError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot read the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw LoadError(path + ": cannot read the file");
    return parse_content(buffer.str(), path);
}

std::vector<std::string> scene_file_keys() {
    std::vector<std::string> out(std::begin(object_keys), std::end(object_keys));
    out.insert(out.end(), std::begin(component_keys), std::end(component_keys));
    return out;
}

void build_objects(World& world, SceneRecord& scene, const json& doc, const std::string& file,
                   TemplateStore& templates) {
    try {
        Builder(world, scene, file, templates).build(doc);
    } catch (const LoadError&) {
        throw;
    } catch (const std::exception& e) {
        // Nothing but a load error leaves a load: the caller throws the scene away and goes on.
        throw LoadError(file + ": " + e.what());
    }
}

json save_object(const GameObject& o) {
    const Transform& t = o.transform();
    const Vec3 position = t.local_position(), scale = t.local_scale();
    const Quat rotation = t.local_rotation();
    json out = {{"name", o.name()},
                {"tag", o.tag()},
                {"layer", o.layer()},
                {"active", o.active_self()},
                {"position", codec::vec3()->save(&position)},
                {"rotation", codec::quat()->save(&rotation)},
                {"scale", codec::vec3()->save(&scale)},
                {"components", json::array()},
                {"children", json::array()}};
    for (const auto& c : o.components()) {
        json fields = json::object();
        for (const FieldInfo& f : c->type().fields)
            fields[f.name] = f.codec->save(f.address(const_cast<Component*>(c.get())));
        json entry = {{"type", c->type().name}};
        if (const auto* b = dynamic_cast<const Behaviour*>(c.get()))
            entry["enabled"] = b->enabled();
        entry["fields"] = std::move(fields);
        out["components"].push_back(std::move(entry));
    }
    for (int i = 0; i < t.child_count(); ++i)
        out["children"].push_back(save_object(t.child(i).game_object()));
    return out;
}

json loaded_objects(World& world, TemplateStore& templates, const std::string& path) {
    SceneRecord& holding = world.new_scene("saving", -1, /*live*/ false);
    json objects = json::array();
    try {
        build_objects(world, holding, read_scene_file(path), path, templates);
        for (const GameObject* root : holding.roots) objects.push_back(save_object(*root));
    } catch (...) {
        world.remove_scene(holding);
        throw;
    }
    world.remove_scene(holding);
    return {{"objects", std::move(objects)}};
}

}  // namespace pt::engine
