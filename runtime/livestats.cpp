// SPDX-License-Identifier: MIT
// The live frame statistics: swap-to-swap durations from the performance counter, and
// after the script's own end the floor (frames that only scale the last picture and
// swap), cut short by any key, click or signal.
#include "runtime/livestats.h"

#include "platform/counter.h"
#include "platform/xwindow.h"
#include "runtime/framestats.h"
#include "runtime/presentation.h"
#include "runtime/runstate.h"
#include "runtime/signals.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static bool enabled = false;
static int64_t lastSwap = 0;
static FrameStats stats;

// The floor runs for about three seconds, at most this many frames.
static const int floorFrames = 600;
static const double floorSeconds = 3.0;

static double secondsBetween(int64_t from, int64_t to) {
    return double(to - from) / double(performanceFrequency());
}

static void measureFloor() {
    int64_t start = performanceCounter();
    int64_t previous = 0;
    for (int i = 0; i <= floorFrames; i++) {
        presentFloorFrame();
        presentShow();
        int64_t now = performanceCounter();
        // The first swap only starts the measurement.
        if (previous != 0) segmentTimesAdd(stats.floor, secondsBetween(previous, now));
        previous = now;
        if (secondsBetween(start, now) > floorSeconds && stats.floor.frames >= 5) break;
        // A key, a click, the window closed or a stop signal: nobody waits for the floor.
        if (pendingStopSignal() != 0 || takeWaitingInput()) break;
    }
}

static std::string modeName(const PresentPlan& plan) {
    char text[120];
    if (plan.mode == presentDirect)
        snprintf(text, sizeof text, "640 x 480 drawn directly");
    else
        snprintf(text, sizeof text, "%s a %d x %d box",
                 plan.mode == presentScaled ? "640 x 480 scaled into" : "drawn natively in",
                 plan.box.width, plan.box.height);
    return text;
}

static void report(int status) {
    PresentPlan plan = planPresentation(presenter.windowWidth, presenter.windowHeight,
                                        presenter.native, presenter.areaAtTop);
    stats.windowWidth = presenter.windowWidth;
    stats.windowHeight = presenter.windowHeight;
    stats.mode = modeName(plan);
    if (plan.mode == presentScaled) stats.way = presentScalingWay();
    // Only after the script's own end, while nothing waits: ESC, a signal or a closed
    // window ask for a quick end, and the floor stops at once when one comes during it.
    // Drawn directly, a frame adds nothing to the scenes' work: no floor to measure.
    if (status == 0 && !showRun.leaving.endAsked && plan.mode != presentDirect) measureFloor();
    fputs(frameStatsReport(stats).c_str(), stderr);
    fflush(stderr);
}

void liveStatsStart() {
    const char* setting = getenv("SIGNALRED_STATS");
    enabled = setting != nullptr && strcmp(setting, "1") == 0;
    if (enabled) showRun.leaving.endingHook = report;
}

bool liveStatsEnabled() {
    return enabled;
}

void liveStatsFrameShown(float time) {
    if (!enabled) return;
    int64_t now = performanceCounter();
    if (lastSwap != 0) frameStatsAdd(stats, time, secondsBetween(lastSwap, now));
    lastSwap = now;
}
