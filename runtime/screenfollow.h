// SPDX-License-Identifier: MIT
// Full screen without game mode follows the screen: when the screen's size changes
// (xrandr, a monitor plugged in) the window is made to cover the new screen again.
#pragma once

// Once a frame while the show covers the screen with a window: at most four times a
// second reads the screen's size and, when it differs from the window's, places the
// window at (0, 0) at the screen's size. A window manager that keeps full-screen windows
// fitted does the same; this covers a desktop without one.
void followScreenSize(int windowWidth, int windowHeight);
