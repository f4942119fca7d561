// SPDX-License-Identifier: MIT
// The zoom streak overlay: which copies are drawn, where each one maps the texture,
// how much light the stack adds, on both paths, over any depth.
#include "core/frame.h"
#include "core/render.h"
#include "effects/scenes.h"
#include "geometry/models.h"
#include "effects/streaks.h"
#include "platform/glprocs.h"
#include "textures/images.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(StreakCopies, CountsAndIndicesPerLayerCount) {
    const struct {
        int layers;
        int first;
        int count;
    } cases[] = {{10, -5, 10}, {6, -3, 6}, {7, -3, 6}, {2, -1, 2},
                 {1, 0, 0},    {0, 0, 0},  {-3, 0, 0}};
    for (const auto& c : cases) {
        std::vector<StreakCopy> copies = streakCopies(c.layers, 3.0f, 0.2f, 0.5f, 0.8f);
        ASSERT_EQ(size_t(c.count), copies.size()) << "layers " << c.layers;
        for (int n = 0; n < c.count; n++)
            EXPECT_EQ(c.first + n, copies[n].index);
    }
}

TEST(StreakCopies, CopyZeroMapsTheTextureUprightOntoTheScreen) {
    for (const StreakCopy& copy : streakCopies(6, 2.0f, 0.7f, -0.3f, 0.6f)) {
        if (copy.index != 0) continue;
        EXPECT_FLOAT_EQ(0.5f, copy.scale);
        EXPECT_FLOAT_EQ(0.0f, copy.sLeft);
        EXPECT_FLOAT_EQ(1.0f, copy.sRight);
        EXPECT_FLOAT_EQ(1.0f, copy.tBottom);
        EXPECT_FLOAT_EQ(0.0f, copy.tTop);
    }
}

// A texture point (s, t) of copy i lands at x = 2(s - 0.5)(1 + i kz / 5) - i kx and
// y = -2(t - 0.5)(1 + i kz / 5) - i ky; the screen edges must come out at -1 and 1.
TEST(StreakCopies, EachCopyIsZoomedAndShiftedAlongTheDirection) {
    const float spread = 3.0f, dirX = 0.6f, dirY = -0.4f, dirZ = 0.7f;
    const double kx = dirX * (spread * 0.005), ky = dirY * (spread * 0.005);
    const double kz = dirZ * (spread * 0.03);
    for (const StreakCopy& copy : streakCopies(10, spread, dirX, dirY, dirZ)) {
        const int i = copy.index;
        const double zoom = 1 + i * kz / 5;
        auto screenX = [&](double s) { return 2 * (s - 0.5) * zoom - i * kx; };
        auto screenY = [&](double t) { return -2 * (t - 0.5) * zoom - i * ky; };
        EXPECT_NEAR(-1.0, screenX(copy.sLeft), 1e-5) << "copy " << i;
        EXPECT_NEAR(1.0, screenX(copy.sRight), 1e-5) << "copy " << i;
        EXPECT_NEAR(-1.0, screenY(copy.tBottom), 1e-5) << "copy " << i;
        EXPECT_NEAR(1.0, screenY(copy.tTop), 1e-5) << "copy " << i;
        // A positive depth component enlarges later copies (a smaller texture window).
        if (i != 0) {
            EXPECT_EQ(i > 0, copy.scale < 0.5f) << "copy " << i;
        }
    }
    for (const StreakCopy& copy : streakCopies(10, spread, dirX, dirY, -dirZ)) {
        if (copy.index != 0) {
            EXPECT_EQ(copy.index > 0, copy.scale > 0.5f);
        }
    }
}

TEST(StreakCopies, ZeroDirectionOrSpreadStacksIdenticalCopies) {
    for (const auto& copies :
         {streakCopies(10, 0.0f, 0.6f, 0.4f, 0.7f), streakCopies(10, 3.0f, 0, 0, 0)}) {
        for (const StreakCopy& copy : copies) {
            EXPECT_FLOAT_EQ(0.5f, copy.scale);
            EXPECT_FLOAT_EQ(0.0f, copy.sLeft);
            EXPECT_FLOAT_EQ(0.0f, copy.tTop);
        }
    }
}

GLuint whiteTexture = 0;

void bindWhite() {
    if (whiteTexture == 0) {
        const unsigned char white[3] = {255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
    }
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
}

int greenAt(int x, int y) {
    unsigned char rgb[3];
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return rgb[1];
}

class DrawZoomStreaks : public ::testing::Test {
  protected:
    void SetUp() override {
        requireGlContext();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glStateSetDistinct();
    }
    // Later tests of this process find OpenGL's initial state again.
    void TearDown() override { glPopAttrib(); }
};

// Each copy adds 8 of 255 levels of white, so the added light counts the copies.
TEST_F(DrawZoomStreaks, AddsOneWeightedCopyPerLayerPair) {
    const struct {
        int layers;
        int copies;
    } cases[] = {{10, 10}, {6, 6}, {7, 6}, {1, 0}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawZoomStreaks(1.0f, bindWhite, c.layers, 3.0f, 8.0f / 255, 0.3f, 0.4f, 0.8f);
        EXPECT_EQ(8 * c.copies, greenAt(320, 240)) << "layers " << c.layers;
        EXPECT_EQ(8 * c.copies, greenAt(3, 470)) << "layers " << c.layers;
    }
}

TEST_F(DrawZoomStreaks, WeightIsScaledByBrightness) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawZoomStreaks(0.5f, bindWhite, 6, 2.0f, 16.0f / 255, 0, 0, 0);
    EXPECT_EQ(6 * 8, greenAt(100, 100));
}

// With the caller's depth test on (the GL state it leaves: drawing_state_test).
TEST_F(DrawZoomStreaks, NeitherTestsNorWritesDepth) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    drawZoomStreaks(1.0f, bindWhite, 10, 3.0f, 8.0f / 255, 0.3f, 0.4f, 0.8f);
    // Drawn although everything lies behind the cleared depth: no depth test.
    EXPECT_EQ(51 + 80, greenAt(320, 240));
    float depth = 0;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(0.25f, depth, 1e-4);
}

std::vector<unsigned char> screenBytes() {
    std::vector<unsigned char> bytes(640 * 480 * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPopClientAttrib();
    return bytes;
}

// The picture under the streaks as the show draws it: the t80 flat-lit and
// depth-tested (llvmpipe then rasterises the copies as it does in the show's frames),
// or the box grid, at a given time.
void drawScene(bool litCut, float time) {
    static bool loaded = false;
    if (!loaded) {
        ASSERT_EQ(0, chdir(SIGNALRED_SOURCE_DIR "/assets")) << "no assets folder";
        loadModels();
        loaded = true;
    }
    glEnable(GL_LIGHT0);
    if (litCut)
        drawLitCutScene(testFrame(time), drawT80Model, 0.0f);
    else
        drawBoxGridScene(testFrame(time));
    glDisable(GL_LIGHT0);
}

TEST_F(DrawZoomStreaks, OnePassLeavesTheBytesOfTheCopies) {
    if (!glslAvailable()) GTEST_SKIP() << "this context runs no GLSL";
    const struct {
        TextureBinder binder;
        int layers;
        float spread, intensity, dirX, dirY, dirZ, bright;
        bool litCut;
        float time;
    } cases[] = {
        {bindPhotoTexture, 10, 3.0f, 0.1f, 0.3f, 0.4f, 0.8f, 1.0f, true, 11.0f},
        {bindPhotoTexture, 10, 19.5f, 0.65f, -0.7f, 0.2f, -0.6f, 1.0f, true, 12.3f},
        {bindPhotoTexture, 10, 0.5f, 0.0167f, 0.0f, 1.0f, 0.0f, 0.7f, true, 13.9f},
        {bindPosterTexture, 6, 2.0f, 0.1f, 0.55f, -0.35f, 0.76f, 1.0f, false, 25.2f},
        {bindPosterTexture, 6, 2.0f, 0.1f, -0.2f, 0.9f, 0.4f, 1.6f, false, 25.7f},
        {bindPhotoTexture, 7, 6.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.35f, true, 10.4f},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> byPath[2];
        for (StreakPath path : {streakPathCopies, streakPathShader}) {
            drawScene(c.litCut, c.time);
            drawZoomStreaksBy(path, c.bright, c.binder, c.layers, c.spread, c.intensity, c.dirX,
                              c.dirY, c.dirZ);
            byPath[path] = screenBytes();
        }
        size_t differing = 0;
        for (size_t n = 0; n < byPath[0].size(); n++)
            differing += byPath[0][n] != byPath[1][n];
        EXPECT_EQ(0u, differing) << "layers " << c.layers << ", spread " << c.spread
                                 << ", intensity " << c.intensity << ", brightness " << c.bright;
    }
}

} // namespace
