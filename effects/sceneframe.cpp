// SPDX-License-Identifier: MIT
// The scene frame, camera paths, box grid and jump-cut time the scenes share.
// Everything but the frame and the drawing is plain arithmetic, free of GL.
#include "effects/sceneframe.h"

#include "core/render.h"
#include "geometry/models.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdint>

// Every scene's frustum shares this far distance; only the near plane and window change per scene.
static const float farPlane = 500.0f;

void sceneFrameOpen(float red, float green, float blue, float alpha, SceneDepth depth) {
    pushAllAttributes();
    glClearColor(red, green, blue, alpha);
    // Skipping the depth clear in untested scenes saves a clear whose result nothing in their
    // frame would read.
    glClear(depth == sceneDepthTested ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT
                                      : GL_COLOR_BUFFER_BIT);
}

void sceneFrameProject(float left, float right, float bottom, float top, float nearPlane) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    if (left != right && bottom != top) glFrustum(left, right, bottom, top, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    // Pushed before the load, so the caller's modelview comes back at the close.
    glPushMatrix();
    glLoadIdentity();
}

void sceneFrameLook(CameraEye eye) {
    gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 0, 1);
}

void sceneFrameClose() {
    // Undoes sceneFrameProject in reverse: the mode is still modelview from there, so its push
    // comes off first, then the projection's.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    popAllAttributes();
}

// Each sine takes the previous value rounded to single precision.
float cameraPhase(float time) {
    // Each pass subtracts a sine of the previous value, so the rate wobbles around 2: time 0.5
    // gives u0 1, u1 0.9159, u2 0.5193, u3 about 0.494.
    double u0 = 2.0 * double(time);
    double u1 = u0 - 0.1 * std::sin(double(float(u0)));
    double u2 = u1 - 0.5 * std::sin(double(float(u1)));
    double u3 = u2 - 0.05 * std::sin(double(float(u2)));
    return float(u3);
}

CameraEye orbitEye(float time, float radiusX, float radiusY, float radiusZ) {
    double p = cameraPhase(time);
    CameraEye eye;
    // Three different frequencies of one phase keep each coordinate within its radius while the
    // eye wanders without a fixed loop.
    eye.x = float(radiusX * std::sin(1.34345 * p));
    eye.y = float(radiusY * std::sin(1.12315 * p));
    eye.z = float(radiusZ * std::sin(1.65464 * p));
    return eye;
}

CameraEye circleEye(float time) {
    double p = cameraPhase(time);
    CameraEye eye;
    eye.x = float(std::sin(1.34345 * p));
    eye.y = float(std::cos(1.34345 * p));
    eye.z = float(0.25 * std::sin(1.12315 * p));
    return eye;
}

bool boxGridCellFilled(int i, int j, int k) {
    return (noiseHash(j, i, k) & 1) == 0;
}

int boxGridCells(BoxCell cells[boxGridCandidates]) {
    int count = 0;
    // 5 rows, 2 layers and 5 columns make exactly the 50 candidates the array holds, so count
    // cannot overflow it.
    for (int i = -2; i <= 2; i++)
        for (int j = -1; j <= 0; j++)
            for (int k = -2; k <= 2; k++)
                if (boxGridCellFilled(i, j, k)) cells[count++] = BoxCell{i, j, k};
    return count;
}

CameraEye boxGridPosition(BoxCell cell) {
    CameraEye at;
    // Layers stand 1.4 apart in x; each layer's rows shift by 0.6 sin(j + 2) in y and its columns
    // by 0.6 cos(j) in z, e.g. j = 0 gives 0.546 and 0.6.
    at.x = float(1.4 * cell.j);
    at.y = float(1.05 * cell.i + 0.6 * std::sin(double(cell.j + 2)));
    at.z = float(1.05 * cell.k + 0.6 * std::cos(double(cell.j)));
    return at;
}

void drawBoxGrid(float brightness, float grey, float alpha) {
    BoxCell cells[boxGridCandidates];
    int count = boxGridCells(cells);
    for (int n = 0; n < count; n++) {
        glPushMatrix();
        brightMaterial(brightness, grey, grey, grey, alpha);
        CameraEye at = boxGridPosition(cells[n]);
        glTranslatef(at.x, at.y, at.z);
        glRotatef(90, 0, 1, 0);
        drawBoxModel();
        glPopMatrix();
    }
}

// AND on the 32-bit two's-complement value, so negative times stay well defined.
float jumpCutTime(float time) {
    // Time 0.1 gives v 1.6, n 1, creep 0.18, so 7.18; time 0.55 gives v 8.8, n 8, creep 0.24, so
    // 0.24 - 56 = -55.76.
    float v = float(16.0 * double(time));
    int32_t n = int32_t(std::trunc(v));
    double creep = 0.3 * std::fmod(double(v), 1.0);
    return float(creep + 7.0 * double(n & 1) - 7.0 * double(n & ~7));
}

void applyModelPose() {
    glRotatef(-30, 0, 0, 1);
    glRotatef(180, 0, 0, 1);
    glScalef(4, 4, 4);
}
