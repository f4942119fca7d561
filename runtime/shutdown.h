// SPDX-License-Identifier: MIT
// Leaving the show: what was changed on the desktop (game mode, the window) is given
// back before the process exits. Reached from the keyboard, the timeline and signals.
#pragma once

// What leaving gives back and who asked for it, kept in showRun.leaving (runtime/runstate).
struct ShowLeaving {
    // The window to destroy at the end; 0 when there is none (game mode).
    int windowId = 0;
    // True while the display is in GLUT's game mode (the desktop's mode was changed).
    bool gameModeActive = false;
    // Run first by endShowWith, with the exit status, while the window still exists (the
    // frame statistics); null for none.
    void (*endingHook)(int status) = nullptr;
    // True once the user or the system asked for the end (ESC, a stop signal, the window
    // closed): nothing may delay the exit then.
    bool endAsked = false;
};

// Ends the show with status 0 (ESC, the end of the script).
[[noreturn]] void endShow();
// Runs the hook, releases the audio, gives the desktop back (leaves game mode or
// destroys the window) and exits with `status`; with a stop signal's status instead of
// 0 when one came while the hook ran.
[[noreturn]] void endShowWith(int status);
// Leaves game mode when it is active; does nothing otherwise. Registered with atexit
// once game mode is entered, so every exit (the failure paths too) restores the mode.
void leaveGameMode();
