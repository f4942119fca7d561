// SPDX-License-Identifier: MIT
// The show's frames played without drawing them, so that a capture can start at a
// later frame with the generator and the hash table where a full run has them.
#pragma once
#include "offline/frameclock.h"

#include <cstdint>

// Plays the frame at `t` through the timeline with a painter that draws nothing: the
// same random draws as drawing it, without GL.
void skipFrame(float t);
// Leaves the generator and the hash table as drawing frames 0 to count - 1 at `rate`
// would, from their present state, without GL.
void skipFrames(int64_t count, FrameRate rate);
