// SPDX-License-Identifier: MIT
// Frame-time tallies and their printed form; plain arithmetic, no GL and no clock, so
// the caller decides what a frame's duration is (the time from one swap to the next).
#include "runtime/framestats.h"

#include <cstdio>

int statsSegmentOf(float time) {
    return scriptPartAt(time);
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
    if (!stats.way.empty()) report += "signalred: " + stats.way + "\n";
    report += "segment                   frames  mean fps  worst ms\n";
    for (int i = 0; i < statsSegmentCount; i++) {
        if (stats.segments[i].frames == 0) continue;
        const ScriptPart part = scriptPart(i);
        char label[64];
        snprintf(label, sizeof label, "%g-%g %s", double(part.start), double(part.end), part.name);
        report += line(label, stats.segments[i]);
    }
    report += line("whole show", stats.whole);
    if (stats.floor.frames > 0) report += line("floor (scale, swap)", stats.floor);
    return report;
}
