// SPDX-License-Identifier: MIT
// The pseudo-random generator of the show. Its one instance lives in the show's state
// (core/state.h) and is never reseeded, so the order of its users fixes the procedural
// textures, the hash table and the noise.
#pragma once
#include <cstdint>

// A linear congruential generator: each draw sets state = state * 214013 + 2531011
// (mod 2^32) and returns (state >> 16) & 0x7FFF, 0 to 32767.
struct Random {
    uint32_t state = 1;
    int next();
};

// Next number of the show's generator (showState.random).
int randomNext();
