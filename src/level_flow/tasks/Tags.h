// The kinds of object a trigger relay reacts to. A relay matches the enumerator's name as
// text ("Player", "Animal", "Car", "Keys", "Toy") against the tag of the object that enters,
// exactly and case-sensitively: an object tagged "player" is not the Player.
#pragma once

#include <string>

#include "platform/reflect.h"

enum class Tags { Player, Animal, Car, Keys, Toy };
PT_ENUM_NAMES(Tags, "Player", "Animal", "Car", "Keys", "Toy")

// Whether an object's tag names this kind.
inline bool TagMatches(Tags kind, const std::string& tag) {
    return tag == pt::enum_name(kind);
}
