// SPDX-License-Identifier: MIT
// The kinds of scene and overlay the script names, one row each: how each is drawn, what
// it takes from the show's generator and what calm mode makes of it.
#pragma once
#include "core/frame.h"
#include "core/script.h"

#include <cstddef>

// A scene the script shows. Every ScriptScene but sceneFourInTurn (which the script
// resolves to one of the others, scriptSceneAt) has one.
struct SceneKind {
    ScriptScene kind;
    const char* name; // for reports and tests
    // Clears the picture, draws the scene and returns the scene time of the rest of the
    // frame: the jump-cut scenes' own, otherwise frame.sceneTime. `streakAmount` is the
    // script's zoom streaks, drawn above 0.01 by the scenes that have them.
    float (*draw)(const FrameValues& frame, float streakAmount);
    // True when the scene looks up the lattice hash: its first lookup shuffles the table
    // (8192 draws of the generator), which the timeline makes before the scene so that a
    // frame played without drawing makes it too. Scenes draw nothing else from it.
    bool usesHash;
    // Calm mode's factor on the brightness the script sets while the scene is shown,
    // 1 for as drawn.
    double calmLight;
};

// What the script draws over the scene. Every ScriptOverlay has one; overlayNone's draws
// nothing (it pads a stretch's list).
struct OverlayKind {
    ScriptOverlay kind;
    const char* name; // for reports and tests
    // Draws the overlay at `strength` (the noise filter's; 1 for the pictures).
    void (*draw)(const FrameValues& frame, float strength);
    // The strength at the frame's time in `stretch`; frame.sceneTime is the scene's.
    float (*strength)(const ScriptStretch& stretch, const FrameValues& frame);
    // Values its drawing takes from the frame's generator each frame (the noise filter's
    // offsets); a painter that draws nothing takes as many.
    int drawDraws;
    // True for the flicker: before it is drawn the timeline takes two values from the
    // generator for a swing of frame.brightness with the strobe, which calm mode leaves
    // at the scene's brightness (the values are taken either way).
    bool flickers;
};

// Indexed by the kind: sceneKinds[s].kind == s for s < sceneFourInTurn, and
// overlayKinds[o].kind == o for every overlay. Checked when they are compiled.
extern const SceneKind sceneKinds[];
extern const OverlayKind overlayKinds[];

// True when `rows` hold exactly one row for each kind 0 .. count - 1, in that order.
template <class Row, std::size_t N>
constexpr bool coversEveryKind(const Row (&rows)[N], int count) {
    if (N != std::size_t(count)) return false;
    for (std::size_t i = 0; i < N; i++)
        if (std::size_t(rows[i].kind) != i) return false;
    return true;
}
