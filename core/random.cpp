// SPDX-License-Identifier: MIT
// The linear congruential generator.
// Its exact sequence is part of the show's look, so it is not the C library's.
#include "core/random.h"

#include "core/state.h"

int Random::next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

int randomNext() {
    return showState.random.next();
}
