#include "game/ui/ImageAnimator.h"

#include "platform/fault.h"
#include "platform/ui.h"

void ImageAnimator::reflect(pt::TypeBuilder<ImageAnimator>& t) {
    t.field("delay", &ImageAnimator::delay)
        .field("images", &ImageAnimator::images)
        .field("i", &ImageAnimator::i)
        .op("Repeater", &ImageAnimator::Repeater);
}

void ImageAnimator::start() {
    invoke(&ImageAnimator::Repeater, delay);
}

void ImageAnimator::Repeater() {
    auto* image = get_component<pt::Image>();
    if (!image) pt::scene_fault("needs an Image on its own object");
    // A fault here (no frames, or i outside them) ends the animation with one error line
    // instead of one every frame.
    image->sprite = images[i];
    i = i + 1 >= images.size() ? 0 : i + 1;
    invoke(&ImageAnimator::Repeater, delay);
}
