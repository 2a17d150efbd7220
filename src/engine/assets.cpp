/*
 * Reads the JSON asset files of a folder into a table keyed by kind and name, and answers lookups
 * from it. read_folder finds each list's kind in the kinds table and passes every entry to that
 * kind's factory; factories throw plain exceptions, to which read_folder adds the file and entry.
 * A folder is either chosen through load_folder or read on first use by loaded_assets, which
 * remembers a failure and throws it again on later calls. Replacing or clearing the table destroys
 * the old assets and raises generation_.
 */
#include "engine/assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/content_name.h"
#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/sound_file.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/mesh_renderers.h"
#include "platform/render.h"
#include "platform/timeline.h"

namespace pt::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// `folder` is the assets folder the entry was read from, for kinds that name files in it.
using Factory = std::unique_ptr<Asset> (*)(const std::string& name, const json& entry,
                                           const std::string& folder);

// A kind whose entries carry nothing but a name.
template <class A>
std::unique_ptr<Asset> named_only(const std::string& name, const json& entry, const std::string&) {
    // read_folder has already made sure that an object entry has a "name", so a size of 1 means
    // there is nothing else.
    if (entry.is_object() && entry.size() != 1)
        throw std::invalid_argument("an entry of this kind has only a \"name\"");
    return std::make_unique<A>(name);
}

// A misspelt key would otherwise leave its value at a default without a word.
void only_keys(const json& entry, std::initializer_list<const char*> allowed) {
    // An entry that is a bare name has no keys to check; a kind that needs more is caught by
    // required.
    if (!entry.is_object()) return;
    for (const auto& item : entry.items()) {
        const std::string& key = item.key();
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) !=
            allowed.end())
            continue;
        // Builds the list for the message, such as "name", "length", so the author of the file
        // sees what would have been accepted.
        std::string list;
        for (const char* a : allowed)
            list += (list.empty() ? "\"" : ", \"") + std::string(a) + "\"";
        throw std::invalid_argument("unknown key \"" + key + "\" (an entry of this kind has " +
                                    list + ")");
    }
}

// Returns a reference into the entry, valid only as long as the parsed document. A bare name fails
// here too, with the same message as an object that lacks the key; what explains the value to the
// reader of the error.
const json& required(const json& entry, const char* key, const char* what) {
    auto it = entry.is_object() ? entry.find(key) : entry.end();
    if (!entry.is_object() || it == entry.end())
        throw std::invalid_argument(std::string("needs \"") + key + "\": " + what);
    return *it;
}

// Seconds: a number from 0 up, that a float can hold.
float seconds(const json& value, const char* key) {
    if (!value.is_number())
        throw std::invalid_argument(std::string("\"") + key + "\" is a number of seconds, found " +
                                    value.dump());
    // Compared before it becomes a float: a double beyond a float's range has no float value.
    const double d = value.get<double>();
    // Written as negated comparisons so that a NaN fails as well. A value of 1e39 fits a double
    // but is above the largest float, about 3.4e38, and is refused here before the cast below.
    if (!(d >= 0) || !(d <= std::numeric_limits<float>::max()))
        throw std::invalid_argument(std::string("\"") + key +
                                    "\" is a number of seconds from 0 up, found " + value.dump());
    return static_cast<float>(d);
}

// A clip plays a WAV file of the assets folder and is as long as the file; a clip without a
// file is silent and says how long it lasts.
std::unique_ptr<Asset> make_clip(const std::string& name, const json& entry,
                                 const std::string& folder) {
    // There are two forms of clip: with "file" the length is read from the file, without it
    // "length" is required. Giving both is an error, because the two could disagree.
    only_keys(entry, {"name", "length", "file"});
    auto file = entry.is_object() ? entry.find("file") : entry.end();
    if (!entry.is_object() || file == entry.end()) {
        const json& length =
            required(entry, "length", "the clip's length in seconds, or a \"file\" to play");
        return std::make_unique<AudioClip>(name, seconds(length, "length"));
    }
    if (entry.contains("length"))
        throw std::invalid_argument(
            "a clip with a \"file\" is as long as its file: leave out \"length\"");
    if (!file->is_string())
        throw std::invalid_argument("\"file\" is the name of a .wav file in the assets folder");
    const std::string file_name = file->get<std::string>();
    // Checked before the name is joined to the folder, so a name that breaks the content rules
    // never reaches the file system. An empty result means the name is good.
    if (auto problem = content_name_problem(file_name); !problem.empty())
        throw std::invalid_argument("bad \"file\" \"" + file_name + "\": " + problem);
    if (fs::path(file_name).extension() != ".wav")
        throw std::invalid_argument("\"file\" \"" + file_name + "\" is not a .wav file");
    const std::string path = (fs::path(folder) / file_name).string();
    try {
        // Reads the sound's info while the assets load, so a missing or malformed file is reported
        // with its entry rather than when the clip is first played.
        const auto length = static_cast<float>(read_sound_info(path).seconds());
        return std::make_unique<AudioClip>(name, length, path);
    } catch (const SoundFileError& e) {
        // Turned into the exception the other checks throw; read_folder then puts the file and
        // entry in front of it.
        throw std::invalid_argument(e.what());
    }
}

std::unique_ptr<Asset> make_timeline(const std::string& name, const json& entry,
                                     const std::string&) {
    only_keys(entry, {"name", "duration"});
    const json& duration = required(entry, "duration", "the timeline's length in seconds");
    return std::make_unique<TimelineAsset>(name, seconds(duration, "duration"));
}

std::unique_ptr<Asset> make_animation(const std::string& name, const json& entry,
                                      const std::string&) {
    only_keys(entry, {"name", "length"});
    const json& length = required(entry, "length", "the animation's length in seconds");
    return std::make_unique<AnimationClip>(name, seconds(length, "length"));
}

std::unique_ptr<Asset> make_controller(const std::string& name, const json& entry,
                                       const std::string&) {
    only_keys(entry, {"name", "states"});
    const json& list = required(entry, "states", "a list of state names, the default first");
    if (!list.is_array() || list.empty())
        throw std::invalid_argument(
            "\"states\" is a list of at least one state name, the default first");
    std::vector<std::string> states;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        const std::string where = "states[" + std::to_string(i) + "]";
        // The type is tested first because get<std::string> throws on any other type, with a
        // message that would not name the position.
        if (!s.is_string() || s.get<std::string>().empty())
            throw std::invalid_argument(where + ": expected a state name, found " + s.dump());
        std::string state = s.get<std::string>();
        // States are looked up by name, so a repeat would add nothing. For ["idle", "idle"] the
        // error names states[1].
        if (std::find(states.begin(), states.end(), state) != states.end())
            throw std::invalid_argument(where + ": \"" + state + "\" is listed twice");
        states.push_back(std::move(state));
    }
    return std::make_unique<AnimatorController>(name, std::move(states));
}

// A colour written as in scene files.
Color color_value(const json& value, const char* key) {
    // The codec wants a context for resolving references to objects, components and assets. A
    // colour refers to none of these, so every lookup here answers with nothing.
    struct NoNames final : LoadContext {
        Id resolve_object(const std::string&) override { return {}; }
        Id resolve_component(const std::string&, const TypeInfo&) override { return {}; }
        const Asset* resolve_asset(const std::type_info&, const std::string&) override {
            return nullptr;
        }
    } none;
    Color c;
    try {
        codec::color()->load(&c, value, none);
    } catch (const LoadError& e) {
        // Puts the key in front, so a bad "emission" can be told from a bad "color".
        throw std::invalid_argument(std::string("\"") + key + "\": " + e.what());
    }
    return c;
}

std::unique_ptr<Asset> make_material(const std::string& name, const json& entry,
                                     const std::string&) {
    only_keys(entry, {"name", "floats", "keywords", "color", "emission", "texture"});
    auto material = std::make_unique<Material>(name);
    // A material given as a bare name keeps the defaults of its class.
    if (!entry.is_object()) return material;
    if (auto it = entry.find("color"); it != entry.end())
        material->color = color_value(*it, "color");
    if (auto it = entry.find("emission"); it != entry.end())
        material->emission = color_value(*it, "emission");
    if (auto it = entry.find("texture"); it != entry.end()) {
        if (!it->is_string() || !content_name_problem(it->get<std::string>()).empty())
            throw std::invalid_argument("\"texture\" is the name of a texture, found " +
                                        it->dump());
        // Kept as a name and not looked up: the texture may be defined in a file read later. A
        // name that matches no texture therefore passes unnoticed here.
        material->texture = it->get<std::string>();
    }
    if (auto it = entry.find("floats"); it != entry.end()) {
        if (!it->is_object())
            throw std::invalid_argument("\"floats\" is an object of property name -> number");
        for (const auto& [property, value] : it->items()) {
            // The number test must come first, since get<double> throws on other types. fabs lets
            // one comparison cover both ends of the float range.
            if (!value.is_number() ||
                !(std::fabs(value.get<double>()) <= std::numeric_limits<float>::max()))
                throw std::invalid_argument("floats \"" + property +
                                            "\": expected a number a float can hold, found " +
                                            value.dump());
            material->set_float(property, static_cast<float>(value.get<double>()));
        }
    }
    if (auto it = entry.find("keywords"); it != entry.end()) {
        if (!it->is_array()) throw std::invalid_argument("\"keywords\" is a list of keyword names");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& k = (*it)[i];
            if (!k.is_string() || k.get<std::string>().empty())
                throw std::invalid_argument("keywords[" + std::to_string(i) +
                                            "]: expected a keyword name, found " + k.dump());
            material->enable_keyword(k.get<std::string>());
        }
    }
    return material;
}

// Ties the key used in asset files to the C++ type under which its assets are stored and to the
// function that builds them. The type must be the one make creates, or find would hand out a
// pointer to something else.
struct Kind {
    const char* key;  // in asset files
    const std::type_info* type;
    Factory make;
};

// One line per kind of asset.
const Kind kinds[] = {
    {"sprites", &typeid(Sprite), named_only<Sprite>},
    {"textures", &typeid(Texture), named_only<Texture>},
    {"clips", &typeid(AudioClip), make_clip},
    {"timelines", &typeid(TimelineAsset), make_timeline},
    {"controllers", &typeid(AnimatorController), make_controller},
    {"materials", &typeid(Material), make_material},
    {"meshes", &typeid(Mesh), named_only<Mesh>},
    {"animations", &typeid(AnimationClip), make_animation},
};

// Returns nullptr for an unknown key, which read_folder reports together with known_kinds.
const Kind* kind_of(std::string_view key) {
    for (const Kind& k : kinds)
        if (key == k.key) return &k;
    return nullptr;
}

std::string known_kinds() {
    std::string out;
    for (const Kind& k : kinds) out += (out.empty() ? "" : ", ") + std::string(k.key);
    return out;
}

}  // namespace

const char* AssetRegistry::kind_name(const std::type_info& kind) {
    // Compares the type_info objects by value, not by address, and matches the exact type: a class
    // derived from a kind is not that kind.
    for (const Kind& k : kinds)
        if (*k.type == kind) return k.key;
    return nullptr;
}

void AssetRegistry::load_folder(const std::string& folder) {
    read_folder(folder, true);
    // Set only after a successful read, since read_folder throws on failure. From then on
    // loaded_assets returns this table and leaves the content root's folder alone, until clear.
    chosen_ = true;
}

// Works in two steps: it builds a whole new table, then swaps it in. folder_required decides
// whether a missing folder is an error or simply gives an empty table.
void AssetRegistry::read_folder(const std::string& folder, bool folder_required) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec)) {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.push_back(entry.path());
        // When the folder cannot be opened the iterator is already at its end, so the loop is
        // skipped and only ec tells this apart from an empty folder.
        if (ec) throw LoadError(folder + ": cannot list the folder: " + ec.message());
    } else if (folder_required) {
        throw LoadError(folder + ": no such folder");
    }
    // Directory order is unspecified. Sorting makes it certain which of two files with the same
    // name in a kind is reported as the duplicate.
    std::sort(files.begin(), files.end());

    // Everything is read into a fresh table first, so a bad file changes nothing.
    decltype(assets_) fresh;
    // Remembers which file defined each asset, just for the duplicate message; it is dropped after
    // the read.
    std::map<std::pair<std::type_index, std::string>, std::string> defined_in;
    for (const fs::path& file : files) {
        const std::string path = file.string();
        json doc = read_scene_file(path);  // the same JSON rules as scene files
        if (!doc.is_object())
            throw LoadError(path + ": expected {\"" + kinds[0].key + "\": [...]}");
        for (const auto& [key, list] : doc.items()) {
            const Kind* kind = kind_of(key);
            if (!kind)
                throw LoadError(path + ": unknown asset kind \"" + key +
                                "\" (known: " + known_kinds() + ")");
            if (!list.is_array()) throw LoadError(path + ": \"" + key + "\" is a list [...]");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const json& entry = list[i];
                const std::string where = path + ": " + key + "[" + std::to_string(i) + "]";
                // A bare name is its own name, so the pointer starts at the entry itself. For an
                // object it moves to the "name" member, or becomes null if there is none.
                const json* name = &entry;
                if (entry.is_object()) {
                    auto it = entry.find("name");
                    name = it == entry.end() ? nullptr : &*it;
                }
                if (!name || !name->is_string())
                    throw LoadError(where + ": expected a name or {\"name\": ...}");
                const std::string n = name->get<std::string>();
                // Names of later kinds become file names; keep every kind to the same rule.
                if (auto problem = content_name_problem(n); !problem.empty())
                    throw LoadError(where + ": bad name \"" + n + "\": " + problem);
                // The kind is part of the key, so a sprite and a texture may both be called
                // "coin", while two sprites may not.
                std::pair<std::type_index, std::string> slot{std::type_index(*kind->type), n};
                if (auto it = defined_in.find(slot); it != defined_in.end())
                    throw LoadError(where + ": \"" + n + "\" is already defined in " + it->second);
                std::unique_ptr<Asset> asset;
                try {
                    asset = kind->make(n, entry, folder);
                } catch (const std::exception& e) {
                    // Wraps whatever the factory threw with its place, for example "a.json:
                    // clips[2]: ...", so callers only have to handle LoadError.
                    throw LoadError(where + ": " + e.what());
                }
                // Asset fields are read as `const Asset*`; a kind must have Asset as its only
                // base so that the two pointers agree.
                if (dynamic_cast<const void*>(asset.get()) !=
                    static_cast<const void*>(asset.get())) {
                    // This is a mistake in a C++ class, not in the content, so it ends the program
                    // instead of becoming a LoadError that a caller might swallow.
                    std::fprintf(stderr,
                                 "pawtown: asset kind \"%s\" must derive from Asset alone\n",
                                 kind->key);
                    std::abort();
                }
                // Copies slot, so it has to come before the next line, which moves from it.
                defined_in.emplace(slot, path);
                fresh.emplace(std::move(slot), std::move(asset));
            }
        }
    }
    // The previous assets are destroyed here, and pointers that find gave out earlier dangle from
    // now on. Nothing before this line touches the members, which is what keeps the registry
    // intact when a file is bad.
    assets_ = std::move(fresh);
    ++generation_;
    folder_ = folder;
}

const Asset* AssetRegistry::find(const std::type_info& kind, std::string_view name) const {
    auto it = assets_.find(
        std::pair<std::type_index, std::string>(std::type_index(kind), std::string(name)));
    // The registry keeps ownership; the pointer lasts until the table is replaced or cleared.
    return it == assets_.end() ? nullptr : it->second.get();
}

// Also forgets that a folder was chosen or tried, so the next call to loaded_assets reads from the
// content root again.
void AssetRegistry::clear() {
    assets_.clear();
    ++generation_;
    folder_.clear();
    chosen_ = false;
    attempted_ = false;
    failure_.clear();
}

AssetRegistry& asset_registry() {
    return Engine::current().assets();
}

const AssetRegistry& loaded_assets() {
    Engine& engine = Engine::current();
    AssetRegistry& r = engine.assets();
    if (r.chosen_) return r;
    const std::string folder = engine.options().content_root + "/assets";
    // Reads once per folder, whether that succeeds or fails. A corrected file is therefore not
    // noticed until clear is called or the content root changes.
    if (!r.attempted_ || r.folder_ != folder) {
        // read_folder keeps the old table when it fails, so the assets of the former folder must
        // be dropped first. The generation goes up here for that, and once more if the read
        // succeeds.
        r.assets_.clear();
        ++r.generation_;
        r.folder_ = folder;
        r.attempted_ = true;
        r.failure_.clear();
        try {
            r.read_folder(folder, false);
        } catch (const LoadError& e) {
            r.failure_ = e.what();
        }
    }
    // Thrown on every call while the failure stands, not just on the one that tried to read.
    if (!r.failure_.empty()) throw LoadError(r.failure_);
    return r;
}

}  // namespace pt::engine

namespace pt {

const Asset* find_asset(const std::type_info& kind, std::string_view name) {
    engine::Engine* e = engine::engine_for("find_asset");
    if (!e) return nullptr;
    try {
        return engine::loaded_assets().find(kind, name);
    } catch (const engine::LoadError& error) {
        // Said once per broken folder; after that the game simply finds no assets.
        std::string& reported = e->assets().reported_failure;
        // Compares with the last message rather than using a flag, so a different failure is
        // logged too.
        if (reported != error.what()) {
            reported = error.what();
            log::error(error.what());
        }
        return nullptr;
    }
}

}  // namespace pt
