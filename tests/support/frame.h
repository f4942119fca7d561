// SPDX-License-Identifier: MIT
// The show's state and per-frame values for tests that draw scenes and overlays
// directly: the state as a run's first frame finds it, and frame values to draw with.
#pragma once
#include "core/frame.h"
#include "core/render.h"
#include "core/state.h"

// The generator where it stands after the start-up textures (262,240 draws from state
// 1: the sphere map's 96, the noise texture's 262,144), the hash table not yet shuffled.
inline void startAsTheShow() {
    showState.random.state = 1;
    for (int n = 0; n < 262240; n++)
        randomNext();
    noiseHashReset();
}

inline FrameValues testFrame(float sceneTime = 0.0f, float brightness = 1.0f,
                             float widthFactor = 1.0f) {
    FrameValues frame;
    frame.showTime = sceneTime;
    frame.sceneTime = sceneTime;
    frame.brightness = brightness;
    frame.widthFactor = widthFactor;
    frame.random = &showState.random;
    return frame;
}
