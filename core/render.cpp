// SPDX-License-Identifier: MIT
// The shared render helpers: creation budget, brightness-scaled colour and
// material, and noiseHash with its lazily shuffled permutation table.
#include "core/render.h"

#include "core/state.h"

#include <GL/gl.h>
#include <cstdio>

static float float4[4];

bool realityCheck(int site) {
    showState.creationBudget -= 1;
    if (showState.creationBudget > 0) return true;
    char message[64];
    snprintf(message, sizeof message, "reality check failed (%i)\n", site);
    showFail(true, message);
    return false;
}

void brightColor(float brightness, float r, float g, float b, float a) {
    glColor4f(r * brightness, g * brightness, b * brightness, a);
}

void brightMaterial(float brightness, float r, float g, float b, float a) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE,
                 staticFloat4(r * brightness, g * brightness, b * brightness, a));
}

float* staticFloat4(float a, float b, float c, float d) {
    float4[0] = a;
    float4[1] = b;
    float4[2] = c;
    float4[3] = d;
    return float4;
}

// Reading a current value makes the driver store the pending ones.
static void settleCurrentValues() {
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
}

void pushAllAttributes() {
    settleCurrentValues();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

void popAllAttributes() {
    settleCurrentValues();
    glPopAttrib();
}

static void buildNoiseTable() {
    int* noiseTable = showState.noiseTable;
    for (int i = 0; i < 4096; i++)
        noiseTable[i] = i;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < 4096; i++) {
            int j = randomNext() & 0xFFF;
            int swap = noiseTable[i];
            noiseTable[i] = noiseTable[j];
            noiseTable[j] = swap;
        }
    }
    showState.noiseTableBuilt = true;
}

void noiseHashReset() {
    for (int& entry : showState.noiseTable)
        entry = 0;
    showState.noiseTableBuilt = false;
}

int noiseHash(int x, int y, int z) {
    if (!showState.noiseTableBuilt) buildNoiseTable();
    const int* t = showState.noiseTable;
    // The sums wrap: they are taken in unsigned arithmetic, whose low 12 bits are those
    // of the two's-complement sums. The shifts stay on the signed inputs, arithmetic on
    // every compiler this builds with, so a negative coordinate keeps its high bits.
    unsigned ux = unsigned(x), uy = unsigned(y), uz = unsigned(z);
    unsigned h0 = unsigned(t[ux & 0xFFF]);
    unsigned h1 = unsigned(t[(h0 + uy) & 0xFFF]);
    unsigned h2 = unsigned(t[(h0 + uz) & 0xFFF]);
    unsigned h3 = unsigned(t[(h1 + unsigned(x >> 12)) & 0xFFF]);
    unsigned h4 = unsigned(t[(h2 + unsigned(y >> 12)) & 0xFFF]);
    unsigned h5 = unsigned(t[(h3 + h4 + unsigned(z >> 12)) & 0xFFF]);
    return int((h3 - h4 + h5) & 0xFFF);
}
