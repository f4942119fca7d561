// Per-segment frame times of the show, measured with glFinish after each frame so the
// time is the GL's work, not only the submission.
#include "tools/capture/bench.h"

#include "runtime/clock.h"
#include "runtime/demo.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <time.h>
#include <vector>

static double nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// The segments of the script and the full-screen layers each draws over its clear.
struct Segment {
    float start, end;
    const char* what;
    int layers;
};

static const Segment segments[] = {
    {0, 2, "box grid, strobe", 0},
    {2, 3, "box grid, logo", 0},
    {3, 4, "box grid", 0},
    {4, 5, "box grid, title", 0},
    {5, 6, "box grid, width warp", 0},
    {6, 10, "lit cut t80, noise, panel", 2},
    {10, 13.5f, "lit cut t80, streaks", 10},
    {13.5f, 14, "lit cut t80, streaks, noise in", 11},
    {14, 14.5f, "glow cut luger, noise out", 1},
    {14.5f, 18, "glow cut luger", 0},
    {18, 20, "orbit, mask, emblem, strobe", 1},
    {20, 22, "orbit, mask, emblem", 1},
    {22, 25, "lit cut mini_me, noise", 1},
    {25, 26, "finale: grid, streaks, noise", 7},
    {26, 30, "four scenes, noise", 1},
    {30, 32, "orbit photo, noise", 1},
    {32, 34, "orbit photo, noise, fade", 1},
};

static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static double blankFrameMs() {
    std::vector<double> times;
    for (int i = 0; i < 200; i++) {
        double start = nowMs();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        times.push_back(nowMs() - start);
    }
    return median(times);
}

// One full-screen quad with the 512 x 512 noise texture, blended.
static double texturedQuadMs() {
    std::vector<double> times;
    for (int i = 0; i < 200; i++) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glFinish();
        double start = nowMs();
        bindNoiseTexture();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_POLYGON);
        glTexCoord2f(0, 1);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, 1);
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glEnd();
        glFinish();
        times.push_back(nowMs() - start);
        glPopAttrib();
    }
    return median(times);
}

void runBenchmark(FrameRate rate, int width, int height, const double startupMs[3]) {
    const int count = int(sizeof segments / sizeof segments[0]);
    std::vector<std::vector<double>> times(count);
    int64_t frames = framesBefore(34.0f, rate);
    double renderStart = nowMs();
    for (int64_t n = 0; n < frames; n++) {
        demoTime = frameDemoTime(n, rate);
        double start = nowMs();
        drawFrame();
        glFinish();
        double ms = nowMs() - start;
        for (int s = 0; s < count; s++)
            if (demoTime >= segments[s].start && demoTime < segments[s].end) times[s].push_back(ms);
    }
    double renderMs = nowMs() - renderStart;
    double blank = blankFrameMs();
    double quad = texturedQuadMs();

    printf("Signal Red benchmark: %dx%d, %lld frames at %lld/%lld fps, renderer %s\n", width,
           height, (long long)frames, (long long)rate.numerator, (long long)rate.denominator,
           (const char*)glGetString(GL_RENDERER));
    printf("start-up: %.1f ms (models %.1f, procedural textures %.1f, pictures %.1f)\n",
           startupMs[0] + startupMs[1] + startupMs[2], startupMs[0], startupMs[1], startupMs[2]);
    printf("references: blank frame %.3f ms, full-screen textured blended quad %.3f ms\n", blank,
           quad);
    printf("%-13s %-32s %7s %8s %8s %7s %6s %7s\n", "demoTime", "segment", "frames", "median",
           "worst", "floor", "ratio", "fps");
    for (int s = 0; s < count; s++) {
        double floorMs = blank + segments[s].layers * quad;
        double med = median(times[s]);
        double worst = times[s].empty() ? 0 : *std::max_element(times[s].begin(), times[s].end());
        char range[32];
        snprintf(range, sizeof range, "%g-%g", segments[s].start, segments[s].end);
        printf("%-13s %-32s %7zu %6.2fms %6.2fms %5.2fms %6.2f %7.0f\n", range, segments[s].what,
               times[s].size(), med, worst, floorMs, med / floorMs, med > 0 ? 1000.0 / med : 0.0);
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("whole show: %.1f s of rendering for %.1f s of show (%.2fx real time)\n",
           renderMs / 1000.0, frameSeconds(frames, rate),
           frameSeconds(frames, rate) * 1000.0 / renderMs);
    printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
}
