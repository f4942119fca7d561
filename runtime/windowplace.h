// SPDX-License-Identifier: MIT
// Where the 640 x 480 window (-window) opens: at (176, 132) on a screen with room for it,
// moved up and left on a small one so the whole window, its frame and close button
// included, stays on the screen.
#pragma once

struct WindowPlace {
    int x, y;
};

// The window's top-left corner on a screen of `screenWidth` x `screenHeight` pixels:
// each coordinate is 176 (x) or 132 (y) where the screen leaves that much room, else
// half the room the screen leaves (the window centred), never below 0.
WindowPlace windowPlace(int screenWidth, int screenHeight);
