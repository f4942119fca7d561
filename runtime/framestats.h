// Frame-time statistics of a live run, per stretch of the script: frames drawn, mean
// frame rate and the slowest frame, printed at exit when SIGNALRED_STATS=1.
#pragma once
#include <string>

// One stretch of the script, [start, end) in timeline units.
struct StatsSegment {
    float start;
    float end;
    const char* name;
};

constexpr int statsSegmentCount = 9;
// The stretches with one look each, in order; together they cover [0, 34).
extern const StatsSegment statsSegments[statsSegmentCount];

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
};

// Index of the stretch holding `time`; -1 outside [0, 34).
int statsSegmentOf(float time);
// Counts a frame of `seconds` (swap to swap) that showed demoTime `time`.
void frameStatsAdd(FrameStats& stats, float time, double seconds);
// Adds one frame's duration to a tally.
void segmentTimesAdd(SegmentTimes& times, double seconds);
// Mean frames per second of a tally; 0 when it is empty.
double segmentFps(const SegmentTimes& times);
// The report printed at exit: a header line, one line per stretch that has frames,
// the whole show and, when measured, the floor.
std::string frameStatsReport(const FrameStats& stats);
