// SPDX-License-Identifier: MIT
// The high-resolution monotonic counter over clock_gettime(CLOCK_MONOTONIC).
// A test can put a counter of its own in its place.
#include "platform/counter.h"

#include <time.h>

static int64_t (*overrideRead)() = nullptr;
static int64_t overrideFrequency = 0;

static int64_t readMonotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t performanceCounter() {
    return overrideRead ? overrideRead() : readMonotonic();
}

int64_t performanceFrequency() {
    return overrideRead ? overrideFrequency : 1000000000;
}

void counterOverride(int64_t (*read)(), int64_t frequency) {
    overrideRead = read;
    overrideFrequency = frequency;
}
