// SPDX-License-Identifier: MIT
// Per-segment frame costs of the show: CPU time from the threads' own clocks (the main
// thread plus the busiest rasteriser thread), wall time, and a fill floor from counted
// fragments times the measured cost of a fragment of each kind.
#include "tools/capture/bench.h"

#include "core/script.h"
#include "effects/streaks.h"
#include "platform/glprocs.h"
#include "runtime/demo.h"
#include "textures/images.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Every this many frames one is drawn with its fragments counted, and not timed.
static const int countEvery = 4;

static double clockMs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// ---- CPU clocks of the threads -------------------------------------------------------

// The rasteriser threads of llvmpipe, by their schedstat files (run time in ns). After
// glFinish they are idle, so the kernel's count is up to date when it is read.
static std::vector<int> rasteriserFiles() {
    std::vector<int> files;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return files;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        char name[64] = {0};
        int comm = open((folder + "/comm").c_str(), O_RDONLY);
        if (comm < 0) continue;
        ssize_t got = read(comm, name, sizeof name - 1);
        close(comm);
        if (got <= 0 || strncmp(name, "llvmpipe", 8) != 0) continue;
        int stat = open((folder + "/schedstat").c_str(), O_RDONLY);
        if (stat >= 0) files.push_back(stat);
    }
    closedir(tasks);
    return files;
}

static double runMs(int file) {
    char text[128] = {0};
    if (pread(file, text, sizeof text - 1, 0) <= 0) return 0;
    return strtoull(text, nullptr, 10) * 1e-6;
}

struct CpuClocks {
    std::vector<int> rasterisers;
    double main = 0;
    std::vector<double> raster;
};

static void readClocks(CpuClocks* clocks) {
    clocks->main = clockMs(CLOCK_THREAD_CPUTIME_ID);
    clocks->raster.resize(clocks->rasterisers.size());
    for (size_t n = 0; n < clocks->rasterisers.size(); n++)
        clocks->raster[n] = runMs(clocks->rasterisers[n]);
}

// CPU time since `before`: the main thread's and the busiest rasteriser's.
struct CpuSpent {
    double main, raster;
    double frame() const { return main + raster; }
};

static CpuSpent spentSince(const CpuClocks& before, CpuClocks* now) {
    readClocks(now);
    CpuSpent spent{now->main - before.main, 0};
    for (size_t n = 0; n < now->raster.size(); n++)
        spent.raster = std::max(spent.raster, now->raster[n] - before.raster[n]);
    return spent;
}

// ---- Fragments by kind of pass --------------------------------------------------------

// What a fragment costs depends on texturing, blending, the depth test and the program.
struct PassKind {
    bool textured, blended, depthTested;
    GLint program;
    bool operator<(const PassKind& other) const {
        return std::make_tuple(textured, blended, depthTested, program) <
               std::make_tuple(other.textured, other.blended, other.depthTested, other.program);
    }
};

static std::string kindName(const PassKind& kind) {
    if (kind.program) return "one-pass streaks (program " + std::to_string(kind.program) + ")";
    std::string name = kind.textured ? "textured" : "untextured";
    if (kind.blended) name += ", blended";
    if (kind.depthTested) name += ", depth-tested";
    return name;
}

static PassKind currentKind() {
    PassKind kind{glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, glIsEnabled(GL_BLEND) == GL_TRUE,
                  glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, 0};
    if (glslAvailable()) glGetIntegerv(GL_CURRENT_PROGRAM, &kind.program);
    return kind;
}

// Between two bracket events the state is fixed, so the fragments of that stretch are
// of the kind current at its end.
struct FragmentCounter {
    std::vector<GLuint> pool;
    std::vector<PassKind> kinds; // of the queries ended so far
    bool running = false;
};
static FragmentCounter counter;

static void closeStretch() {
    if (!counter.running) return;
    occlusionQueryEnd();
    counter.kinds.push_back(currentKind());
    counter.running = false;
}

static void openStretch() {
    if (counter.kinds.size() >= counter.pool.size()) counter.pool.push_back(occlusionQueryCreate());
    occlusionQueryBegin(counter.pool[counter.kinds.size()]);
    counter.running = true;
}

// A bracket event: after a pass pushed its attributes, or before it pops them, while
// the state it drew with is still current.
static void passBracket() {
    if (!counter.running) return;
    closeStretch();
    openStretch();
}

// Every pass of the show (and the timeline around them) is bracketed by core/render's
// pushAllAttributes and popAllAttributes. The capture tool is linked with --wrap for
// both (tools/capture/CMakeLists.txt), so the show library's calls come here, by their
// mangled names; the show itself has no hook. The timeline's own bracket adds a stretch
// at each end of the frame; nothing is drawn in them, so the counts of each kind are
// those of the passes.
void realPushAllAttributes() __asm__("__real__Z17pushAllAttributesv");
void realPopAllAttributes() __asm__("__real__Z16popAllAttributesv");
void countedPushAllAttributes() __asm__("__wrap__Z17pushAllAttributesv");
void countedPopAllAttributes() __asm__("__wrap__Z16popAllAttributesv");

void countedPushAllAttributes() {
    realPushAllAttributes();
    passBracket();
}

void countedPopAllAttributes() {
    passBracket();
    realPopAllAttributes();
}

static void countingStart() {
    counter.kinds.clear();
    openStretch();
}

// Ends the counting and adds the fragments of each kind to `fragments`.
static void countingFinish(std::map<PassKind, double>* fragments) {
    closeStretch();
    for (size_t n = 0; n < counter.kinds.size(); n++)
        (*fragments)[counter.kinds[n]] += occlusionQueryResult(counter.pool[n]);
}

// ---- Cost of a fragment of each kind --------------------------------------------------

static void drawScreenQuad() {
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
}

// A full-screen pass of one plain kind: the photo (256 x 256, linear) when textured,
// added when blended, depth-tested against a depth every quad passes.
static void drawPlainPass(bool textured, bool blended, bool depthTested) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    bindPhotoTexture();
    if (textured) glEnable(GL_TEXTURE_2D);
    if (blended) glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    if (depthTested) glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColor4f(0.05f, 0.05f, 0.05f, 1);
    passBracket();
    drawScreenQuad();
    passBracket();
    glPopAttrib();
}

// Milliseconds of CPU per fragment of every kind `draw` produces, from repeated
// full-screen passes (the median of five rounds).
template <typename Draw>
static void measureFragmentCost(Draw draw, CpuClocks* clocks, std::map<PassKind, double>* cost) {
    std::map<PassKind, std::vector<double>> rounds;
    for (int round = 0; round < 5; round++) {
        glFinish();
        CpuClocks before = *clocks;
        readClocks(&before);
        for (int n = 0; n < 20; n++)
            draw();
        glFinish();
        const double spent = spentSince(before, clocks).frame();
        std::map<PassKind, double> fragments;
        countingStart();
        draw();
        countingFinish(&fragments);
        double total = 0;
        for (const auto& entry : fragments)
            total += entry.second;
        for (const auto& entry : fragments)
            if (entry.second > 0) rounds[entry.first].push_back(spent / (20 * total));
    }
    for (auto& entry : rounds) {
        std::sort(entry.second.begin(), entry.second.end());
        (*cost)[entry.first] = entry.second[entry.second.size() / 2];
    }
}

static double clearCostMs(GLbitfield buffers, CpuClocks* clocks) {
    std::vector<double> rounds;
    for (int round = 0; round < 5; round++) {
        glFinish();
        CpuClocks before = *clocks;
        readClocks(&before);
        for (int n = 0; n < 20; n++) {
            glClearColor(0.1f * (n % 3), 0, 0, 1);
            glClear(buffers);
        }
        glFinish();
        rounds.push_back(spentSince(before, clocks).frame() / 20);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// ---- The table ------------------------------------------------------------------------

// The segments are the stretches of the script.
static const ScriptStretch* const segments = scriptStretches;
static const int segmentCount = scriptStretchCount;

struct SegmentTimes {
    std::vector<double> cpu, main, raster, wall;
    std::map<PassKind, double> fragments;
    int counted = 0;
};

static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

static std::string loadAverage() {
    char text[128] = {0};
    FILE* file = fopen("/proc/loadavg", "r");
    if (!file) return "unknown";
    if (!fgets(text, sizeof text, file)) text[0] = 0;
    fclose(file);
    float one = 0;
    sscanf(text, "%f", &one);
    char out[64];
    snprintf(out, sizeof out, "%.2f", one);
    return out;
}

void runBenchmark(FrameRate rate, int width, int height, const double startupMs[3]) {
    const std::string loadBefore = loadAverage();
    CpuClocks clocks;
    clocks.rasterisers = rasteriserFiles();
    readClocks(&clocks);
    const bool counting = occlusionQueriesAvailable();
    std::vector<SegmentTimes> times(segmentCount);
    const int64_t frames = framesBefore(scriptEnd, rate);
    const double wallStart = clockMs(CLOCK_MONOTONIC);
    for (int64_t n = 0; n < frames; n++) {
        const float showTime = frameDemoTime(n, rate);
        const int s = scriptStretchAt(showTime);
        if (counting && n % countEvery == countEvery - 1) {
            countingStart();
            drawFrame(showTime);
            countingFinish(&times[s].fragments);
            times[s].counted++;
            readClocks(&clocks);
            continue;
        }
        const CpuClocks before = clocks;
        const double wall = clockMs(CLOCK_MONOTONIC);
        drawFrame(showTime);
        glFinish();
        const CpuSpent spent = spentSince(before, &clocks);
        times[s].wall.push_back(clockMs(CLOCK_MONOTONIC) - wall);
        times[s].cpu.push_back(spent.frame());
        times[s].main.push_back(spent.main);
        times[s].raster.push_back(spent.raster);
    }
    const double wallMs = clockMs(CLOCK_MONOTONIC) - wallStart;
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double processCpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;

    std::map<PassKind, double> cost;
    if (counting) {
        for (int mask = 0; mask < 8; mask++)
            measureFragmentCost([&] { drawPlainPass(mask & 1, mask & 2, mask & 4); }, &clocks,
                                &cost);
        for (int layers : {6, 10})
            measureFragmentCost(
                [&] {
                    drawZoomStreaksBy(streakPathShader, 1.0f, bindPhotoTexture, layers, 2.0f, 0.05f,
                                      0.3f, 0.4f, 0.5f);
                },
                &clocks, &cost);
    }
    const double colourClear = clearCostMs(GL_COLOR_BUFFER_BIT, &clocks);
    const double fullClear = clearCostMs(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, &clocks);

    printf("Signal Red benchmark: %dx%d, %lld frames at %lld/%lld fps, renderer %s\n", width,
           height, (long long)frames, (long long)rate.numerator, (long long)rate.denominator,
           (const char*)glGetString(GL_RENDERER));
    GLint red = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    printf("buffer: %d bits a colour channel, depth %d; zoom streaks: %s\n", red, depth,
           streakPathChosen() == streakPathShader ? "one GLSL pass" : "one pass a copy");
    printf("machine: %ld cores, load average %s before and %s after; %zu rasteriser threads\n",
           sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAverage().c_str(),
           clocks.rasterisers.size());
    printf("start-up: %.1f ms (models %.1f, procedural textures %.1f, pictures %.1f)\n",
           startupMs[0] + startupMs[1] + startupMs[2], startupMs[0], startupMs[1], startupMs[2]);
    printf("cost of a clear: colour %.3f ms, colour and depth %.3f ms\n", colourClear, fullClear);
    for (const auto& entry : cost)
        printf("cost of a fragment: %-34s %6.2f ns\n", kindName(entry.first).c_str(),
               entry.second * 1e6);
    printf("\n%-10s %-31s %6s %7s %7s %6s %6s %7s %6s %6s %6s\n", "demoTime", "segment", "frames",
           "CPU", "worst", "main", "raster", "wall", "floor", "ratio", "fps");
    for (int s = 0; s < segmentCount; s++) {
        const SegmentTimes& seg = times[s];
        double floorMs = colourClear;
        for (const auto& entry : seg.fragments) {
            auto known = cost.find(entry.first);
            if (known != cost.end() && seg.counted > 0)
                floorMs += entry.second / seg.counted * known->second;
        }
        const double cpu = median(seg.cpu);
        char range[32];
        snprintf(range, sizeof range, "%g-%g", segments[s].start, segments[s].end);
        printf("%-10s %-31s %6zu %5.2fms %5.2fms %6.2f %6.2f %5.2fms %6.2f %6.2f %6.0f\n", range,
               segments[s].what, seg.cpu.size() + size_t(seg.counted), cpu, worst(seg.cpu),
               median(seg.main), median(seg.raster), median(seg.wall), floorMs,
               floorMs > 0 ? cpu / floorMs : 0.0, cpu > 0 ? 1000.0 / cpu : 0.0);
    }
    printf("\nCPU: median per frame of the main thread's and the busiest rasteriser thread's own\n"
           "CPU clocks (main and raster: the two apart). They count only the time the threads\n"
           "ran, so they hold on a busy machine; trust them there. wall: median time from the\n"
           "start of a frame to the end of glFinish; it includes waiting for a core and equals\n"
           "the frame time only on a quiet machine (load average below the core count).\n"
           "floor: one colour clear plus the fragments each kind of pass really drew (occlusion\n"
           "queries on every %dth frame, not timed) times the CPU cost of a fragment of that\n"
           "kind; ratio: CPU / floor. fps: frames a second the CPU figure allows.\n",
           countEvery);
    printf("whole show: %.1f s wall and %.1f s of process CPU for %.1f s of show (%.2fx real "
           "time by the wall clock)\n",
           wallMs / 1000.0, processCpu, frameSeconds(frames, rate),
           frameSeconds(frames, rate) * 1000.0 / wallMs);
    printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    for (int file : clocks.rasterisers)
        close(file);
}
