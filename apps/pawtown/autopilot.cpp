/*
 * Drives the game one frame at a time and steers the actor through the on-screen joystick, and
 * runs each chosen flow in an engine of its own. A walk sets the input and a frame must follow
 * before the actor moves; the frame then steps the game, reads its log and checks the camera.
 * where_ labels whatever a frame reports, so it has to name the current place before the frame
 * runs. A stop signal leaves through an exception that run() catches, past any wait in between.
 */
#include "autopilot.h"

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "platform/animal_controller.h"
#include "platform/animal_stats.h"
#include "platform/camera_rig.h"
#include "platform/joystick.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace pt::autopilot {

Autopilot::Autopilot(engine::Engine& engine, const Settings& settings, Report& report)
    : engine_(engine), settings_(settings), report_(report), screen_(engine), walker_(engine) {
    walker_.stuck_after = settings.stuck_after;
}

double Autopilot::now() const {
    return engine_.time().time;
}

namespace {

// Whether `collider` belongs to an animal (the dog with what it carries, or a wild one): the
// camera looks at the dog from close by, and animals walk through one another and through the
// camera's place, so it is the world's solids that count.
bool on_an_animal(const Collider& collider) {
    // The climb starts at the collider's own object and ends at the root, so a carried item counts
    // as the dog while it hangs anywhere below it.
    for (const Transform* t = &collider.game_object().transform(); t; t = t->parent()) {
        const GameObject& o = t->game_object();
        if (o.get_component<AnimalController>() || o.get_component<AnimalStats>()) return true;
    }
    return false;
}

}  // namespace

// Reports at most once a frame, however many solids the near plane touches: the first that is no
// animal's ends the search. Without an enabled main camera the frame is not counted.
void Autopilot::watch_camera() {
    const Camera* cam = Camera::main();
    if (!cam || !cam->is_active_and_enabled()) return;
    touching_.clear();
    physics::overlap_sphere(cam->transform().position(), near_plane_reach(*cam), touching_);
    for (const Collider* c : touching_)
        if (!on_an_animal(*c)) {
            report_.camera_inside(where_, c->game_object().path());
            return;
        }
}

void Autopilot::frame() {
    screen_.next_frame();
    engine_.step();
    report_.watch_log(where_);
    watch_camera();
    // Checked last, so the errors and the camera of the frame in which the signal came are still
    // reported.
    if (engine::stop_signal()) throw Stopped{};
}

bool Autopilot::wait_for(const std::function<bool()>& ready, double real_seconds) {
    const double until = engine_.time().real_time + real_seconds;
    // The condition is tested before the clock, so one that already holds costs no frame, and one
    // that comes true in the frame that passes the bound still counts. With a bound of 10 s, a
    // frame ending at 10.02 s can still succeed.
    while (!ready()) {
        if (engine_.time().real_time >= until) return false;
        frame();
    }
    return true;
}

void Autopilot::let_go() {
    if (Joystick* stick = stick_.get()) screen_.release(*stick);
}

// Takes the reason from the walker's own state, so it fits only the goal the walker was last sent
// to.
std::string Autopilot::no_way(const Goal& goal, const std::string& at) const {
    if (!walker_.goal_on_mesh())
        return describe(goal) +
               " lies on no walkable ground: the navigation mesh comes nowhere near it";
    return describe(goal) + " cannot be reached from " + at +
           ": the navigation mesh has no way there";
}

void Autopilot::new_goal() {
    walker_.reset();
    closing_in_ = false;
    arrived_since_ = -1;
    goal_since_ = now();
}

// Each check that fails returns before the joystick, the walker or `result` is touched, leaving
// `why` as the only output.
bool Autopilot::walk(GameObject& actor, const Goal& goal, bool on_mesh, Walk& result,
                     std::string& why) {
    const AnimalController* controller = actor.get_component<AnimalController>();
    if (!controller) {
        why = actor.path() + " has no AnimalController: nothing steers it";
        return false;
    }
    if (controller->drive != AnimalController::Drive::joystick) {
        why = actor.path() + " is not steered by the joystick (its drive is " +
              enum_name(controller->drive) + ")";
        return false;
    }
    Joystick* stick = controller->joystick.get();
    if (!stick) {
        why = actor.path() + " has no joystick to be steered by";
        return false;
    }
    if (!screen_.can_steer(*stick)) {
        why = "the joystick " + stick->game_object().path() + " is not on screen";
        return false;
    }
    stick_ = stick;
    WalkOrder order;
    order.goal = goal.point;
    order.reach = goal.reach;
    order.on_mesh = on_mesh;
    order.slow_end = goal.kind != GoalKind::hunt;
    Steer steer;
    result = walker_.step(*controller, order, steer);
    // No direction means stand still: the stick has to be let go, or the last push would go on.
    if (glm::length(steer.direction) > 0)
        screen_.steer(*stick, Walker::stick_for(*controller, steer.direction));
    else
        screen_.release(*stick);
    // When no button on screen calls the jump, the request is dropped and the walk still counts as
    // steered.
    if (steer.jump)
        if (Button* jump = screen_.button_calling("AnimalController", "jump", &actor))
            screen_.press(*jump);
    return true;
}

namespace {

// One flow in a fresh engine. False when its build list cannot be read.
bool play_flow(const RunOptions& options, const char* flow, Report& report) {
    engine::EngineOptions engine_options;
    engine_options.seed = options.seed;
    engine_options.content_root = options.content_root;
    engine_options.store = options.store;
    engine::Engine engine(engine_options);
    // Lines left by an earlier flow would otherwise be charged to this one.
    log::clear();
    const bool listed = engine.scenes().use_flow(flow);
    report.watch_log(std::string("the ") + flow + " flow's build list");
    if (!listed) return false;
    Autopilot pilot(engine, options.settings, report);
    if (std::string_view(flow) == "level")
        pilot.play_levels();
    else
        pilot.play_quests();
    return true;
}

}  // namespace

int run(const RunOptions& options, std::ostream& out, std::ostream& err) {
    Report report(out, err);
    bool read = true;
    try {
        if (options.level_flow) read = play_flow(options, "level", report) && read;
        // The call stands before `&& read`, so the quests are played even when the level flow's
        // list could not be read, and that earlier failure is kept.
        if (options.quest_flow) read = play_flow(options, "quest", report) && read;
    } catch (const Stopped&) {
        return 1;  // what was played is told; the command says what stopped it
    }
    if (report.error_lines() > 0)
        report.summary("autopilot: " +
                       count_text(report.error_lines(), "error line", "error lines"));
    report.summary("autopilot: " + count_text(report.camera_frames(), "frame", "frames") +
                   " with the camera's near plane inside a solid");
    return read && !report.failed() ? 0 : 1;
}

}  // namespace pt::autopilot
