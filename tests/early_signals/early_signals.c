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
