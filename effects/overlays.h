// SPDX-License-Identifier: MIT
// Screen overlays drawn over the scene in normalized device coordinates: a textured
// rectangle with chosen blending, and the crawling green noise filter.
#pragma once
#include "core/frame.h"
#include "textures/binder.h"

#include <GL/gl.h>

// Pushes all attributes and sets the state every screen pass shares: the binder's
// texture, texturing on, no texture generation, no depth test or write, blending on.
// The caller sets its colour and blend function, draws and ends with overlayEnd.
void overlayBegin(TextureBinder binder);
// Pops what overlayBegin pushed.
void overlayEnd();
// One textured rectangle from (x1, y1) bottom-left to (x2, y2) top-right, modulated
// by the current colour, blended with glBlendFunc(srcFactor, dstFactor).
// Texture row 0 lies on the top edge.
void drawTexturedRect(float x1, float y1, float x2, float y2, TextureBinder binder,
                      GLenum srcFactor, GLenum dstFactor);
// The noise filter's texture offset, sigma and tau in [0, 1]: two draws of `random`.
struct NoiseOffsets {
    float sigma, tau;
};
NoiseOffsets noiseFilterOffsets(Random& random);
// Dims red and blue by `strength` (times the frame's brightness) and multiplies green by
// the noise; takes its offsets from the frame's generator on every call.
void drawNoiseFilter(const FrameValues& frame, TextureBinder binder, float strength);
