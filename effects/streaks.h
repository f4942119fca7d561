// SPDX-License-Identifier: MIT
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
// How the stack is drawn. The copies, one blended pass each, define the picture; the
// shader sums every copy in one GLSL pass, rounding each to 8 bits and adding with
// saturation as the blending of the copies does, so in a buffer of 8 bits a channel it
// gives the same bytes.
enum StreakPath { streakPathCopies, streakPathShader };
// The path drawZoomStreaks takes: the shader where the context runs GLSL, unless the
// environment holds SIGNALRED_STREAKS=copies (read at the first call).
StreakPath streakPathChosen();
// Draws the copies added with weight `intensity` times `brightness`; leaves every
// GL state as it found it and neither tests nor writes depth.
void drawZoomStreaks(float brightness, TextureBinder binder, int layers, float spread,
                     float intensity, float dirX, float dirY, float dirZ);
// The same along the given path; the shader path draws the copies where the context
// has no GLSL or the stack holds more copies than one pass takes.
void drawZoomStreaksBy(StreakPath path, float brightness, TextureBinder binder, int layers,
                       float spread, float intensity, float dirX, float dirY, float dirZ);
