// The zoom streak overlay: full-screen copies of a texture added on top of each
// other, each zoomed and shifted along a direction in depth.
#pragma once
#include "textures/binder.h"

// Draws copies i = -layers/2 .. layers/2 - 1, added with weight `intensity`.
void drawZoomStreaks(TextureBinder binder, int layers, float spread, float intensity, float dirX,
                     float dirY, float dirZ);
