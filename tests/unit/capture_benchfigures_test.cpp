// SPDX-License-Identifier: MIT
// The benchmark's figures over frame times: the order statistics, and the spike figure
// that tells a stall from a change of scene.
#include "tools/capture/benchfigures.h"

#include <gtest/gtest.h>

TEST(BenchFigures, OrderStatistics) {
    EXPECT_EQ(medianOf({}), 0);
    EXPECT_EQ(percentile99Of({}), 0);
    EXPECT_EQ(slowestOf({}), 0);
    EXPECT_EQ(medianOf({3, 1, 2}), 2);
    EXPECT_EQ(medianOf({4, 1, 3, 2}), 3);
    EXPECT_EQ(slowestOf({4, 9, 3}), 9);
    // 200 frames of 5 ms with two of 20: the 99th percentile is the 198th value, 5 ms;
    // with three slow ones it is 20.
    std::vector<double> times(200, 5.0);
    times[10] = times[150] = 20;
    EXPECT_EQ(percentile99Of(times), 5);
    times[90] = 20;
    EXPECT_EQ(percentile99Of(times), 20);
}

TEST(BenchFigures, SpikeCountsStallsButNotChangesOfScene) {
    struct Case {
        const char* what;
        std::vector<double> times;
        double least, most;
    };
    std::vector<double> steady(300, 6.0);
    // Scenes of 40 frames each, alternating 4 and 14 ms: the p99 is far above the median,
    // but no frame stands out from its neighbours.
    std::vector<double> scenes;
    for (int i = 0; i < 300; i++)
        scenes.push_back((i / 40) % 2 ? 14.0 : 4.0);
    // The same with a stall of three times its neighbours every 50 frames (2 %).
    std::vector<double> stalls = scenes;
    for (size_t i = 25; i < stalls.size(); i += 50)
        stalls[i] *= 3;
    // Noise of plus or minus 10 %.
    std::vector<double> noisy;
    for (int i = 0; i < 300; i++)
        noisy.push_back(6.0 * (1.0 + 0.1 * ((i * 7919) % 21 - 10) / 10.0));
    const Case cases[] = {
        {"steady", steady, 1.0, 1.0}, {"scenes", scenes, 1.0, 1.0}, {"stalls", stalls, 3.0, 3.0},
        {"noisy", noisy, 1.05, 1.25}, {"empty", {}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double spike = spike99Of(c.times);
        EXPECT_GE(spike, c.least);
        EXPECT_LE(spike, c.most);
    }
    EXPECT_GT(percentile99Of(scenes) / medianOf(scenes), 3.0);
}
