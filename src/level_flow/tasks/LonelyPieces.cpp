/*
 * Searches a level's object tree once for each kind of piece and logs the pieces that have no
 * partner in time. NameKind has Collect gather pieces and partners with their task numbers, then
 * LiveFor compares those numbers. The tree is only read, and the result is log lines alone. Task
 * numbers count from 0 inside and from 1 in the messages.
 */
#include "level_flow/tasks/LonelyPieces.h"

#include <string>
#include <vector>

#include "level_flow/world/Cage.h"
#include "level_flow/world/CageTrigger.h"
#include "level_flow/world/CookiesCounter.h"
#include "level_flow/world/Cookiestrigger.h"
#include "level_flow/world/RingCounter.h"
#include "level_flow/world/ringCollectable.h"
#include "platform/log.h"

namespace {

// Outside every task: live from the level's start.
constexpr int NoTask = -1;

// An object and the index of the task it sits in, or NoTask. The pointer is borrowed from the tree
// and used only during the search.
struct Found {
    const pt::GameObject* object;
    int task;
};

// A piece's kind, its partner's, and what the partner needs.
struct Kind {
    const char* piece;
    const char* partner;
    const char* does;    // what the piece would do without its partner
    const char* advice;  // what to add
    // Plain function pointers let one search serve every row, whatever its component types.
    bool (*is_piece)(const pt::GameObject&);
    bool (*is_partner)(const pt::GameObject&);
};

template <class T>
bool Has(const pt::GameObject& o) {
    return o.get_component<T>() != nullptr;
}

// Rows are checked in this order. "does" must read well after both "so" and "so until then";
// "advice" is used only when the level has no partner at all.
const Kind Kinds[] = {
    {"ringCollectable", "RingCounter",
     "passing its rings would count nothing and never end the level",
     "add an object with a RingCounter beside the rings, listing every ring in \"rings\" and "
     "showing the count in \"countText\"",
     Has<ringCollectable>, Has<RingCounter>},
    {"Cookiestrigger", "CookiesCounter", "an item brought there would count nothing",
     "add an object with a CookiesCounter beside the drop point, with one object to show per "
     "item in \"Cookies\" and the count in \"CookiesText\"",
     Has<Cookiestrigger>, Has<CookiesCounter>},
    {"CageTrigger", "Cage", "walking up to the cage would offer nothing",
     "add an object with a Cage that lists the cages in \"cageList\" and their buttons in "
     "\"cageButton\"",
     Has<CageTrigger>, Has<Cage>},
};

// An object that is no task's root keeps the task of its parent. If two tasks name the same root,
// the lower index wins.
int TaskOf(const pt::GameObject& o, const pt::EditorArray<LevelTask>& tasks, int outer) {
    const std::vector<LevelTask>& list = tasks.items();
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].Tasks.get() == &o) return static_cast<int>(k);
    return outer;
}

// Visits a parent before its children, and this order decides which piece a message names. The
// task is passed by value, so one branch cannot affect its siblings.
void Collect(const pt::GameObject& o, int task, const pt::EditorArray<LevelTask>& tasks,
             const Kind& kind, std::vector<Found>& pieces, std::vector<Found>& partners) {
    task = TaskOf(o, tasks, task);
    if (kind.is_piece(o)) pieces.push_back({&o, task});
    if (kind.is_partner(o)) partners.push_back({&o, task});
    const pt::Transform& t = o.transform();
    for (int i = 0; i < t.child_count(); ++i)
        Collect(t.child(i).game_object(), task, tasks, kind, pieces, partners);
}

// A partner is live for a piece when it is outside the tasks, or in the piece's task or an
// earlier one (a finished task's objects are hidden, but its partner stays known).
bool LiveFor(const Found& partner, int task) {
    // For a piece in task index 2, a partner in 1 is live and one in 3 is not. A piece outside the
    // tasks accepts only a partner outside them.
    return partner.task == NoTask || (task != NoTask && partner.task <= task);
}

std::string Where(const pt::GameObject& level, const pt::EditorArray<LevelTask>& tasks, int task) {
    if (task == NoTask) return "outside the tasks of level \"" + level.name() + "\"";
    const pt::GameObject* root = tasks.items()[static_cast<std::size_t>(task)].Tasks.get();
    return "in task " + std::to_string(task + 1) + " of level \"" + level.name() + "\"" +
           (root ? " (\"" + root->path() + "\")" : "");
}

void NameKind(const pt::GameObject& level, const pt::EditorArray<LevelTask>& tasks,
              const Kind& kind) {
    std::vector<Found> pieces, partners;
    Collect(level, NoTask, tasks, kind, pieces, partners);
    std::vector<int> named;
    for (const Found& piece : pieces) {
        // The verdict depends on the task alone, so pieces sharing a task share it and one line
        // speaks for them all.
        bool live = false;
        for (const Found& p : partners) live = live || LiveFor(p, piece.task);
        bool said = false;
        for (int t : named) said = said || t == piece.task;
        if (live || said) continue;
        named.push_back(piece.task);
        int more = 0;
        // The count includes the named piece itself, hence the minus one below: four rings read as
        // "and 3 more like it".
        for (const Found& other : pieces) more += other.task == piece.task ? 1 : 0;
        std::string line =
            piece.object->scene_name() + ": object \"" + piece.object->path() + "\"" +
            (more > 1 ? " (and " + std::to_string(more - 1) + " more like it)" : "") +
            ", component " + kind.piece + ": ";
        // In the second case partners exist but none is live, so the one named always sits in a
        // task. It is the first found in tree order.
        if (partners.empty())
            line += std::string("no ") + kind.partner + " in level \"" + level.name() + "\", so " +
                    kind.does + "; " + kind.advice;
        else
            line += std::string("its ") + kind.partner + " (\"" + partners.front().object->path() +
                    "\") comes only " + Where(level, tasks, partners.front().task) +
                    ", after this piece " + Where(level, tasks, piece.task) + ", so until then " +
                    kind.does + "; move the " + kind.partner + " into this piece's task";
        pt::log::error(line);
    }
}

}  // namespace

void NameLonelyPieces(const pt::GameObject& level, const pt::EditorArray<LevelTask>& tasks) {
    for (const Kind& kind : Kinds) NameKind(level, tasks, kind);
}
