// The show's script: once per frame, from demoTime alone, the global factors, the
// scene and the overlays to draw, and the end of the show.
#pragma once

// The segment of the script a frame falls into.
enum TimelineBranch {
    branchOpening,  // [0, 6): box grid, sceneTime jumping, captions
    branchCuts,     // [6, 18): lit cut and glow cut scenes, panel, filters
    branchOrbit,    // [18, 22): orbit scene under the silhouette mask and emblem
    branchMiniMe,   // [22, 25): lit cut scene with the mini_me model
    branchFinale,   // [25, 26): the finale
    branchRotating, // [26, 30): four scenes in turn
    branchPhoto,    // [30, 34): orbit scene with the photograph, fading out
    branchEnd,      // 34 and above: the program ends
    branchNone,     // below 0: nothing is drawn
};

// Draws one frame: pushes all attributes, sets light 0 and sphere-map generation,
// updates the factors and runs the branch that holds demoTime. May end the process.
void runTimeline();

// start <= demoTime < end, in single precision.
bool inSegment(float start, float end);
// The strobe: period 2 units, e^(t0 - 4) at every quarter unit, a flicker between.
double strobeEnvelope(float x);
// Steps 5 to 8 of a frame: brightness, sceneTime and widthFactor from demoTime.
// Builds the hash table on first use; draws nothing.
void timelineUpdateFactors();
// Which branch holds `t`.
TimelineBranch timelineBranch(float t);
// In [26, 30): which of the four scenes is shown (0 box grid, 1 lit cut, 2 glow cut, 3 orbit).
int rotatingScene(float t);
