// Leaving the show: what was changed on the desktop (game mode, the window) is given
// back before the process exits. Reached from the keyboard and from the timeline.
#pragma once

// The window to destroy at the end; 0 when there is none (game mode).
extern int windowId;
// True while the display is in GLUT's game mode (the desktop's mode was changed).
extern bool gameModeActive;

// Gives the desktop back (leaves game mode or destroys the window) and exits with 0.
[[noreturn]] void endShow();
