// Leaving the show: game mode is left, or the window destroyed, before the process
// exits, so the desktop gets its resolution back.
#include "runtime/shutdown.h"

#include "platform/audio.h"
#include "platform/xwindow.h"
#include "runtime/signals.h"

#include <GL/freeglut.h>
#include <cstdlib>

int windowId = 0;
bool gameModeActive = false;
void (*showEndingHook)(int status) = nullptr;
bool showEndAsked = false;

void leaveGameMode() {
    if (!gameModeActive) return;
    gameModeActive = false;
    // The desktop's mode is given back as far as it still exists.
    ignoreDisplayErrors();
    glutLeaveGameMode();
}

void endShowWith(int status) {
    if (showEndingHook) showEndingHook(status);
    if (status == 0 && pendingStopSignal() != 0) status = stopSignalStatus(pendingStopSignal());
    audioFree();
    if (gameModeActive)
        leaveGameMode();
    else if (windowId != 0)
        glutDestroyWindow(windowId);
    exit(status);
}

void endShow() {
    endShowWith(0);
}
