// The start-up sequence of the level flow: shows the frames of `parrots` one at a time,
// 0.4 s of game time each (seven frames, 2.8 s), then loads scene 1, the main menu.
#pragma once

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

class Splash : public pt::Behaviour {
  public:
    // At least seven frames of the start-up animation.
    pt::EditorArray<pt::Ref<pt::GameObject>> parrots;

    void start() override;

    static void reflect(pt::TypeBuilder<Splash>& t);

  private:
    pt::Routine LoadScene();
};
