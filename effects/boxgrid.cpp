// SPDX-License-Identifier: MIT
// The box grid scene of the opening and the finale that brings it to a climax with
// pulsing boxes and zoom streaks of the poster.
#include "core/render.h"
#include "effects/sceneframe.h"
#include "effects/scenes.h"
#include "effects/streaks.h"
#include "textures/images.h"

#include <GL/gl.h>
#include <cmath>

// The grid under the tumbling camera, with box material (grey, grey, grey, alpha).
// `view` receives the camera's modelview matrix, column by column.
static void drawGridFrame(const FrameValues& frame, float grey, float alpha, float view[16]) {
    const float t = frame.sceneTime;
    const float brightness = frame.brightness;
    const float widthFactor = frame.widthFactor;
    const float frac = float(double(t) - std::trunc(double(t)));
    sceneFrameOpen(0.05f * brightness, 0.02f * brightness, 0.01f * brightness,
                   float(1.0 - double(frac) * frac), sceneDepthUntested);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    sceneFrameProject(-0.1f * widthFactor, 0.1f * widthFactor, -0.075f, 0.075f, 0.3f);
    sceneFrameLook(orbitEye(t, 5.5f, 5.5f, 5.5f));
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    // No depth test: each box covers those drawn before it.
    glEnable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    drawBoxGrid(brightness, grey, alpha);
    sceneFrameClose();
}

void drawBoxGridScene(const FrameValues& frame) {
    float view[16];
    drawGridFrame(frame, 0.5f, 0.0f, view);
}

// Streaks follow the world's +Y axis as the camera sees it: right, up, into the screen.
void drawFinaleScene(const FrameValues& frame) {
    const float pulse = float((std::sin(16.0 * double(frame.sceneTime)) + 1.0) * 0.5);
    float view[16];
    drawGridFrame(frame, pulse, 0.0f, view);
    drawZoomStreaks(frame.brightness, bindPosterTexture, 6, 2.0f, 0.1f, view[4], view[5], -view[6]);
}
