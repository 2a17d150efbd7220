// pawtown: starts the game (pawtown-game, beside this file) with the signals it takes held back.
//
// The game links many shared libraries (the window's alone bring dozens), and the system spends
// milliseconds loading them before any code of the game runs; a stop or low-memory signal sent
// then would meet its default action and end the process. This launcher is linked statically,
// so it runs within microseconds of its start: it holds SIGUSR1, SIGTERM and SIGINT back and
// starts the game, whose first act is to take them; a signal that came meanwhile waits and
// reaches the game's handler. The game lets through only what this launcher held back (named
// in PAWTOWN_HELD_SIGNALS), so a signal its own starter blocked stays blocked.
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    static const int taken[] = {SIGUSR1, SIGTERM, SIGINT};
    sigset_t hold, before;
    sigemptyset(&hold);
    for (size_t i = 0; i < sizeof taken / sizeof taken[0]; ++i) sigaddset(&hold, taken[i]);
    sigprocmask(SIG_BLOCK, &hold, &before);

    char held[32] = "";
    for (size_t i = 0; i < sizeof taken / sizeof taken[0]; ++i) {
        if (sigismember(&before, taken[i])) continue;
        char one[8];
        snprintf(one, sizeof one, "%s%d", held[0] ? "," : "", taken[i]);
        strncat(held, one, sizeof held - strlen(held) - 1);
    }
    setenv("PAWTOWN_HELD_SIGNALS", held, 1);

    static const char game[] = "pawtown-game";
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - sizeof game - 1);
    if (length <= 0) {
        fprintf(stderr, "pawtown: cannot find where this program is: %s\n", strerror(errno));
        return 127;
    }
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    strcpy(slash ? slash + 1 : path, game);
    execv(path, argv);
    fprintf(stderr, "pawtown: cannot start %s: %s\n", path, strerror(errno));
    return 127;
}
