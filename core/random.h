// The one process-wide pseudo-random generator. It is never reseeded, so the order
// of its users fixes the procedural textures, the hash table and the noise.
#pragma once
#include <cstdint>

// Generator state: starts at 1; each draw sets state = state * 214013 + 2531011 (mod 2^32).
extern uint32_t randomState;

// Next number of the sequence, 0 to 32767: (state >> 16) & 0x7FFF after the step.
int randomNext();
