// Registers the component types of the shared game. Every program that loads scenes calls
// it (or the registration of a library above it) before its first engine runs.
#pragma once

void register_game_components();
