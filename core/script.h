// SPDX-License-Identifier: MIT
// The script of the show, declared once: its stretches in order with the scene, the
// overlays and the factors of each, and the strobe. Plain data and arithmetic, no GL.
#pragma once
#include <string>

// What a stretch draws first (it clears the picture). sceneFourInTurn shows one of
// four scenes, changing every eighth of a unit (scriptFourInTurn), and stays the last:
// each scene before it has its row in the table of scenes (effects/kinds).
enum ScriptScene {
    sceneBoxGrid,         // the grid of boxes under the tumbling camera
    sceneTankCut,         // t80 flat-lit in grey under jump cuts
    sceneLugerGlow,       // p08luger as a glowing ghost, reflecting the sphere map
    sceneLugerGlowPhoto,  // the same, reflecting the photograph
    sceneOrbitReflecting, // mini_me close-up reflecting the sphere map
    sceneOrbitPhoto,      // mini_me close-up reflecting the photograph
    sceneOrbitPhotoFlat,  // mini_me close-up in the photograph on its own coordinates
    sceneMiniMeCut,       // mini_me flat-lit in grey under jump cuts
    sceneFinale,          // the box grid pulsing, with streaks of the poster
    sceneFourInTurn,      // box grid, tank cut, luger glow (photo), orbit (photo, flat)
    scriptSceneCount,     // the number of values above, not a scene
};
static_assert(sceneFourInTurn + 1 == scriptSceneCount, "sceneFourInTurn stays the last scene");

// What is drawn over the scene, in the stretch's order; each has its row in the table of
// overlays (effects/kinds), which says how it is drawn and what it takes from the
// generator.
enum ScriptOverlay {
    overlayNone,
    overlayLogo,         // the logo caption, top left
    overlayTitle,        // the title caption, bottom right
    overlayPanel,        // the instrument panel over the whole screen, flickering
    overlayMask,         // the silhouette mask over the whole screen
    overlayEmblem,       // the emblem, top left
    overlayNoise,        // the noise filter at strength 0.9
    overlayNoiseFadeIn,  // the noise filter from 0 at the stretch's start to 1 at its end
    overlayNoiseFadeOut, // the noise filter from 1 at the stretch's start to 0 at its end
    overlayNoisePulse5,  // strength (sin(5 sceneTime) + 1) / 2
    overlayNoisePulse15, // strength (sin(15 sceneTime) + 1) / 2
    overlayNoisePulse16, // strength (sin(16 sceneTime) + 1) / 2
    scriptOverlayCount,  // the number of values above, not an overlay
};

// How a frame's factors follow the time; bits of ScriptStretch::factors.
enum ScriptFactor : unsigned {
    factorStrobe = 1,       // brightness is the strobe envelope (else 1)
    factorJitter = 2,       // sceneTime jumps by the lattice hash every quarter unit
    factorWidthWarp = 4,    // the box grid's frustum narrows with the strobe to the end (times
                            // the stretch's progress from 0 at its start to 1 at its end)
    factorShimmer = 8,      // brightness wobbles 32 times a unit, more as the show goes on
    factorFadeOut = 16,     // brightness falls from 1 at the stretch's start to 0 at its end
    factorStreaks = 32,     // the tank cut has zoom streaks pulsing with the strobe
    factorStreaksLate = 64, // the same, from just after the stretch's start
};

constexpr int scriptOverlayMax = 3;

// The tempo the script is timed to: beats a minute, in single precision as the show's
// clock holds it, and the beats of one timeline unit (a unit is 960 / 184.1 s).
constexpr float scriptBeatsPerMinute = 184.1f;
constexpr int scriptBeatsPerUnit = 16;
// Timeline units a second (184.1f / 960, in double precision).
constexpr double scriptUnitsPerSecond = double(scriptBeatsPerMinute) / (scriptBeatsPerUnit * 60.0);

// One stretch of the script: [start, end) in timeline units (one unit is sixteen beats).
struct ScriptStretch {
    float start;
    float end;
    int part;         // index of the part of the show it belongs to (scriptParts)
    const char* what; // what is seen, for reports
    ScriptScene scene;
    ScriptOverlay overlays[scriptOverlayMax];
    unsigned factors; // ScriptFactor bits
};

// A part of the show: consecutive stretches with one look, for frame statistics.
struct ScriptPart {
    float start;
    float end;
    const char* name;
};

constexpr int scriptStretchCount = 18;
constexpr int scriptPartCount = 9;
// The stretches in order; together they cover [0, scriptEnd) without gaps.
extern const ScriptStretch scriptStretches[scriptStretchCount];
// The end of the show: a frame at or after it ends the program.
extern const float scriptEnd;
// The end as messages give it: "34".
std::string scriptEndText();
// A demoTime from 0 up to, not including, the end, read from the whole of `text` (a
// decimal number); false for anything else, the empty text too.
bool parseScriptTime(const std::string& text, double* units);

// How far `time` is into `stretch`: 0 at its start, 1 at its end; and what is left of
// it, 1 at its start, 0 at its end. Ramps are written with these, so that a stretch's
// length can change without a factor elsewhere.
double scriptProgress(const ScriptStretch& stretch, double time);
double scriptRemaining(const ScriptStretch& stretch, double time);
// Index of the stretch holding `time` (start <= time < end, single precision); -1
// before 0, at or after the end, and for NaN.
int scriptStretchAt(float time);
// Part `index` (0 .. scriptPartCount - 1): its stretches' span and its name.
ScriptPart scriptPart(int index);
// Index of the part holding `time`; -1 outside the show.
int scriptPartAt(float time);
// The scene the stretch at `time` draws, with sceneFourInTurn resolved.
ScriptScene scriptSceneAt(const ScriptStretch& stretch, float time);
// In sceneFourInTurn: which scene is shown at `time` (0 box grid, 1 tank cut, 2 luger
// glow, 3 orbit), trunc(8 time) mod 4.
int scriptFourInTurn(float time);

// The strobe: period 2 units, e^(t0 - 4) at every quarter unit, a flicker between.
double strobeEnvelope(float x);
