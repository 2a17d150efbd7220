// Registers the component types of the quest flow and of the shared game below it. Every program
// that loads scenes calls it (or the registration of a library above it) before its first engine
// runs.
#pragma once

void register_quest_flow_components();
