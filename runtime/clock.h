// SPDX-License-Identifier: MIT
// The demo clock: performance-counter time turned into timeline units (one unit is
// 960 / 184.1 s, sixteen beats of the music), plus one unit per '+' press.
#pragma once
#include <cstdint>

// The clock's readings, kept in showRun.clock (runtime/runstate).
struct DemoClock {
    int64_t counterFrequency = 0; // counter ticks per second, read on the first call
    int64_t lastCounter = 0;      // reading of the previous call; 0 = not started
    int64_t currentCounter = 0;   // reading of the latest call
    float rate = 0.0f;            // timeline units per tick, set on the first call
    double sum = 0.0;             // sum of all increments, in timeline units
    int skipCount = 0;            // '+' presses so far, each one unit ahead
    // The show's time in timeline units; 0 until the first idle call, written only by
    // onIdle.
    float demoTime = 0.0f;
};

// Adds the time since the previous call to showRun.clock's running sum and returns
// skipCount + the sum. The first call starts the clock at (very nearly) 0; a gap
// between calls is added in full. With SIGNALRED_STILL=UNITS in the environment (a
// number from 0 to the show's end) every call returns that moment instead.
double demoClock();
