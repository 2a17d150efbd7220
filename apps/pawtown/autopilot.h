// The autopilot: plays the level flow's levels and the quest flow's quests headless, as a
// player would, through the input the window gives the game (buttons pressed and the joystick
// dragged through the engine's input queue, the back key), and says how each one went.
//
// It starts the game at scene 0 of the build list and goes in through the front end
// (autopilot_menus.cpp): the main menu, the character store and the level selection's card of
// the level, or the quest menu and its dog panel. From there it plays only by what the screen
// and the scene show: the objective dialog and the tutorial are confirmed, the task or quest in
// hand is read from the scene (autopilot_goals.h), the dog is walked there over the navigation
// mesh (autopilot_walker.h), items are picked up and delivered, ravens and animals bitten, and
// the result panel's Next goes on to the next level. A level that fails, or that cannot be
// played through its input, is left for the main menu through its own panels (the fail panel's
// Home, or pause and Home), and the next level is looked for in the level selection again.
//
// Every level and quest has a bound of time; a task with nothing left to do, an actor
// that is stuck, a goal that cannot be reached, a screen that cannot be got past or a panel
// without its button is a fault of the content, told with the level, the task or the screen
// and the reason. Any error line of the game counts against the run too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "autopilot_goals.h"
#include "autopilot_report.h"
#include "autopilot_screen.h"
#include "autopilot_walker.h"

namespace pt {
class Collider;
class Joystick;
namespace engine {
class Engine;
class SettingsStore;
}  // namespace engine
}  // namespace pt

namespace pt::autopilot {

struct Settings {
    int levels = -1;  // how many levels to play from the first; -1: every one
    int quests = 20;
    // Bounds in seconds of play: the frames' own time, which is game time while nothing slows
    // the game, so that a game left paused cannot hold the autopilot up.
    double level_bound = 600;  // a level from its opening to its result panel
    double quest_bound = 600;  // a quest from the completion of the one before to its own
    double idle_bound = 30;    // nothing to do, or no way to do it, for this long
    double stand_bound = 20;   // at a goal for this long and nothing happens
    double open_bound = 10;    // a scene or panel that should come
    float stuck_after = 15;    // the walker's own bound on getting nowhere, in game time
};

// What `pawtown autopilot` plays, and with what.
struct RunOptions {
    bool level_flow = true;
    bool quest_flow = true;
    Settings settings;
    std::uint32_t seed = 1;
    std::string content_root;                // empty: the engine's default
    engine::SettingsStore* store = nullptr;  // must be open; shared by both flows
};

// Plays each chosen flow in an engine of its own: result lines to `out`, error lines to `err`.
// Returns 0 when every level and quest was finished without an error line, else 1. A stop
// signal (SIGTERM, SIGINT) ends the run at the end of the frame in which it came, with 1.
int run(const RunOptions& options, std::ostream& out, std::ostream& err);

// Thrown by the frame after which a stop signal was seen; run() ends there.
struct Stopped {};

class Autopilot {
  public:
    Autopilot(engine::Engine& engine, const Settings& settings, Report& report);

    // Plays the levels of the level flow (the engine's build list must be that flow's) from
    // the first, entering through the menus from scene 0: the number the settings say, or
    // all. Returns how many were completed.
    int play_levels();
    // Plays quests of the quest flow, entering through its menu from scene 0, until the
    // settings' number is completed or one cannot be. Returns how many were completed.
    int play_quests();

    // For a game whose frames another loop runs (the browser page; autopilot_page.cpp): call
    // before each frame. Once a player has come into a level through the menus, plays that level
    // until its result panel shows, and leaves the panel on screen; or, in the quest gameplay,
    // plays the quests until the settings' number is completed. True once that is over.
    bool drive_level();
    bool drive_quests();

  private:
    enum class Outcome { completed, failed, not_finished };

    // --- the way in, through the front end (autopilot_menus.cpp)
    // What the level selection shows of a level's card.
    enum class Card { waiting, ready, missing, locked };
    // Starts the game as it starts: scene 0 of the build list.
    void boot();
    // From the splash, the main menu or a load on the way to it, through the character store
    // and the level selection into level `level`. False, saying why, when a screen cannot be
    // got past.
    bool enter_level(int level, std::string& why);
    Card read_card(int level, Button*& button, std::string& why);
    bool press_card(int level, std::string& why);
    // From the quest menu's start through its dog panel into the quest gameplay.
    bool enter_quests(std::string& why);
    // Waits for the button `find` finds (one a tap would reach), presses it, and waits for what
    // it leads to; false, naming the screen and the button, when either does not come.
    bool press_through(std::string_view screen, std::string_view button,
                       const std::function<Button*()>& find, std::string_view next,
                       const std::function<bool()>& arrived, std::string& why);
    bool wait_for_screen(std::string_view screen, const std::function<bool()>& up,
                         std::string& why);
    // The button on `object` when a tap would reach it.
    Button* pressable(const Ref<GameObject>& object) const;

    // --- levels (autopilot_levels.cpp)
    Outcome play_level(int level);
    // Into the level: after Next the game opens it itself, otherwise through the menus.
    bool open_level(int level, std::string& why);
    // Back to the main menu from a result panel, by its Home button.
    void go_home(std::string_view panel);
    std::optional<Outcome> level_frame(int level);
    void play_level_frame(const LevelView& view);
    std::optional<Outcome> finish_completed(const LevelView& view, const std::string& name);
    std::optional<Outcome> finish_failed(const LevelView& view, const std::string& name);
    void play_task(const LevelView& view);
    bool press_for_task(const LevelView& view);
    const Goal* choose(const std::vector<Goal>& goals, Vec3 from);
    void walk_to_goal(const LevelView& view, const Goal& goal);
    void on_arrival(const LevelView& view, const Goal& goal);
    // A new task (or level, or quest): nothing visited, nothing waited for yet.
    void forget_task();
    void idle(std::string_view why);
    // Under way again: the reason the last idle spell had is no longer what holds the actor
    // up, so a later bound does not report it.
    void busy() {
        idle_since_ = -1;
        idle_why_.clear();
    }
    void leave_level();
    void give_up(std::string_view why);
    std::string level_place(const LevelView& view) const;
    std::string task_place(const LevelView& view) const;
    // What ended the level, for one that ended too soon in task `task`: "the ring counter
    // Level10/Rings/Counter (at its total of 6)"; empty when nothing says so.
    std::string ended_by(const LevelView& view, int task) const;

    // --- quests (autopilot_quests.cpp)
    void quest_frame();
    void hunt(const QuestView& view);
    void bite(const QuestView& view, const Goal& goal);
    void restart(const QuestView& view);
    void quest_done(int completed);
    std::string quest_name() const;
    // The kills the quest in hand counted: "kills 6/6 (Wolf 4, Fox 2)".
    std::string kills_text() const;

    // --- shared (autopilot.cpp)
    // Runs one frame: the input queued goes in, the game steps, its log is read. Throws
    // Stopped once a stop signal has come.
    void frame();
    // Counts the frame when the main camera's near plane is inside a solid.
    void watch_camera();
    // Runs frames until `ready` holds, at most `real_seconds` of real time; whether it came.
    bool wait_for(const std::function<bool()>& ready, double real_seconds);
    // Walks the actor one frame towards a goal with its controller's joystick. False, saying
    // why, when the actor cannot be steered now.
    bool walk(GameObject& actor, const Goal& goal, bool on_mesh, Walk& walk, std::string& why);
    void let_go();
    // Why the walker found no way to a goal, for a report.
    std::string no_way(const Goal& goal, const std::string& at) const;
    void new_goal();
    double now() const;

    engine::Engine& engine_;
    Settings settings_;
    Report& report_;
    Screen screen_;
    Walker walker_;
    GoalReader reader_;
    std::vector<Goal> goals_;
    std::string where_ = "start-up";  // for error lines: the level and task, or the quest
    int where_level_ = -2, where_task_ = -2, where_quest_ = -1;  // what where_ says
    std::string where_template_;

    // The goal pursued and how it goes.
    Ref<GameObject> goal_object_;
    GoalKind goal_kind_ = GoalKind::walk_into;
    double goal_since_ = 0;
    double arrived_since_ = -1;
    bool closing_in_ = false;          // walking right up to an item, past another one in reach
    std::vector<Collider*> touching_;  // what the camera touches, kept to spare allocations
    Ref<Joystick> stick_;              // the joystick last pushed
    Ref<Button> last_attack_;

    // The task in hand: volumes visited, goals that cannot be reached, time with nothing to
    // do, and why.
    int task_level_ = -1, task_no_ = -1;
    std::vector<Id> visited_;
    std::vector<Id> unreachable_;
    double unreachable_since_ = 0;
    double idle_since_ = -1;
    std::string idle_why_;
    std::string fault_;  // set when the level or quest cannot go on: why

    // Levels.
    int levels_in_game_ = -1;  // the length of the level list, once seen
    Id finished_controller_;   // the level controller whose result was taken last
    int coins_at_open_ = 0;
    int task_seen_ = -1;  // the task of the level in hand last seen in play before its result
    double level_opened_ = 0, level_opened_game_ = 0;
    bool offer_seen_ = false;  // the time-extension offer came up
    bool objective_confirmed_ = false;
    // The level strip as last seen, and for how many frames it has stood there.
    Vec3 strip_at_{0, 0, 0};
    int strip_still_ = 0;

    // Played by another loop: stopped at the result panel; the level or quests taken over.
    bool stay_at_result_ = false;
    bool driven_done_ = false;
    Id driven_level_;
    int driven_level_no_ = -1;
    bool driven_quests_ = false;

    // Quests.
    int quests_done_ = 0;
    int deaths_ = 0;
    bool dog_was_dead_ = false;
    double quest_since_ = 0;       // real time: since the last completion (the bound)
    double quest_since_game_ = 0;  // game time: since the quest in hand started
    bool quest_started_ = false;
    std::string quest_template_;  // the template of the quest in hand
    Ref<Quest> quest_in_hand_;    // its copy, which counts the kills
    bool restarting_ = false;     // on the way through the pause menu to its restart
    int restarts_ = 0;            // of the quest in hand
    std::string restart_why_;
    int completed_seen_ = 0;
    int gold_seen_ = 0;
};

}  // namespace pt::autopilot
