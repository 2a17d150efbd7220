// The designer's tools: `pawtown lint` finds what would break a level before anyone plays it,
// naming file, object and field, and `pawtown components` is what docs/level-design.md lists.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pt::testing::Outcome;
using pt::testing::TempDir;
using ::testing::HasSubstr;

// Takes the arguments by value because it puts the executable's path at the front and then moves
// the whole list into run_process. Callers pass just the subcommand and its flags, for example
// {"components", "--game"}, and get back the exit code and both output streams.
Outcome pawtown(std::vector<std::string> args, const TempDir& scratch) {
    args.insert(args.begin(), PAWTOWN_EXE);
    return pt::testing::run_process(std::move(args), scratch.path());
}

// Lint's verdict on a broken folder: exit 1, each of `said` among its lines, and the count of
// problems last; with nothing said, the folder is clean.
void expect_lint_says(const Outcome& run, const std::vector<std::string>& said, int problems = 1) {
    // An empty list turns the check round to exit 0, with stderr printed on failure. The problems
    // argument is not looked at here, so clean cases can leave it at its default of 1.
    if (said.empty()) {
        EXPECT_EQ(run.code, 0) << run.err;
        return;
    }
    EXPECT_EQ(run.code, 1);
    for (const std::string& s : said) EXPECT_THAT(run.err, HasSubstr(s));
    // The prefix and the line end pin the number on both sides. Without the prefix "2 problems"
    // would also match inside "12 problems", and without the newline "1 problem" would match the
    // start of "1 problems".
    EXPECT_THAT(run.err, HasSubstr("pawtown lint: " + std::to_string(problems) +
                                   (problems == 1 ? " problem\n" : " problems\n")));
}

// A content folder of both flows, the level flow with a yard scene; each case breaks one thing
// in it.
struct Yard {
    // Each test case builds its own Yard, so files written for one case can't leak into the next.
    TempDir dir;
    // The folder must lint clean as written here. Cases expect an exact number of problems, so a
    // flaw in this base would be added to the count in nearly every test that uses it.
    Yard() {
        // The order of this list matters: Yard is scene 0 and Shed scene 1. The wallet tests rely
        // on the yard's copy being met first, and one case expects the text "scene 0 (Yard,
        // scenes/yard.json)".
        dir.write("content/flows/level.json",
                  R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"},
                                 {"name": "Shed", "file": "scenes/shed.json"}]})");
        dir.write("content/scenes/shed.json", R"({"objects": [{"name": "Roof"}]})");
        dir.write("content/flows/quest.json",
                  R"({"scenes": [{"name": "Meadow", "file": "scenes/meadow.json"}]})");
        dir.write("content/scenes/meadow.json", R"({"objects": [{"name": "Grass"}]})");
        // A sprite name stands for images/<name>.png under assets, so "Paw" needs the file written
        // next. The case that lists "Bone" without a file expects the complaint to mention
        // images/Bone.png.
        dir.write("content/assets/yard.json", R"({"sprites": ["Paw"]})");
        // Four bytes are no complete picture, yet the clean test expects them to be enough: what
        // counts for this check is that the file is there. The hex escape ends at P, which is not
        // a hex digit.
        dir.write("content/assets/images/Paw.png", "\x89PNG");
        scene(R"({"name": "Dog", "tag": "Player"})");
    }
    // The yard scene with these root objects.
    void scene(const std::string& objects) const {
        // Expects JSON objects separated by commas, without the surrounding brackets. The whole
        // file is replaced, so a caller that still needs something tagged Player has to list the
        // Dog again.
        dir.write("content/scenes/yard.json", R"({"objects": [)" + objects + "]}");
    }
    std::string content() const { return (dir.path() / "content").string(); }
};

// The shipped content is linted by its own CTest entry (content_lint).
TEST(ContentLint, AFolderWithNothingWrongIsClean) {
    Yard yard;
    const Outcome clean = pawtown({"lint", "--content", yard.content()}, yard.dir);
    EXPECT_EQ(clean.code, 0) << clean.err;
    // The good verdict goes to stdout, while problems are read from stderr in the other tests.
    // Checking the text as well as exit 0 shows that lint really reached a verdict.
    EXPECT_THAT(clean.out, HasSubstr("is clean"));
}

TEST(ContentLint, EachProblemIsNamedByFileObjectAndField) {
    // Deliberately unfinished JSON: it stops after a comma inside Gate's component list. The case
    // that uses it appends the last component and then "]}" to close the list and the object.
    const std::string gate = R"({"name": "Dog", "tag": "Player"},
        {"name": "Gate", "components": [
          {"type": "BoxCollider", "fields": {"is_trigger": true}},)";
    struct Case {
        const char* what;
        std::string objects;         // the yard scene's roots; empty keeps the plain yard
        // file and text go together: text is read just when file is set, so a case gives both or
        // neither.
        const char* file = nullptr;  // another file to write, relative to content/
        const char* text = nullptr;  // and its text
        std::vector<std::string> said;
    };
    // Expected texts name the object as the scene knows it, not as the template does: the
    // template's root is called Spot, but the placed object Gate is the one blamed. Nested objects
    // are given by path, as in "Streets/North". The last case differs in kind, since its text is
    // an error line written while scene 0 boots and so names the scene by number, name and file.
    const std::vector<Case> cases = {
        {"a trigger waits for a tag no object carries",
         gate + R"({"type": "Targets", "fields": {"targetTag": "Animal"}}]})",
         nullptr,
         nullptr,
         {"scenes/yard.json: object \"Gate\", component Targets, field \"targetTag\": no object "
          "of the level flow is tagged \"Animal\""}},
        {"a placed template's trigger waits for a tag no object carries",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Gate", "template": "Spot"})",
         "templates/Spot.json",
         R"({"objects": [{"name": "Spot", "components": [
            {"type": "BoxCollider", "fields": {"is_trigger": true}},
            {"type": "Targets", "fields": {"targetTag": "Animal"}}]}]})",
         {"scenes/yard.json: object \"Gate\", component Targets, field \"targetTag\": no "
          "object of the level flow is tagged \"Animal\""}},
        {"a delivery waits for a tag no object carries",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Kennel", "components": [
            {"type": "Cookiestrigger", "fields": {"tagg": "Toy"}}]})",
         nullptr,
         nullptr,
         {"object \"Kennel\", component Cookiestrigger, field \"tagg\"", "\"Toy\""}},
        {"a streamed section that is not in the build list",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Streets", "children": [{"name": "North",
            "components": [{"type": "LoadScene", "fields": {"sceneName": "Nort"}}]}]})",
         nullptr,
         nullptr,
         {"object \"Streets/North\", component LoadScene, field \"sceneName\": no scene "
          "\"Nort\""}},
        {"a hook that calls an object that is not there",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Canvas", "children": [{"name": "Ok",
            "components": [{"type": "Button", "fields": {"on_click": [
              {"target": "Gate", "component": "Activation", "operation": "show"}]}}]}]})",
         nullptr,
         nullptr,
         {"yard.json", "Canvas/Ok", "on_click", "Gate"}},
        {"a picture the asset list names is missing",
         "",
         "assets/more.json",
         R"({"sprites": ["Bone"]})",
         {"assets/more.json: sprites[0] \"Bone\": no file", "images/Bone.png"}},
        {"a template that does not load",
         "",
         "templates/Bone.json",
         R"({"objects": [{"name": "Bone", "components": [{"type": "Sniffer"}]}]})",
         {"templates/Bone.json", "object \"Bone\"", "Sniffer"}},
        {"a scene of quests whose respawner would not reset them",
         R"({"name": "Dog", "tag": "Player", "components": [{"type": "AnimalStats"}]},
            {"name": "Quests", "active": false, "components": [{"type": "QuestManager"}]},
            {"name": "Respawn", "components": [{"type": "Respawner", "fields": {"player": "Dog"}}]})",
         nullptr,
         nullptr,
         {"scenes/yard.json: object \"Respawn\", component Respawner, field \"on_reset\": the "
          "scene has a QuestManager, but no call of its OnSceneReset"}},
        {"a scene that writes an error line when it boots",
         R"({"name": "Dog", "tag": "Player"}, {"name": "Rig", "components": [
            {"type": "CameraManager"}]})",
         nullptr,
         nullptr,
         {"scene 0 (Yard, scenes/yard.json)", "There is No Camera Taged"}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to any failure below, which would otherwise point at the
        // same loop line for every case.
        SCOPED_TRACE(c.what);
        Yard yard;
        if (!c.objects.empty()) yard.scene(c.objects);
        // Written after the yard scene, and relative to content/, so a case can add a file such as
        // templates/Bone.json beside the standard ones.
        if (c.file) yard.dir.write(std::string("content/") + c.file, c.text);
        expect_lint_says(pawtown({"lint", "--content", yard.content()}, yard.dir), c.said);
    }
}

// The yard (scene 0) and the shed each bring a wallet, which keeps its first copy: a later
// copy removes itself as its scene comes in, and a hook wired to it does nothing. Going back
// to the yard brings its copy in second too.
TEST(ContentLint, AHookAimedAtACopyThatRemovesItselfOnTheWayInIsNamed) {
    const std::string wallet =
        R"({"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]})";
    // Builds a Canvas whose child Buy has one click hook. The call argument is a piece of JSON
    // without braces, holding the component and operation pairs. button("Wallet", coins) gives
    // on_click the single entry target "Wallet", component "StoreScriptHandler", operation
    // "getTotalEarnedCoins", and the problem is then reported at "Canvas/Buy".
    auto button = [](const std::string& target, const std::string& call) {
        return R"({"name": "Canvas", "children": [{"name": "Buy", "components": [{"type": "Button",
            "fields": {"on_click": [{"target": ")" +
               target + "\", " + call + "}]}}]}]}";
    };
    const std::string coins =
        R"("component": "StoreScriptHandler", "operation": "getTotalEarnedCoins")";
    struct Case {
        const char* what;
        std::string yard, shed;         // the two scenes' root objects
        std::vector<std::string> said;  // empty: clean
    };
    // The second case has a wallet in the yard alone: the copy kept from the first visit makes the
    // yard's own copy the second one on return, so yard.json is blamed. The third shows that
    // copies are matched by their component and not by name, since Till still counts as a second
    // Wallet. The last aims at an Activation on Shelf, which has no earlier copy, and so is clean.
    const std::vector<Case> cases = {
        {"the shed's button calls the shed's own copy",
         wallet,
         wallet + "," + button("Wallet", coins),
         {"scenes/shed.json: object \"Canvas/Buy\", component Button, field \"on_click\": the "
          "call at [0] (StoreScriptHandler.getTotalEarnedCoins) is aimed at \"Wallet\", which "
          "removes itself when the scene is entered (a second copy of an object the level flow "
          "keeps from an earlier scene), so it does nothing"}},
        {"the first scene's button, once the player comes back to it",
         wallet + "," + button("Wallet", coins),
         R"({"name": "Roof"})",
         {"scenes/yard.json: object \"Canvas/Buy\"", "aimed at \"Wallet\""}},
        {"a copy under another name",
         wallet,
         R"({"name": "Till", "components": [{"type": "StoreScriptHandler"}]},)" +
             button("Till", coins),
         {"scenes/shed.json: object \"Canvas/Buy\"", "aimed at \"Till\""}},
        {"a button aimed at an object that stays",
         wallet,
         R"({"name": "Shelf", "components": [{"type": "Activation"}]},)" +
             button("Shelf", R"("component": "Activation", "operation": "show")"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        // The comma after the Dog means c.yard has to hold at least one object, or the JSON would
        // be broken.
        yard.scene(R"({"name": "Dog", "tag": "Player"},)" + c.yard);
        yard.dir.write("content/scenes/shed.json", R"({"objects": [)" + c.shed + "]}");
        expect_lint_says(pawtown({"lint", "--content", yard.content()}, yard.dir), c.said);
    }
}

// ---- What a level means -------------------------------------------------------------------

// A level of two tasks in the yard: walk through the gate, which moves the list on, then run
// through two rings, whose counter ends the level. Each case changes one thing in it.
const json kWalk = json::parse(R"({"name": "Walk", "active": false, "components": [
    {"type": "LevelModel_Handler"},
    {"type": "TaskHandeler", "enabled": false, "fields": {"levelTask": [
      {"TaskDiscription": "Go to the gate", "Tasks": "Walk/Gate"},
      {"TaskDiscription": "Run through the rings", "Tasks": "Walk/Rings"}]}}],
  "children": [
    {"name": "Gate", "active": false, "components": [
      {"type": "BoxCollider", "fields": {"is_trigger": true}},
      {"type": "Targets", "fields": {"OntriggerEnter": [
        {"target": "Walk", "component": "TaskHandeler", "operation": "StartNewTask", "arg": 1}]}}]},
    {"name": "Rings", "active": false, "children": [
      {"name": "Counter", "components": [
        {"type": "RingCounter", "fields": {"rings": ["Walk/Rings/Ring0", "Walk/Rings/Ring1"]}}]},
      {"name": "Ring0", "components": [
        {"type": "BoxCollider", "fields": {"is_trigger": true}}, {"type": "ringCollectable"}]},
      {"name": "Ring1", "components": [
        {"type": "BoxCollider", "fields": {"is_trigger": true}}, {"type": "ringCollectable"}]}]}]})");

// Returns a reference into the tree, so callers can edit or replace the child in place. The first
// match wins. An object without children gets a null entry from operator[], the loop then runs
// zero times and the function throws, so a mistyped name in a case fails loudly instead of testing
// an unchanged level.
json& child(json& object, const std::string& name) {
    for (json& c : object["children"])
        if (c["name"] == name) return c;
    throw std::runtime_error("no child " + name);
}
// The same lookup by component type, with the same live reference. Callers index "fields" on the
// result with operator[], which creates the entry when the component has none.
json& component(json& object, const std::string& type) {
    for (json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}
// The live task list, used both to append a task and to overwrite one. Its entries are indexed
// from 0, while lint's messages count tasks from 1: tasks(walk)[1] is "task 2".
json& tasks(json& level) {
    return component(level, "TaskHandeler")["fields"]["levelTask"];
}
// Builds a hook list with one call in it. The inner braces hold pairs that each begin with a
// string, which the JSON library turns into an object, and json::array keeps that object inside a
// list. The call has the same component, operation and arg as Gate's own hook in kWalk, so the
// target is the one thing that can differ.
json hook_to(const std::string& target) {
    return json::array({{{"target", target},
                         {"component", "TaskHandeler"},
                         {"operation", "StartNewTask"},
                         {"arg", 1}}});
}

TEST(ContentLint, WhatALevelMeansIsCheckedTaskByTask) {
    struct Case {
        const char* what;
        // walk is a private copy of kWalk that is not yet in the scene, and roots holds just the
        // Dog at this point. A change edits the level through walk and adds further root objects
        // through roots.
        std::function<void(json& walk, json& roots)> change;
        std::vector<std::string> said;  // empty: clean
        int problems = 1;
    };
    // The first case changes nothing and must be clean, which shows that the problems of the later
    // cases come from their changes. Where one change has two consequences, the count is given:
    // without the RingCounter, passed rings are not counted, and the last task also has no way to
    // finish.
    const std::vector<Case> cases = {
        {"the level as made", [](json&, json&) {}, {}},
        {"a ring counter in the middle of three tasks",
         [](json& walk, json&) {
             // The new third task can complete the level by itself, through the levelComplete of
             // Home. The level therefore still has a proper end, and the one thing left to report
             // is the RingCounter now sitting in task 2 of 3.
             tasks(walk).push_back({{"TaskDiscription", "Go home"}, {"Tasks", "Walk/Home"}});
             walk["children"].push_back(json::parse(R"({"name": "Home", "active": false,
                 "components": [{"type": "BoxCollider", "fields": {"is_trigger": true}},
                   {"type": "Targets", "fields": {"levelComplete": true}}]})"));
         },
         {"scenes/yard.json: object \"Walk/Rings/Counter\", component RingCounter: it completes "
          "the level when its last ring is passed, but it sits in task 2 \"Run through the "
          "rings\", not in the last of the level's 3 tasks (\"levelTask\" of TaskHandeler on "
          "\"Walk\"): the level would end there and task 3 would never run. A RingCounter can "
          "only end a level, so its task must be the last: move task 2 \"Run through the "
          "rings\" to the end of the list"}},
        {"an arrival that completes the level in the first task",
         [](json& walk, json&) {
             // Gate keeps its StartNewTask hook, so task 1 still has a way to move on and the
             // early completion is the single problem expected.
             component(child(walk, "Gate"), "Targets")["fields"]["levelComplete"] = true;
         },
         {"object \"Walk/Gate\", component Targets, field \"levelComplete\": it completes the "
          "level when something tagged \"Player\" comes in, but it sits in task 1 \"Go to the "
          "gate\"",
          "task 2 would never run. Put it in the last task, and have task 1 \"Go to the gate\" "
          "move on instead (a hook calling TaskHandeler.StartNewTask on \"Walk\")"}},
        {"rings without a ring counter",
         [](json& walk, json&) { child(walk, "Rings")["children"].erase(0); },
         {"object \"Walk/Rings/Ring0\", component ringCollectable: 2 rings of \"Walk\" "
          "(Walk/Rings/Ring0 and 1 more) have no RingCounter running when they are passed, so "
          "nothing is counted and the game writes an error line: add a RingCounter to \"Walk\"",
          "task 2 \"Run through the rings\", the last, has no way to finish"},
         2},
        {"rings that come before their counter",
         [](json& walk, json&) {
             // Index 0 is the Counter, 1 and 2 are the rings. Both rings are copied up to the
             // level itself, outside any task, before they are erased below. They can then be
             // passed during task 1, while their counter still waits inside task 2.
             json& rings = child(walk, "Rings")["children"];
             walk["children"].push_back(rings[1]);
             walk["children"].push_back(rings[2]);
             rings.erase(rings.begin() + 1, rings.end());
             // The counter must follow the rings to their new paths, or it would name objects that
             // are gone and the case would show another mistake than the one meant. A braced list
             // of plain strings becomes a JSON array, so the field keeps its type.
             json& counted = component(rings[0], "RingCounter")["fields"]["rings"];
             counted = {"Walk/Ring0", "Walk/Ring1"};
         },
         {"(Walk/Ring0 and 1 more) have no RingCounter running",
          "(the level's counter starts only in a later task)"}},
        {"a counter waiting for more rings than there are",
         [](json& walk, json&) {
             // Gate is a real object, so the reference itself resolves, but it carries no
             // ringCollectable. The counter's list grows to 3 entries against 2 rings in the
             // level, which are the numbers in the expected text.
             component(child(child(walk, "Rings"), "Counter"), "RingCounter")["fields"]["rings"]
                 .push_back("Walk/Gate");
         },
         {"object \"Walk/Rings/Counter\", component RingCounter, field \"rings\": the counter "
          "ends the level at 3 rings, but \"Walk\" holds 2 rings (objects with ringCollectable), "
          "so the level can never be finished"}},
        {"a first task that never moves on",
         [](json& walk, json&) {
             // Removes the hook and leaves the trigger and its Targets component, so the player
             // can still walk in but nothing there moves the list on.
             component(child(walk, "Gate"), "Targets")["fields"].erase("OntriggerEnter");
         },
         {"object \"Walk\", component TaskHandeler, field \"levelTask\": task 1 \"Go to the "
          "gate\" has no way to finish: nothing in \"Walk/Gate\" calls TaskHandeler.StartNewTask "
          "on \"Walk\", so the player is stuck in it"}},
        {"a hook that moves another level's tasks on",
         [](json& walk, json& roots) {
             // Builds a second level that is sound by itself, so that both expected problems come
             // from Walk. It has one task, its rings, and its Gate is dropped because that hook
             // would call StartNewTask on Walk. The copy is taken before Walk's own hook is
             // changed further down.
             json old = walk;
             old["name"] = "Old";
             tasks(old) = json::array({{{"TaskDiscription", "Run"}, {"Tasks", "Old/Rings"}}});
             old["children"].erase(0);
             // Moves the counter's references over to the copy. substr(4) cuts off "Walk", so
             // "Walk/Rings/Ring0" becomes "/Rings/Ring0" and then "Old/Rings/Ring0".
             for (auto& ring : component(child(child(old, "Rings"), "Counter"),
                                         "RingCounter")["fields"]["rings"])
                 ring = "Old" + ring.get<std::string>().substr(4);
             roots.push_back(old);
             // One wrong target gives two problems: the call is aimed at another level's list, and
             // with that task 1 of Walk has nothing left that moves it on.
             component(child(walk, "Gate"), "Targets")["fields"]["OntriggerEnter"] = hook_to("Old");
         },
         {"object \"Walk/Gate\", component Targets, field \"OntriggerEnter\": the call at [0] "
          "(TaskHandeler.StartNewTask) is aimed at \"Old\", not at this level's task list, so "
          "\"Walk\" never moves on from it: aim it at \"Walk\"",
          "task 1 \"Go to the gate\" has no way to finish"},
         2},
        {"a task that shows another object's things",
         [](json& walk, json&) { tasks(walk)[1]["Tasks"] = "Dog"; },
         {"task 2 \"Run through the rings\" names \"Dog\" in \"Tasks\", which is not under "
          "\"Walk\""}},
        {"a lock with only a wrong key",
         [](json& walk, json&) {
             // The replacement keeps the name Rings, because the second task still refers to
             // "Walk/Rings". The task does hold a Pickable, but its tag "Worng" is not the
             // "Correct" that the lock needs, so the case fails on the tag and not for lack of an
             // item.
             child(walk, "Rings") = json::parse(R"({"name": "Rings", "active": false, "children": [
                 {"name": "Lock", "components": [{"type": "BoxCollider", "fields": {"is_trigger": true}},
                   {"type": "lockKey"}]},
                 {"name": "Rusty", "tag": "Worng", "components": [{"type": "SphereCollider"},
                   {"type": "Pickable"}]}]})");
         },
         {"object \"Walk/Rings/Lock\", component lockKey: no Pickable key tagged \"Correct\" lies "
          "in its task 2 \"Run through the rings\", beside \"Walk\"'s tasks or outside the "
          "levels, so the lock can never open and the level never ends"}},
        {"a kennel waiting for a bone left in the task before",
         [](json& walk, json&) {
             // Puts a fitting item in the wrong task: Bone is Pickable and tagged Keys, but lies
             // under Gate in task 1, while the Kennel that waits for Keys is in task 2. A check
             // that searched the whole level would find Bone and miss the problem.
             child(walk, "Gate")["children"] = json::parse(R"([{"name": "Bone", "tag": "Keys",
                 "components": [{"type": "SphereCollider"}, {"type": "Pickable"}]}])");
             child(walk, "Rings") = json::parse(R"({"name": "Rings", "active": false, "children": [
                 {"name": "Kennel", "components": [{"type": "BoxCollider", "fields": {"is_trigger": true}},
                   {"type": "Targets", "fields": {"targetTag": "Keys", "levelComplete": true}}]}]})");
         },
         {"object \"Walk/Rings/Kennel\", component Targets, field \"targetTag\": it waits for an "
          "item tagged \"Keys\", but no Pickable object tagged \"Keys\" lies in its task 2"}},
        {"a delivery counter with fewer items than it counts",
         [](json& walk, json&) {
             // The same Jar is listed twice and both entries count, so the counter waits for 2
             // items. Cookie is the one Pickable object in the level, which gives the "1 item" of
             // the message.
             child(walk, "Rings") = json::parse(R"({"name": "Rings", "active": false, "children": [
                 {"name": "Counter", "components": [{"type": "CookiesCounter", "fields": {
                   "Cookies": ["Walk/Rings/Jar", "Walk/Rings/Jar"]}}]},
                 {"name": "Jar", "components": [{"type": "BoxCollider", "fields": {"is_trigger": true}},
                   {"type": "Cookiestrigger", "fields": {"tagg": "Toy"}}]},
                 {"name": "Cookie", "tag": "Toy", "components": [{"type": "SphereCollider"},
                   {"type": "Pickable"}]}]})");
         },
         {"object \"Walk/Rings/Counter\", component CookiesCounter, field \"Cookies\": the "
          "counter ends the level at 2 items, but \"Walk\" has 1 item to carry in (Pickable "
          "objects tagged \"Keys\" or \"Toy\")"}},
        {"a level the controller's list leaves out",
         [](json&, json& roots) {
             // The list of levels is checked once a GameplayScript_Handler is in the scene. The
             // other cases here have none and are not blamed for it, while this one has a list
             // that is empty.
             roots.push_back(json::parse(R"({"name": "Controller", "active": false, "components": [
                 {"type": "GameplayScript_Handler", "fields": {"Levels": []}}]})"));
         },
         {"object \"Walk\", component TaskHandeler: the level is not in \"Levels\" of "
          "GameplayScript_Handler on \"Controller\", so it is never played"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that edits don't pile up in the shared kWalk.
        json walk = kWalk;
        json roots = json::array({{{"name", "Dog"}, {"tag", "Player"}}});
        // The change has to run before the insert, which copies walk into roots: an edit made to
        // walk afterwards would not reach the scene file.
        c.change(walk, roots);
        // The level goes right behind the Dog and ahead of whatever the change added, so the case
        // with a second level gives the order Dog, Walk, Old.
        roots.insert(roots.begin() + 1, walk);
        Yard yard;
        yard.dir.write("content/scenes/yard.json", json{{"objects", roots}}.dump());
        expect_lint_says(pawtown({"lint", "--content", yard.content()}, yard.dir), c.said,
                         c.problems);
    }
}

// ---- What a flow's scenes must agree on ------------------------------------------------------

json wallet(const std::string& rewards, const std::string& prices = "[0, 500]") {
    // Both arguments are JSON text pasted into the object, so they need their own brackets, as in
    // "[100, 120]". Text that doesn't parse throws here, before lint is run. The default price
    // list lets a case differ in rewards alone.
    return json::parse(R"({"name": "Wallet", "components": [{"type": "StoreScriptHandler",
        "fields": {"rewardPerLevels": )" +
                       rewards + R"(, "costOfProduct": )" + prices + "}}]}");
}

// The level list of a gameplay scene: the yard's level, played by an inactive controller.
json controller() {
    // "Walk" is the root name of kWalk, so this list is right only in a scene that holds that
    // level.
    return json::parse(R"({"name": "Controller", "active": false, "components": [
        {"type": "GameplayScript_Handler", "fields": {"Levels": ["Walk"]}}]})");
}

// A level selection of one card for the yard's one level, as a strip in a drag view.
json selection(int level, bool lock = true, float x = 0, float min_x = 0) {
    // With its defaults and level 0 this is a correct selection; each parameter spoils one thing.
    // level is what the click passes to selectLevel and counts from 0, so card 1 has to pass 0. x
    // is the card's place on the strip, and min_x is how far left the strip may be dragged.
    json card = json::parse(R"({"name": "Card1", "components": [
        {"type": "RectTransform"}, {"type": "Button", "fields": {"on_click": [
          {"target": "Selection", "component": "LevelSelection", "operation": "selectLevel"}]}}],
      "children": [{"name": "Card", "children": [{"name": "Lock"}]}]})");
    // The indexes here follow the order in the literal above: component 0 is the RectTransform and
    // 1 the Button. Reordering the literal would put these values into the wrong component.
    card["components"][0]["fields"]["anchored_position"] = {x, 0};
    card["components"][1]["fields"]["on_click"][0]["arg"] = level;
    // Drops the whole Card child along with the Lock under it, while the card itself and its
    // button stay.
    if (!lock) card.erase("children");
    json canvas =
        json::parse(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Strip", "components": [{"type": "RectTransform"}]},
        {"name": "View", "components": [{"type": "RectTransform"},
          {"type": "ScrollRect", "fields": {"content": "Canvas/Strip"}}]}]})");
    // Child 0 of the Canvas is the Strip and child 1 the View, whose second component is the
    // ScrollRect. The card is put in a list of its own because children has to be an array, even
    // for one entry.
    canvas["children"][0]["children"] = json::array({card});
    canvas["children"][1]["components"][1]["fields"]["min_position"] = {min_x, 0};
    // Returns both root objects as one array, Selection first and Canvas second. The case that
    // empties the strip depends on this order when it reaches for s[1].
    return json::array({json::parse(R"({"name": "Selection", "components": [
        {"type": "LevelSelection", "enabled": false, "fields": {"levelsParent": "Canvas/Strip"}}]})"),
                        canvas});
}

// The yard holds the level and its wallet; the shed another wallet, and maybe the selection.
TEST(ContentLint, AFlowsCopiesOfTheWalletAndItsCardsMustMatchItsLevels) {
    struct Case {
        const char* what;
        json yard, shed;                // root objects besides the dog and the level
        std::vector<std::string> said;  // empty: clean
    };
    const json cards = selection(0);
    // The yard comes first in the build list, so its wallet is the one the others are measured
    // against and shed.json is blamed for a difference. Too few rewards is reported at the yard's
    // copy, with 0 rewards for 1 level. In the drag case the card lies at x = 300, so the strip
    // has to move to -300 to bring it to the middle, but the limit of -100 stops it 200 short.
    const std::vector<Case> cases = {
        {"copies that agree", {wallet("[100]"), controller()}, {wallet("[100]")}, {}},
        {"a reward written in a later scene's copy alone",
         {wallet("[100]"), controller()},
         {wallet("[100, 120]")},
         {"scenes/shed.json: object \"Wallet\", component StoreScriptHandler, field "
          "\"rewardPerLevels\": [100,120] is not what the wallet of content/scenes/yard.json "
          "holds ([100]). The game keeps the first wallet it meets, yard.json's, and this copy "
          "removes itself when its scene comes in, so its values are never paid or shown: write "
          "the same values in every copy (yard.json, shed.json)"}},
        {"a price changed in one copy alone",
         {wallet("[100]"), controller()},
         {wallet("[100]", "[0, 450]")},
         {"scenes/shed.json: object \"Wallet\", component StoreScriptHandler, field "
          "\"costOfProduct\": [0,450] is not what the wallet of content/scenes/yard.json holds "
          "([0,500])"}},
        {"fewer rewards than levels",
         {wallet("[]"), controller()},
         {wallet("[]")},
         {"scenes/yard.json: object \"Wallet\", component StoreScriptHandler, field "
          "\"rewardPerLevels\": 0 rewards for the 1 levels of \"Levels\" of "
          "GameplayScript_Handler on \"Controller\" (content/scenes/yard.json), so completing "
          "level 1 finds no reward to pay: add one reward per level in every copy"}},
        {"the selection's cards", {controller()}, cards, {}},
        {"a level without a card",
         {controller()},
         [] {
             // Built and emptied in a lambda that is called on the spot. The strip itself stays,
             // so levelsParent still finds its object and just the number of cards is wrong: 0 for
             // 1 level.
             json s = selection(0);
             s[1]["children"][0].erase("children");
             return s;
         }(),
         {"scenes/shed.json: object \"Selection\", component LevelSelection, field "
          "\"levelsParent\": \"Canvas/Strip\" holds 0 cards for the 1 levels of \"Levels\" of "
          "GameplayScript_Handler on \"Controller\" (content/scenes/yard.json): level 1 has no "
          "card, so no player can ever choose it"}},
        {"a card that plays another level",
         {controller()},
         selection(1),
         {"object \"Canvas/Strip/Card1\", component Button, field \"on_click\": it is card 1 of "
          "the strip, which the selection opens, locks and highlights as level 1, but its click "
          "calls selectLevel with 1, which plays level 2: call it with 0"}},
        {"a card without its lock",
         {controller()},
         selection(0, false),
         {"object \"Canvas/Strip/Card1\"", "the card has no lock overlay"}},
        {"a strip that does not drag as far as its last card",
         {controller()},
         selection(0, true, 300, -100),
         {"object \"Canvas/View\", component ScrollRect, field \"min_position\": the strip's drag "
          "range stops at x = -100, so card 1 \"Canvas/Strip/Card1\" (x = 300) can never be "
          "dragged to the middle of the screen, and on a narrow screen not onto it: set "
          "min_position x to -300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json yard = json::array({{{"name", "Dog"}, {"tag", "Player"}}, kWalk});
        // Adds the case's objects one by one behind the Dog and the level. Pushing c.yard in one
        // go would nest an array inside the list of objects.
        for (const json& o : c.yard) yard.push_back(o);
        Yard fixture;
        fixture.dir.write("content/scenes/yard.json", json{{"objects", yard}}.dump());
        fixture.dir.write("content/scenes/shed.json", json{{"objects", c.shed}}.dump());
        expect_lint_says(pawtown({"lint", "--content", fixture.content()}, fixture.dir), c.said);
    }
}

// ---- What nothing uses ------------------------------------------------------------------------

TEST(ContentLint, TemplatesAndScenesNothingUsesAreNamed) {
    const std::string bone = R"({"objects": [{"name": "Bone"}]})";
    struct Case {
        const char* what;
        // Written over the standard folder, so an entry such as scenes/shed.json replaces the
        // Yard's own file, while a new name adds one.
        std::vector<std::pair<std::string, std::string>> files;  // relative to content/
        const char* said;                                        // nullptr: clean
    };
    // The night flow shows that build lists beyond level and quest are read too. Its Dusk is scene
    // 0 and is not blamed, though no volume names it; Grove is scene 1 and needs a LoadScene
    // volume. The two night cases differ just in whether Dusk contains that volume, so together
    // they pin the rule from both sides.
    const std::vector<Case> cases = {
        {"a template nothing refers to",
         {{"templates/Bone.json", bone}},
         "content/templates/Bone.json: no scene of a build list refers to the template (as "
         "\"template:Bone\", nor does a template they use), so the game never makes a copy of it "
         "and a change to it changes nothing"},
        {"a template a scene refers to",
         {{"templates/Bone.json", bone},
          {"scenes/shed.json", R"({"objects": [{"name": "Ring", "components": [
              {"type": "ringCollectable", "fields": {"blast": "template:Bone"}}]}]})"}},
         nullptr},
        {"a scene file no build list names",
         {{"scenes/pier.json", R"({"objects": []})"}},
         "content/scenes/pier.json: no build list (flows/*.json) names this scene, so the game "
         "never loads it"},
        {"a streamed section nothing loads",
         {{"flows/night.json", R"({"scenes": [{"name": "Dusk", "file": "scenes/dusk.json"},
                                            {"name": "Grove", "file": "scenes/grove.json"}]})"},
          {"scenes/dusk.json", R"({"objects": []})"},
          {"scenes/grove.json", R"({"objects": []})"}},
         "content/flows/night.json: scene 1 \"Grove\" is a streamed section (the game opens it "
         "neither by its place nor by its name), but no LoadScene volume of the night flow names "
         "it, so it is never loaded"},
        {"a streamed section a volume loads",
         {{"flows/night.json", R"({"scenes": [{"name": "Dusk", "file": "scenes/dusk.json"},
                                            {"name": "Grove", "file": "scenes/grove.json"}]})"},
          {"scenes/dusk.json", R"({"objects": [{"name": "ToGrove", "components": [
              {"type": "BoxCollider", "fields": {"is_trigger": true}},
              {"type": "LoadScene", "fields": {"sceneName": "Grove"}}]}]})"},
          {"scenes/grove.json", R"({"objects": []})"}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        for (const auto& [file, text] : c.files) yard.dir.write("content/" + file, text);
        // A null pointer can't be made into a std::string, so the clean case is turned into an
        // empty list first, which expect_lint_says reads as exit 0.
        expect_lint_says(pawtown({"lint", "--content", yard.content()}, yard.dir),
                         c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
}

// ---- A designer's mistakes in the shipped content ----------------------------------------------

// The object at `path` in a scene file's tree.
json& object_at(json& scene, const std::string& path) {
    // Points at the list of siblings being searched and moves one level down with each part of the
    // path. It works on the caller's document and not on a copy, so an edit through the result
    // changes the scene.
    json* list = &scene["objects"];
    // For "Level0/ParkGate" the first round takes characters 0 to 6 and finds Level0, then from
    // becomes 7. No slash follows, so find gives npos, min cuts that to the length 15, and the
    // second round looks for ParkGate and returns it.
    for (std::size_t from = 0;;) {
        const std::size_t to = std::min(path.find('/', from), path.size());
        json* found = nullptr;
        // The loop runs to the end of the list, so among siblings of the same name the last one is
        // taken, unlike child(), which stops at the first.
        for (json& o : *list)
            if (o["name"] == path.substr(from, to - from)) found = &o;
        if (!found) throw std::runtime_error("no object " + path);
        if (to == path.size()) return *found;
        // at() throws when the object has no children, where operator[] would quietly add a null
        // entry to the scene.
        list = &found->at("children");
        from = to + 1;
    }
}

// The shipped content with one mistake made in it, as a designer makes one: lint names it.
TEST(ContentLint, ADesignersMistakeInTheShippedContentIsCaught) {
    struct Case {
        const char* what;
        const char* file;  // under content/
        std::function<void(json& scene)> change;
        std::vector<std::string> said;
    };
    // These cases depend on the shipped files. Some expected texts quote whole value lists, such
    // as the ten rewards from 100 to 600 followed by the added 120, so changing rewards, prices,
    // task names or these object paths in the content means changing them here too.
    const std::vector<Case> cases = {
        {"the first level ends at the park gate, its first task",
         "scenes/level/gameplay.json",
         [](json& s) {
             component(object_at(s, "Level0/ParkGate"), "Targets")["fields"]["levelComplete"] =
                 true;
         },
         {"content/scenes/level/gameplay.json: object \"Level0/ParkGate\", component Targets, "
          "field \"levelComplete\": it completes the level when something tagged \"Player\" "
          "comes in, but it sits in task 1 \"Go to the park\", not in the last of the level's 2 "
          "tasks"}},
        {"a reward added in the gameplay scene's wallet alone",
         "scenes/level/gameplay.json",
         [](json& s) {
             component(object_at(s, "Wallet"), "StoreScriptHandler")["fields"]["rewardPerLevels"]
                 .push_back(120);
         },
         {"content/scenes/level/gameplay.json: object \"Wallet\", component StoreScriptHandler, "
          "field \"rewardPerLevels\": [100,150,200,250,300,350,400,450,500,600,120] is not what "
          "the wallet of content/scenes/level/main_menu.json holds",
          "The game keeps the first wallet it meets, main_menu.json's"}},
        {"a price changed in the character store alone",
         "scenes/level/character_store.json",
         [](json& s) {
             // Replaces the second price, 500, in this scene's copy alone. The main menu's wallet
             // keeps 500, and the message shows both lists.
             component(object_at(s, "Wallet"), "StoreScriptHandler")["fields"]["costOfProduct"][1] =
                 450;
         },
         {"content/scenes/level/character_store.json: object \"Wallet\", component "
          "StoreScriptHandler, field \"costOfProduct\": [0,450,1000,1500,2000] is not what the "
          "wallet of content/scenes/level/main_menu.json holds ([0,500,1000,1500,2000])"}},
        {"the rings of level 3 without their counter",
         "scenes/level/gameplay.json",
         [](json& s) {
             // Relies on the counter being the first child of Rings in the shipped level. The
             // rings stay, which gives the message its total of 6: Ring0 and 5 more.
             json& rings = object_at(s, "Level2/Rings")["children"];
             rings.erase(0);  // the counter
         },
         {"content/scenes/level/gameplay.json: object \"Level2/Rings/Ring0\", component "
          "ringCollectable: 6 rings of \"Level2\" (Level2/Rings/Ring0 and 5 more) have no "
          "RingCounter running when they are passed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The mistake is made in a copy, so the source tree is left as it was. Without the
        // recursive option the scenes in subfolders would not be copied.
        fs::copy(fs::path(PAWTOWN_SOURCE_DIR) / "content", dir.path() / "content",
                 fs::copy_options::recursive);
        const fs::path file = dir.path() / "content" / c.file;
        json scene = json::parse(pt::testing::read_file(file));
        c.change(scene);
        // write takes a path relative to the temporary folder, so the full path is cut back first,
        // giving for example "content/scenes/level/gameplay.json". This replaces the copied file.
        dir.write(fs::relative(file, dir.path()).string(), scene.dump(1));
        const Outcome run = pawtown({"lint", "--content", (dir.path() / "content").string()}, dir);
        // The number of problems is left open here, unlike in expect_lint_says: one mistake in a
        // full level may bring further reports, and the test asks just for the named ones.
        EXPECT_EQ(run.code, 1);
        for (const std::string& s : c.said) EXPECT_THAT(run.err, HasSubstr(s));
    }
}

TEST(ContentLint, AFolderWithoutABuildListIsNotCalledClean) {
    // A bare folder and not a Yard, which would write the build lists whose absence is tested. A
    // scene file is there, so the folder is not simply empty, and lint must still refuse to pass
    // it.
    TempDir dir;
    dir.write("content/scenes/yard.json", R"({"objects": []})");
    const Outcome run = pawtown({"lint", "--content", (dir.path() / "content").string()}, dir);
    EXPECT_EQ(run.code, 1);
    EXPECT_THAT(run.err, HasSubstr("no build list"));
}

// The game plays both front ends: a build list that is gone, or that is not a file it can read,
// leaves a flow without scenes, and the file is named.
TEST(ContentLint, AFlowWhoseBuildListIsMissingOrNotAFileIsAProblem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& flows)> damage;
        const char* said;
    };
    // Two kinds of damage are told apart. A file that is gone, or a link whose target doesn't
    // exist, counts as no build list, while a folder or a pipe is there but is not a file. The
    // pipe matters because opening one to read normally blocks until something writes to it, so a
    // lint that opened it without looking at its type could hang.
    const Case cases[] = {
        {"the quest flow's build list is missing",
         [](const fs::path& flows) { fs::remove(flows / "quest.json"); },
         "content/flows/quest.json: no build list: the quest flow has no scenes"},
        {"the level flow's build list is missing",
         [](const fs::path& flows) { fs::remove(flows / "level.json"); },
         "content/flows/level.json: no build list: the level flow has no scenes"},
        {"the quest flow's build list is a folder",
         [](const fs::path& flows) {
             fs::remove(flows / "quest.json");
             // The folder takes the exact name of the list, so a test for mere existence would
             // accept it.
             fs::create_directory(flows / "quest.json");
         },
         "content/flows/quest.json: not a file, so the quest flow has no build list"},
        {"a build list is a link to nothing",
         [](const fs::path& flows) {
             // The list has to go first, because a link can't be created where a file already is.
             // gone.json is not made anywhere, so the link leads nowhere.
             fs::remove(flows / "quest.json");
             fs::create_symlink(flows / "gone.json", flows / "quest.json");
         },
         "content/flows/quest.json: no build list"},
        {"a further flow's build list is a pipe",
         [](const fs::path& flows) { mkfifo((flows / "night.json").c_str(), 0644); },
         "content/flows/night.json: not a file, so the night flow has no build list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Yard yard;
        c.damage(yard.dir.path() / "content" / "flows");
        const Outcome run = pawtown({"lint", "--content", yard.content()}, yard.dir);
        EXPECT_EQ(run.code, 1);
        EXPECT_THAT(run.err, HasSubstr(c.said));
        // Exactly one problem, although a lost list also leaves its scenes unnamed: without
        // quest.json nothing lists meadow.json. Lint has to report the cause without adding a
        // complaint for each such scene.
        EXPECT_THAT(run.err, HasSubstr("pawtown lint: 1 problem\n"));
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("clean")));
    }
}

// The component list in docs/level-design.md is the generated one, word for word: the game's
// components, then the engine's, each part on its own with --game or --engine.
TEST(ComponentList, TheLevelDesignGuideCarriesTheGeneratedList) {
    TempDir dir;
    // Exit codes are asserted and not just expected, because the checks that follow would be noise
    // if the command had failed.
    const Outcome game = pawtown({"components", "--game"}, dir);
    ASSERT_EQ(game.code, 0) << game.err;
    // The heading and the first component are matched as one string, which pins both the blank
    // line between them and which component opens the list.
    EXPECT_THAT(game.out, HasSubstr("### The game's components\n\n#### `ActivationToggle`"));
    EXPECT_THAT(game.out, HasSubstr("#### `TaskHandeler`"));
    EXPECT_THAT(game.out, HasSubstr("| `levelTask` | list of record LevelTask {TaskDiscription: "
                                    "text, Tasks: object} |"));
    EXPECT_THAT(game.out, HasSubstr("| `StartNewTask` | float |"));
    EXPECT_THAT(game.out, HasSubstr("| `targetTag` | choice of \"Player\", \"Animal\", \"Car\""));
    EXPECT_THAT(game.out, ::testing::Not(HasSubstr("#### `Text`")));
    const Outcome engine = pawtown({"components", "--engine"}, dir);
    ASSERT_EQ(engine.code, 0) << engine.err;
    EXPECT_THAT(engine.out, HasSubstr("### The engine's components\n\n#### `Activation`"));
    EXPECT_THAT(engine.out, HasSubstr("#### `TimelinePlayer`"));
    EXPECT_THAT(engine.out, ::testing::Not(HasSubstr("#### `TaskHandeler`")));
    const Outcome run = pawtown({"components"}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // The full list must equal the two parts joined, byte for byte: no separator, no extra heading
    // and nothing left out between them.
    EXPECT_EQ(run.out, game.out + engine.out);

    const std::string doc =
        pt::testing::read_file(fs::path(PAWTOWN_SOURCE_DIR) / "docs" / "level-design.md");
    // The begin marker includes its line end and the end marker doesn't. The text between them
    // then starts on the line after the first marker and keeps its own last newline, just as the
    // command prints it.
    const std::string begin = "<!-- components: begin -->\n", end = "<!-- components: end -->";
    const std::size_t from = doc.find(begin), to = doc.find(end);
    // Both markers must be found before the cut below: npos is the largest size value, so the sums
    // would wrap round and give a meaningless range or an exception.
    ASSERT_NE(from, std::string::npos) << "docs/level-design.md has no begin marker";
    ASSERT_NE(to, std::string::npos) << "docs/level-design.md has no end marker";
    // The begin marker is 27 characters long. Found at 100, with the end marker at 500, it gives a
    // text that starts at 127 and runs for 500 - 100 - 27 = 373 characters.
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), run.out)
        << "docs/level-design.md is stale: put the output of `pawtown components` between "
           "its markers";
}

}  // namespace
