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

// The text shown for a progress from 0 to 1: truncated toward zero, then "%".
std::string LoadProgressText(float progress);
