// The zoom streak overlay: full-screen copies of a texture added on top of each
// other, each zoomed and shifted along a direction in depth.
#pragma once
#include "textures/binder.h"

#include <vector>

// One copy of the stack: the texture window mapped onto the full screen.
struct StreakCopy {
    int index;     // i, from -layers/2 up to layers/2 - 1
    float scale;   // 2.5 / (i kz + 5); 0.5 maps the texture exactly onto the screen
    float sLeft;   // texture s at x = -1
    float sRight;  // texture s at x = 1
    float tBottom; // texture t at y = -1
    float tTop;    // texture t at y = 1
};

// The copies drawZoomStreaks draws, in drawing order: 2 * (layers / 2) of them, none
// for a layer count below 2. The direction is (right, up, into the screen).
std::vector<StreakCopy> streakCopies(int layers, float spread, float dirX, float dirY, float dirZ);
// Draws the copies added with weight `intensity` (times brightness); leaves every
// GL state as it found it and neither tests nor writes depth.
void drawZoomStreaks(TextureBinder binder, int layers, float spread, float intensity, float dirX,
                     float dirY, float dirZ);
