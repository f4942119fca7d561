// SPDX-License-Identifier: MIT
// Leaving the show: game mode is left, or the window destroyed, before the process
// exits, so the desktop gets its resolution back.
#include "runtime/shutdown.h"

#include "platform/audio.h"
#include "platform/xwindow.h"
#include "runtime/presentation.h"
#include "runtime/runstate.h"
#include "runtime/signals.h"

#include <GL/freeglut.h>
#include <cstdlib>

void leaveGameMode() {
    if (!showRun.leaving.gameModeActive) return;
    showRun.leaving.gameModeActive = false;
    // The desktop's mode is given back as far as it still exists.
    ignoreDisplayErrors();
    glutLeaveGameMode();
}

void endShowWith(int status) {
    const ShowLeaving& leaving = showRun.leaving;
    if (leaving.endingHook) leaving.endingHook(status);
    if (status == 0 && pendingStopSignal() != 0) status = stopSignalStatus(pendingStopSignal());
    audioFree();
    presentStopScaling();
    if (leaving.gameModeActive)
        leaveGameMode();
    else if (leaving.windowId != 0)
        glutDestroyWindow(leaving.windowId);
    exit(status);
}

void endShow() {
    endShowWith(0);
}
