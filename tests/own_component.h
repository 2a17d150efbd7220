// Registers a component type of the program's own (a test's or a benchmark's) from a static
// initialiser of that program, whose objects are always linked. The engine's and the game's
// types come from their libraries' lists instead.
#pragma once

#include "platform/object.h"

#define OWN_COMPONENT_CAT2(a, b) a##b
#define OWN_COMPONENT_CAT(a, b) OWN_COMPONENT_CAT2(a, b)
#define OWN_COMPONENT(T)                                                              \
    [[maybe_unused]] static const bool OWN_COMPONENT_CAT(own_registered_, __LINE__) = \
        ::pt::register_component<T>(#T);
