/*
 * Makes an animal's kind and panel icon settable from scene data.
 */
#include "missions/AnimalType.h"

PT_COMPONENT(AnimalType)

void AnimalType::reflect(pt::TypeBuilder<AnimalType>& t) {
    t.field("Animtype", &AnimalType::Animtype).field("AnimalIcon", &AnimalType::AnimalIcon);
}
