// SPDX-License-Identifier: MIT
// Frame-time statistics of a live run, per part of the script (core/script): frames
// drawn, mean frame rate and the slowest frame, printed at exit when SIGNALRED_STATS=1.
#pragma once
#include "core/script.h"

#include <string>

constexpr int statsSegmentCount = scriptPartCount;

// Frames of one stretch: how many, their summed duration and the longest, in seconds.
struct SegmentTimes {
    long frames = 0;
    double seconds = 0;
    double worst = 0;
};

struct FrameStats {
    SegmentTimes segments[statsSegmentCount];
    SegmentTimes whole;  // every frame of the show
    SegmentTimes floor;  // frames that only scale and swap the last picture
    int windowWidth = 0; // window size and the way frames reach it, for the header
    int windowHeight = 0;
    std::string mode;
    std::string way; // how a scaled picture reaches the window; empty when not told
};

// Index of the part holding `time`; -1 outside the show.
int statsSegmentOf(float time);
// Counts a frame of `seconds` (swap to swap) that showed demoTime `time`.
void frameStatsAdd(FrameStats& stats, float time, double seconds);
// Adds one frame's duration to a tally.
void segmentTimesAdd(SegmentTimes& times, double seconds);
// Mean frames per second of a tally; 0 when it is empty.
double segmentFps(const SegmentTimes& times);
// The report printed at exit: a header line, the way the scaling is done when told, one
// line per stretch that has frames, the whole show and, when measured, the floor.
std::string frameStatsReport(const FrameStats& stats);
