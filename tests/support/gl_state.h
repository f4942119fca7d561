// A snapshot of the fixed-function GL state the effects touch, for tests that check
// a routine leaves every setting and both matrices as it found them.
#pragma once
#include <string>

struct GlStateSnapshot {
    unsigned char enables[16];
    int blendSrc, blendDst;
    float color[4];
    int textureBinding;
    float projection[16];
    float modelview[16];
    int matrixMode;
    int projectionDepth, modelviewDepth, attribDepth;
    int shadeModel;
    float clearColor[4];
    float materialAmbient[4], materialDiffuse[4];
    int textureEnvMode;
    int texGenModeS, texGenModeT;
    int depthFunc;
    unsigned char depthMask;
    int localViewer;
    int error;
};

// Reads the state from the current context (and clears GL's error flag into `error`).
GlStateSnapshot glStateCapture();
// Names every field that differs; empty when the two snapshots agree exactly.
std::string glStateDiff(const GlStateSnapshot& before, const GlStateSnapshot& after);
// Sets the state the timeline hands to the effects (every listed capability off but
// light 0 and normalize, sphere-map generation mode, local viewer, identity matrices,
// modelview mode, no texture bound) plus unusual values for colour, blend, shading,
// clear colour and material, so that a leak shows.
void glStateSetDistinct();
