// SPDX-License-Identifier: MIT
// The shared headless context of the GL tests, and framebuffer objects on it.
#include "tests/support/gl_context.h"

#include "core/state.h"
#include "geometry/models.h"
#include "platform/headless.h"
#include "tests/support/frame.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

void requireGlContext() {
    // Returns at once when a context is already active, so only the first caller of the process
    // creates it and every later test reuses it.
    if (headlessActive()) return;
    ASSERT_TRUE(headlessCreate(640, 480)) << headlessFailure();
}

// Stay null until offscreenTargetsAvailable() resolves them. OffscreenTarget calls through them
// unchecked.
static PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
static PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
static PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
static PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
static PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
static PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
static PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
static PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;

// Stores whatever eglGetProcAddress gives and reports whether the name resolved.
template <typename T> static bool load(T& function, const char* name) {
    function = reinterpret_cast<T>(eglGetProcAddress(name));
    return function != nullptr;
}

bool offscreenTargetsAvailable() {
    // The static runs the lookups once. `&&` stops at the first name that fails, leaving the later
    // pointers null and the answer false for every later call.
    static const bool available = load(genFramebuffers, "glGenFramebuffers") &&
                                  load(bindFramebuffer, "glBindFramebuffer") &&
                                  load(deleteFramebuffers, "glDeleteFramebuffers") &&
                                  load(genRenderbuffers, "glGenRenderbuffers") &&
                                  load(bindRenderbuffer, "glBindRenderbuffer") &&
                                  load(deleteRenderbuffers, "glDeleteRenderbuffers") &&
                                  load(renderbufferStorage, "glRenderbufferStorage") &&
                                  load(framebufferRenderbuffer, "glFramebufferRenderbuffer");
    return available;
}

OffscreenTarget::OffscreenTarget(int width, int height) : width(width), height(height) {
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    genRenderbuffers(1, &color);
    bindRenderbuffer(GL_RENDERBUFFER, color);
    // Colour and depth both get the target's full size before being attached.
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    genRenderbuffers(1, &depth);
    bindRenderbuffer(GL_RENDERBUFFER, depth);
    renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The clear happens while the new framebuffer is bound, so the stray colour lands only in it.
    // Setting the clear colour back to zero afterwards keeps later glClear calls clearing to
    // transparent black.
    glClearColor(0.2f, 0.6f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

OffscreenTarget::~OffscreenTarget() {
    // Binds the default framebuffer before deleting, so drawing after the target goes back to the
    // window surface.
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteRenderbuffers(1, &color);
    deleteRenderbuffers(1, &depth);
    deleteFramebuffers(1, &framebuffer);
}

void requireShowModels() {
    requireGlContext();
    // Resetting first makes loadModels load again rather than keep what earlier tests loaded. The
    // budget must be set before the load.
    loadModelsReset();
    showState.creationBudget = 100000;
    ASSERT_EQ(loadModels(SIGNALRED_SOURCE_DIR "/assets").verdict, modelsLoaded);
}

void beginDrawingPass() {
    requireGlContext();
    startAsTheShow();
    showState.creationBudget = 100000;
    // Every beginDrawingPass needs a matching endDrawingPass, or the attribute stack is left one
    // level deeper.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

void endDrawingPass() {
    // glPushAttrib does not save matrices, so both are reset here by hand before the attributes,
    // matrix mode among them, are popped.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPopAttrib();
}
