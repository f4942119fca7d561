// Frame-time tallies and their printed form; plain arithmetic, no GL and no clock, so
// the caller decides what a frame's duration is (the time from one swap to the next).
#include "runtime/framestats.h"

#include <cstdio>

const StatsSegment statsSegments[statsSegmentCount] = {
    {0, 6, "box grid"},   {6, 10, "lit cut, panel"}, {10, 14, "lit cut, streaks"},
    {14, 18, "glow cut"}, {18, 22, "orbit, mask"},   {22, 25, "mini_me"},
    {25, 26, "finale"},   {26, 30, "four scenes"},   {30, 34, "orbit, photo"},
};

int statsSegmentOf(float time) {
    for (int i = 0; i < statsSegmentCount; i++)
        if (time >= statsSegments[i].start && time < statsSegments[i].end) return i;
    return -1;
}

void segmentTimesAdd(SegmentTimes& times, double seconds) {
    times.frames += 1;
    times.seconds += seconds;
    if (seconds > times.worst) times.worst = seconds;
}

void frameStatsAdd(FrameStats& stats, float time, double seconds) {
    int segment = statsSegmentOf(time);
    if (segment < 0) return;
    segmentTimesAdd(stats.segments[segment], seconds);
    segmentTimesAdd(stats.whole, seconds);
}

double segmentFps(const SegmentTimes& times) {
    return times.seconds > 0 ? double(times.frames) / times.seconds : 0.0;
}

static std::string line(const char* label, const SegmentTimes& times) {
    char text[160];
    snprintf(text, sizeof text, "%-24s %7ld %9.1f %9.1f\n", label, times.frames, segmentFps(times),
             times.worst * 1000.0);
    return text;
}

std::string frameStatsReport(const FrameStats& stats) {
    char header[200];
    snprintf(header, sizeof header, "signalred: frame statistics, %d x %d window, %s\n",
             stats.windowWidth, stats.windowHeight, stats.mode.c_str());
    std::string report = header;
    report += "segment                   frames  mean fps  worst ms\n";
    for (int i = 0; i < statsSegmentCount; i++) {
        if (stats.segments[i].frames == 0) continue;
        char label[64];
        snprintf(label, sizeof label, "%g-%g %s", double(statsSegments[i].start),
                 double(statsSegments[i].end), statsSegments[i].name);
        report += line(label, stats.segments[i]);
    }
    report += line("whole show", stats.whole);
    if (stats.floor.frames > 0) report += line("floor (scale, swap)", stats.floor);
    return report;
}
