// SPDX-License-Identifier: MIT
// The five scenes on the headless context: their jump-cut times, random draws and depth
// clears, what the cut scenes hand their model, and the clear colours.
#include "core/state.h"
#include "core/frame.h"
#include "core/random.h"
#include "core/render.h"
#include "effects/sceneframe.h"
#include "effects/scenes.h"
#include "geometry/models.h"
#include "runtime/timeline.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_state.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// The show's models when they stand in the assets folder; the drawers draw nothing
// before loadModels, which keeps every state test meaningful without them.
void loadShowModelsIfPresent() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    const std::string folder = SIGNALRED_SOURCE_DIR "/assets";
    for (const char* name : {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"})
        if (access((folder + "/" + name).c_str(), R_OK) != 0) return;
    ASSERT_EQ(0, chdir(folder.c_str()));
    loadModels();
}

// What a model drawer sees when the scene calls it.
struct DrawerView {
    int calls;
    float modelview[16];
    float projection[16];
    float color[4];
    float ambient[4];
    bool lighting, depthTest, blend, texture, genS, genT;
    int blendSrc, blendDst, shadeModel;
};
DrawerView seen;

void recordingDrawer() {
    seen.calls++;
    glGetFloatv(GL_MODELVIEW_MATRIX, seen.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, seen.projection);
    glGetFloatv(GL_CURRENT_COLOR, seen.color);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, seen.ambient);
    seen.lighting = glIsEnabled(GL_LIGHTING);
    seen.depthTest = glIsEnabled(GL_DEPTH_TEST);
    seen.blend = glIsEnabled(GL_BLEND);
    seen.texture = glIsEnabled(GL_TEXTURE_2D);
    seen.genS = glIsEnabled(GL_TEXTURE_GEN_S);
    seen.genT = glIsEnabled(GL_TEXTURE_GEN_T);
    glGetIntegerv(GL_BLEND_SRC, &seen.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &seen.blendDst);
    glGetIntegerv(GL_SHADE_MODEL, &seen.shadeModel);
}

void drawNothing() {}

// The frame values the scenes of a test are drawn with.
FrameValues current;

class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        requireGlContext();
        loadShowModelsIfPresent();
        startAsTheShow();
        showState.creationBudget = 500;
        current = testFrame(7.0f);
        seen = DrawerView();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glStateSetDistinct();
    }
    // Later tests of this process find OpenGL's initial state again.
    void TearDown() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glPopAttrib();
    }
};

std::vector<unsigned char> readPixel(int x, int y) {
    std::vector<unsigned char> rgb(3);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST_F(Scenes, CutScenesReturnTheirJumpCutTime) {
    const std::pair<float, float> cases[] = {
        {6.0f, -672.0f}, {10.0f, -1120.0f}, {22.5f, jumpCutTime(22.5f)}};
    for (const auto& c : cases) {
        current.sceneTime = c.first;
        EXPECT_FLOAT_EQ(c.second, drawLitCutScene(current, drawNothing, 0.0f));
        EXPECT_FLOAT_EQ(c.second, drawGlowCutScene(current, drawNothing, bindSphereMap));
    }
}

// The view handed to the model: the orbit eye of the jump-cut time at the distance
// of the eye, the model scaled by 4 and its vertical axis kept upright on screen.
void expectCutView(float entryTime) {
    ASSERT_EQ(1, seen.calls);
    CameraEye eye = orbitEye(jumpCutTime(entryTime), 4.5f, 1.5f, 4.5f);
    const float* m = seen.modelview;
    EXPECT_NEAR(0.0f, m[12], 1e-4);
    EXPECT_NEAR(0.0f, m[13], 1e-4);
    EXPECT_NEAR(-std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), m[14], 1e-4);
    for (int column = 0; column < 3; column++)
        EXPECT_NEAR(4.0f,
                    std::hypot(std::hypot(m[column * 4], m[column * 4 + 1]), m[column * 4 + 2]),
                    1e-4);
    EXPECT_NEAR(0.0f, m[8], 1e-5) << "up stays vertical on screen";
    // glFrustum(-0.1, 0.1, -0.1, 0.05, 0.6, 500).
    const float* p = seen.projection;
    EXPECT_NEAR(6.0f, p[0], 1e-4);
    EXPECT_NEAR(8.0f, p[5], 1e-4);
    EXPECT_NEAR(0.0f, p[8], 1e-5);
    EXPECT_NEAR(-1.0f / 3, p[9], 1e-5);
    EXPECT_NEAR(-600.0 / 499.4, p[14], 1e-5);
}

TEST_F(Scenes, LitCutDrawsAFlatLitGreyModel) {
    current.brightness = 0.5f;
    drawLitCutScene(current, recordingDrawer, 0.0f);
    expectCutView(7.0f);
    EXPECT_TRUE(seen.lighting);
    EXPECT_TRUE(seen.depthTest);
    EXPECT_FALSE(seen.texture);
    EXPECT_FALSE(seen.blend);
    EXPECT_EQ(GL_FLAT, seen.shadeModel);
    EXPECT_FLOAT_EQ(0.15f, seen.ambient[0]);
    EXPECT_FLOAT_EQ(0.15f, seen.ambient[1]);
    EXPECT_FLOAT_EQ(0.14f, seen.ambient[2]);
    EXPECT_FLOAT_EQ(1.0f, seen.ambient[3]);
}

TEST_F(Scenes, GlowCutAddsAnUnlitSphereMappedModel) {
    current.brightness = 0.5f;
    current.sceneTime = 15.2f;
    drawGlowCutScene(current, recordingDrawer, bindSphereMap);
    expectCutView(15.2f);
    EXPECT_FALSE(seen.lighting);
    EXPECT_FALSE(seen.depthTest);
    EXPECT_TRUE(seen.texture);
    EXPECT_TRUE(seen.genS);
    EXPECT_TRUE(seen.genT);
    EXPECT_TRUE(seen.blend);
    EXPECT_EQ(GL_ONE, seen.blendSrc);
    EXPECT_EQ(GL_ONE, seen.blendDst);
    EXPECT_FLOAT_EQ(0.15f, seen.color[0]);
    EXPECT_FLOAT_EQ(0.3f, seen.color[1]);
    EXPECT_FLOAT_EQ(0.3f, seen.color[2]);
    EXPECT_FLOAT_EQ(0.0f, seen.color[3]);
}

// The background follows the sceneTime on entry, before the jump cut replaces it.
TEST_F(Scenes, CutBackgroundPulsesWithTheEntryTime) {
    for (float time : {10.2f, 10.4f, 23.9f}) {
        const int red = int(std::lround((0.025 * std::sin(8.0 * time) + 0.025) * 255));
        for (bool glow : {false, true}) {
            current.sceneTime = time;
            if (glow)
                drawGlowCutScene(current, drawNothing, bindSphereMap);
            else
                drawLitCutScene(current, drawNothing, 0.0f);
            std::vector<unsigned char> rgb = readPixel(320, 240);
            EXPECT_NEAR(red, rgb[0], 1) << time;
            EXPECT_EQ(0, rgb[1]);
            EXPECT_EQ(0, rgb[2]);
        }
    }
}

// At brightness 100 one copy of a streak weighing 0.0101 adds about 26 levels.
TEST_F(Scenes, LitCutDrawsStreaksOnlyAboveOneHundredth) {
    current.brightness = 100.0f;
    for (float amount : {0.0f, 0.01f, 0.0101f}) {
        current.sceneTime = 10.2f;
        drawLitCutScene(current, drawNothing, amount);
        std::vector<unsigned char> rgb(640 * 480 * 3);
        glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        long green = 0;
        for (size_t n = 1; n < rgb.size(); n += 3)
            green += rgb[n];
        if (amount > 0.01f)
            EXPECT_GT(green, 0) << amount;
        else
            EXPECT_EQ(0, green) << amount;
    }
}

TEST_F(Scenes, OrbitSceneClearsToBlack) {
    current.sceneTime = 19.0f;
    drawOrbitScene(current, bindSphereMap, 1);
    EXPECT_EQ(std::vector<unsigned char>({0, 0, 0}), readPixel(0, 0));
}

// The grid's background: (0.05, 0.02, 0.01) times brightness.
TEST_F(Scenes, BoxGridClearsToWarmBrown) {
    current.brightness = 4.0f;
    current.sceneTime = 3.0f;
    drawBoxGridScene(current);
    std::vector<unsigned char> rgb = readPixel(0, 0);
    EXPECT_NEAR(51, rgb[0], 1);
    EXPECT_NEAR(20, rgb[1], 1);
    EXPECT_NEAR(10, rgb[2], 1);
}

// No scene draws from the generator once the table and textures exist (the noise
// filters over them are the script's).
TEST_F(Scenes, NoSceneDrawsRandomNumbers) {
    noiseHash(0, 0, 0);
    bindNoiseTexture();
    bindSphereMap();
    const struct {
        const char* name;
        void (*draw)();
        int draws;
    } cases[] = {
        {"box grid", [] { drawBoxGridScene(current); }, 0},
        {"orbit", [] { drawOrbitScene(current, bindSphereMap, 1); }, 0},
        {"lit cut", [] { drawLitCutScene(current, drawNothing, 2.0f); }, 0},
        {"glow cut", [] { drawGlowCutScene(current, drawNothing, bindSphereMap); }, 0},
        {"finale", [] { drawFinaleScene(current); }, 0},
    };
    for (const auto& c : cases) {
        uint32_t start = showState.random.state;
        c.draw();
        uint32_t expected = start;
        for (int n = 0; n < c.draws; n++)
            expected = expected * 214013u + 2531011u;
        EXPECT_EQ(expected, showState.random.state) << c.name;
    }
}

// Scenes that draw nothing depth-tested keep the depth buffer as they found it; those
// that test depth clear it to the far plane first.
TEST_F(Scenes, OnlyDepthTestedScenesClearTheDepthBuffer) {
    const struct {
        const char* name;
        void (*draw)();
        bool clears;
    } cases[] = {
        {"box grid", [] { drawBoxGridScene(current); }, false},
        {"orbit", [] { drawOrbitScene(current, bindSphereMap, 1); }, true},
        {"lit cut", [] { drawLitCutScene(current, drawNothing, 0.0f); }, true},
        {"glow cut", [] { drawGlowCutScene(current, drawNothing, bindSphereMap); }, false},
        {"finale", [] { drawFinaleScene(current); }, false},
    };
    for (const auto& c : cases) {
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        c.draw();
        // The lit cut draws nothing here; the orbit's model may cover the corner, but
        // never at the old depth.
        float depth = 0;
        glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (c.clears)
            EXPECT_GT(std::fabs(depth - 0.25f), 1e-4) << c.name;
        else
            EXPECT_NEAR(0.25f, depth, 1e-6) << c.name;
    }
}

} // namespace
