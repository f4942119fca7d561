// SPDX-License-Identifier: MIT
// The high-resolution monotonic counter that the demo clock reads.
// Ticks are signed 64-bit nanoseconds of CLOCK_MONOTONIC unless a test drives it.
#pragma once
#include <cstdint>

// Current counter reading in ticks.
int64_t performanceCounter();
// Ticks per second: 1,000,000,000 for the real counter.
int64_t performanceFrequency();

// Replaces the counter by `read` with `frequency` ticks per second (tests and
// tools that need a clock they can drive); a null `read` restores the real one.
void counterOverride(int64_t (*read)(), int64_t frequency);
