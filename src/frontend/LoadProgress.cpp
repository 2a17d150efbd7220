/*
 * Both public overloads wrap their target in one variant and hand over to a single coroutine,
 * which starts the load and polls it once per frame until it is done.
 */
#include "frontend/LoadProgress.h"

#include <utility>
#include <variant>

#include "platform/scene.h"

namespace {
using Target = std::variant<int, std::string>;

// The parameters are taken by value because the coroutine outlives the call that made it;
// references could dangle after the first suspension.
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
    // The cast drops the fraction, so 0.999 still gives 99% and 100% needs a full 1.
    return std::to_string(static_cast<int>(progress * 100.0f)) + "%";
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
