// Files the game never reads: a template that no scene of a build list (nor a template such a
// scene uses) refers to, a scene of a build list that nothing opens, and a scene file that no
// build list names. A designer who edits one of them sees no change in the game.
#include <algorithm>
#include <set>

#include "level_flow/menus/LevelScenes.h"
#include "level_flow/world/LoadScene.h"
#include "lint.h"
#include "quest_flow/world/QuestEnvironment.h"

namespace pt::lint {
namespace {

using Scene = ContentModel::Scene;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::vector<fs::path> files_under(const fs::path& folder, bool recursive) {
    std::vector<fs::path> out;
    std::error_code ec;
    auto take = [&](const fs::directory_entry& e) {
        if (e.is_regular_file(ec) && e.path().extension() == ".json") out.push_back(e.path());
    };
    if (recursive)
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec))
            take(*it);
    else
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            take(*it);
    std::sort(out.begin(), out.end());
    return out;
}

void check_templates(const ContentModel& model, const std::set<std::string>& broken,
                     Findings& findings) {
    for (const fs::path& file : files_under(fs::path(findings.root()) / "templates", false)) {
        const std::string name = file.stem().string();
        if (model.template_used(name) || broken.contains(name)) continue;
        findings.add(findings.shown(file) +
                     ": no scene of a build list refers to the template (as \"template:" + name +
                     "\", nor does a template they use), so the game never makes a copy of it and "
                     "a change to it changes nothing: refer to it where it is wanted, or remove "
                     "the file");
    }
}

// The scenes of a flow's build list that the game opens by itself, by index or by name.
bool opened_by_game(const std::string& flow, int index, const std::string& name) {
    if (flow == "level") return index < LevelScenes::OpenedByIndex || name == LevelScenes::City;
    if (flow == "quest") return index < QuestScenes::OpenedByIndex;
    return index == 0;  // a flow of its own starts at its first scene
}

// Every other scene of a build list is a streamed section: a LoadScene volume of the flow must
// name it, or it is never loaded.
void check_streamed(const ContentModel& model, const std::string& flow, Findings& findings) {
    std::set<std::string> streamed;
    for (const Scene* s : model.flow(flow))
        each_object(*s, [&](const GameObject& o) {
            for (const LoadScene* l : o.get_components<LoadScene>()) streamed.insert(l->sceneName);
        });
    const auto& list = model.list(flow);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string& name = list[i].name;
        if (opened_by_game(flow, index, name) || streamed.contains(name)) continue;
        findings.add(findings.shown(fs::path(findings.root()) / "flows" / (flow + ".json")) +
                     ": scene " + std::to_string(index) + " " + quoted(name) +
                     " is a streamed section (the game opens it neither by its place nor by its "
                     "name), but no LoadScene volume of the " +
                     flow +
                     " flow names it, so it is never loaded: put a trigger with LoadScene "
                     "and \"sceneName\": " +
                     quoted(name) + " where the dog comes near it, or take it off the list");
    }
}

// Scene files of no build list. The tests' own scenes live in scenes/fixtures/.
void check_unlisted(Findings& findings, const std::set<fs::path>& listed) {
    const fs::path scenes = fs::path(findings.root()) / "scenes";
    for (const fs::path& file : files_under(scenes, true)) {
        const fs::path relative = fs::relative(file, findings.root());
        if (*relative.begin() == "scenes" && std::next(relative.begin()) != relative.end() &&
            *std::next(relative.begin()) == "fixtures")
            continue;
        if (listed.contains(relative.lexically_normal())) continue;
        findings.add(findings.shown(file) +
                     ": no build list (flows/*.json) names this scene, so the game never loads "
                     "it: add it to its flow's list (and, for a section of the town, a LoadScene "
                     "volume that names it), or remove the file");
    }
}

}  // namespace

void check_unused(const ContentModel& model, const std::set<std::string>& broken, bool lists_read,
                  Findings& findings) {
    if (model.every_scene_loaded()) check_templates(model, broken, findings);
    std::set<fs::path> listed;
    for (const std::string& flow : model.flows()) {
        check_streamed(model, flow, findings);
        for (const auto& entry : model.list(flow))
            listed.insert(fs::path(entry.file).lexically_normal());
    }
    if (lists_read && model.every_list_read()) check_unlisted(findings, listed);
}

}  // namespace pt::lint
