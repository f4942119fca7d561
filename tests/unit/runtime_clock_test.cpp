// SPDX-License-Identifier: MIT
// The demo clock against a counter the test drives: start, rate, gaps, '+' presses
// and drift over a whole show at steady frame rates.
#include "platform/counter.h"
#include "runtime/clock.h"
#include "runtime/runstate.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

int64_t ticks = 0;
int64_t drivenCounter() {
    return ticks;
}

const double secondsPerUnit = 960.0 / 184.1;

struct DrivenClock : ::testing::Test {
    void SetUp() override {
        ticks = 1000; // a running counter never reads 0
        counterOverride(drivenCounter, 1000000000);
        showRunReset();
    }
    void TearDown() override {
        counterOverride(nullptr, 0);
        showRunReset();
    }
};

TEST_F(DrivenClock, FirstCallStartsNearZeroAndOneUnitTakesItsSeconds) {
    EXPECT_EQ(demoClock(), 0.0);
    ticks += int64_t(secondsPerUnit * 1e9);
    EXPECT_NEAR(demoClock(), 1.0, 1e-6);
}

TEST_F(DrivenClock, RateForATenMegahertzCounterIsRoundedToSinglePrecision) {
    counterOverride(drivenCounter, 10000000);
    demoClock();
    EXPECT_EQ(showRun.clock.rate, float(1.917708480903002e-08));
    EXPECT_NEAR(double(showRun.clock.rate) * 1e7, 0.19177085, 1e-8);
}

TEST_F(DrivenClock, LongGapIsAddedInFull) {
    demoClock();
    ticks += 1000000000; // 1 s
    double before = demoClock();
    ticks += 30LL * 1000000000; // a 30 s stall
    double after = demoClock();
    EXPECT_NEAR(after - before, 30.0 / secondsPerUnit, 1e-6);
}

TEST_F(DrivenClock, EachSkipAddsOneUnitAndLeavesTheSumAlone) {
    demoClock();
    ticks += 500000000;
    double plain = demoClock();
    double sum = showRun.clock.sum;
    showRun.clock.skipCount += 3;
    EXPECT_DOUBLE_EQ(demoClock(), plain + 3.0); // no ticks passed
    EXPECT_EQ(showRun.clock.sum, sum);
    ticks += 500000000;
    EXPECT_NEAR(demoClock() - 3.0, 2.0 * plain, 1e-6);
}

// A tool drawing a second run in the same process starts from a clock at rest, with no
// presses, no window and no ending hook of the first run.
TEST_F(DrivenClock, ResetPutsTheWholeRunBack) {
    demoClock();
    ticks += 2000000000;
    demoClock();
    showRun.clock.skipCount = 5;
    showRun.clock.demoTime = 12.5f;
    showRun.leaving = ShowLeaving{7, true, [](int) {}, true};
    showRunReset();
    EXPECT_EQ(showRun.clock.demoTime, 0.0f);
    EXPECT_EQ(showRun.leaving.windowId, 0);
    EXPECT_FALSE(showRun.leaving.gameModeActive);
    EXPECT_EQ(showRun.leaving.endingHook, nullptr);
    EXPECT_FALSE(showRun.leaving.endAsked);
    ticks += 3000000000;
    EXPECT_EQ(demoClock(), 0.0); // starts anew: neither the presses nor the gap count
}

TEST_F(DrivenClock, SteadyFrameRatesDoNotDriftOverAShow) {
    const double showSeconds = 34.0 * secondsPerUnit;
    for (int fps : {60, 144, 1000, 5000}) {
        SetUp();
        const int64_t step = int64_t(std::llround(1e9 / fps));
        const int64_t start = ticks;
        demoClock();
        double reading = 0;
        while (double(ticks - start) < showSeconds * 1e9) {
            ticks += step;
            reading = demoClock();
        }
        double exactUnits = double(ticks - start) * 1e-9 / secondsPerUnit;
        double driftSeconds = std::fabs(reading - exactUnits) * secondsPerUnit;
        EXPECT_LT(driftSeconds, 0.001) << fps << " fps";
    }
}

} // namespace
