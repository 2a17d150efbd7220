// Swaps the animation controller of its own object, from an event hook (a costume or a
// different way of moving for the rest of a task).
#pragma once

#include "platform/animator.h"
#include "platform/object.h"

class changeController : public pt::Behaviour {
  public:
    const pt::AnimatorController* controler = nullptr;

    void ChnageController();
    static void reflect(pt::TypeBuilder<changeController>& t);
};
