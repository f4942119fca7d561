// SPDX-License-Identifier: MIT
// What the show asks of its X window and display directly, beside GLUT: the window's
// class, the screen's current size, input waiting, and the display's loss.
#pragma once

// Sets WM_CLASS of the GL context's current window (a GLX window of GLUT) to
// `instance`, `className`, so task bars and window managers name and group it. Does
// nothing when no window is current.
void setCurrentWindowClass(const char* instance, const char* className);

// The current size of the screen of the current window, in pixels, read from the
// root window (so it follows a change of the screen's size); false when unknown.
bool currentScreenSize(int* width, int* height);

// Places the current window at (0, 0) with the given size, past GLUT (whose own
// resizing would first leave its full-screen state and restore the older size).
void coverScreenWithCurrentWindow(int width, int height);

// True when a key or button press or a message from the window manager (the window
// being closed) is waiting for the current window; takes such events out of the queue.
// Only for the last moments of the run, when GLUT no longer handles events.
bool takeWaitingInput();

// From now on X protocol errors are ignored rather than ending the process: for the
// last steps of leaving, which give back what may no longer exist (a video mode the
// screen no longer has after its size changed).
void ignoreDisplayErrors();

// True when the X server named by DISPLAY is Xwayland (it has the XWAYLAND extension,
// from Xwayland 23.1 on, or a RandR output named "XWAYLAND..." as every Xwayland
// names its outputs). Its video modes are only emulated for the one client, and a
// compositor may fail on a window that takes the screen past the window manager (weston
// 10 aborts on GLUT's game mode window), so the show does not switch modes there. Opens
// and closes a connection of its own; false when the display cannot be opened.
bool displayIsXwayland();

// Calls `lost` when the connection to the X server breaks, in place of Xlib's report
// and exit: on Xlib's I/O error, and on a memory fault while the X server is gone (the
// GL library's set-up does not check its replies and faults when the server goes away
// under it). `lost` must end the process and may run in a signal handler, so it may
// only use async-signal-safe calls. A fault while the server is there stays a crash.
// Call before the display is opened; holds for every connection of the process.
void onDisplayLost(void (*lost)());

// True when the X server of the connection watched since onDisplayLost has gone (waits
// up to 0.3 s for a closing socket to read as closed); false when none is watched.
bool displayServerGone();
