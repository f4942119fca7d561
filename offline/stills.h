// SPDX-License-Identifier: MIT
// Still frames of the show rendered off-screen: a start-up as in a real run, then
// single frames at chosen demoTimes, read back as pictures.
#pragma once
#include "offline/image.h"
#include "offline/frameclock.h"

// Starts the show as a real run does, without music or clock: showReset, then
// setupDemo (the models are read from the working directory) and a width x height
// viewport. Needs a current GL context whose state is OpenGL's initial one, apart
// from what setupDemo sets. Remembers the generator's state for the stills to come.
// False when the run failed (showState.fault).
bool stillsStartUp(int width, int height);
// Draws the frame at `time` (0 <= time < 34) alone, right after the start-up: the
// generator stands where the start-up left it and the hash table is shuffled afresh,
// as in the first frame of a run. The picture depends on `time` alone.
void stillsDrawAlone(float time);
// Draws every frame of a run at `rate` whose demoTime lies below `time`, in order,
// then the frame at `time`, from the same start as stillsDrawAlone. The random draws
// of the noise filters and the timeline come out as in a run at that rate.
void stillsDrawRun(float time, FrameRate rate);
// The same picture as stillsDrawRun, with the frames before `time` counted (their
// random draws made) instead of drawn.
void stillsDrawSkipped(float time, FrameRate rate);
// The colour buffer after the last frame, top row first.
RgbImage stillsReadPicture();
