// SPDX-License-Identifier: MIT
// A snapshot of the fixed-function GL state a drawing pass may touch, for the check that
// a pass leaves every setting, both matrix stacks and the client state as it found them.
#pragma once
#include <string>
#include <vector>

// Every value read, in the order of the queries (enables, blending, colour, matrices,
// stacks, lighting, material, texturing, depth, viewport, client arrays, the program).
struct GlStateSnapshot {
    std::vector<double> values;
    int error = 0; // the GL error pending when the snapshot was taken
};

// Reads the state from the current context (and clears GL's error flag into `error`).
GlStateSnapshot glStateCapture();
// Names every value that differs; empty when the two snapshots agree exactly.
std::string glStateDiff(const GlStateSnapshot& before, const GlStateSnapshot& after);
// Sets the state the timeline hands to the effects (texturing, texture generation,
// depth test, blending, lighting, culling, alpha test, colour material, fog, scissor and
// stencil off, light 0 and normalize on, sphere-map generation mode, local viewer,
// identity matrices, modelview mode, no texture bound) plus unusual values for colour,
// blend, shading, clear colour and material, so that a leak shows.
void glStateSetDistinct();
