// SPDX-License-Identifier: MIT
// The GL state the compatibility layer keeps beside the emulation: what the attribute
// stacks save, what the list drawing reads (shading, texture generation, client arrays).
#pragma once
#define SIGNALRED_GLCOMPAT_IMPLEMENTATION
#include "web/glcompat.h"

#include <map>

// Server-side state the show sets and glPushAttrib saves.
struct CompatServerState {
    std::map<GLenum, bool> enabled; // every capability passed to glEnable/glDisable
    float color[4] = {1, 1, 1, 1};  // the current colour, unclamped as GL keeps it
    float clearColor[4] = {0, 0, 0, 0};
    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ZERO;
    GLenum depthFunc = GL_LESS;
    GLenum matrixMode = GL_MODELVIEW;
    GLint viewport[4] = {0, 0, 0, 0};
    bool viewportSet = false;
    GLuint texture = 0;
    GLint textureEnvMode = GL_MODULATE;
    GLenum shadeModel = GL_SMOOTH;
    GLint texGenMode[2] = {GL_EYE_LINEAR, GL_EYE_LINEAR}; // s, t
    float materialAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    float materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    GLint localViewer = 0;
    GLint twoSide = 0;
};

// One client-side array as the show last pointed it.
struct CompatArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

// Client-side state glPushClientAttrib saves.
struct CompatClientState {
    CompatArray vertex, normal, texCoord;
    GLint packAlignment = 4;
    GLint unpackAlignment = 4;
};

extern CompatServerState compatServer;
extern CompatClientState compatClient;

// True when `gap` is being filled.
bool compatFilling(CompatGap gap);
// True when `cap` was last enabled (false when never set).
bool compatEnabled(GLenum cap);
// Forgets the display lists (compatSetFilledGaps).
void compatListsReset();
