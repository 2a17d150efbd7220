/*
 * Keeps the tally of passed rings and rewrites the HUD text at the start and after each ring.
 */
#include "level_flow/world/RingCounter.h"

#include <string>

#include "level_flow/world/LevelCalls.h"

void RingCounter::reflect(pt::TypeBuilder<RingCounter>& t) {
    t.field("rings", &RingCounter::rings)
        .field("collectedRings", &RingCounter::collectedRings)
        .field("countText", &RingCounter::countText)
        .op("RingCollected", &RingCounter::RingCollected);
}

void RingCounter::start() {
    instance = this;
    WriteText();
}

void RingCounter::RingCollected() {
    ++collectedRings;
    WriteText();
    // Tested after the increment: with 5 rings, the fifth call makes it 5 >= 5 and completes the
    // level.
    if (collectedRings >= rings.size()) CompleteLevel();
}

void RingCounter::WriteText() {
    countText->text =
        "Count: " + std::to_string(collectedRings) + "/" + std::to_string(rings.size());
}
