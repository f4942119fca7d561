// SPDX-License-Identifier: MIT
// The frame statistics of a live run: which stretch a frame counts for, the tallies
// and the printed report.
#include "runtime/framestats.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Stretch 0 starts at 0, the last ends at 34, and each one starts where the one before it ends. A
// boundary time belongs to the stretch that starts there: 6 gives 1 and 5.99 gives 0. Times below
// 0, times at 34 and NaN give -1.
TEST(FrameStats, StretchesCoverTheShowWithoutGapsOrOverlaps) {
    EXPECT_EQ(scriptPart(0).start, 0.0f);
    EXPECT_EQ(scriptPart(statsSegmentCount - 1).end, 34.0f);
    for (int i = 1; i < statsSegmentCount; i++)
        EXPECT_EQ(scriptPart(i).start, scriptPart(i - 1).end) << i;
    struct Case {
        float time;
        int segment;
    } cases[] = {{-0.01f, -1}, {0, 0},  {5.99f, 0},  {6, 1},   {10, 2},
                 {13.99f, 2},  {14, 3}, {18, 4},     {22, 5},  {25.5f, 6},
                 {26, 7},      {30, 8}, {33.99f, 8}, {34, -1}, {NAN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(statsSegmentOf(c.time), c.segment) << c.time;
}

TEST(FrameStats, TalliesFramesMeanRateAndWorstFrame) {
    FrameStats stats;
    frameStatsAdd(stats, 11.0f, 0.020);
    frameStatsAdd(stats, 12.0f, 0.030);
    frameStatsAdd(stats, 12.5f, 0.010);
    frameStatsAdd(stats, 1.0f, 0.010);
    frameStatsAdd(stats, 40.0f, 1.0); // past the end: not counted
    EXPECT_EQ(stats.segments[2].frames, 3);
    EXPECT_NEAR(segmentFps(stats.segments[2]), 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(stats.segments[2].worst, 0.030);
    EXPECT_EQ(stats.whole.frames, 4);
    EXPECT_NEAR(segmentFps(stats.whole), 57.142857, 1e-5);
    EXPECT_EQ(segmentFps(stats.segments[5]), 0.0);
}

TEST(FrameStats, ReportListsStretchesWithFramesTheWholeShowAndTheFloor) {
    FrameStats stats;
    stats.windowWidth = 1920;
    stats.windowHeight = 1080;
    stats.mode = "640 x 480 scaled into a 1440 x 1080 box";
    frameStatsAdd(stats, 10.5f, 0.025);
    frameStatsAdd(stats, 10.6f, 0.015);
    segmentTimesAdd(stats.floor, 0.004);
    std::string report = frameStatsReport(stats);
    EXPECT_EQ(report, "signalred: frame statistics, 1920 x 1080 window, 640 x 480 scaled into "
                      "a 1440 x 1080 box\n"
                      "segment                   frames  mean fps  worst ms\n"
                      "10-14 lit cut, streaks         2      50.0      25.0\n"
                      "whole show                     2      50.0      25.0\n"
                      "floor (scale, swap)            1     250.0       4.0\n");
}

} // namespace
