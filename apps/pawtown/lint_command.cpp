// pawtown lint: checks a content folder the way the game will meet it. Both front ends' build
// lists (flows/level.json, flows/quest.json) must be there; every scene of every build list
// (flows/*.json) is booted on its own in a fresh headless engine and must come up without an
// error line; every template must load; every picture and mesh an asset
// list names must be there; every tag a trigger waits for must be carried by some object, and
// every streamed section must be a scene of its build list; a scene of quests must reset them
// from its respawner's hook; and no hook may be aimed at an object that removes itself when its
// scene is entered on the way through the flow. Then the scenes are read for what they mean to
// a player (lint.h): what ends each level and where, collectibles and their counters, tasks with
// no way to finish, the flow's wallet copies and level cards, and files nothing uses. Each
// problem is one line naming the file, the object and the field; the exit status is 1 when
// there is any.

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
#include "lint.h"
#include "options.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "signal_stop.h"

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

using pt::lint::ScratchStore;

class Lint {
  public:
    explicit Lint(std::string root) : root_(std::move(root)), findings_(root_) {}

    int run() {
        check_assets();
        check_templates();
        std::vector<std::string> flows;
        for (const fs::path& flow : build_lists()) {
            check_flow(flow);
            flows.push_back(flow.stem().string());
        }
        check_meaning(flows);
        const auto& problems = findings_.lines();
        for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
        if (problems.empty()) {
            std::printf("pawtown lint: %s is clean\n", root_.c_str());
            return 0;
        }
        std::fprintf(stderr, "pawtown lint: %zu problem%s\n", problems.size(),
                     problems.size() == 1 ? "" : "s");
        return 1;
    }

  private:
    // After every engine the checks above made has gone, so that the model's is the current
    // one. A template that does not load is named above, not again as one never used.
    void check_meaning(const std::vector<std::string>& flows) {
        const pt::lint::ContentModel model(root_, flows);
        pt::lint::check_levels(model, findings_);
        pt::lint::check_copies(model, findings_);
        pt::lint::check_unused(model, broken_templates_, lists_read_, findings_);
    }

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
                continue;
            }
            lists_read_ = false;
        }
        return readable;
    }

    std::string shown(const fs::path& file) const { return findings_.shown(file); }

    void problem(std::string text) { findings_.add(std::move(text)); }

    // The file as JSON, or null after saying why it is not.
    json read_json(const fs::path& file) {
        try {
            return pt::engine::read_scene_file(file.string());
        } catch (const std::exception& e) {
            problem(e.what());
            return nullptr;
        }
    }

    // A scene's objects as they load, every field given, so that what an instance of a
    // template changes and what it keeps are checked alike; the file as it stands when it does
    // not load (booting it names why).
    json scene_objects(const fs::path& file) {
        json doc = read_json(file);
        if (doc.is_null()) return doc;
        ScratchStore store;
        pt::engine::ErrorTap quiet;
        try {
            pt::engine::Engine engine(engine_options(store.store()));
            return pt::engine::loaded_objects(engine.world(), engine.scenes().templates(),
                                              file.string());
        } catch (const std::exception&) {
            return doc;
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
                    // A mesh with a skeleton is a glTF file of the same name.
                    const fs::path skinned = fs::path(file).replace_extension(".gltf");
                    const bool mesh = std::string_view(f.kind) == "meshes";
                    if (!fs::is_regular_file(file) && !(mesh && fs::is_regular_file(skinned)))
                        problem(shown(list) + ": " + f.kind + "[" + std::to_string(i) + "] \"" +
                                name.get<std::string>() + "\": no file " + shown(file) +
                                (mesh ? " or " + shown(skinned) : std::string()));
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
                broken_templates_.insert(file.stem().string());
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
            docs.push_back(scene_objects(fs::path(root_) / entry.file));
            collect_tags(docs.back(), f.tags);
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            boot(flow_file, static_cast<int>(i), list[i]);
            check_named(fs::path(root_) / list[i].file, docs[i], f);
        }
        check_way_in(flow_file, list);
    }

    // A hook field of a component in an entered scene, as it read before the scene's first
    // frames: its targets by path.
    struct HookField {
        pt::Id component;
        std::string object, type;
        const pt::FieldInfo* field;
        json before;
    };

    // Hooks aimed at an object that removes itself on the way in. What outlives scene changes
    // (the sound managers, the wallet, the video service) keeps its first copy, and a later
    // scene's copy removes itself as it comes in, so a hook wired to that copy does nothing.
    // The flow is played as a player could meet it: scene 0 as the game starts, then every
    // scene of the build list in turn, twice over, so that each is entered again with every
    // object the flow keeps alive. Error lines on the way are the boot check's to report.
    void check_way_in(const fs::path& flow_file, const std::vector<pt::engine::BuildEntry>& list) {
        ScratchStore store;
        pt::engine::ErrorTap quiet;
        std::set<std::string> said;
        try {
            pt::engine::Engine engine(engine_options(store.store()));
            if (!engine.scenes().use_flow(flow_file.stem().string())) return;
            auto enter = [&](int index) {
                engine.scenes().load(index, pt::LoadMode::single);
                engine.scenes().end_of_frame();
            };
            enter(0);
            engine.run_frames(boot_frames);
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    pt::lint::stop_if_asked();
                    enter(static_cast<int>(i));
                    std::vector<HookField> hooks = hook_fields(engine, static_cast<int>(i));
                    engine.run_frames(boot_frames);
                    for (const HookField& h : hooks)
                        report_gone_targets(engine, fs::path(root_) / list[i].file,
                                            flow_file.stem().string(), h, said);
                }
            }
        } catch (const std::exception&) {
            // A scene that throws on the way is reported by the boot check.
        }
    }

    // Every hook field (or list or record that may hold hooks) of the entered scene's objects.
    static std::vector<HookField> hook_fields(pt::engine::Engine& engine, int build_index) {
        std::vector<HookField> out;
        std::vector<const pt::GameObject*> todo;
        for (const auto& scene : engine.world().scenes())  // in file order, from the back
            if (scene->live && scene->build_index == build_index)
                for (auto it = scene->roots.rbegin(); it != scene->roots.rend(); ++it)
                    todo.push_back(*it);
        while (!todo.empty()) {
            const pt::GameObject& o = *todo.back();
            todo.pop_back();
            for (const auto& c : o.components()) {
                for (const pt::FieldInfo& f : c->type().fields) {
                    const std::string kind = f.codec->kind();
                    if (kind != "event_hook" && kind != "array" && kind != "record") continue;
                    json before = f.codec->save(f.address(c.get()));
                    if (before.dump().find("\"operation\"") == std::string::npos) continue;
                    out.push_back({c->id(), o.path(), c->type().name, &f, std::move(before)});
                }
            }
            for (int k = o.transform().child_count(); k-- > 0;)
                todo.push_back(&o.transform().child(k).game_object());
        }
        return out;
    }

    // Calls of the hook field whose target was there when the scene came in and is gone now.
    void report_gone_targets(pt::engine::Engine& engine, const fs::path& file,
                             const std::string& flow, const HookField& h,
                             std::set<std::string>& said) {
        pt::Component* c = engine.world().find_component(h.component);
        if (!c) return;  // went itself, with its hooks
        const json after = h.field->codec->save(h.field->address(c));
        std::vector<std::pair<std::string, const json*>> gone;
        find_gone(h.before, after, "", gone);
        for (const auto& [at, call] : gone) {
            const std::string line =
                shown(file) + ": object \"" + h.object + "\", component " + h.type + ", field \"" +
                h.field->name + "\": the call at " + at + " (" + call->value("component", "") +
                "." + call->value("operation", "") + ") is aimed at \"" +
                call->value("target", "") +
                "\", which removes itself when the scene is entered (a second copy of an object "
                "the " +
                flow + " flow keeps from an earlier scene), so it does nothing";
            if (said.insert(line).second) problem(line);
        }
    }

    // Walks a field as it was saved before and after, collecting calls whose target went.
    static void find_gone(const json& before, const json& after, const std::string& at,
                          std::vector<std::pair<std::string, const json*>>& gone) {
        if (before.is_array() && after.is_array()) {
            for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
                find_gone(before[i], after[i], at + "[" + std::to_string(i) + "]", gone);
        } else if (before.is_object() && after.is_object()) {
            const auto target = before.find("target");
            if (before.contains("operation") && target != before.end() && target->is_string() &&
                after.value("target", json()).is_null()) {
                gone.push_back({at, &before});
                return;
            }
            for (const auto& [key, value] : before.items())
                if (after.contains(key)) find_gone(value, after[key], at + "." + key, gone);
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

    // Tags and scene names that components of the file wait for, and the quests' reset.
    void check_named(const fs::path& file, const json& doc, const Flow& flow) {
        if (!doc.is_object() || !doc.contains("objects")) return;
        struct Item {
            const json* object;
            std::string path;
        };
        std::vector<Item> respawners;
        bool has_quests = false;
        std::vector<Item> todo;
        for (auto it = doc["objects"].rbegin(); it != doc["objects"].rend(); ++it)
            todo.push_back({&*it, it->value("name", "")});
        while (!todo.empty()) {
            const Item item = todo.back();
            todo.pop_back();
            const json& o = *item.object;
            if (auto components = o.find("components");
                components != o.end() && components->is_array())
                for (const json& c : *components) {
                    check_component(file, item.path, c, flow);
                    const std::string type = c.value("type", "");
                    has_quests = has_quests || type == "QuestManager";
                    if (type == "Respawner") respawners.push_back({&c, item.path});
                }
            if (auto children = o.find("children"); children != o.end() && children->is_array())
                for (auto it = children->rbegin(); it != children->rend(); ++it)
                    todo.push_back({&*it, item.path + "/" + it->value("name", "")});
        }
        if (has_quests)
            for (const Item& r : respawners) check_quest_reset(file, r.path, *r.object);
    }

    // In a scene of quests the dog's death abandons the quest in progress and makes the next
    // one pay silver, through the respawner's reset hook; without the call the death changes
    // nothing of the quests.
    void check_quest_reset(const fs::path& file, const std::string& path, const json& respawner) {
        const json calls = field_value(respawner, "Respawner", "on_reset");
        if (calls.is_array())
            for (const json& call : calls)
                if (call.is_object() && call.value("component", "") == "QuestManager" &&
                    call.value("operation", "") == "OnSceneReset")
                    return;
        problem(shown(file) + ": object \"" + path +
                "\", component Respawner, field \"on_reset\": the scene has a QuestManager, but "
                "no call of its OnSceneReset, so the dog's death would not reset the quests");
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
    pt::lint::Findings findings_;
    std::set<std::string> template_tags_;
    std::set<std::string> broken_templates_;
    bool lists_read_ = true;  // every build list there is could be read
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
    try {
        return Lint(content.empty() ? pt::engine::default_content_root() : content).run();
    } catch (const pt::lint::Stopped&) {
        return pt::cli::stopped_status("pawtown lint", nullptr).value_or(1);
    }
}
