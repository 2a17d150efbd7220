#include "level_flow/world/changeController.h"

#include "platform/fault.h"

void changeController::ChnageController() {
    auto* animator = get_component<pt::Animator>();
    if (!animator) pt::scene_fault("changeController needs an Animator on its own object");
    animator->set_controller(controler);
    // The new machine starts now, in its default state, rather than at the next activation
    // with a state the old controller left behind.
    if (controler) animator->play(controler->default_state());
}

void changeController::reflect(pt::TypeBuilder<changeController>& t) {
    t.field("controler", &changeController::controler)
        .op("ChnageController", &changeController::ChnageController);
}
