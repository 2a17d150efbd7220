// Watches the frame rate and, when the game runs very slowly for long enough, lowers the
// rendering resolution in up to four fixed steps below the display's resolution. On creation
// it switches to full screen; on its first frame it sets the physics step for the whole game.
//
// Every step is taken from the resolution read on creation: a 1080 x 2340 display goes to
// 1026 x 2223, 972 x 2106, 918 x 1989 and 864 x 1872. Time spent below 5 frames per second
// adds up across separate slow spells. After the fourth step nothing changes until
// QualityChange() starts the steps again.
#pragma once

#include "platform/object.h"
#include "platform/reflect.h"

enum class SceneType { Mainmenu, Gameplay };
PT_ENUM_NAMES(SceneType, "Mainmenu", "Gameplay")

class QualitySettingsAdjusterScript : public pt::Behaviour {
  public:
    // Adjustment runs only in Gameplay, which creation always sets.
    SceneType thisSceneType = SceneType::Gameplay;
    // Average frames per second over the last whole sample interval.
    float currentFrameRate = 0;
    // Seconds below the threshold before one resolution step.
    float timerForFPS_Low = 5;
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    // Resolution steps taken so far, 0 to 4.
    int counter = 0;
    // Seconds spent below the threshold since the last step.
    float timer = 0;
    // The display resolution read on creation: the base of every step.
    float screenWidth = 0;
    float screenHeight = 0;

    void awake() override;
    void start() override;
    void update() override;

    void GetOriginalResolution();
    void AdjustResolution();
    void ResetTimeLeft();
    void UseOptimalResolution();
    void UseOriginalResolution();
    void QualityChange();

    static void reflect(pt::TypeBuilder<QualitySettingsAdjusterScript>& t);

  private:
    // Sample intervals per second.
    float updateRate = 1;
};
