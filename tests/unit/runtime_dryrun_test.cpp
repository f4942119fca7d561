// The dry run of skipped frames against frames really drawn: the same random draws
// frame by frame, and the same picture after a skipped stretch as after a drawn one.
#include "core/random.h"
#include "core/render.h"
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "runtime/dryrun.h"
#include "runtime/stills.h"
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

// Number of draws between two generator states, up to `limit`; -1 beyond it.
int drawsBetween(uint32_t from, uint32_t to, int limit) {
    for (int n = 0; n <= limit; n++) {
        if (from == to) return n;
        from = from * 214013u + 2531011u;
    }
    return -1;
}

TEST(DryRun, CountsTheDrawsOfEveryFrameAsDrawingMakesThem) {
    startShow();
    noiseHash(0, 0, 0);
    // Every tenth of a unit, and both sides of every boundary the draws depend on.
    std::vector<float> times;
    for (int i = 0; i < 340; i++)
        times.push_back(float(i) / 10 + 0.013f);
    for (float edge : {6.0f, 10.0f, 13.5f, 14.0f, 14.5f, 18.0f, 22.0f, 25.0f, 26.0f, 26.125f,
                       26.25f, 26.375f, 26.5f, 30.0f, 34.0f}) {
        times.push_back(edge);
        times.push_back(std::nextafter(edge, 0.0f));
    }
    for (float t : times) {
        if (t >= 34) continue;
        uint32_t before = randomState;
        demoTime = t;
        drawFrame();
        EXPECT_EQ(drawsBetween(before, randomState, 16), frameRandomDraws(t)) << "at " << t;
    }
}

TEST(DryRun, HashTableUsersAreTheFramesThatShuffleIt) {
    startShow();
    for (float t : {0.0f, 3.0f, 5.99f, 6.0f, 12.0f, 20.0f, 23.0f, 25.5f, 26.0f, 26.13f, 26.5f,
                    29.99f, 31.0f}) {
        stillsStartUp(64, 48);
        uint32_t before = randomState;
        demoTime = t;
        drawFrame();
        int made = drawsBetween(before, randomState, 8200);
        bool shuffled = made >= 8192;
        EXPECT_EQ(shuffled, frameUsesNoiseHash(t)) << "at " << t;
        EXPECT_EQ(made, (shuffled ? 8192 : 0) + frameRandomDraws(t)) << "at " << t;
    }
}

TEST(DryRun, SkippedStretchGivesThePictureOfADrawnOne) {
    startShow();
    const FrameRate rate{2, 1};
    for (float t : {0.5f, 9.0f, 14.2f, 26.0f, 31.0f}) {
        stillsDrawRun(t, rate);
        uint32_t drawnState = randomState;
        RgbImage drawn = stillsReadPicture();
        stillsDrawSkipped(t, rate);
        EXPECT_EQ(randomState, drawnState) << "at " << t;
        EXPECT_EQ(stillsReadPicture().pixels, drawn.pixels) << "at " << t;
    }
}

TEST(DryRun, SkippingNoFramesChangesNothing) {
    randomState = 77;
    noiseHashReset();
    skipFrames(0, FrameRate{});
    EXPECT_EQ(randomState, 77u);
    demoTime = 5.0f;
    skipFrames(3000, FrameRate{60, 1});
    EXPECT_EQ(demoTime, 5.0f);
}

} // namespace
