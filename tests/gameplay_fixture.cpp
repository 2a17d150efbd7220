/*
 * Builds the gameplay scene as a tree of JSON objects, lets a test change that tree, then writes
 * it to a scene file and drives the loaded scene frame by frame. Small builders for nodes,
 * components and hook calls feed the root builders, and GameplayScene gathers the roots in
 * objects_, where its chained edits find objects by path. Edits count only before load, which
 * turns the tree into text. Objects refer to one another by path strings, so renaming one means
 * changing the fields that name it. Hook calls to HookProbe land in one shared list of marks that
 * tests read back.
 */
#include "gameplay_fixture.h"

#include <stdexcept>

#include "platform/input.h"
#include "platform/transform.h"

namespace pt::testing {

// Scene JSON names this component and its Mark operation as strings (see probe_call), so a rename
// here has to be made there too.
OWN_COMPONENT(HookProbe)

void HookProbe::Mark(const std::string& label) {
    // The "+done" suffix records that the joystick's own active flag was off when the hook ran, so
    // "exit" becomes "exit+done". With no joystick in the scene the label stays plain.
    GameObject* controls = find_object("Canvas/Joystick");
    const bool done = controls && !controls->active_self();
    // The time is the game clock's, which follows the time scale, so marks made during a slowdown
    // lie closer together than the real time between them.
    marks().push_back({done ? label + "+done" : label, time::since_start()});
}

// Keys that would hold nothing are left out, and "active" is written only when false. Code that
// edits a node later must therefore cope with missing "components" or "children", as with() and
// at() do.
json node(const std::string& name, List components, List children, bool active) {
    json o = {{"name", name}};
    if (!components.empty()) o["components"] = json(components);
    if (!children.empty()) o["children"] = json(children);
    if (!active) o["active"] = false;
    return o;
}

// Without settings the "fields" key is absent; fields() relies on JSON's operator[] and update to
// create it when a test sets the first one.
json component(const std::string& type, json fields) {
    json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}

json ui_text(const std::string& value) {
    return component("Text", {{"text", value}});
}

// The calls keep their list order in on_click, so a button with several hooks names them in the
// order they are meant to run.
json ui_button(List calls) {
    return component("Button", {{"on_click", json(calls)}});
}

// All three parts are plain strings: the object's path, the component type on it and the
// operation's name. The compiler checks none of them, so a misspelling shows up only in a running
// test.
json hook_call(const std::string& target, const std::string& type, const std::string& operation) {
    return {{"target", target}, {"component", type}, {"operation", operation}};
}

// The call targets the root named "Probe" that the GameplayScene constructor adds, and "arg"
// becomes the label Mark receives.
json probe_call(const std::string& label) {
    json c = hook_call("Probe", "HookProbe", "Mark");
    c["arg"] = label;
    return c;
}

// The same call as text, for tests that write their fields as JSON fragments, such as those given
// to load_tasks.
std::string probe_call_text(const std::string& label) {
    return probe_call(label).dump();
}

namespace {

// Rewards of the wallet by level: 100, 150, 200, ... for levels 0, 1, 2, ...
constexpr int kWalletLevels = 10;

// The root's name comes from its index, and controller_root and canvas_root build the same
// "Level<i>" string on their own, so the three must agree. Level 1 with two tasks gets the
// children Timer, Task0 and Task1.
json level_root(int index, const LevelSettings& level) {
    const std::string name = "Level" + std::to_string(index);
    json model = component("LevelModel_Handler", {{"primaryObjective", level.objective},
                                                  {"containsCutScene", level.cutScene},
                                                  {"cutSceneDuration", level.cutSceneDuration},
                                                  {"timeAloted", level.timeAloted},
                                                  {"isTimeOn", level.timed},
                                                  {"timerScript", name + "/Timer"}});
    List tasks, children = {node("Timer", {component("TimerScript")}, {}, false)};
    // One pass makes both halves of a task: the entry in levelTask and the inactive child it
    // points to. For level 0 and k = 1 the entry's path is "Level0/Task1", the name of the child
    // added on the same pass.
    for (std::size_t k = 0; k < level.tasks.size(); ++k) {
        const std::string task = "Task" + std::to_string(k);
        tasks.push_back({{"TaskDiscription", level.tasks[k]}, {"Tasks", name + "/" + task}});
        children.push_back(node(task, {}, {}, false));
    }
    json fields = {{"levelTask", json(tasks)},
                   {"parrotSpawn", "Spawns/Parrot"},
                   {"playerSpawn", "Spawns/Dog"},
                   {"AIKidSpaenPoint", "Spawns/Kid"}};
    // The test's own fields go in last and so win over the defaults: a "playerSpawn" given there
    // replaces "Spawns/Dog", and a "levelTask" replaces the whole generated list.
    fields.update(level.taskFields);
    json sequencer = component("TaskHandeler", fields);
    // "enabled" sits beside "fields" on the component, not inside it. The sequencer starts
    // disabled and its root inactive, so both have to be switched on before it can run.
    sequencer["enabled"] = false;
    return node(name, {model, sequencer}, children, false);
}

// The handler must stay the first component of this object, because registering_controller edits
// components[0]. with() appends at the end and so keeps that order.
json controller_root(const std::vector<LevelSettings>& levels) {
    List paths;
    for (std::size_t i = 0; i < levels.size(); ++i) paths.push_back("Level" + std::to_string(i));
    return node("Controller",
                {component("GameplayScript_Handler",
                           {{"Levels", json(paths)},
                            {"gpButtons", json(List{"Canvas/Joystick", "Canvas/Jump"})},
                            {"objDialoug", "Canvas/Objective"},
                            {"objText", "Canvas/Objective/Text"},
                            {"loadingScreen", "Canvas/Loading"},
                            {"loadingScreenDisplayTime", 1.0},
                            {"LoadingImage", "Canvas/Loading/Bar"},
                            {"loading_Text", "Canvas/Loading/Percent"},
                            {"skipCutScene", "Canvas/Skip"},
                            {"pauseScreen", "Canvas/Pause"},
                            {"failedScreen", "Canvas/Failed"},
                            {"completeScreen", "Canvas/Complete"},
                            {"levelCompleteCam", "ResultCam"},
                            {"mainCanvas", "Canvas"},
                            {"rainbowExp", "Canvas/Complete/Rainbow"},
                            {"timerText", "Canvas/TimeBar/Text"},
                            {"timeBar", "Canvas/TimeBar"},
                            {"rewardedAd", "Canvas/Offer"},
                            {"spinnerImage", "Canvas/Offer/Ring"},
                            {"timeToBeAlotedAfterRewardedVideo", 30.0},
                            {"totalCoinsEarned", "Canvas/Complete/Coins"}})});
}

// The paths here must match names made in canvas_root and in the GameplayScene constructor. DogCam
// fills two fields, playerCam and cineFreelook, so it needs its FreeLookRig. When triggerEvent
// fires, it leaves the mark "task button".
json manager_root() {
    return node(
        "Manager",
        {component("LevelManager", {{"player", "Dog"},
                                    {"playerUi", "Canvas/DogControls"},
                                    {"playerCam", "DogCam"},
                                    {"parrot", "Parrot"},
                                    {"parrotUi", "Canvas/ParrotControls"},
                                    {"parrotCam", "ParrotCam"},
                                    {"wingSound", "Parrot/Wings"},
                                    {"cineFreelook", "DogCam"},
                                    {"AIKid", "Kid"},
                                    {"screenUi", "Canvas/TaskPanel"},
                                    {"taskDisc", "Canvas/TaskPanel/Text"},
                                    {"hudNavigationCanvas", "Markers"},
                                    {"fadeScreen", "Fade"},
                                    {"environemnt", "Environment"},
                                    {"scoreText", json(List{"Canvas/Coins", "Canvas/Pause/Coins"})},
                                    {"pickUpSound", "PickUp"},
                                    {"TaskButton", "Canvas/TaskButton"},
                                    {"paymentPanel", "Canvas/Payment"},
                                    {"paymentText", "Canvas/Payment/Text"},
                                    {"triggerEvent", json(List{probe_call("task button")})}})});
}

// Joystick, Jump and DogControls are bare nodes, since the tests look at their active flag or
// scale. Panels that a level opens later start inactive.
json canvas_root(const std::vector<LevelSettings>& levels) {
    const std::string c = "Controller";
    const std::string g = "GameplayScript_Handler";
    // The skip button calls the controller first, then each level that has a cutscene. With
    // cutscenes in levels 0 and 2 that makes three calls; with none, just the controller's.
    List skipCalls = {hook_call(c, g, "skipButtonPressed")};
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].cutScene)
            skipCalls.push_back(hook_call("Level" + std::to_string(i), "LevelModel_Handler",
                                          "skipCutSceneHandler"));
    List children = {
        node("Joystick"),
        node("Jump"),
        node("DogControls"),
        node("ParrotControls", {component("CanvasGroup")}),
        node("TaskPanel", {}, {node("Text", {ui_text()})}, false),
        node("TaskButton", {}, {}, false),
        node("Payment", {}, {node("Text", {ui_text()})}, false),
        node("Coins", {ui_text()}),
        node("Objective", {},
             {node("Text", {ui_text()}),
              node("Ok", {ui_button({hook_call(c, g, "showButtons"),
                                     hook_call(c, g, "displayTimerScript")})})},
             false),
        node("Loading", {},
             {node("Percent", {ui_text()}),
              node("Bar", {component("Image", {{"fill_amount", 0.0}})})},
             false),
        node("Skip", {ui_button(skipCalls)}, {}, false),
        node("PauseButton", {ui_button({hook_call(c, g, "pauseGameDialoug")})}),
        node("Pause", {},
             {node("Resume", {ui_button({hook_call(c, g, "resumeGameplay")})}),
              node("Coins", {ui_text()})},
             false),
        node("Failed", {},
             {node("Restart", {ui_button({hook_call(c, g, "restartGame")})}),
              node("Home", {ui_button({hook_call(c, g, "home")})}),
              node("SkipLevel", {ui_button({hook_call(c, g, "WatchVideoToSkipLevel")})})},
             false),
        node("Complete", {},
             {node("Rainbow", {}, {}, false), node("Coins", {ui_text()}),
              node("Next", {ui_button({hook_call(c, g, "next")})}),
              node("Restart", {ui_button({hook_call(c, g, "restartGame")})}),
              node("Home", {ui_button({hook_call(c, g, "home")})})},
             false),
        node("TimeBar", {}, {node("Text", {ui_text()})}, false),
        node("Offer", {},
             {node("Ring", {component("Image", {{"fill_amount", 0.0}})}),
              node("Accept", {ui_button({hook_call(c, g, "VideoRewarded")})})},
             false),
    };
    return node("Canvas", {component("Canvas", {{"render_mode", "overlay"}})}, children);
}

// A null rotation, the default, writes no "rotation" key at all, which leaves the choice to the
// scene loader.
json placed(json o, json position, json rotation = nullptr) {
    o["position"] = std::move(position);
    if (!rotation.is_null()) o["rotation"] = std::move(rotation);
    return o;
}

}  // namespace

// The overrides reach level 0 alone. Level 1 has a single task and otherwise keeps the defaults of
// LevelSettings.
std::vector<LevelSettings> task_levels(const json& level0_fields) {
    LevelSettings level0;
    level0.tasks = {"Task 0 text", "Task 1 text", "Task 2 text"};
    level0.taskFields = level0_fields;
    LevelSettings level1;
    level1.tasks = {"Other level"};
    return {level0, level1};
}

GameplayScene::GameplayScene(const std::vector<LevelSettings>& levels) {
    List rewards;
    // The ten rewards run from 100 for level 0 to 100 + 50 * 9 = 550 for level 9.
    for (int i = 0; i < kWalletLevels; ++i) rewards.push_back(100 + 50 * i);
    // The dog starts at (100, 0, 0), far from its spawn point at (-3, 0, 4), so a test can tell
    // whether a level has moved it. Parrot and kid likewise start away from theirs.
    json dog = placed(node("Dog", {component("SphereCollider", {{"radius", 0.5}}),
                                   component("Animator", {{"controller", "DogWalk"}})}),
                      {100, 0, 0});
    // node() has no parameter for a tag, so it is added to the finished object, here and for the
    // parrot.
    dog["tag"] = "Player";
    json parrot = placed(
        node("Parrot", {},
             {placed(node("Pose"), {2, 1, 0}, {0, 90, 0}), node("Body", {component("Renderer")}),
              node("Wings",
                   {component("AudioSource", {{"volume", 0.2}, {"play_on_awake", false}})})}),
        {7, 3, 0});
    parrot["tag"] = "Car";
    // Spawns has children named Parrot, Dog and Kid like the roots; full paths such as
    // "Spawns/Dog" keep them apart.
    const List roots = {
        controller_root(levels),
        manager_root(),
        node("Wallet", {component("StoreScriptHandler", {{"rewardPerLevels", json(rewards)},
                                                         {"costOfProduct", json(List{0})}})}),
        dog,
        node("DogCam", {component("FreeLookRig", {{"follow", "Dog"}})},
             {node("Camera", {component("Camera")})}),
        parrot,
        node("ParrotCam", {}, {node("Rig"), node("Camera", {component("Camera")})}),
        placed(node("Kid", {}, {}, false), {-5, 0, -5}),
        node("Environment"),
        node("Markers", {component("MarkerHud")}),
        node("Fade", {component("TimelinePlayer", {{"asset", "Cut"}})}),
        node("PickUp", {component("AudioSource", {{"play_on_awake", false}})}),
        node("ResultCam", {component("Camera")}, {}, false),
        node("Spawns", {},
             {placed(node("Parrot"), {10, 5, 10}, {0, 180, 0}),
              placed(node("Dog"), {-3, 0, 4}, {0, 45, 0}),
              placed(node("Kid"), {2, 0, 8}, {0, 270, 0})}),
        node("Probe", {component("HookProbe")}),
        canvas_root(levels),
    };
    for (const json& root : roots) objects_.push_back(root);
    for (std::size_t i = 0; i < levels.size(); ++i)
        objects_.push_back(level_root(static_cast<int>(i), levels[i]));
}

// Walks the tree one name at a time: for "Canvas/Complete/Coins" the passes start at 0, 7 and 16,
// and the third finds no slash and ends. The reference points into objects_, so don't hold it
// across a call that adds or removes roots.
json& GameplayScene::at(const std::string& path) {
    json* list = &objects_;
    json* found = nullptr;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        // On the last name slash is npos, so the count is far larger than what is left and substr
        // stops at the end of the path.
        const std::string name = path.substr(start, slash - start);
        found = nullptr;
        // The loop runs on after a match, so among siblings of the same name the last one wins; a
        // root added by a test hides an earlier namesake.
        for (json& o : *list)
            if (o["name"] == name) found = &o;
        // An empty path or one ending in a slash asks for an empty name and ends here too, unless
        // an object has that name.
        if (!found) throw std::invalid_argument("the gameplay scene has no object " + path);
        if (slash == std::string::npos) break;
        // A leaf gets an empty list here, so the next pass has an array to search and fails with
        // the exception above.
        if (!found->contains("children")) (*found)["children"] = json::array();
        list = &(*found)["children"];
        start = slash + 1;
    }
    return *found;
}

// Sets up a controller that starts disabled, with its level given directly in the selectedLevel
// field.
GameplayScene& GameplayScene::registering_controller(int level) {
    json& c = at("Controller")["components"][0];
    c["enabled"] = false;
    c["fields"]["selectedLevel"] = level;
    return *this;
}

// Changes the first component of that type. Keys in values overwrite, others stay, and a list is
// replaced whole rather than joined. A type the object lacks is an error, so a misspelled one
// can't pass unnoticed.
GameplayScene& GameplayScene::fields(const std::string& path, const std::string& type,
                                     const json& values) {
    for (json& c : at(path)["components"])
        if (c["type"] == type) {
            c["fields"].update(values);
            return *this;
        }
    throw std::invalid_argument(path + " has no " + type);
}

// Appends without looking for the same type, so adding a type the object already has leaves two of
// them; use fields() to change the existing one.
GameplayScene& GameplayScene::with(const std::string& path, const List& components) {
    json& o = at(path);
    if (!o.contains("components")) o["components"] = json::array();
    for (const json& c : components) o["components"].push_back(c);
    return *this;
}

// The text is one or more component objects separated by commas, without the outer brackets, which
// are added here. Malformed JSON throws from parse.
GameplayScene& GameplayScene::with(const std::string& path, const std::string& components) {
    List parsed;
    for (const json& c : json::parse("[" + components + "]")) parsed.push_back(c);
    return with(path, parsed);
}

// Writes a key of the object itself, such as "active", "tag" or "position"; component settings go
// through fields().
GameplayScene& GameplayScene::set(const std::string& path, const std::string& key,
                                  const json& value) {
    at(path)[key] = value;
    return *this;
}

// The object becomes a new root at the end of the list. To put something under an existing object,
// edit its "children" instead.
GameplayScene& GameplayScene::add(const json& object) {
    objects_.push_back(object);
    return *this;
}

GameplayScene& GameplayScene::add(const std::string& objects) {
    for (const json& o : json::parse("[" + objects + "]")) objects_.push_back(o);
    return *this;
}

// Takes out the first root of that name, whereas at() picks the last. Fields of other objects that
// name the removed root stay as they are.
GameplayScene& GameplayScene::without(const std::string& root) {
    for (auto it = objects_.begin(); it != objects_.end(); ++it)
        if ((*it)["name"] == root) {
            // erase invalidates the iterator, so the method returns at once instead of going on
            // with the loop.
            objects_.erase(it);
            return *this;
        }
    throw std::invalid_argument("the gameplay scene has no root " + root);
}

std::string GameplayScene::text() const {
    return json{{"objects", objects_}}.dump(1);
}

GameplayTest::GameplayTest() {
    // The marks outlive a single test, so without this a test would read the labels of the one
    // before.
    HookProbe::marks().clear();
    write_content("assets/gameplay.json", R"({
        "clips": [{"name": "Ding", "length": 0.5}],
        "timelines": [{"name": "Cut", "duration": 3}],
        "controllers": [{"name": "DogWalk", "states": ["Idle", "Walk"]},
                        {"name": "DogSwim", "states": ["Swim", "Float"]},
                        {"name": "KeyText", "states": ["Idle", "wrongAnimation"]}]})");
    // The effect the world's triggers spawn.
    write_content("templates/Spark.json", R"({"objects": [{"name": "Spark"}]})");
    write_content("scenes/splash.json", R"({"objects": [{"name": "SplashRoot"}]})");
    write_content("scenes/menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    // The level controller adds the city when it is created.
    write_content("scenes/city.json", R"({"objects": [{"name": "City"}]})");
    // Order matters: Gameplay is entry 4 counting from 0, the build index load() passes. Three
    // entries share menu.json, so tell them apart by scene name, not by their MenuRoot object.
    write_content("flows/test.json", R"({"scenes": [
        {"name": "Splash", "file": "scenes/splash.json"},
        {"name": "MainMenu", "file": "scenes/menu.json"},
        {"name": "CharacterStore", "file": "scenes/menu.json"},
        {"name": "LevelSelection", "file": "scenes/menu.json"},
        {"name": "Gameplay", "file": "scenes/gameplay.json"},
        {"name": "Parrot_City", "file": "scenes/city.json"}]})");
    // The flow file has to be written before this call. gameplay.json need not exist yet, as
    // load() writes it for each test.
    EXPECT_TRUE(engine_.scenes().use_flow("test"));
    // The scene the base fixture made is dropped so that the gameplay scene stands alone, and the
    // pointer is cleared because its target is gone.
    engine_.world().remove_scene(*scene_);
    scene_ = nullptr;
}

void GameplayTest::load(const GameplayScene& scene) {
    write_content("scenes/gameplay.json", scene.text());
    // The load happens at once and no frame is run. A failure throws with the newest error line of
    // the log, or with an empty reason if none was logged.
    if (!engine_.scenes().load_file_now("scenes/gameplay.json", LoadMode::single, "Gameplay", 4))
        throw std::runtime_error("the gameplay scene did not load: " +
                                 (errors().empty() ? std::string() : errors().back()));
}

void GameplayTest::load_playing(const GameplayScene& scene) {
    load(scene);
    // The controller hides the gameplay controls when it is created; play has begun.
    obj("Canvas/Joystick").set_active(true);
    obj("Canvas/Jump").set_active(true);
    // The controls are switched on before the first frame runs, so a mark made in that frame
    // carries no "+done" unless something hides them again.
    frames(1);
}

// Empty strings mean nothing to add. The dog's text is a component list as with() takes it, while
// objects is a list of whole roots.
void GameplayTest::load_with(const std::string& objects, int level, const std::string& dog) {
    GameplayScene scene;
    scene.registering_controller(level);
    if (!objects.empty()) scene.add(objects);
    if (!dog.empty()) scene.with("Dog", dog);
    load_playing(scene);
}

// Unlike load_playing, this runs no frame and leaves the controls as the controller set them. A
// test usually goes on with past_the_cover().
GameplayScript_Handler& GameplayTest::play(const std::vector<LevelSettings>& levels) {
    load(GameplayScene(levels));
    EXPECT_TRUE(GameplayScript_Handler::gsh);
    return require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
}

// Goes through the engine's input, so the button's on_click list is what gets exercised. No frame
// is run here; the caller runs those the result needs.
void GameplayTest::press(const std::string& path) {
    engine_.input().press_button(Ref<Button>(&component_at<Button>(path)));
}

void GameplayTest::back() {
    engine_.input().press_key(input::Key::escape);
}

// One frame runs before the first look, since a cover not yet up would pass for one already gone.
// The limit of 300 more frames leaves ample room for the 1 s display time. A failed ASSERT ends
// this function but not the test that called it.
void GameplayTest::past_the_cover() {
    frames(1);
    for (int i = 0; i < 300 && active("Canvas/Loading"); ++i) frames(1);
    ASSERT_FALSE(active("Canvas/Loading"));
}

void GameplayTest::seconds(double s) {
    // Counts game time, so at a time scale of 0.01 one second takes a hundred times as many
    // frames; the clock must be running for the loop to end. The 1e-9 margin keeps a rounding
    // error in the sum from costing an extra frame.
    const double until = time::since_start() + s;
    while (time::since_start() < until - 1e-9) frames(1);
}

// The object jumps to the new place and passes through nothing on the way. At 60 frames a second,
// fixed steps of 0.02 s fall in five frames out of six, so one frame may hold none; ask for more
// when the effect depends on a fixed step.
void GameplayTest::move(const std::string& path, Vec3 to, int frames_after) {
    obj(path).transform().set_position(to);
    frames(frames_after);
}

// Labels come in the order the hooks ran, so comparing the whole list also checks the order of the
// calls.
std::vector<std::string> GameplayTest::labels() {
    std::vector<std::string> out;
    for (const auto& m : HookProbe::marks()) out.push_back(m.label);
    return out;
}

std::vector<std::string> GameplayTest::errors() {
    std::vector<std::string> out;
    for (const auto& l : log::lines())
        if (l.level == log::Level::error) out.push_back(l.text);
    return out;
}

// Counts lines, not occurrences: a line holding the text twice counts once, and an empty text
// counts all error lines.
std::size_t GameplayTest::errors_mentioning(const std::string& what) {
    std::size_t n = 0;
    for (const std::string& e : errors())
        if (e.find(what) != std::string::npos) ++n;
    return n;
}

// Both strings are the inside of a JSON object, without the outer braces: level0 overrides
// sequencer fields of level 0, manager those of the level manager. An empty level0 parses as an
// object with no keys.
void LevelTasksTest::load_tasks(const std::string& level0, const std::string& manager) {
    GameplayScene scene(task_levels(json::parse("{" + level0 + "}")));
    if (!manager.empty()) scene.manager(json::parse("{" + manager + "}"));
    load_playing(scene);
}

// The dog's controls are judged by their scale, not their active flag: an x scale of exactly 1
// counts as shown.
bool LevelTasksTest::dogInControl() {
    return obj("Dog").active_self() && obj("DogCam").active_self() &&
           obj("Canvas/DogControls").transform().local_scale().x == 1.0f;
}

// The parrot object itself may stay active, so its visibility is read from the renderer, the
// camera and the alpha of its controls.
bool LevelTasksTest::parrotShown() {
    return component_at<Renderer>("Parrot/Body").enabled() &&
           component_at<Camera>("ParrotCam/Camera").enabled() &&
           component_at<CanvasGroup>("Canvas/ParrotControls").alpha == 1.0f;
}

// Not the plain opposite of parrotShown(): with the body hidden but the camera still on, both
// return false, so a half-finished switch fails either check.
bool LevelTasksTest::parrotHidden() {
    return !component_at<Renderer>("Parrot/Body").enabled() &&
           !component_at<Camera>("ParrotCam/Camera").enabled() &&
           component_at<CanvasGroup>("Canvas/ParrotControls").alpha == 0.0f;
}

}  // namespace pt::testing
