#include "level_flow/menus/LoadProgress.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/math.h"
#include "platform/scene.h"

namespace {
using Target = std::variant<int, std::string>;

pt::Routine Progress(Target target, pt::Ref<pt::GameObject> panel, pt::Ref<pt::Text> percentText,
                     pt::Ref<pt::Image> fillImage) {
    panel->set_active(true);
    pt::AsyncOperation load = std::holds_alternative<int>(target)
                                  ? pt::scenes::load_async(std::get<int>(target))
                                  : pt::scenes::load_async(std::get<std::string>(target));
    // No minimum display time: the panel shows for as long as the load takes.
    while (!load.done()) {
        percentText->text = LoadProgressText(load.progress());
        if (fillImage) fillImage->set_fill_amount(load.progress());
        co_await pt::next_frame();
    }
}
}  // namespace

std::string LoadProgressText(float progress) {
    // Within the bar's own range, so that the text says what the bar shows (and no number at
    // all reads as an empty bar).
    progress = progress >= 0 ? std::min(progress, 1.0f) : 0.0f;
    int percent = static_cast<int>(static_cast<double>(progress) * 100.0);
    // A progress is a float standing for a decimal: 0.53 is 0.52999997 as a float. Where the
    // next whole percentage is the decimal the float was written as, it is that percentage.
    if (static_cast<float>((percent + 1) / 100.0) == progress) ++percent;
    return std::to_string(percent) + "%";
}

float LoadingBarStep(float fill, float step) {
    return static_cast<float>(std::min(pt::as_written(fill) + pt::as_written(step), 1.0));
}

pt::Routine LoadProgress(int buildIndex, pt::Ref<pt::GameObject> panel,
                         pt::Ref<pt::Text> percentText, pt::Ref<pt::Image> fillImage) {
    return Progress(buildIndex, std::move(panel), std::move(percentText), std::move(fillImage));
}

pt::Routine LoadProgress(std::string sceneName, pt::Ref<pt::GameObject> panel,
                         pt::Ref<pt::Text> percentText, pt::Ref<pt::Image> fillImage) {
    return Progress(std::move(sceneName), std::move(panel), std::move(percentText),
                    std::move(fillImage));
}
