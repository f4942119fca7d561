// SPDX-License-Identifier: MIT
// The show's state that outlives a frame and lives below the drawing code: the
// creation budget, the generator and the lattice hash's permutation table.
#pragma once
#include "core/random.h"

#include <string>

// The first failure below the entry points that ends the run with status 1: the code
// that meets it stops what it was making and returns, and the entry point prints
// `message` on its stream and exits.
struct ShowFault {
    bool failed = false;
    bool toStdout = false; // standard output (the creation budget), else standard error
    std::string message;   // the whole text, line break included
};

struct ShowState {
    // Units left in the creation budget; starts at 500 and never refills.
    int creationBudget = 500;
    // The one generator of the show, starting at state 1.
    Random random;
    // The permutation table of noiseHash; all 0 until its first call shuffles it.
    int noiseTable[4096] = {};
    bool noiseTableBuilt = false;
    ShowFault fault;
    // What the run has to say on standard error that does not end it (a library's
    // warning, a GLSL program that does not build and is drawn around), in the order
    // met, each line with its break; the entry point prints and clears it.
    std::string notices;
    // Calm mode, chosen at start-up before the first frame: the timeline damps the
    // swings of light (strobe, shimmer, flicker, the jump cuts, the zoom streaks, the
    // width warp) to at most 2.5 flashes a second, as functions of the show's time
    // alone, so at any frame rate. Off by default; a reset keeps the choice.
    bool calm = false;
};

extern ShowState showState;

// Notes a failure unless one is noted already (the first one is the one reported).
void showFail(bool toStdout, const std::string& message);
// Adds `message` (whole lines) to the notices.
void showNotice(const std::string& message);

// Puts all of the above but the calm choice back to the start of a run (tests and tools;
// runtime's showReset also forgets the textures, the models and the clock).
void showStateReset();
