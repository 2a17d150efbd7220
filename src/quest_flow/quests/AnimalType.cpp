/*
 * Registers the animal's kind and its icon as named fields.
 */
#include "quest_flow/quests/AnimalType.h"

void AnimalType::reflect(pt::TypeBuilder<AnimalType>& t) {
    t.field("Animtype", &AnimalType::Animtype).field("AnimalIcon", &AnimalType::AnimalIcon);
}
