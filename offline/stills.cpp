// SPDX-License-Identifier: MIT
// Off-screen still frames: the show's start-up once, then frames drawn from the same
// generator state every time, so a picture depends only on its time and mode.
#include "offline/stills.h"

#include "core/render.h"
#include "core/state.h"
#include "runtime/demo.h"
#include "offline/dryrun.h"

#include <GL/gl.h>
#include <cstring>

static uint32_t startUpState = 1;
static int pictureWidth = 0;
static int pictureHeight = 0;

bool stillsStartUp(int width, int height) {
    showReset();
    const bool started = setupDemo();
    startUpState = showState.random.state;
    pictureWidth = width;
    pictureHeight = height;
    onReshape(width, height);
    return started;
}

// The generator and the hash table as the first frame of a run finds them.
static void rewindGenerator() {
    showState.random.state = startUpState;
    noiseHashReset();
}

static void drawAt(float time) {
    drawFrame(time);
}

void stillsDrawAlone(float time) {
    rewindGenerator();
    drawAt(time);
    glFinish();
}

void stillsDrawRun(float time, FrameRate rate) {
    rewindGenerator();
    for (int64_t frame = 0;; frame++) {
        float at = frameDemoTime(frame, rate);
        if (!(at < time)) break;
        drawAt(at);
    }
    drawAt(time);
    glFinish();
}

void stillsDrawSkipped(float time, FrameRate rate) {
    rewindGenerator();
    skipFrames(framesBefore(time, rate), rate);
    drawAt(time);
    glFinish();
}

RgbImage stillsReadPicture() {
    RgbImage image;
    image.width = pictureWidth;
    image.height = pictureHeight;
    const size_t stride = size_t(pictureWidth) * 3;
    std::vector<unsigned char> bottomUp(stride * pictureHeight);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pictureWidth, pictureHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < pictureHeight; y++)
        memcpy(&image.pixels[y * stride], &bottomUp[(pictureHeight - 1 - y) * stride], stride);
    return image;
}
