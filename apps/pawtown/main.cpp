// pawtown-game: the game and its tools, one executable, started by its launcher pawtown
// (apps/launcher/launcher.c).
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "engine/device_backend.h"
#include "level_flow/components.h"
#include "quest_flow/components.h"

namespace {

// The signals a command takes, set up as the program is loaded, before any initialiser of the
// libraries or of the game runs: those take milliseconds, and a signal that came in them would
// meet its default action, which ends the process. The commands that play take SIGTERM and
// SIGINT as a request to stop at the end of the frame (lint between scenes, so that its scratch
// stores go with it); the game takes SIGUSR1 as the desktop's
// stand-in for a phone's low-memory warning. Nothing here may need an initialiser.
void take_signals_early(int argc, char** argv, char**) {
    const std::string_view command = argc > 1 && argv[1] ? argv[1] : "";
    const bool game = command == "play" || command == "run";
    pt::engine::watch_signals(game, game || command == "autopilot" || command == "scenario" ||
                                        command == "replay" || command == "lint");
    pt::engine::let_held_signals_through();
}

// The loader calls what this section lists before every other initialiser.
[[gnu::used, gnu::section(".preinit_array")]] void (*take_signals)(int, char**,
                                                                   char**) = take_signals_early;

void usage(std::FILE* out) {
    std::fputs(
        "usage: pawtown COMMAND [OPTIONS]\n"
        "\n"
        "commands:\n"
        "  play        plays the game in a window\n"
        "  replay      plays a recording of a run back and checks it reaches the same state\n"
        "  run         plays a flow headless from its first scene and prints its log\n"
        "  scenario    plays scenario scripts and says how many passed\n"
        "  prefs       lists and edits the settings store\n"
        "  lint        checks the content: scenes, templates, assets, tags\n"
        "  components  lists the game's components, their fields and operations\n"
        "  autopilot   plays every level and a number of quests headless, as a player would\n"
        "\n"
        "pawtown COMMAND --help describes a command; pawtown --version says which pawtown this "
        "is.\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    // Whole lines reach a pipe or a file as they are written, so a run that is killed keeps them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    // Every command may load scenes of either flow.
    register_level_flow_components();
    register_quest_flow_components();
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    if (command == "play") return play_command(args);
    if (command == "replay") return replay_command(args);
    if (command == "run") return run_command(args);
    if (command == "scenario") return scenario_command(args);
    if (command == "prefs") return prefs_command(args);
    if (command == "lint") return lint_command(args);
    if (command == "components") return components_command(args);
    if (command == "autopilot") return autopilot_command(args);
    if (command == "--help" || command == "-h" || command == "help") {
        usage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("pawtown %s\n", PAWTOWN_VERSION);
        return 0;
    }
    std::fprintf(stderr,
                 "pawtown: unknown %s \"%s\" (commands: play, replay, run, scenario, prefs, "
                 "lint, components, autopilot)\n",
                 command.starts_with("-") ? "option" : "command", command.c_str());
    usage(stderr);
    return 2;
}
