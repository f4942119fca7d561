// SPDX-License-Identifier: MIT
// The orbit close-up: the mini_me model, textured and unlit, seen from a camera
// circling it at unit distance on a black background.
#include "core/render.h"
#include "effects/sceneframe.h"
#include "effects/scenes.h"

#include <GL/gl.h>

// The window is 4:3 but off centre: the look-at point lies a third of the way up.
void drawOrbitScene(const FrameValues& frame, TextureBinder binder, int sphereMapped) {
    sceneFrameOpen(0, 0, 0, 1, sceneDepthTested);
    binder();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    if (sphereMapped != 0) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    sceneFrameProject(-0.1f, 0.1f, -0.1f, 0.05f, 0.3f);
    glColor3f(frame.brightness, frame.brightness, frame.brightness);
    sceneFrameLook(circleEye(frame.sceneTime));
    drawMiniMeModel();
    sceneFrameClose();
}
