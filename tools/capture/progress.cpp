// SPDX-License-Identifier: MIT
// Progress lines of the capture, with the rate so far and the time left at that rate.
#include "tools/capture/progress.h"

#include <algorithm>
#include <cstdio>
#include <time.h>
#include <unistd.h>

// The monotonic clock is used so that a change of the wall-clock time cannot skew the rate or the
// time left.
double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static bool progressInPlace() {
    // isatty is asked once, on the first call, and the answer is kept for the rest of the run.
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    return terminal;
}

void progress(int64_t done, int64_t total, double started) {
    static double lastPrint = 0;
    static int lastStep = 0;
    double now = nowSeconds();
    if (progressInPlace()) {
        if (now - lastPrint < 0.5) return;
    } else {
        // In whole numbers: 37 of 100 frames gives step 7, which prints only if 7 passes the last
        // step printed. The last frame is left to finalProgress.
        int step = int(20 * done / total);
        if (step <= lastStep || done == total) return;
        lastStep = step;
    }
    lastPrint = now;
    // The floor keeps a call made at once after `started` from dividing by zero.
    double fps = done / std::max(now - started, 1e-9);
    double left = fps > 0 ? (total - done) / fps : 0;
    // On a terminal, a carriage return and trailing spaces overwrite a longer earlier line, and no
    // line break is written.
    fprintf(stderr, "%sframe %lld of %lld (%.1f%%), %.1f frames/s, %d:%02d left%s",
            progressInPlace() ? "\r" : "", (long long)done, (long long)total, 100.0 * done / total,
            fps, int(left) / 60, int(left) % 60, progressInPlace() ? "   " : "\n");
}

void finalProgress(int64_t written, int64_t total, double started) {
    double took = nowSeconds() - started;
    fprintf(stderr, "%s%lld of %lld frames written (%.1f%%) in %.1f s, %.1f frames/s%s\n",
            progressInPlace() ? "\r" : "", (long long)written, (long long)total,
            100.0 * written / total, took, written / std::max(took, 1e-9),
            progressInPlace() ? "      " : "");
}
