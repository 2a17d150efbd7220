// Loaded into pawtown ahead of its libraries (LD_PRELOAD) by the command-line tests: raises the
// signals PAWTOWN_RAISE_EARLY names ("USR1,TERM") while the libraries are being initialised,
// which is before any initialiser or code of the game runs. A signal that comes then must find
// the game's handlers, not the default action.
#include <signal.h>
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void raise_early(void) {
    const char* names = getenv("PAWTOWN_RAISE_EARLY");
    if (!names) return;
    if (strstr(names, "USR1")) raise(SIGUSR1);
    if (strstr(names, "TERM")) raise(SIGTERM);
    if (strstr(names, "INT")) raise(SIGINT);
}

// Loaded as an audit library (LD_AUDIT) by the command-line tests: the dynamic loader calls this
// before it maps any of pawtown's libraries, long before the game's first instruction. Waiting
// PAWTOWN_SLOW_LOAD_MS milliseconds here stands for a slow machine loading the game's libraries,
// the window in which only a starter that holds the signals back can keep them from ending it.
#include <time.h>

unsigned int la_version(unsigned int version) {
    const char* ms = getenv("PAWTOWN_SLOW_LOAD_MS");
    if (ms) {
        const long wait = atol(ms);
        struct timespec t = {wait / 1000, (wait % 1000) * 1000000L};
        nanosleep(&t, NULL);
    }
    return version;
}
