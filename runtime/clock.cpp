// SPDX-License-Identifier: MIT
// The demo clock. The running sum is kept in double precision: a single-precision
// sum rounds every frame's increment the same way and drifts against the music.
#include "runtime/clock.h"

#include "core/script.h"
#include "platform/counter.h"
#include "runtime/runstate.h"

// Seconds a minute times beats a unit: 960.
static const float beatsPerUnitTimesSixty = float(scriptBeatsPerUnit * 60);

double demoClock() {
    DemoClock& clock = showRun.clock;
    if (clock.lastCounter == 0) {
        clock.counterFrequency = performanceFrequency();
        clock.currentCounter = performanceCounter();
        clock.rate = float(1.0 / double(clock.counterFrequency));
        clock.rate = float(double(scriptBeatsPerMinute) / double(beatsPerUnitTimesSixty) * clock.rate);
    }
    clock.lastCounter = clock.currentCounter;
    clock.currentCounter = performanceCounter();
    double delta = double(clock.currentCounter - clock.lastCounter);
    clock.sum = delta * double(clock.rate) + clock.sum;
    return double(clock.skipCount) + clock.sum;
}
