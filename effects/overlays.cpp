// SPDX-License-Identifier: MIT
// The screen overlays: a textured rectangle with the caller's blending and the
// crawling green noise filter. Both draw in normalized device coordinates.
#include "effects/overlays.h"

#include "core/random.h"
#include "core/render.h"

// 1 / 32767: turns a draw of the shared generator into a texture offset in [0, 1].
static const double randomUnit = 3.051850947599719e-05;

void overlayBegin(TextureBinder binder) {
    pushAllAttributes();
    binder();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
}

void overlayEnd() {
    popAllAttributes();
}

void drawTexturedRect(float x1, float y1, float x2, float y2, TextureBinder binder,
                      GLenum srcFactor, GLenum dstFactor) {
    overlayBegin(binder);
    glBlendFunc(srcFactor, dstFactor);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_POLYGON);
    glTexCoord2f(0, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x2, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x2, y2);
    glTexCoord2f(0, 0);
    glVertex2f(x1, y2);
    glEnd();
    overlayEnd();
}

// Affine mapping s = sigma + 5 + 0.15 x + 5 y, t = tau + 0.5 y: each screen row
// samples an unrelated stretch of the texture, so the noise shows as short dashes.
NoiseOffsets noiseFilterOffsets(Random& random) {
    NoiseOffsets offsets;
    offsets.sigma = float(random.next() * randomUnit);
    offsets.tau = float(random.next() * randomUnit);
    return offsets;
}

void drawNoiseFilter(const FrameValues& frame, TextureBinder binder, float strength) {
    const NoiseOffsets offsets = noiseFilterOffsets(*frame.random);
    const float sigma = offsets.sigma, tau = offsets.tau;
    overlayBegin(binder);
    brightColor(frame.brightness, strength, strength, strength, strength);
    glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_POLYGON);
    glTexCoord2f(float(sigma - 0.15), float(tau - 0.5));
    glVertex2f(-1, -1);
    glTexCoord2f(float(sigma + 0.15), float(tau - 0.5));
    glVertex2f(1, -1);
    glTexCoord2f(float(sigma + 10.15), float(tau + 0.5));
    glVertex2f(1, 1);
    glTexCoord2f(float(sigma + 9.85), float(tau + 0.5));
    glVertex2f(-1, 1);
    glEnd();
    overlayEnd();
}
