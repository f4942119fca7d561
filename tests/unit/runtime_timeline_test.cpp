// The script's decisions from demoTime alone: segments, the strobe, brightness,
// widthFactor, sceneTime and the branch chosen at each boundary.
#include "core/frame.h"
#include "core/random.h"
#include "core/render.h"
#include "runtime/clock.h"
#include "runtime/demo.h"
#include "runtime/timeline.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

void startUpDraws() {
    randomState = 1;
    for (int i = 0; i < 262240; i++)
        randomNext();
    noiseHashReset();
}

void factorsAt(float t) {
    demoTime = t;
    timelineUpdateFactors();
}

TEST(Timeline, SegmentsAreClosedAtTheStartAndOpenAtTheEnd) {
    demoTime = 2.0f;
    EXPECT_TRUE(inSegment(2, 3));
    EXPECT_FALSE(inSegment(0, 2));
    demoTime = std::nextafter(3.0f, 0.0f);
    EXPECT_TRUE(inSegment(2, 3));
    demoTime = -0.0f;
    EXPECT_TRUE(inSegment(0, 6));
}

TEST(Timeline, StrobeEnvelopeAtQuarterUnitsAndOverAPeriod) {
    struct Case {
        float x;
        double value;
    } cases[] = {{0.0f, std::exp(-4.0)}, {0.25f, std::exp(-3.5)}, {0.5f, std::exp(-3.0)},
                 {1.0f, std::exp(-2.0)}, {1.5f, std::exp(-1.0)},  {2.0f, std::exp(-4.0)},
                 {19.5f, std::exp(-1.0)}};
    for (const Case& c : cases)
        EXPECT_NEAR(strobeEnvelope(c.x), c.value, 1e-6) << c.x;

    double low = 1e9, high = 0, highAt = 0;
    for (int i = 0; i < 20000; i++) {
        float x = float(i * 2.0 / 20000);
        double v = strobeEnvelope(x);
        low = std::min(low, v);
        if (v > high) high = v, highAt = x;
    }
    EXPECT_NEAR(low, 0.0028, 0.0002);
    EXPECT_NEAR(high, 6.52, 0.02);
    EXPECT_NEAR(highAt, 1.92, 0.01);
}

TEST(Timeline, BrightnessFollowsTheScript) {
    startUpDraws();
    struct Case {
        float t;
        double brightness;
    } cases[] = {{0.0f, std::exp(-4.0)},
                 {0.5f, std::exp(-3.0)},
                 {1.0f, std::exp(-2.0)},
                 {1.5f, std::exp(-1.0)},
                 {2.0f, 1.0},
                 {17.9f, 1.0},
                 {18.5f, std::exp(-3.0)},
                 {20.0f, 1.0},
                 {22.0f, 1.0},
                 {28.0f, 1.3},
                 {28.0f + 1.0f / 64, 1.0},
                 {33.0f, 1.0 + 0.55}};
    for (const Case& c : cases) {
        factorsAt(c.t);
        EXPECT_NEAR(brightness, c.brightness, 1e-5) << c.t;
    }
}

TEST(Timeline, WidthFactorMovesOnlyInTheHalfUnitBeforeSix) {
    startUpDraws();
    factorsAt(5.5f);
    EXPECT_EQ(widthFactor, 1.0f);
    factorsAt(6.0f);
    EXPECT_NEAR(widthFactor, 1.0 - std::exp(-4.0), 1e-6);
    factorsAt(5.75f);
    EXPECT_NEAR(widthFactor, 1.0 - std::exp(-0.5) * 0.5, 1e-6); // 2 x 5.75 mod 4 = 3.5
    factorsAt(6.01f);
    EXPECT_EQ(widthFactor, 1.0f);
    bool negative = false;
    for (float t = 5.5f; t <= 6.0f; t += 0.001f) {
        factorsAt(t);
        negative = negative || widthFactor < 0;
    }
    EXPECT_TRUE(negative);
}

TEST(Timeline, OpeningSceneTimeJumpsByTheHashEveryQuarterUnit) {
    startUpDraws();
    struct Case {
        float t;
        double offset;
    } cases[] = {{0.1f, 7.81}, {0.3f, 36.16}, {5.9f, 11.91}};
    for (const Case& c : cases) {
        factorsAt(c.t);
        EXPECT_NEAR(sceneTime - c.t, c.offset, 1e-4) << c.t;
    }
    factorsAt(6.0f);
    EXPECT_EQ(sceneTime, 6.0f);
}

TEST(Timeline, BranchAtEveryBoundary) {
    struct Case {
        float t;
        TimelineBranch branch;
    } cases[] = {{-0.5f, branchNone},   {0.0f, branchOpening},  {5.999f, branchOpening},
                 {6.0f, branchCuts},    {17.999f, branchCuts},  {18.0f, branchOrbit},
                 {22.0f, branchMiniMe}, {25.0f, branchFinale},  {26.0f, branchRotating},
                 {30.0f, branchPhoto},  {33.999f, branchPhoto}, {34.0f, branchEnd},
                 {35.999f, branchEnd},  {36.0f, branchEnd},     {1000.0f, branchEnd}};
    for (const Case& c : cases)
        EXPECT_EQ(timelineBranch(c.t), c.branch) << c.t;
}

TEST(Timeline, RotatingScenesChangeEveryEighthUnit) {
    struct Case {
        float t;
        int scene;
    } cases[] = {{26.0f, 0}, {26.125f, 1}, {26.25f, 2}, {26.375f, 3}, {26.5f, 0}, {29.99f, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(rotatingScene(c.t), c.scene) << c.t;
}

} // namespace
