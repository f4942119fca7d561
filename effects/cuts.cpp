// SPDX-License-Identifier: MIT
// The two jump-cut scenes: one large model, flat-lit in grey or added as a
// sphere-mapped glowing ghost, over a slowly pulsing dark red.
#include "core/render.h"
#include "effects/sceneframe.h"
#include "effects/scenes.h"
#include "effects/streaks.h"
#include "textures/images.h"

#include <GL/gl.h>
#include <cmath>

// The red of the background, 0 to 0.05 times brightness, from the time on entry.
static float pulsingRed(const FrameValues& frame) {
    return float((0.025 * std::sin(8.0 * double(frame.sceneTime)) + 0.025) * frame.brightness);
}

// Looks at the model from the orbit eye of the jump-cut time, which it returns.
static float lookFromJumpCut(float sceneTime) {
    const float cut = jumpCutTime(sceneTime);
    sceneFrameLook(orbitEye(cut, 4.5f, 1.5f, 4.5f));
    return cut;
}

// The window is 4:3 with the look-at point a third of the way up; near 0.6 narrows it.
static void projectCut() {
    sceneFrameProject(-0.1f, 0.1f, -0.1f, 0.05f, 0.6f);
}

float drawLitCutScene(const FrameValues& frame, ModelDrawer model, float streakAmount) {
    sceneFrameOpen(pulsingRed(frame), 0, 0, 0.4f, sceneDepthTested);
    glEnable(GL_DEPTH_TEST);
    brightMaterial(frame.brightness, 0.3f, 0.3f, 0.28f, 1);
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
    projectCut();
    const float cut = lookFromJumpCut(frame.sceneTime);
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    applyModelPose();
    model();
    sceneFrameClose();
    // The world's +Y axis as the camera sees it: right, up and into the screen.
    if (streakAmount > 0.01f)
        drawZoomStreaks(frame.brightness, bindPhotoTexture, 10, 3.0f * streakAmount,
                        float(0.1 * double(streakAmount)), view[4], view[5], -view[6]);
    return cut;
}

// Depth test and lighting stay off: every layer of the model is added to the picture.
float drawGlowCutScene(const FrameValues& frame, ModelDrawer model, TextureBinder binder) {
    sceneFrameOpen(pulsingRed(frame), 0, 0, 0.4f, sceneDepthUntested);
    binder();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    projectCut();
    brightColor(frame.brightness, 0.3f, 0.6f, 0.6f, 0);
    const float cut = lookFromJumpCut(frame.sceneTime);
    applyModelPose();
    model();
    sceneFrameClose();
    return cut;
}
