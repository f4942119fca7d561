// SPDX-License-Identifier: MIT
// The script's decisions from the show's time alone: stretches, the strobe, brightness,
// widthFactor, sceneTime and the stretch chosen at each boundary.
#include "core/state.h"
#include "core/frame.h"
#include "core/script.h"
#include "core/random.h"
#include "core/render.h"
#include "runtime/demo.h"
#include "runtime/timeline.h"

#include "tests/support/frame.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Shared by the tests below: factorsAt overwrites it with timelineFactors(t), and each check reads
// the fields of the latest call.
FrameValues factors;
void factorsAt(float t) {
    factors = timelineFactors(t);
}

// Stretches are half-open [start, end): 2.0 already belongs to stretch 1 while the float just
// below it is still in stretch 0. -0.0 compares equal to 0 and so lands in stretch 0, and NaN
// fails every comparison and matches none. The loop checks that the stretches tile the timeline
// with no gaps and that parts never go backwards.
TEST(Timeline, StretchesAreClosedAtTheStartAndOpenAtTheEnd) {
    EXPECT_EQ(scriptStretchAt(2.0f), 1);
    EXPECT_EQ(scriptStretchAt(std::nextafter(2.0f, 0.0f)), 0);
    EXPECT_EQ(scriptStretchAt(std::nextafter(3.0f, 0.0f)), 1);
    EXPECT_EQ(scriptStretchAt(-0.0f), 0);
    EXPECT_EQ(scriptStretchAt(NAN), -1);
    EXPECT_EQ(scriptStretches[0].start, 0.0f);
    EXPECT_EQ(scriptEnd, 34.0f);
    for (int i = 1; i < scriptStretchCount; i++) {
        EXPECT_EQ(scriptStretches[i].start, scriptStretches[i - 1].end) << i;
        EXPECT_GE(scriptStretches[i].part, scriptStretches[i - 1].part) << i;
    }
}

// Times typed by a person (render-frame's TIME, SIGNALRED_STILL): the whole text a
// number inside the show, which the messages bound by the end as text.
TEST(Timeline, TimesAreReadWhollyAndInsideTheShow) {
    // The end is printed as "34" for the messages, and "34" itself is rejected because the show's
    // span excludes its end.
    EXPECT_EQ(scriptEndText(), "34");
    const struct {
        const char* text;
        bool read;
        double units;
    } cases[] = {
        {"0", true, 0},   {"12.5", true, 12.5}, {"33.999", true, 33.999}, {"1e1", true, 10},
        {"34", false, 0}, {"-0.5", false, 0},   {"", false, 0},           {"1s", false, 0},
        {" 1", true, 1},  {"nan", false, 0},    {"inf", false, 0},        {"1 ", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel -7 shows that a rejected text leaves the output untouched.
        double units = -7;
        EXPECT_EQ(parseScriptTime(c.text, &units), c.read);
        EXPECT_EQ(units, c.read ? c.units : -7);
    }
}

// The sampled points follow exp(2x − 4) up to x = 1.5 and restart at x = 2, so the period is 2
// units; 19.5 falls at 1.5 of its period, giving exp(-1).
TEST(Timeline, StrobeEnvelopeAtQuarterUnitsAndOverAPeriod) {
    struct Case {
        float x;
        double value;
    } cases[] = {{0.0f, std::exp(-4.0)}, {0.25f, std::exp(-3.5)}, {0.5f, std::exp(-3.0)},
                 {1.0f, std::exp(-2.0)}, {1.5f, std::exp(-1.0)},  {2.0f, std::exp(-4.0)},
                 {19.5f, std::exp(-1.0)}};
    for (const Case& c : cases)
        EXPECT_NEAR(strobeEnvelope(c.x), c.value, 1e-6) << c.x;

    // A sweep of 20000 steps of 0.0001 over one period shows a low of about 0.0028 and a swell of
    // about 6.52 near x = 1.92, just before the drop at 2.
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

// Brightness follows the strobe from 0 to 2 and again from 18 (18.5 sits at 0.5 of a period,
// giving exp(-3)), and is 1 between them. At 28 it is 1.3 and falls back to 1 a sixty-fourth
// later, and at 33 it reaches 1.55.
TEST(Timeline, BrightnessFollowsTheScript) {
    startAsTheShow();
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
        EXPECT_NEAR(factors.brightness, c.brightness, 1e-5) << c.t;
    }
}

// Width is 1 outside [5.5, 6) and drops to about 0 just before 6.
TEST(Timeline, WidthFactorMovesOnlyInTheHalfUnitBeforeSix) {
    startAsTheShow();
    factorsAt(5.5f);
    EXPECT_EQ(factors.widthFactor, 1.0f);
    // At the end of the warp the strobe is at its swell: the frustum is nearly closed.
    factorsAt(std::nextafter(6.0f, 0.0f));
    EXPECT_NEAR(factors.widthFactor, 0.0, 1e-3);
    factorsAt(6.0f);
    EXPECT_EQ(factors.widthFactor, 1.0f);
    factorsAt(5.75f);
    EXPECT_NEAR(factors.widthFactor, 1.0 - std::exp(-0.5) * 0.5, 1e-6); // 2 x 5.75 mod 4 = 3.5
    // Stepping through the half unit must find a negative width, so the value is not clamped at
    // zero.
    bool negative = false;
    for (float t = 5.5f; t <= 6.0f; t += 0.001f) {
        factorsAt(t);
        negative = negative || factors.widthFactor < 0;
    }
    EXPECT_TRUE(negative);
}

// 0.1 and 0.3 lie in different quarter units and get different fixed offsets; from 6 on, sceneTime
// is the show's time itself.
TEST(Timeline, OpeningSceneTimeJumpsByTheHashEveryQuarterUnit) {
    startAsTheShow();
    struct Case {
        float t;
        double offset;
    } cases[] = {{0.1f, 7.81}, {0.3f, 36.16}, {5.9f, 11.91}};
    for (const Case& c : cases) {
        factorsAt(c.t);
        EXPECT_NEAR(factors.sceneTime - c.t, c.offset, 1e-4) << c.t;
    }
    factorsAt(6.0f);
    EXPECT_EQ(factors.sceneTime, 6.0f);
}

// Every stretch holds its own start and the last single-precision time below its end;
// nothing is held before 0 or from the end on, where the show is over.
TEST(Timeline, EveryStretchHoldsItsOwnSpan) {
    for (int i = 0; i < scriptStretchCount; ++i) {
        const ScriptStretch& s = scriptStretches[i];
        const float last = std::nextafter(s.end, 0.0f);
        EXPECT_EQ(scriptStretchAt(s.start), i) << s.what;
        EXPECT_EQ(scriptStretchAt(last), i) << s.what;
        EXPECT_FALSE(scriptOver(last)) << s.what;
        // Stretches that rotate scenes choose them by time, so their listed scene is not checked
        // at the start.
        if (s.scene != sceneFourInTurn) {
            EXPECT_EQ(scriptSceneAt(s, s.start), s.scene) << s.what;
        }
    }
    // nextafter(0, -1) is the negative float closest to zero, which still lies before the show.
    for (float t : {-0.5f, std::nextafter(0.0f, -1.0f), scriptEnd, 1000.0f}) {
        EXPECT_EQ(scriptStretchAt(t), -1) << t;
        EXPECT_EQ(scriptOver(t), t >= scriptEnd) << t;
    }
}

// Eighth units counted from 26 cycle through scenes 0 to 3, so 26.5 wraps back to 0. For 29.99:
// (29.99 − 26) × 8 = 31.92, floor 31, and 31 mod 4 = 3.
TEST(Timeline, RotatingScenesChangeEveryEighthUnit) {
    struct Case {
        float t;
        int scene;
    } cases[] = {{26.0f, 0}, {26.125f, 1}, {26.25f, 2}, {26.375f, 3}, {26.5f, 0}, {29.99f, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(scriptFourInTurn(c.t), c.scene) << c.t;
}

} // namespace
