// The random draws of the show's frames counted without drawing them, so that a
// capture can start at a later frame with the generator where a full run has it.
#pragma once
#include "runtime/frameclock.h"

#include <cstdint>

// Draws of the shared generator that the frame at demoTime `t` makes once the hash
// table exists: two for every noise filter it draws and two for the panel's flicker
// in [6, 10). The table's own 8192 draws are not counted here.
int frameRandomDraws(float t);
// True when the frame at `t` looks up noiseHash (the opening's jumping sceneTime and
// every box grid), so that its first such frame shuffles the table.
bool frameUsesNoiseHash(float t);
// Leaves the generator and the hash table as drawing frames 0 to count - 1 at `rate`
// would, from their present state, without GL. demoTime is left unchanged.
void skipFrames(int64_t count, FrameRate rate);
