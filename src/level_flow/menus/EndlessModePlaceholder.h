// The endless mode is not built yet: its scene (scene 5 of the level flow) says so and offers
// only the way back to the main menu (scene 1), loaded in the background with nothing shown.
// A second press while that load is on its way is ignored.
#pragma once

#include "platform/object.h"

class EndlessModePlaceholder : public pt::Behaviour {
  public:
    void BackBtn();
    void PlayButtonClickSound();

    static void reflect(pt::TypeBuilder<EndlessModePlaceholder>& t);

  private:
    bool sceneChangeStarted_ = false;
};
