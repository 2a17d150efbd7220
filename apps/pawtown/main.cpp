// pawtown: the game and its tools, one executable.
#include <cstdio>
#include <string>

#include "commands.h"

namespace {

void usage() {
    std::fputs(
        "usage: pawtown play [--flow level|quest] [--store PATH] [--seed N] [--size WxH] "
        "[--fullscreen]\n"
        "                    [--scene FILE] [--frames N [--screenshot FILE]]\n"
        "       pawtown run [--flow level|quest] [--seconds N] [--seed N] [--store PATH]\n"
        "       pawtown scenario [--store PATH] [--seed N] [--content DIR] FILE...\n"
        "       pawtown prefs [--store PATH] list | get KEY | set KEY int|float VALUE | delete "
        "KEY\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    if (command == "play") return play_command(args);
    if (command == "run") return run_command(args);
    if (command == "scenario") return scenario_command(args);
    if (command == "prefs") return prefs_command(args);
    usage();
    return 2;
}
