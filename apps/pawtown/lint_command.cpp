// pawtown lint: checks a content folder the way the game will meet it. Both front ends' build
// lists (flows/level.json, flows/quest.json) must be there; every scene of every build list
// (flows/*.json) is booted on its own in a fresh headless engine and must come up without an
// error line; every template must load; every picture and mesh an asset
// list names must be there; every tag a trigger waits for must be carried by some object, and
// every streamed section must be a scene of its build list. Each problem is one line naming
// the file, the object and the field; the exit status is 1 when there is any.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/log_tap.h"
#include "engine/scene_file.h"
#include "engine/settings_store.h"
#include "options.h"
#include "platform/log.h"
#include "platform/reflect.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Frames each scene runs after it is booted: enough for the additive loads its creation asks
// for and for the first-frame calls of what they bring.
constexpr int boot_frames = 3;

// Fields whose text names a tag that some object must carry, or the trigger never fires.
struct TagField {
    const char* component;
    const char* field;
};
constexpr TagField tag_fields[] = {
    {"Targets", "targetTag"}, {"TriggerEntreExit", "targetTag"}, {"Cookiestrigger", "tagg"}};

// The game's two front ends; a content folder the game plays has a build list for each.
constexpr const char* game_flows[] = {"level", "quest"};

// Fields whose text names a scene of the build list, loaded by name.
constexpr TagField scene_fields[] = {{"LoadScene", "sceneName"}};

class Lint {
  public:
    explicit Lint(std::string root) : root_(std::move(root)) {}

    int run() {
        check_assets();
        check_templates();
        for (const fs::path& flow : build_lists()) check_flow(flow);
        for (const std::string& problem : problems_) std::fprintf(stderr, "%s\n", problem.c_str());
        if (problems_.empty()) {
            std::printf("pawtown lint: %s is clean\n", root_.c_str());
            return 0;
        }
        std::fprintf(stderr, "pawtown lint: %zu problem%s\n", problems_.size(),
                     problems_.size() == 1 ? "" : "s");
        return 1;
    }

  private:
    // A settings store of the lint's own in a temporary folder, so booting a scene never reads
    // nor writes the player's.
    class ScratchStore {
      public:
        ScratchStore() {
            std::string pattern = (fs::temp_directory_path() / "pawtown-lint-XXXXXX").string();
            if (!mkdtemp(pattern.data())) return;
            folder_ = pattern;
            store_.open((folder_ / "settings.db").string());
        }
        ~ScratchStore() {
            store_.close();
            std::error_code ec;
            if (!folder_.empty()) fs::remove_all(folder_, ec);
        }
        ScratchStore(const ScratchStore&) = delete;
        ScratchStore& operator=(const ScratchStore&) = delete;
        pt::engine::SettingsStore& store() { return store_; }

      private:
        fs::path folder_;
        pt::engine::SettingsStore store_;
    };

    static std::vector<fs::path> sorted_files(const fs::path& folder, const std::string& ext) {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && it->path().extension() == ext) out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The build lists to check: the game's two front ends and any other flows/NAME.json. One
    // that is missing, is not a file or cannot be read is a problem named by its file: the
    // game could not play that flow.
    std::vector<fs::path> build_lists() {
        const fs::path folder = fs::path(root_) / "flows";
        std::set<fs::path> lists;
        for (const char* flow : game_flows) lists.insert(folder / (std::string(flow) + ".json"));
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json") lists.insert(it->path());
        std::vector<fs::path> readable;
        for (const fs::path& list : lists) {
            const std::string flow = list.stem().string();
            const fs::file_status status = fs::status(list, ec);
            if (!fs::exists(status)) {
                problem(shown(list) + ": no build list: the " + flow + " flow has no scenes");
            } else if (!fs::is_regular_file(status)) {
                problem(shown(list) + ": not a file, so the " + flow + " flow has no build list");
            } else if (std::ifstream in(list); !in) {
                problem(shown(list) + ": the " + flow +
                        " flow's build list cannot be read: " + std::strerror(errno));
            } else {
                readable.push_back(list);
            }
        }
        return readable;
    }

    std::string shown(const fs::path& file) const {
        std::error_code ec;
        fs::path relative = fs::relative(file, fs::path(root_).parent_path(), ec);
        return ec || relative.empty() ? file.string() : relative.string();
    }

    void problem(std::string text) { problems_.push_back(std::move(text)); }

    // The file as JSON, or null after saying why it is not.
    json read_json(const fs::path& file) {
        try {
            return pt::engine::read_scene_file(file.string());
        } catch (const std::exception& e) {
            problem(e.what());
            return nullptr;
        }
    }

    pt::engine::EngineOptions engine_options(pt::engine::SettingsStore& store) const {
        pt::engine::EngineOptions options;
        options.content_root = root_;
        options.store = &store;
        return options;
    }

    // Pictures and meshes are read only when drawn; a missing one would show first in the window.
    void check_assets() {
        const struct {
            const char* kind;
            const char* folder;
            const char* ext;
        } files[] = {{"sprites", "images", ".png"},
                     {"textures", "images", ".png"},
                     {"meshes", "meshes", ".obj"}};
        for (const fs::path& list : sorted_files(root_ + "/assets", ".json")) {
            const json doc = read_json(list);
            if (!doc.is_object()) continue;
            for (const auto& f : files) {
                auto entries = doc.find(f.kind);
                if (entries == doc.end() || !entries->is_array()) continue;
                for (std::size_t i = 0; i < entries->size(); ++i) {
                    const json& e = (*entries)[i];
                    const json name = e.is_object() ? e.value("name", json()) : e;
                    if (!name.is_string()) continue;  // the registry names that one itself
                    const fs::path file =
                        fs::path(root_) / "assets" / f.folder / (name.get<std::string>() + f.ext);
                    if (!fs::is_regular_file(file))
                        problem(shown(list) + ": " + f.kind + "[" + std::to_string(i) + "] \"" +
                                name.get<std::string>() + "\": no file " + shown(file));
                }
            }
        }
    }

    void check_templates() {
        ScratchStore store;
        pt::engine::Engine engine(engine_options(store.store()));
        for (const fs::path& file : sorted_files(root_ + "/templates", ".json")) {
            pt::engine::ErrorTap tap;
            try {
                engine.scenes().templates().find(file.stem().string());
            } catch (const std::exception& e) {
                problem(e.what());
            }
            for (const std::string& line : tap.lines) problem(shown(file) + ": " + line);
            collect_tags(read_json(file), template_tags_);
        }
    }

    static void collect_tags(const json& doc, std::set<std::string>& tags) {
        if (!doc.is_object() || !doc.contains("objects")) return;
        std::vector<const json*> todo;
        for (const json& o : doc["objects"]) todo.push_back(&o);
        while (!todo.empty()) {
            const json& o = *todo.back();
            todo.pop_back();
            if (!o.is_object()) continue;
            if (auto tag = o.find("tag"); tag != o.end() && tag->is_string())
                tags.insert(tag->get<std::string>());
            if (auto children = o.find("children"); children != o.end() && children->is_array())
                for (const json& c : *children) todo.push_back(&c);
        }
    }

    struct Flow {
        std::string name;
        std::set<std::string> tags;
        std::set<std::string> scenes;
    };

    void check_flow(const fs::path& flow_file) {
        const std::string flow = flow_file.stem().string();
        ScratchStore list_store;
        std::vector<pt::engine::BuildEntry> list;
        {
            pt::engine::ErrorTap tap;
            pt::engine::Engine engine(engine_options(list_store.store()));
            if (!engine.scenes().use_flow(flow)) {
                for (const std::string& line : tap.lines) problem(shown(flow_file) + ": " + line);
                return;
            }
            list = engine.scenes().build_list();
        }
        Flow f{flow, template_tags_, {}};
        std::vector<json> docs;
        for (const auto& entry : list) {
            f.scenes.insert(entry.name);
            docs.push_back(read_json(fs::path(root_) / entry.file));
            collect_tags(docs.back(), f.tags);
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            boot(flow_file, static_cast<int>(i), list[i]);
            check_named(fs::path(root_) / list[i].file, docs[i], f);
        }
    }

    // Opens scene `index` as the game would (a single load, then a few frames) and keeps every
    // error line it writes.
    void boot(const fs::path& flow_file, int index, const pt::engine::BuildEntry& entry) {
        ScratchStore store;
        pt::engine::ErrorTap tap;
        try {
            pt::engine::Engine engine(engine_options(store.store()));
            if (!engine.scenes().use_flow(flow_file.stem().string())) return;
            engine.scenes().load(index, pt::LoadMode::single);
            engine.scenes().end_of_frame();
            engine.run_frames(boot_frames);
        } catch (const std::exception& e) {
            problem(shown(flow_file) + ": scene " + std::to_string(index) + " (" + entry.name +
                    "): " + e.what());
        }
        for (const std::string& line : tap.lines)
            problem(shown(flow_file) + ": scene " + std::to_string(index) + " (" + entry.name +
                    ", " + entry.file + "): " + line);
    }

    // The value of a component's field as the file has it, else as a new component has it.
    static json field_value(const json& component, const std::string& type, const char* field) {
        if (auto fields = component.find("fields");
            fields != component.end() && fields->is_object() && fields->contains(field))
            return (*fields)[field];
        const pt::TypeInfo* info = pt::find_type(type);
        const pt::FieldInfo* f = info ? info->find_field(field) : nullptr;
        if (!f) return nullptr;
        std::unique_ptr<pt::Component> fresh = info->create();
        return f->codec->save(f->address(fresh.get()));
    }

    // Tags and scene names that components of the file wait for.
    void check_named(const fs::path& file, const json& doc, const Flow& flow) {
        if (!doc.is_object() || !doc.contains("objects")) return;
        struct Item {
            const json* object;
            std::string path;
        };
        std::vector<Item> todo;
        for (auto it = doc["objects"].rbegin(); it != doc["objects"].rend(); ++it)
            todo.push_back({&*it, it->value("name", "")});
        while (!todo.empty()) {
            const Item item = todo.back();
            todo.pop_back();
            const json& o = *item.object;
            if (auto components = o.find("components");
                components != o.end() && components->is_array())
                for (const json& c : *components) check_component(file, item.path, c, flow);
            if (auto children = o.find("children"); children != o.end() && children->is_array())
                for (auto it = children->rbegin(); it != children->rend(); ++it)
                    todo.push_back({&*it, item.path + "/" + it->value("name", "")});
        }
    }

    void check_component(const fs::path& file, const std::string& path, const json& c,
                         const Flow& flow) {
        const std::string type = c.value("type", "");
        auto where = [&](const char* field) {
            return shown(file) + ": object \"" + path + "\", component " + type + ", field \"" +
                   field + "\": ";
        };
        for (const TagField& t : tag_fields) {
            if (type != t.component) continue;
            const json value = field_value(c, type, t.field);
            if (!value.is_string() || value.get<std::string>().empty()) continue;
            if (!flow.tags.contains(value.get<std::string>()))
                problem(where(t.field) + "no object of the " + flow.name + " flow is tagged \"" +
                        value.get<std::string>() + "\", so nothing can set it off");
        }
        for (const TagField& s : scene_fields) {
            if (type != s.component) continue;
            const json value = field_value(c, type, s.field);
            if (value.is_string() && !flow.scenes.contains(value.get<std::string>()))
                problem(where(s.field) + "no scene \"" + value.get<std::string>() +
                        "\" in the build list of the " + flow.name + " flow");
        }
    }

    std::string root_;
    std::set<std::string> template_tags_;
    std::vector<std::string> problems_;
};

}  // namespace

int lint_command(const Args& args) {
    std::string content;
    pt::cli::Options options("pawtown lint", "",
                             "Checks a content folder: every scene of every build list boots "
                             "without an error line,\nand every template, picture, mesh, tag and "
                             "scene name it uses is there. Each problem\nnames its file, object "
                             "and field; the exit status is 1 when there is any.");
    options.folder("--content", "DIR", "checks DIR instead of the source tree's content folder",
                   content);
    std::vector<std::string> operands;
    if (auto status = options.parse(args, operands)) return *status;
    if (!operands.empty())
        return options.usage_error("unexpected argument \"" + operands[0] + "\"");
    pt::log::set_echo(false);
    return Lint(content.empty() ? pt::engine::default_content_root() : content).run();
}
