// SPDX-License-Identifier: MIT
// Render helpers every subsystem shares: the creation budget, brightness-scaled
// colour and material, and the lattice hash over a shuffled permutation table.
#pragma once

// Spends one unit of the creation budget (showState.creationBudget) for the calling
// `site`. The 500th call and every later one return false: the caller makes nothing,
// and the run fails with "reality check failed (site)\n" on standard output (showFail).
bool realityCheck(int site);

// glColor4f with red, green and blue multiplied by `brightness` (alpha unscaled).
void brightColor(float brightness, float r, float g, float b, float a);
// Front ambient-and-diffuse material, red, green and blue multiplied by `brightness`.
void brightMaterial(float brightness, float r, float g, float b, float a);
// Writes the four values into one program-wide array and returns it; valid until
// the next call.
float* staticFloat4(float a, float b, float c, float d);

// glPushAttrib and glPopAttrib of all groups that first settle the current colour:
// Mesa 22 keeps a colour set just before a push, or after the last enable before a
// pop, pending past the pop and lets it overwrite the restored colour there.
void pushAllAttributes();
void popAllAttributes();

// Hash of a lattice point onto 0..4095. The first call shuffles the permutation
// table (showState.noiseTable) with 8192 draws of the show's generator.
int noiseHash(int x, int y, int z);
// Forgets the table so that the next noiseHash call shuffles it again (tests and tools).
void noiseHashReset();
