// One target of a quest: how many animals of one kind to hunt, and the icon of its HUD slot.
#pragma once

#include "platform/assets.h"
#include "platform/reflect.h"
#include "quest_flow/quests/Animals.h"

struct QuestTarget {
    const pt::Sprite* targetIcon = nullptr;
    Animals animalType = Animals::Wolf;
    int targetCount = 0;

    static void reflect(pt::RecordBuilder<QuestTarget>& r) {
        r.field("targetIcon", &QuestTarget::targetIcon)
            .field("animalType", &QuestTarget::animalType)
            .field("targetCount", &QuestTarget::targetCount);
    }
};
