// SPDX-License-Identifier: MIT
// The state of one run of the program beside the frame's (core/state): the demo clock and
// what leaving the show gives back. One instance; showRunReset puts all of it back.
#pragma once
#include "runtime/clock.h"
#include "runtime/shutdown.h"

// No signal handler reads or writes it: the handlers keep their own latches
// (runtime/signals, runtime/resume), which the main loop reads once a frame.
struct ShowRun {
    DemoClock clock;
    ShowLeaving leaving;
};

extern ShowRun showRun;

// Puts the clock back to "not started" with no presses, forgets the window, game mode,
// the ending hook and an asked end (tests and tools, which never enter game mode).
void showRunReset();
