// SPDX-License-Identifier: MIT
// The five scenes on the headless context: their jump-cut times, random draws and depth
// clears, the pictures of the cut scenes with the show's models, and the clear colours.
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
#include <algorithm>
#include <cstdlib>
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

// The picture of a cut scene with the show's model, 640 x 480 RGB, bottom row first;
// empty without the models.
std::vector<unsigned char> cutPicture(bool glow, ModelDrawer model, float sceneTime) {
    current.brightness = 1.0f;
    current.sceneTime = sceneTime;
    if (glow)
        drawGlowCutScene(current, model, bindSphereMap);
    else
        drawLitCutScene(current, model, 0.0f);
    std::vector<unsigned char> rgb(640 * 480 * 3);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// What a cut scene's picture holds where it differs from its background, which is
// cleared to (0.025 sin(8 t) + 0.025, 0, 0) at the entry time t.
struct ModelPixels {
    long count = 0;
    int mostTint = 0;                  // largest |r - g| or |g - b| of a model pixel
    int darker = 0;                    // model pixels darker than the background in a channel
    long red = 0, green = 0, blue = 0; // summed over the model, above the background
    std::vector<int> greys;            // the distinct green levels of the model
};

ModelPixels modelPixels(const std::vector<unsigned char>& rgb, float entryTime) {
    ModelPixels m;
    const int bg[3] = {int(std::lround((0.025 * std::sin(8.0 * entryTime) + 0.025) * 255)), 0, 0};
    for (size_t n = 0; n < rgb.size(); n += 3) {
        const unsigned char* p = &rgb[n];
        if (std::abs(p[0] - bg[0]) <= 1 && p[1] == 0 && p[2] == 0) continue;
        m.count++;
        m.mostTint = std::max({m.mostTint, std::abs(p[0] - p[1]), std::abs(p[1] - p[2])});
        if (p[0] < bg[0] - 1) m.darker++;
        m.red += p[0] - bg[0];
        m.green += p[1];
        m.blue += p[2];
        if (std::find(m.greys.begin(), m.greys.end(), p[1]) == m.greys.end())
            m.greys.push_back(p[1]);
    }
    return m;
}

// The lit cut shows the tank solid and grey (the light is white, the material a
// neutral grey), lit face by face, at every jump cut.
TEST_F(Scenes, LitCutShowsTheModelGreyAndLitFaceByFace) {
    if (t80Model == nullptr) GTEST_SKIP() << "the show's models are not in assets/";
    for (float time : {6.1f, 7.0f, 8.3f, 9.9f}) {
        SCOPED_TRACE(time);
        ModelPixels m = modelPixels(cutPicture(false, drawT80Model, time), time);
        EXPECT_GT(m.count, 640 * 480 / 50) << "the model covers a fair part of the picture";
        EXPECT_LE(m.mostTint, 10) << "grey";
        EXPECT_GE(m.greys.size(), 20u) << "faces at many angles to the light";
        EXPECT_EQ(m.darker, 0);
    }
}

// The glow cut adds the pistol's coloured reflection onto the background without
// covering it: the background shows around it and no pixel turns darker than it.
TEST_F(Scenes, GlowCutAddsAColouredGlowOverTheBackground) {
    if (t80Model == nullptr) GTEST_SKIP() << "the show's models are not in assets/";
    for (float time : {14.6f, 15.2f, 17.1f}) {
        SCOPED_TRACE(time);
        ModelPixels m = modelPixels(cutPicture(true, drawLugerModel, time), time);
        EXPECT_GT(m.count, 640 * 480 / 50);
        EXPECT_LT(m.count, 640 * 480 * 9 / 10) << "the background shows around the glow";
        EXPECT_EQ(m.darker, 0) << "the glow is added, never drawn over";
        EXPECT_GT(m.mostTint, 50) << "coloured by its reflection";
        EXPECT_GT(m.red + m.green + m.blue, 0);
    }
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
