// SPDX-License-Identifier: MIT
// Playing the script (core/script) for one frame: the frame's values from the show's
// time, then its scene and overlays in order, handed to a painter that draws them (the
// show) or only counts their random draws (the dry run of offline rendering).
#pragma once
#include "core/frame.h"
#include "core/script.h"

// What a frame is made of, in the order the script plays it. The frame's random draws
// are made by the timeline (a flickering overlay's step, the lattice hash's shuffle before
// a scene that uses it) and by the overlays' drawings (effects/kinds: drawDraws); a
// painter that draws nothing takes the overlays' draws itself.
class FramePainter {
  public:
    virtual ~FramePainter() = default;
    // Draws `scene` (never sceneFourInTurn) and returns the scene time for the rest of
    // the frame: the jump-cut scenes' own, otherwise frame.sceneTime. `streakAmount`
    // applies to the tank cut; zoom streaks are drawn above 0.01.
    virtual float scene(ScriptScene scene, const FrameValues& frame, float streakAmount) = 0;
    // Draws `overlay`; `strength` is the noise filter's, 1 for the pictures.
    virtual void overlay(ScriptOverlay overlay, const FrameValues& frame, float strength) = 0;
};

// The painter of the show: each scene and overlay as its row in effects/kinds draws it.
FramePainter& drawingPainter();

// The values of the frame at `showTime` before its scene: brightness, sceneTime and
// widthFactor from the script's factors, the show's generator. Builds the hash table
// when the opening's sceneTime jumps; draws nothing.
FrameValues timelineFactors(float showTime);
// Plays the frame at `showTime` through `painter`; no GL of its own. Outside the
// script (before 0, at or after its end) nothing happens.
void playScript(float showTime, FramePainter& painter);
// Draws the frame at `showTime`: pushes all attributes, sets light 0 and sphere-map
// generation, plays the script with drawingPainter and pops the attributes.
void runTimeline(float showTime);
// True once `showTime` reaches the end of the script: the program ends there.
bool scriptOver(float showTime);
// Makes, before the first frame, everything the frames would otherwise make when they
// first need it: the textures, the models' display lists, the GLSL programs and the
// renderer's compiled state for every kind of pass. Draws frames from every stretch into
// an 8 x 8 corner of the current buffer and clears it, leaving the generator, the hash
// table and every GL setting as they were; the creation budget spends what those frames
// would have spent later. Needs the start-up's textures and GL settings in place.
void warmUpTimeline();
