// The wild-animal kinds that quests count. A scene names a kind by its enumerator's name
// ("Wolf", "Dear", ...); the values are fixed, as quests and animals are authored by number.
#pragma once

#include "platform/reflect.h"

enum class Animals : int {
    Wolf,
    Fox,
    Bear,
    Human,
    Racoon,
    Rabbit,
    Dear,
    Moose,
    Tiger,
    Cougar,
    Boar
};
PT_ENUM_NAMES(Animals, "Wolf", "Fox", "Bear", "Human", "Racoon", "Rabbit", "Dear", "Moose", "Tiger",
              "Cougar", "Boar")
