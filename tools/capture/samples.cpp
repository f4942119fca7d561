// Sample counts of the surfaceless display's configurations.
#include "tools/capture/samples.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstddef>
#include <vector>

int largestSampleCount() {
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) return 0;
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return 0;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLint count = 0;
    int largest = 0;
    if (eglChooseConfig(display, wanted, nullptr, 0, &count) && count > 0) {
        std::vector<EGLConfig> configs(static_cast<std::size_t>(count), nullptr);
        eglChooseConfig(display, wanted, configs.data(), count, &count);
        for (EGLint i = 0; i < count; i++) {
            EGLint red = 0, samples = 0;
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_RED_SIZE, &red);
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_SAMPLES, &samples);
            if (red == 8 && samples > largest) largest = samples;
        }
    }
    // The display stays initialised for the context made next: terminating it would
    // unload the driver, whose caches a leak checker then can no longer name.
    return largest;
}
