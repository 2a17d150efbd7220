// The shared load-progress routine of the loading screens: shows the panel, starts an
// asynchronous single-scene load and, in that frame and every frame after until the load is
// done, writes the progress as a truncated percentage ("45%") and fills the bar.
//
// The owner starts it on itself, so it ends when the owner goes with the scene change:
//   start_routine(LoadProgress(2, loadingPanel, loading_Text, LoadingBar));
// The panel and the text are required; the fill image may be left empty. A load that is
// already done at the first check ends the routine without writing any text.
#pragma once

#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

pt::Routine LoadProgress(int buildIndex, pt::Ref<pt::GameObject> panel,
                         pt::Ref<pt::Text> percentText, pt::Ref<pt::Image> fillImage);
pt::Routine LoadProgress(std::string sceneName, pt::Ref<pt::GameObject> panel,
                         pt::Ref<pt::Text> percentText, pt::Ref<pt::Image> fillImage);

// The text shown for a progress from 0 to 1: the percentage truncated toward zero, then "%".
// The percentage is that of the decimal the progress stands for (0.53 shows 53%, though the
// float is a hair below it); a value outside 0 to 1 shows as the bar would, 0% or 100%.
std::string LoadProgressText(float progress);

// One step of a simulated loading bar (one that fills by a fixed amount a frame or a physics
// step): the fill plus the step, added as the decimals they stand for, so that 150 steps of
// 0.003 fill exactly 0.45 and the percentage beside the bar reads 45%, not 44%.
float LoadingBarStep(float fill, float step);
