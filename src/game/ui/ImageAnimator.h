// A flip-book: cycles the sprite of the Image on its object through `images`, each frame shown
// for `delay` seconds of game time (so a paused game slows it down), for ever. The first frame
// appears `delay` seconds after the object's first frame.
#pragma once

#include "platform/assets.h"
#include "platform/editor_array.h"
#include "platform/object.h"

class ImageAnimator : public pt::Behaviour {
  public:
    // Seconds of game time per frame.
    float delay = 0;
    pt::EditorArray<const pt::Sprite*> images;
    // The frame shown next, from 0.
    int i = 0;

    void start() override;

    // Shows frame i, moves on to the next (back to 0 after the last) and comes again after
    // `delay`.
    void Repeater();

    static void reflect(pt::TypeBuilder<ImageAnimator>& t);
};
