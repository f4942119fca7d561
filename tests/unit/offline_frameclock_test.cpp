// SPDX-License-Identifier: MIT
// Exact frame times of offline rendering and the parsing of sizes and rates.
#include "offline/frameclock.h"

#include <gtest/gtest.h>

namespace {

// Frame 0 lands on demo time 0 exactly, and sixty frames at 60 fps land on demo time 184.1/960, so
// demo time is not seconds of frames one to one but scaled by that factor.
TEST(FrameClock, FrameTimesFollowTheRate) {
    FrameRate sixty{60, 1};
    EXPECT_EQ(frameDemoTime(0, sixty), 0.0f);
    // Compared within a few float steps because the expected value is computed in double and then
    // rounded to float.
    EXPECT_FLOAT_EQ(frameDemoTime(60, sixty), float(184.1f / 960.0));
    // Frame n of 60 fps and frame n/2 of 30 fps are the same moment.
    EXPECT_EQ(frameDemoTime(1000, sixty), frameDemoTime(500, FrameRate{30, 1}));
    // Rates are kept as a numerator over a denominator, so 30000 frames at 30000/1001 fps come to
    // exactly 1001 seconds, with no rounding through 29.97.
    FrameRate ntsc{30000, 1001};
    EXPECT_DOUBLE_EQ(frameSeconds(30000, ntsc), 1001.0);
}

// framesBefore(t) is the count of frames whose time is below t: frame n-1 is still before 34 and
// frame n is at or past it, for whole, fractional and one-per-second rates alike.
TEST(FrameClock, TheShowHoldsEveryFrameBelowThirtyFour) {
    for (FrameRate rate :
         {FrameRate{60, 1}, FrameRate{30, 1}, FrameRate{30000, 1001}, FrameRate{1, 1}}) {
        int64_t n = framesBefore(34.0f, rate);
        EXPECT_LT(frameDemoTime(n - 1, rate), 34.0f);
        EXPECT_GE(frameDemoTime(n, rate), 34.0f);
    }
    EXPECT_EQ(framesBefore(0.0f, FrameRate{60, 1}), 0);
    // At 60 fps the count is 34 * 960 / 184.1 * 60, about 10638 frames, allowed to be one frame
    // off.
    EXPECT_NEAR(double(framesBefore(34.0f, FrameRate{60, 1})), 34 * 960 / 184.1 * 60, 1.0);
}

// Only a positive whole number or a ratio of positive whole numbers is accepted; a decimal, a zero
// denominator, a suffix, empty text, 5000 and a number too long for the type are refused.
TEST(FrameClock, ParsesRates) {
    struct Case {
        const char* text;
        bool ok;
        int64_t num, den;
    } cases[] = {{"60", true, 60, 1},    {"30000/1001", true, 30000, 1001},
                 {"0", false, 0, 0},     {"-30", false, 0, 0},
                 {"29.97", false, 0, 0}, {"30/0", false, 0, 0},
                 {"", false, 0, 0},      {"60fps", false, 0, 0},
                 {"5000", false, 0, 0},  {"99999999999999", false, 0, 0}};
    for (const Case& c : cases) {
        // rate starts at 1/1 and is checked only when parsing succeeds, so what a refused text
        // leaves in it is not tested.
        FrameRate rate{1, 1};
        EXPECT_EQ(parseFrameRate(c.text, &rate), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rate.numerator, c.num);
            EXPECT_EQ(rate.denominator, c.den);
        }
    }
}

// Both numbers must be given and in a 4:3 ratio; 12x9 and 16384x12288 are refused although they
// are 4:3.
TEST(FrameClock, ParsesFourByThreeSizes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"640x480", true},  {"1440x1080", true}, {"320x240", true},
                 {"640x360", false}, {"640*480", false},  {"0x0", false},
                 {"x480", false},    {"12x9", false},     {"16384x12288", false}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(parseFrameSize(c.text, &w, &h), c.ok) << c.text;
    }
}

} // namespace
