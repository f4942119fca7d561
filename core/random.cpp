// The shared linear congruential generator.
// Its exact sequence is part of the show's look, so it is not the C library's.
#include "core/random.h"

uint32_t randomState = 1;

int randomNext() {
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}
