// SPDX-License-Identifier: MIT
// The stretches of the show and the strobe. The timeline, the dry run, the frame
// statistics, the benchmark and the soundtrack read the script from here.
#include "core/script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

static const double pi = 3.141592653589793;
static const double warpDepth = 1.1140846016432675; // 7 / (2 pi)

// Indexed by ScriptStretch::part, so the order of the names must match the part numbers 0 to 8
// used in scriptStretches.
static const char* const partNames[scriptPartCount] = {
    "box grid", "lit cut, panel", "lit cut, streaks", "glow cut",     "orbit, mask",
    "mini_me",  "finale",         "four scenes",      "orbit, photo",
};

// clang-format off
const ScriptStretch scriptStretches[scriptStretchCount] = {
    {0, 2, 0, "box grid, strobe", sceneBoxGrid, {}, factorStrobe | factorJitter},
    {2, 3, 0, "box grid, logo", sceneBoxGrid, {overlayLogo}, factorJitter},
    {3, 4, 0, "box grid", sceneBoxGrid, {}, factorJitter},
    {4, 5, 0, "box grid, title", sceneBoxGrid, {overlayTitle}, factorJitter},
    {5, 5.5f, 0, "box grid", sceneBoxGrid, {}, factorJitter},
    {5.5f, 6, 0, "box grid, width warp", sceneBoxGrid, {}, factorJitter | factorWidthWarp},
    {6, 10, 1, "lit cut t80, noise, panel", sceneTankCut, {overlayNoise, overlayPanel}, 0},
    {10, 13.5f, 2, "lit cut t80, streaks", sceneTankCut, {}, factorStreaksLate},
    {13.5f, 14, 2, "lit cut t80, streaks, noise in", sceneTankCut, {overlayNoiseFadeIn},
     factorStreaks},
    {14, 14.5f, 3, "glow cut luger, noise out", sceneLugerGlow, {overlayNoiseFadeOut}, 0},
    {14.5f, 18, 3, "glow cut luger", sceneLugerGlow, {}, 0},
    {18, 20, 4, "orbit, mask, emblem, strobe", sceneOrbitReflecting,
     {overlayMask, overlayEmblem}, factorStrobe},
    {20, 22, 4, "orbit, mask, emblem", sceneOrbitReflecting, {overlayMask, overlayEmblem}, 0},
    {22, 25, 5, "lit cut mini_me, noise", sceneMiniMeCut, {overlayNoisePulse15}, factorShimmer},
    {25, 26, 6, "finale: grid, streaks, noise", sceneFinale, {overlayNoisePulse16},
     factorShimmer},
    {26, 30, 7, "four scenes, noise", sceneFourInTurn, {overlayNoise}, factorShimmer},
    {30, 32, 8, "orbit photo, noise", sceneOrbitPhoto, {overlayNoisePulse5}, factorShimmer},
    {32, 34, 8, "orbit photo, noise, fade", sceneOrbitPhoto, {overlayNoisePulse5},
     factorShimmer | factorFadeOut},
};
// clang-format on

const float scriptEnd = scriptStretches[scriptStretchCount - 1].end;

// %g prints the end without trailing zeros: 34.0f gives "34".
std::string scriptEndText() {
    char text[32];
    snprintf(text, sizeof text, "%g", double(scriptEnd));
    return text;
}

bool parseScriptTime(const std::string& text, double* units) {
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    // The empty text is refused explicitly because strtod consumes nothing there yet still leaves
    // end at the terminator. The negated range test also refuses NaN, "-1" and "34", and leftover
    // characters such as "12x" fail the *end test.
    if (text.empty() || *end != '\0' || !(value >= 0 && value < double(scriptEnd))) return false;
    *units = value;
    return true;
}

// Each stretch is half-open, so 5.5 falls in the width-warp stretch, not in the one that ends at
// 5.5. NaN fails both comparisons and gives -1.
int scriptStretchAt(float time) {
    for (int i = 0; i < scriptStretchCount; i++)
        if (time >= scriptStretches[i].start && time < scriptStretches[i].end) return i;
    return -1;
}

ScriptPart scriptPart(int index) {
    // index must lie within 0 .. scriptPartCount - 1, because partNames is read directly.
    // Stretches are in time order, so the first match sets the start and the last the end: part 4
    // spans 18 to 22. A part with no stretch stays 0 to 0.
    ScriptPart part{0, 0, partNames[index]};
    bool found = false;
    for (const ScriptStretch& stretch : scriptStretches) {
        if (stretch.part != index) continue;
        if (!found) part.start = stretch.start;
        part.end = stretch.end;
        found = true;
    }
    return part;
}

int scriptPartAt(float time) {
    int stretch = scriptStretchAt(time);
    return stretch < 0 ? -1 : scriptStretches[stretch].part;
}

int scriptFourInTurn(float time) {
    // For example, at 26.3: 8 × 26.3 = 210.4, trunc gives 210, and 210 & 3 = 2, the luger glow
    // with the photograph. At 26.0, 208 & 3 = 0 gives the box grid.
    return int(std::trunc(8.0 * double(time))) & 3;
}

ScriptScene scriptSceneAt(const ScriptStretch& stretch, float time) {
    if (stretch.scene != sceneFourInTurn) return stretch.scene;
    static const ScriptScene inTurn[4] = {sceneBoxGrid, sceneTankCut, sceneLugerGlowPhoto,
                                          sceneOrbitPhotoFlat};
    return inTurn[scriptFourInTurn(time)];
}

double strobeEnvelope(float x) {
    // Both sines take their argument rounded to single precision. At a whole t0 each sine is 0, so
    // x = 1 gives t0 = 2 and e^(2 - 4) ≈ 0.135, and x = 1.5 gives e^-1 ≈ 0.368.
    double t0 = std::fmod(2.0 * double(x), 4.0);
    double t1 = t0 - warpDepth * std::sin(2.0 * pi * double(float(t0)));
    double t2 = t1 - warpDepth * std::sin(2.0 * pi * double(float(t1)));
    return std::exp(t2 - 4.0);
}

double scriptProgress(const ScriptStretch& stretch, double time) {
    // Divides by the stretch's length in double. For the stretch from 5.5 to 6 at 5.75, progress
    // and remaining are both 0.5.
    return (time - double(stretch.start)) / (double(stretch.end) - double(stretch.start));
}

double scriptRemaining(const ScriptStretch& stretch, double time) {
    return (double(stretch.end) - time) / (double(stretch.end) - double(stretch.start));
}
