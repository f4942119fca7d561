// Leaving the show: game mode is left, or the window destroyed, before the process
// exits, so the desktop gets its resolution back.
#include "runtime/shutdown.h"

#include <GL/freeglut.h>
#include <cstdlib>

int windowId = 0;
bool gameModeActive = false;

void endShow() {
    if (gameModeActive)
        glutLeaveGameMode();
    else if (windowId != 0)
        glutDestroyWindow(windowId);
    exit(0);
}
