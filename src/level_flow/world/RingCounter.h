// Counts the rings of a ring task as the dog runs through them, shows "Count: passed/total"
// on the HUD and completes the level when the last ring has been passed.
#pragma once

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class RingCounter : public pt::Behaviour {
  public:
    // The live counter; set on its first frame, so the newest counter wins.
    static inline pt::Ref<RingCounter> instance;

    // The rings; only their number (the total) is used.
    pt::EditorArray<pt::Ref<pt::GameObject>> rings;
    // Rings passed so far.
    int collectedRings = 0;
    pt::Ref<pt::Text> countText;

    void start() override;
    // Counts one passed ring.
    void RingCollected();

    static void reflect(pt::TypeBuilder<RingCounter>& t);

  private:
    void WriteText();
};
