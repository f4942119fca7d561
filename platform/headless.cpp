// SPDX-License-Identifier: MIT
// The headless GL context over EGL_MESA_platform_surfaceless.
// One context per process; tests and tools create it once and keep it.
#include "platform/headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <string>
#include <vector>

// The one display, pbuffer and context of the process, EGL_NO_* meaning none; headlessDestroy
// resets all three and headlessActive looks only at the context.
static EGLDisplay display = EGL_NO_DISPLAY;
static EGLSurface surface = EGL_NO_SURFACE;
static EGLContext context = EGL_NO_CONTEXT;

// Kept across headlessDestroy, so the reason of the last failed headlessCreate stays readable; a
// later successful create leaves it as it was.
static std::string failure;

// eglGetError is read while the text is formatted, before headlessDestroy makes EGL calls of its
// own, so the code belongs to the call that failed; the teardown leaves no half-built display,
// surface or context behind.
static bool failWith(const char* what) {
    char text[256];
    snprintf(text, sizeof text, "headless GL: %s (EGL error 0x%x)", what, eglGetError());
    failure = text;
    headlessDestroy();
    return false;
}

// The surfaceless display, initialised; EGL_NO_DISPLAY with `*why` set when there is
// none. EGL hands out one display for these arguments, so every caller shares it.
static EGLDisplay surfacelessDisplay(const char** why) {
    // Without this extension entry point the surfaceless platform cannot be asked for at all.
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) {
        *why = "eglGetPlatformDisplayEXT is missing";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay found =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (found == EGL_NO_DISPLAY) {
        *why = "no surfaceless display";
        return EGL_NO_DISPLAY;
    }
    if (!eglInitialize(found, nullptr, nullptr)) {
        *why = "eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    return found;
}

bool headlessCreate(int width, int height, int samples) {
    // A second create first tears down the one before, so the statics start empty.
    if (context != EGL_NO_CONTEXT) headlessDestroy();
    const char* why = nullptr;
    display = surfacelessDisplay(&why);
    if (display == EGL_NO_DISPLAY) return failWith(why);
    if (!eglBindAPI(EGL_OPENGL_API)) return failWith("desktop OpenGL is not available");

    // clang-format off
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_DEPTH_SIZE, 16,
        EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0,
        EGL_SAMPLES, samples > 0 ? samples : 0,
        EGL_NONE};
    // clang-format on
    // eglChooseConfig puts the deepest colour first (10 bits a channel on Mesa), so the
    // exact sizes are picked from the whole list.
    EGLint count = 0;
    // Asked twice: first for the count alone, then for that many configurations.
    if (!eglChooseConfig(display, configAttributes, nullptr, 0, &count) || count < 1)
        return failWith("no pbuffer configuration for desktop OpenGL");
    std::vector<EGLConfig> configs(size_t(count), nullptr);
    eglChooseConfig(display, configAttributes, configs.data(), count, &count);
    EGLConfig config = nullptr;
    // Depth 32 is tried over the whole list before 24, so a 32-bit match anywhere wins over a
    // 24-bit one earlier in the list; once one is found the inner loop does not run again.
    for (int depth : {32, 24}) {
        for (EGLint n = 0; n < count && !config; n++) {
            const EGLint wanted[][2] = {{EGL_RED_SIZE, 8},       {EGL_GREEN_SIZE, 8},
                                        {EGL_BLUE_SIZE, 8},      {EGL_ALPHA_SIZE, 0},
                                        {EGL_DEPTH_SIZE, depth}, {EGL_STENCIL_SIZE, 0}};
            bool exact = true;
            for (const auto& attribute : wanted) {
                // Starting at -1, a failing query matches no wanted size, not even 0.
                EGLint value = -1;
                eglGetConfigAttrib(display, configs[n], attribute[0], &value);
                // Alpha and stencil must be exactly 0 too, so an 8-bit RGB configuration with an
                // alpha channel is passed over.
                exact = exact && value == attribute[1];
            }
            if (exact) config = configs[n];
        }
    }
    if (!config) return failWith("no configuration with 8 bits a colour channel");

    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) return failWith("cannot create the pbuffer");
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return failWith("cannot create the context");
    // The pbuffer is both draw and read surface, so reads see what was drawn.
    if (!eglMakeCurrent(display, surface, surface, context))
        return failWith("cannot make the context current");
    return true;
}

void headlessDestroy() {
    // The display marks whether anything was made; with none there is nothing to release.
    if (display == EGL_NO_DISPLAY) return;
    // The context is released before it and its surface are destroyed.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    // This also ends the display headlessLargestSampleCount left initialised; surfacelessDisplay
    // initialises it again on its next use.
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
    surface = EGL_NO_SURFACE;
    context = EGL_NO_CONTEXT;
}

bool headlessActive() {
    return context != EGL_NO_CONTEXT;
}

int headlessLargestSampleCount() {
    const char* why = nullptr;
    EGLDisplay probed = surfacelessDisplay(&why);
    if (probed == EGL_NO_DISPLAY) return 0;
    // clang-format off
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_NONE};
    // clang-format on
    EGLint count = 0;
    int largest = 0;
    // eglChooseConfig treats sizes as minimums, so deeper configurations are listed too; the red
    // size is checked exactly below.
    if (eglChooseConfig(probed, wanted, nullptr, 0, &count) && count > 0) {
        std::vector<EGLConfig> configs(size_t(count), nullptr);
        eglChooseConfig(probed, wanted, configs.data(), count, &count);
        for (EGLint n = 0; n < count; n++) {
            EGLint red = 0, samples = 0;
            eglGetConfigAttrib(probed, configs[size_t(n)], EGL_RED_SIZE, &red);
            eglGetConfigAttrib(probed, configs[size_t(n)], EGL_SAMPLES, &samples);
            // Example: 8-bit configurations with 0, 4 and 8 samples plus a 10-bit one with 16 give
            // 8.
            if (red == 8 && samples > largest) largest = samples;
        }
    }
    // The display stays initialised for the context made next: terminating it would
    // unload the driver, whose caches a leak checker then can no longer name.
    return largest;
}

std::string headlessFailure() {
    return failure;
}
