// SPDX-License-Identifier: MIT
// Every drawing pass of a frame leaves the GL state as it found it: each scene and overlay
// as the frame's painter draws it, the noise filter, the zoom streaks on both paths, the
// models, whole frames of every stretch and the presentation's scaling, from several states.
#include "core/render.h"
#include "core/script.h"
#include "core/state.h"
#include "effects/kinds.h"
#include "effects/overlays.h"
#include "effects/scenes.h"
#include "effects/streaks.h"
#include "geometry/models.h"
#include "platform/glprocs.h"
#include "runtime/presentation.h"
#include "runtime/timeline.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_state.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Pass {
    std::string name;
    std::function<void(const FrameValues&)> draw;
    bool framed;    // drawn with every test frame; otherwise once per starting state
    bool needsGlsl; // skipped where the context runs no GLSL
};

void PrintTo(const Pass& pass, std::ostream* out) {
    *out << pass.name;
}

// Passes named for the test's own name: letters, digits and underscores.
std::string identifier(const std::string& label) {
    std::string id;
    for (char c : label)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

std::vector<Pass> drawingPasses() {
    std::vector<Pass> passes;
    for (int s = 0; s < sceneFourInTurn; s++) {
        ScriptScene scene = ScriptScene(s);
        passes.push_back(
            {std::string("scene ") + sceneKinds[s].name,
             [scene](const FrameValues& frame) { drawingPainter().scene(scene, frame, 0.0f); },
             true, false});
    }
    passes.push_back(
        {"scene tank cut with streaks",
         [](const FrameValues& frame) { drawingPainter().scene(sceneTankCut, frame, 3.0f); }, true,
         false});
    passes.push_back(
        {"lit cut of mini_me with streaks",
         [](const FrameValues& frame) { drawLitCutScene(frame, drawMiniMeModel, 3.0f); }, true,
         false});

    // Every overlay but the flickering one, whose colour is the timeline's (below), each at
    // a strength of its own from 0 to 1.
    for (int o = 0; o < scriptOverlayCount; o++) {
        if (overlayKinds[o].flickers) continue;
        ScriptOverlay overlay = ScriptOverlay(o);
        float strength = float(o % 5) * 0.25f;
        passes.push_back({std::string("overlay ") + overlayKinds[o].name,
                          [overlay, strength](const FrameValues& frame) {
                              drawingPainter().overlay(overlay, frame, strength);
                          },
                          true, false});
    }
    // The painter sets the panel's flickering colour before the rectangle, as the current
    // colour it modulates; the frame's own attribute push gives it back (the frames below
    // check that). The rectangle itself is checked here.
    passes.push_back({"panel rectangle",
                      [](const FrameValues&) {
                          drawTexturedRect(-1, -1, 1, 1, bindPanelOverlay, GL_ONE, GL_SRC_ALPHA);
                      },
                      true, false});
    passes.push_back(
        {"noise filter at negative strength",
         [](const FrameValues& frame) { drawNoiseFilter(frame, bindNoiseTexture, -0.5f); }, true,
         false});

    for (StreakPath path : {streakPathCopies, streakPathShader})
        passes.push_back({path == streakPathCopies ? "zoom streaks as copies"
                                                   : "zoom streaks in one shader pass",
                          [path](const FrameValues& frame) {
                              drawZoomStreaksBy(path, frame.brightness, bindPhotoTexture, 10, 3.0f,
                                                0.1f, 0.3f, 0.4f, 0.8f);
                          },
                          true, path == streakPathShader});

    const struct {
        void (*draw)();
        const char* name;
    } models[] = {{drawT80Model, "t80"},
                  {drawBoxModel, "box"},
                  {drawLugerModel, "luger"},
                  {drawMiniMeModel, "mini_me"}};
    for (const auto& m : models) {
        void (*draw)() = m.draw;
        passes.push_back(
            {std::string("model ") + m.name, [draw](const FrameValues&) { draw(); }, false, false});
    }

    // Whole frames: the first moment and the middle of every stretch.
    for (int n = 0; n < scriptStretchCount; n++) {
        const ScriptStretch& stretch = scriptStretches[n];
        for (float t : {stretch.start, (stretch.start + stretch.end) / 2}) {
            passes.push_back({"frame at " + std::to_string(t),
                              [t](const FrameValues&) { runTimeline(t); }, false, false});
        }
    }
    passes.push_back({"frame after the end", [](const FrameValues&) { runTimeline(scriptEnd + 1); },
                      false, false});

    // The scaling into a larger window's box, and its bars alone.
    const struct {
        const char* name;
        bool native;
    } presentations[] = {{"scaled", false}, {"native", true}};
    for (const auto& p : presentations) {
        bool native = p.native;
        passes.push_back({std::string("presentation ") + p.name + " in 1920x1080",
                          [native](const FrameValues&) {
                              Presenter saved = presenter;
                              presenter.windowWidth = 1920;
                              presenter.windowHeight = 1080;
                              presenter.native = native;
                              presenter.areaAtTop = false;
                              presentFloorFrame();
                              presentRelease();
                              presenter = saved;
                          },
                          false, false});
    }
    return passes;
}

// The frames every framed pass is drawn with: three scene times, and at 7 the frustum
// widths that the opening's narrowing passes through (zero and negative included).
std::vector<FrameValues> testFrames() {
    std::vector<FrameValues> frames = {testFrame(7.0f), testFrame(25.3f), testFrame(0.0f, 0.5f)};
    for (float width : {0.0f, -0.0f, 1e-30f, -0.4f, 0.5f, 3.0f})
        frames.push_back(testFrame(7.0f, 1.0f, width));
    return frames;
}

// The state the pass starts from, beyond glStateSetDistinct.
enum Start {
    startDistinct,          // as the timeline hands it to the effects
    startMovedModelview,    // the caller's modelview translated and turned
    startCapabilitiesOn,    // depth test, texture generation and lighting on, a texture bound
    startInsideCallersPush, // a colour set inside the caller's own push, popped after
};
const char* const startNames[] = {"distinct state", "moved modelview", "capabilities on",
                                  "inside the caller's push"};

class DrawingPass : public ::testing::TestWithParam<Pass> {
  protected:
    static void SetUpTestSuite() { requireShowModels(); }
    void SetUp() override { beginDrawingPass(); }
    void TearDown() override { endDrawingPass(); }
};

TEST_P(DrawingPass, LeavesTheGlStateAsFound) {
    const Pass& pass = GetParam();
    if (pass.needsGlsl && !glslAvailable()) GTEST_SKIP() << "this context runs no GLSL";
    std::vector<FrameValues> frames = testFrames();
    if (!pass.framed) frames.resize(1);
    for (Start start :
         {startDistinct, startMovedModelview, startCapabilitiesOn, startInsideCallersPush}) {
        for (const FrameValues& frame : frames) {
            glStateSetDistinct();
            if (start == startMovedModelview) {
                glTranslatef(1, 2, 3);
                glRotatef(30, 0, 1, 0);
            }
            if (start == startCapabilitiesOn) {
                glEnable(GL_DEPTH_TEST);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                glEnable(GL_LIGHTING);
                bindNoiseTexture();
            }
            GlStateSnapshot before = glStateCapture();
            if (start == startInsideCallersPush) {
                glPushAttrib(GL_ALL_ATTRIB_BITS);
                glColor4f(0.9f, 0.8f, 0.7f, 1);
            }
            pass.draw(frame);
            if (start == startInsideCallersPush) glPopAttrib();
            EXPECT_EQ("", glStateDiff(before, glStateCapture()))
                << startNames[start] << ", scene time " << frame.sceneTime << ", width factor "
                << frame.widthFactor;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frame, DrawingPass, ::testing::ValuesIn(drawingPasses()),
                         [](const ::testing::TestParamInfo<Pass>& info) {
                             return identifier(info.param.name);
                         });

} // namespace
