// Reading scene files and building their objects. A file is either loaded whole or not at
// all: every fault is a LoadError naming the file, the object path and the field, and the
// caller throws the half-built scene away.
#include "engine/scene_file.h"

#include <filesystem>
#include <fstream>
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

// A value as the designer wrote it, cut short when long.
std::string shown(const json& j) {
    std::string s = j.dump();
    if (s.size() > 48) s = s.substr(0, 45) + "...";
    return s;
}

struct DuplicateKey {
    std::string key;
};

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

// The parser's own words about what it found, without its prefix and position.
std::string parse_reason(const std::string& what) {
    auto column = what.find("column ");
    auto colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

const char* const object_keys[] = {"name",     "tag",   "layer",      "active",  "position",
                                   "rotation", "scale", "components", "children"};
const char* const component_keys[] = {"type", "enabled", "fields"};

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
                     "scale, components and children)");
        if (name_it == node.end()) fail(place, {}, "name", "every object needs a name");
        if (!named) fail(place, {}, "name", "expected a string, found " + shown(*name_it));
        // Paths are names joined by '/': such a name could not be referred to.
        if (name.empty() || name.find('/') != std::string::npos)
            fail(place, {}, "name", "\"" + name + "\" is not a usable name (not empty, no '/')");

        GameObject& object = world_.create_object(name, scene_, parent);
        if (!parent) roots_.push_back(&object);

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

        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array())
                fail(path, {}, "components", "expected a list [...], found " + shown(*it));
            for (std::size_t i = 0; i < it->size(); ++i) add_component(object, (*it)[i], path, i);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array())
                fail(path, {}, "children", "expected a list [...], found " + shown(*it));
            for (std::size_t i = 0; i < it->size(); ++i)
                create((*it)[i], &object.transform(), path, i);
        }
    }

    void add_component(GameObject& object, const json& node, const std::string& path,
                       std::size_t index) {
        // Built in two steps: g++ 12 at -O2 misreads "#" + std::to_string(i) as an overlapping copy.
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
struct TooDeep {};
}  // namespace

json read_scene_file(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw LoadError(path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot read the file");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw LoadError(path + ": cannot read the file");
    const std::string text = buffer.str();

    // The parser keeps the last of two equal keys; a designer would lose the first silently.
    std::vector<std::set<std::string>> open_objects;
    // Deeper than any real scene: refused before the tree exists, since printing or freeing a
    // value nested hundreds of thousands deep would exhaust the stack.
    constexpr int max_depth = 128;
    auto check_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth > max_depth) throw TooDeep{};
        switch (event) {
            case json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case json::parse_event_t::object_end:
                if (!open_objects.empty()) open_objects.pop_back();
                break;
            case json::parse_event_t::key:
                if (!open_objects.empty() &&
                    !open_objects.back().insert(parsed.get<std::string>()).second)
                    throw DuplicateKey{parsed.get<std::string>()};
                break;
            default:
                break;
        }
        return true;
    };
    try {
        return json::parse(text, check_keys);
    } catch (const json::parse_error& e) {
        throw LoadError(path + ": not valid JSON at byte " + std::to_string(e.byte) + " (" +
                        line_and_column(text, e.byte) + "): " + parse_reason(e.what()));
    } catch (const DuplicateKey& d) {
        throw LoadError(path + ": the key \"" + d.key + "\" appears twice in one object");
    } catch (const TooDeep&) {
        throw LoadError(path + ": nested more than " + std::to_string(max_depth) + " levels deep");
    }
}

void build_objects(World& world, SceneRecord& scene, const json& doc, const std::string& file,
                   TemplateStore& templates) {
    Builder(world, scene, file, templates).build(doc);
}

}  // namespace pt::engine
