// SPDX-License-Identifier: MIT
// The dry run of skipped frames against frames really drawn: the same generator and
// hash table frame by frame, and the same picture after a skipped stretch as after a
// drawn one.
#include "core/state.h"
#include "core/random.h"
#include "core/render.h"
#include "core/script.h"
#include "runtime/demo.h"
#include "offline/dryrun.h"
#include "offline/stills.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace {

void startShow() {
    requireGlContext();
    ASSERT_EQ(0, chdir(SIGNALRED_SOURCE_DIR "/assets")) << "no assets folder";
    stillsStartUp(64, 48);
}

// The generator and the hash table after playing the frame at `t` by drawing it or
// by skipping it, from the same state.
struct AfterFrame {
    uint32_t drawn, skipped;
    bool drawnShuffled, skippedShuffled;
};

AfterFrame playBothWays(float t) {
    const ShowState before = showState;
    drawFrame(t);
    AfterFrame after{showState.random.state, 0, showState.noiseTableBuilt, false};
    showState = before;
    skipFrame(t);
    after.skipped = showState.random.state;
    after.skippedShuffled = showState.noiseTableBuilt;
    return after;
}

// Every tenth of a unit, and both sides of every boundary of the script.
std::vector<float> probeTimes() {
    std::vector<float> times;
    for (int i = 0; i < 340; i++)
        times.push_back(float(i) / 10 + 0.013f);
    for (const ScriptStretch& stretch : scriptStretches) {
        times.push_back(stretch.start);
        times.push_back(std::nextafter(stretch.start, 0.0f));
    }
    for (float edge : {26.125f, 26.25f, 26.375f, 26.5f, 34.0f})
        times.push_back(edge);
    return times;
}

TEST(DryRun, MakesTheDrawsOfEveryFrameAsDrawingMakesThem) {
    startShow();
    noiseHash(0, 0, 0);
    for (float t : probeTimes()) {
        AfterFrame after = playBothWays(t);
        EXPECT_EQ(after.drawn, after.skipped) << "at " << t;
    }
}

TEST(DryRun, ShufflesTheHashTableWhereDrawingDoes) {
    startShow();
    for (float t : {0.0f, 3.0f, 5.99f, 6.0f, 12.0f, 20.0f, 23.0f, 25.5f, 26.0f, 26.13f, 26.5f,
                    29.99f, 31.0f}) {
        stillsStartUp(64, 48);
        AfterFrame after = playBothWays(t);
        EXPECT_EQ(after.drawn, after.skipped) << "at " << t;
        EXPECT_EQ(after.drawnShuffled, after.skippedShuffled) << "at " << t;
    }
}

TEST(DryRun, SkippedStretchGivesThePictureOfADrawnOne) {
    startShow();
    const FrameRate rate{2, 1};
    for (float t : {0.5f, 9.0f, 14.2f, 26.0f, 31.0f}) {
        stillsDrawRun(t, rate);
        uint32_t drawnState = showState.random.state;
        RgbImage drawn = stillsReadPicture();
        stillsDrawSkipped(t, rate);
        EXPECT_EQ(showState.random.state, drawnState) << "at " << t;
        EXPECT_EQ(stillsReadPicture().pixels, drawn.pixels) << "at " << t;
    }
}

TEST(DryRun, SkippingNoFramesChangesNothing) {
    showState.random.state = 77;
    noiseHashReset();
    skipFrames(0, FrameRate{});
    EXPECT_EQ(showState.random.state, 77u);
    EXPECT_FALSE(showState.noiseTableBuilt);
}

} // namespace
