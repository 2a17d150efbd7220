// Names the kind of a huntable animal. It sits on the animal's root object, the object that
// is reported as killed, so a quest can tell a wolf from a fox.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"
#include "quest_flow/quests/Animals.h"

class AnimalType : public pt::Component {
  public:
    Animals Animtype = Animals::Wolf;
    // Shown on the enemy health panel while the dog is at this animal.
    const pt::Sprite* AnimalIcon = nullptr;

    static void reflect(pt::TypeBuilder<AnimalType>& t);
};
