// Per-frame values for tests that draw scenes and overlays directly: the show's
// generator and the given scene time, brightness and frustum factor.
#pragma once
#include "core/frame.h"
#include "core/state.h"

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
