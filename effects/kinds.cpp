// SPDX-License-Identifier: MIT
// The table of scenes and overlays. A kind added to the script without its row here, or
// a row out of order, stops the build.
#include "effects/kinds.h"

#include "core/render.h"
#include "effects/overlays.h"
#include "effects/scenes.h"
#include "geometry/models.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cmath>

// Calm mode's brightness of the glowing ghost (colour values, so about a third of the
// light).
static constexpr double calmGlow = 0.55;
// Calm mode's brightness of the flat-lit tank (colour values, about 0.6 of the light), so
// the light its jump cuts swing (and the dark moments when a cut puts the camera inside
// the model) stays under a tenth of full light in every quarter of the picture.
static constexpr double calmTank = 0.8;

// clang-format off
constexpr SceneKind sceneKinds[] = {
    {sceneBoxGrid, "box grid",
     [](const FrameValues& frame, float) { drawBoxGridScene(frame); return frame.sceneTime; },
     true, 1.0},
    {sceneTankCut, "tank cut",
     [](const FrameValues& frame, float streaks) {
         return drawLitCutScene(frame, drawT80Model, streaks);
     },
     false, calmTank},
    {sceneLugerGlow, "luger glow",
     [](const FrameValues& frame, float) {
         return drawGlowCutScene(frame, drawLugerModel, bindSphereMap);
     },
     false, calmGlow},
    {sceneLugerGlowPhoto, "luger glow photo",
     [](const FrameValues& frame, float) {
         return drawGlowCutScene(frame, drawLugerModel, bindPhotoTexture);
     },
     false, calmGlow},
    {sceneOrbitReflecting, "orbit reflecting",
     [](const FrameValues& frame, float) {
         drawOrbitScene(frame, bindSphereMap, 1);
         return frame.sceneTime;
     },
     false, 1.0},
    {sceneOrbitPhoto, "orbit photo",
     [](const FrameValues& frame, float) {
         drawOrbitScene(frame, bindPhotoTexture, 1);
         return frame.sceneTime;
     },
     false, 1.0},
    {sceneOrbitPhotoFlat, "orbit photo flat",
     [](const FrameValues& frame, float) {
         drawOrbitScene(frame, bindPhotoTexture, 0);
         return frame.sceneTime;
     },
     false, 1.0},
    {sceneMiniMeCut, "mini_me cut",
     [](const FrameValues& frame, float) { return drawLitCutScene(frame, drawMiniMeModel, 0.0f); },
     false, 1.0},
    {sceneFinale, "finale",
     [](const FrameValues& frame, float) { drawFinaleScene(frame); return frame.sceneTime; },
     true, 1.0},
};
// clang-format on
static_assert(coversEveryKind(sceneKinds, sceneFourInTurn),
              "sceneKinds needs one row for each ScriptScene before sceneFourInTurn, in order");

// The pictures' strength, and the noise filter's strengths.
static float fullStrength(const ScriptStretch&, const FrameValues&) {
    return 1.0f;
}
static float noiseSteady(const ScriptStretch&, const FrameValues&) {
    return 0.9f;
}
static float noiseFadeIn(const ScriptStretch& stretch, const FrameValues& frame) {
    return float(scriptProgress(stretch, frame.showTime));
}
static float noiseFadeOut(const ScriptStretch& stretch, const FrameValues& frame) {
    return float(scriptRemaining(stretch, frame.showTime));
}
static float noisePulse5(const ScriptStretch&, const FrameValues& frame) {
    return float((std::sin(5.0 * frame.sceneTime) + 1.0) * 0.5);
}
static float noisePulse15(const ScriptStretch&, const FrameValues& frame) {
    return float((std::sin(15.0 * frame.sceneTime) + 1.0) * 0.5);
}
static float noisePulse16(const ScriptStretch&, const FrameValues& frame) {
    return float((std::sin(16.0 * double(frame.sceneTime)) + 1.0) * 0.5);
}

static void drawNothing(const FrameValues&, float) {}

static void drawNoise(const FrameValues& frame, float strength) {
    drawNoiseFilter(frame, bindNoiseTexture, strength);
}

// The noise filter's two offsets (noiseFilterOffsets).
static const int noiseDraws = 2;

// clang-format off
constexpr OverlayKind overlayKinds[] = {
    {overlayNone, "none", drawNothing, fullStrength, 0, false},
    {overlayLogo, "logo",
     [](const FrameValues&, float) {
         drawTexturedRect(-1, 0.5f, -0.5f, 1, bindLogoTexture, GL_ONE, GL_ONE);
     },
     fullStrength, 0, false},
    {overlayTitle, "title",
     [](const FrameValues&, float) {
         drawTexturedRect(0.5f, -1, 1, -0.5f, bindTitleTexture, GL_ONE, GL_ONE);
     },
     fullStrength, 0, false},
    // The panel's colour is its flickering brightness, which the rectangle modulates.
    {overlayPanel, "panel",
     [](const FrameValues& frame, float) {
         brightColor(frame.brightness, 1, 1, 1, 1);
         drawTexturedRect(-1, -1, 1, 1, bindPanelOverlay, GL_ONE, GL_SRC_ALPHA);
     },
     fullStrength, 0, true},
    {overlayMask, "mask",
     [](const FrameValues&, float) {
         drawTexturedRect(-1, -1, 1, 1, bindSilhouetteMask, GL_ZERO, GL_SRC_COLOR);
     },
     fullStrength, 0, false},
    {overlayEmblem, "emblem",
     [](const FrameValues&, float) {
         drawTexturedRect(-1, 0.5f, -0.6f, 1, bindEmblemTexture, GL_ONE, GL_ONE);
     },
     fullStrength, 0, false},
    {overlayNoise, "noise", drawNoise, noiseSteady, noiseDraws, false},
    {overlayNoiseFadeIn, "noise fading in", drawNoise, noiseFadeIn, noiseDraws, false},
    {overlayNoiseFadeOut, "noise fading out", drawNoise, noiseFadeOut, noiseDraws, false},
    {overlayNoisePulse5, "noise pulse 5", drawNoise, noisePulse5, noiseDraws, false},
    {overlayNoisePulse15, "noise pulse 15", drawNoise, noisePulse15, noiseDraws, false},
    {overlayNoisePulse16, "noise pulse 16", drawNoise, noisePulse16, noiseDraws, false},
};
// clang-format on
static_assert(coversEveryKind(overlayKinds, scriptOverlayCount),
              "overlayKinds needs one row for each ScriptOverlay, in order");
