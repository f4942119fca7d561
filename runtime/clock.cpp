// The demo clock. The running sum is kept in double precision: a single-precision
// sum rounds every frame's increment the same way and drifts against the music.
#include "runtime/clock.h"

#include "platform/counter.h"

int64_t counterFrequency = 0;
int64_t lastCounter = 0;
int64_t currentCounter = 0;
float clockRate = 0.0f;
double clockAccum = 0.0;
int skipCount = 0;
float demoTime = 0.0f;

static const float beatsPerMinute = 184.1f;
static const float beatsPerUnitTimesSixty = 960.0f;

double demoClock() {
    if (lastCounter == 0) {
        counterFrequency = performanceFrequency();
        currentCounter = performanceCounter();
        clockRate = float(1.0 / double(counterFrequency));
        clockRate = float(double(beatsPerMinute) / double(beatsPerUnitTimesSixty) * clockRate);
    }
    lastCounter = currentCounter;
    currentCounter = performanceCounter();
    double delta = double(currentCounter - lastCounter);
    clockAccum = delta * double(clockRate) + clockAccum;
    return double(skipCount) + clockAccum;
}

void demoClockReset() {
    counterFrequency = 0;
    lastCounter = 0;
    currentCounter = 0;
    clockRate = 0.0f;
    clockAccum = 0.0;
    skipCount = 0;
}
