// SPDX-License-Identifier: MIT
// The screen's size is a round trip to the X server, so it is read on a timer from the
// performance counter rather than every frame. A window manager that keeps full-screen
// windows fitted acts at once; the program steps in only when, half a second after the
// screen changed, the window still does not cover it (no window manager, or one that
// does not refit).
#include "runtime/screenfollow.h"

#include "platform/counter.h"
#include "platform/xwindow.h"

static int64_t lastCheck = 0;
static int64_t misfitSince = 0; // counter reading when the misfit was first seen; 0 none
static int requestedWidth = 0, requestedHeight = 0;

void followScreenSize(int windowWidth, int windowHeight) {
    int64_t now = performanceCounter();
    int64_t second = performanceFrequency();
    if (lastCheck != 0 && now - lastCheck < second / 4) return;
    lastCheck = now;
    int width = 0, height = 0;
    if (!currentScreenSize(&width, &height)) return;
    if (width == windowWidth && height == windowHeight) {
        misfitSince = 0;
        return;
    }
    if (misfitSince == 0) misfitSince = now;
    // Asked once for each new size; the window's reshape follows when it is done.
    bool asked = width == requestedWidth && height == requestedHeight;
    if (asked || now - misfitSince < second / 2) return;
    requestedWidth = width;
    requestedHeight = height;
    coverScreenWithCurrentWindow(width, height);
}
