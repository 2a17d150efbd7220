// The subcommands of the pawtown executable. Each takes the arguments after its own name.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int run_command(const Args& args);         // pawtown run: boots a flow headless
int scenario_command(const Args& args);    // pawtown scenario FILE...
int prefs_command(const Args& args);       // pawtown prefs list|get|set|delete
int play_command(const Args& args);        // pawtown play: the game in a window
int replay_command(const Args& args);      // pawtown replay FILE: a recording played back
int lint_command(const Args& args);        // pawtown lint: checks a content folder
int components_command(const Args& args);  // pawtown components: the game's components
// pawtown autopilot: plays every level and a number of quests headless
int autopilot_command(const Args& args);
