// SPDX-License-Identifier: MIT
// The 4:3 box and the three ways a frame reaches the window. The scaled way reads the
// 640 x 480 area back for the CPU's scaling into the window (platform/scaledput), or,
// where the X server does not allow that, copies it into a texture and draws it once as
// a nearest-neighbour quad; both give the same pixels.
#include "runtime/presentation.h"

#include "core/render.h"
#include "platform/scaledput.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdint>
#include <memory>
#include <vector>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

Presenter presenter;

// Power-of-two sides, so the copy works on any OpenGL 1.1 implementation.
static const int textureWidth = 1024;
static const int textureHeight = 512;

ScreenBox aspectBox(int width, int height) {
    ScreenBox box;
    if (width < 1 || height < 1) return box;
    // 4:3 in integers: the box is as wide as the window when 3 * width <= 4 * height.
    if (int64_t(width) * 3 <= int64_t(height) * 4) {
        box.width = width;
        box.height = int(int64_t(width) * 3 / 4);
    } else {
        box.height = height;
        box.width = int(int64_t(height) * 4 / 3);
    }
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}

PresentPlan planPresentation(int width, int height, bool native, bool areaAtTop) {
    PresentPlan plan;
    plan.box = aspectBox(width, height);
    if (width == pictureWidth && height == pictureHeight) {
        plan.mode = presentDirect;
        plan.area = plan.box;
    } else if (native || width < pictureWidth || height < pictureHeight) {
        plan.mode = presentNative;
        plan.area = plan.box;
    } else {
        plan.mode = presentScaled;
        plan.area =
            ScreenBox{0, areaAtTop ? height - pictureHeight : 0, pictureWidth, pictureHeight};
    }
    return plan;
}

int pictureColumnOf(int boxX, int boxWidth, int pictureSize) {
    return nearestIndexOf(boxX, boxWidth, pictureSize);
}

static void useArea(const ScreenBox& area) {
    glViewport(area.x, area.y, area.width, area.height);
    glScissor(area.x, area.y, area.width, area.height);
}

// Clears what lies outside the box to black: up to four bars, each by its own scissored
// clear, so the box (which the frame fills itself) costs nothing.
static void clearBars(const ScreenBox& box, int width, int height) {
    const ScreenBox bars[4] = {
        {0, 0, box.x, height},
        {box.x + box.width, 0, width - box.x - box.width, height},
        {box.x, 0, box.width, box.y},
        {box.x, box.y + box.height, box.width, height - box.y - box.height},
    };
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    for (const ScreenBox& bar : bars) {
        if (bar.width <= 0 || bar.height <= 0) continue;
        glScissor(bar.x, bar.y, bar.width, bar.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glPopAttrib();
}

static void bindPictureTexture() {
    if (presenter.texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        presenter.texture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, textureWidth, textureHeight, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
    } else {
        glBindTexture(GL_TEXTURE_2D, presenter.texture);
    }
}

static void pushIdentity(GLenum mode) {
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
}

static void popMatrix(GLenum mode) {
    glMatrixMode(mode);
    glPopMatrix();
}

// Copies the area into the texture, clears the bars black and draws the texture over
// the whole box, every GL setting it touches given back.
static void scaleAreaIntoBox(const PresentPlan& plan) {
    pushAllAttributes();
    bindPictureTexture();
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, plan.area.x, plan.area.y, pictureWidth,
                        pictureHeight);
    clearBars(plan.box, presenter.windowWidth, presenter.windowHeight);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_COLOR_LOGIC_OP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(plan.box.x, plan.box.y, plan.box.width, plan.box.height);
    pushIdentity(GL_TEXTURE);
    pushIdentity(GL_PROJECTION);
    pushIdentity(GL_MODELVIEW);

    const float right = float(pictureWidth) / textureWidth;
    const float top = float(pictureHeight) / textureHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(right, 0);
    glVertex2f(1, -1);
    glTexCoord2f(right, top);
    glVertex2f(1, 1);
    glTexCoord2f(0, top);
    glVertex2f(-1, 1);
    glEnd();

    popMatrix(GL_TEXTURE);
    popMatrix(GL_PROJECTION);
    popMatrix(GL_MODELVIEW);
    popAllAttributes();
}

// Pixel transfers of whole 32-bit pixels with no padding, whatever the caller set.
static void pushPlainPixelStore() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    for (GLenum alignment : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT})
        glPixelStorei(alignment, 4);
    for (GLenum name :
         {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
          GL_PACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
          GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST})
        glPixelStorei(name, 0);
}

// The browser's GL has no glDrawPixels, and no X window to put into.
#ifdef __EMSCRIPTEN__
bool learnScalingMap(NearestMap*) {
    return false;
}
#else
// 640 x 480 pixels, each naming its own column and row (from the bottom).
static const std::vector<uint32_t>& coordinatePicture() {
    static std::vector<uint32_t> picture;
    if (picture.empty())
        for (int y = 0; y < pictureHeight; y++)
            for (int x = 0; x < pictureWidth; x++)
                picture.push_back(coordinatePixel(x, y));
    return picture;
}

bool learnScalingMap(NearestMap* map) {
    const PresentPlan plan = planPresentation(presenter.windowWidth, presenter.windowHeight,
                                              presenter.native, presenter.areaAtTop);
    if (plan.mode != presentScaled) return false;
    pushAllAttributes();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_LOGIC_OP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelZoom(1, 1);
    useArea(plan.area);
    glEnable(GL_SCISSOR_TEST);
    pushIdentity(GL_PROJECTION);
    pushIdentity(GL_MODELVIEW);
    glRasterPos2f(-1, -1);
    pushPlainPixelStore();
    glDrawPixels(pictureWidth, pictureHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                 coordinatePicture().data());
    glPopClientAttrib();
    popMatrix(GL_PROJECTION);
    popMatrix(GL_MODELVIEW);
    popAllAttributes();

    scaleAreaIntoBox(plan);
    std::vector<uint32_t> shown(size_t(plan.box.width) * plan.box.height);
    pushPlainPixelStore();
    glReadPixels(plan.box.x, plan.box.y, plan.box.width, plan.box.height, GL_BGRA, GL_UNSIGNED_BYTE,
                 shown.data());
    glPopClientAttrib();
    return nearestMapFromShown(shown.data(), plan.box.width, plan.box.height, pictureWidth,
                               pictureHeight, map);
}
#endif

// Whether the CPU scales this frame. Started at the first scaled frame; GL's map is
// learned for each window size, which overwrites the area, so only before the frame is
// drawn (`mayLearn`). False where the CPU cannot scale (the reason is kept), at a size
// whose pass is no such map, or, in a floor frame, not yet for this size.
static bool scalingOnCpu(const PresentPlan& plan, bool mayLearn) {
    if (!presenter.putTried) {
        presenter.putTried = true;
        if (!scaledPutStart(pictureWidth, pictureHeight, &presenter.putRefusal)) return false;
    }
    if (!presenter.putRefusal.empty()) return false;
    if (!scaledPutActive()) {
        presenter.putRefusal = "the window went away";
        return false;
    }
    const bool sameSize = presenter.mapWindowWidth == presenter.windowWidth &&
                          presenter.mapWindowHeight == presenter.windowHeight;
    if (sameSize) return presenter.map != nullptr;
    if (!mayLearn) return false;
    NearestMap map;
    const bool learned =
        learnScalingMap(&map) && map.width == plan.box.width && map.height == plan.box.height;
    presenter.map = learned ? std::make_shared<const NearestMap>(std::move(map)) : nullptr;
    presenter.mapWindowWidth = presenter.windowWidth;
    presenter.mapWindowHeight = presenter.windowHeight;
    return learned;
}

// Reads the area into the CPU's scaling, for presentShow to hand over.
static void readAreaBack(const PresentPlan& plan) {
    pushPlainPixelStore();
    glReadPixels(plan.area.x, plan.area.y, pictureWidth, pictureHeight, GL_BGRA, GL_UNSIGNED_BYTE,
                 scaledPutSource());
    glPopClientAttrib();
    presenter.putPending = true;
}

void presentFrame(void (*draw)()) {
    const PresentPlan plan = planPresentation(presenter.windowWidth, presenter.windowHeight,
                                              presenter.native, presenter.areaAtTop);
    if (plan.mode == presentDirect) {
        glViewport(0, 0, pictureWidth, pictureHeight);
        draw();
        return;
    }
    const bool cpu = plan.mode == presentScaled && scalingOnCpu(plan, true);
    if (plan.mode == presentScaled) presenter.lastScaledOnCpu = cpu;
    if (plan.mode == presentNative)
        clearBars(plan.box, presenter.windowWidth, presenter.windowHeight);
    // The scenes' clears and full-screen quads stay inside the area.
    useArea(plan.area);
    glEnable(GL_SCISSOR_TEST);
    draw();
    glDisable(GL_SCISSOR_TEST);
    if (plan.mode != presentScaled) return;
    if (cpu)
        readAreaBack(plan);
    else
        scaleAreaIntoBox(plan);
}

void presentFloorFrame() {
    const PresentPlan plan = planPresentation(presenter.windowWidth, presenter.windowHeight,
                                              presenter.native, presenter.areaAtTop);
    const bool cpu = plan.mode == presentScaled && scalingOnCpu(plan, false);
    if (plan.mode == presentScaled) presenter.lastScaledOnCpu = cpu;
    if (cpu)
        readAreaBack(plan);
    else if (plan.mode == presentScaled)
        scaleAreaIntoBox(plan);
    else if (plan.mode == presentNative)
        clearBars(plan.box, presenter.windowWidth, presenter.windowHeight);
}

void presentShow() {
    if (!presenter.putPending) {
        glutSwapBuffers();
        return;
    }
    presenter.putPending = false;
    const ScreenBox box = aspectBox(presenter.windowWidth, presenter.windowHeight);
    // X counts rows from the top.
    const PutBox shown = {box.x, presenter.windowHeight - box.y - box.height, box.width,
                          box.height};
    scaledPutShow(presenter.map, shown, presenter.windowWidth, presenter.windowHeight);
}

std::string presentScalingWay() {
    if (!presenter.putTried) return "";
    if (presenter.lastScaledOnCpu) return "scaled on the CPU and put through MIT-SHM";
    if (!presenter.putRefusal.empty()) return "scaled by GL (" + presenter.putRefusal + ")";
    return "scaled by GL (its pass at this size is no nearest-neighbour map)";
}

void presentStopScaling() {
    scaledPutStop();
}

void presentRelease() {
    if (presenter.texture != 0) {
        GLuint name = presenter.texture;
        glDeleteTextures(1, &name);
        presenter.texture = 0;
    }
}
