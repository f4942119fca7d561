// SPDX-License-Identifier: MIT
// The per-frame values: what the timeline works out from the show's time before it
// draws, handed to every scene and overlay of the frame.
#pragma once

struct Random;

struct FrameValues {
    // The show's time of the frame, in timeline units.
    float showTime = 0.0f;
    // The animation time of the scenes: showTime, jittered in the opening; a jump-cut
    // scene returns its own.
    float sceneTime = 0.0f;
    // Scales red, green and blue of every colour and material drawn.
    float brightness = 1.0f;
    // Horizontal frustum factor of the box grid; 1 except while it warps before 6.
    float widthFactor = 1.0f;
    // The generator the noise filters draw their offsets from.
    Random* random = nullptr;
};
