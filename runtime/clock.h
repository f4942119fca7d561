// The demo clock: performance-counter time turned into timeline units (one unit is
// 960 / 184.1 s, sixteen beats of the music), plus one unit per '+' press.
#pragma once
#include <cstdint>

extern int64_t counterFrequency; // counter ticks per second, read on the first call
extern int64_t lastCounter;      // reading of the previous call; 0 = not started
extern int64_t currentCounter;   // reading of the latest call
extern float clockRate;          // timeline units per tick, set on the first call
extern double clockAccum;        // sum of all increments, in timeline units
extern int skipCount;            // '+' presses so far, each one unit ahead

// The show's time in timeline units; 0 until the first idle call, written only by onIdle.
extern float demoTime;

// Adds the time since the previous call to the running sum and returns
// skipCount + the sum. The first call starts the clock at (very nearly) 0; a gap
// between calls is added in full.
double demoClock();

// Puts the clock back to "not started" with no presses (tests and tools).
void demoClockReset();
