// SPDX-License-Identifier: MIT
// The flash rules over the show as the capture tool renders it: in calm mode no stretch
// of the script holds more than 2.5 flashes (general or red) in any second, over the
// whole picture or any quarter window, at 30, 60 and 240 frames a second; without calm
// mode the figures are printed.
#include "core/script.h"
#include "tests/long/flashes.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const int width = 160, height = 120;
// One timeline unit lasts 960 / 184.1 seconds.
const double secondsPerUnit = 960.0 / 184.1;
// Calm mode's promise, with a margin under the rule's three.
const double calmMost = 2.5;

int frameOf(double unit, int fps) {
    return int(std::ceil(unit * secondsPerUnit * fps - 1e-9));
}

// The flashes of the show's frames in [from, to) units in one mode at `fps`, captured
// once per process. A stretch's figure needs the second on either side of it: capture a
// quarter of a unit (1.3 s) beyond the stretches judged.
const FlashSeries& showFlashes(bool calm, int fps, double from = 0, double to = scriptEnd) {
    static std::map<std::tuple<bool, int, double, double>, FlashSeries> cache;
    const auto key = std::make_tuple(calm, fps, from, to);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    FlashSeries& series = cache[key];
    std::string dir = makeTempDir();
    std::vector<std::string> argv = {SIGNALRED_CAPTURE,
                                     "--assets",
                                     std::string(SIGNALRED_SOURCE_DIR) + "/assets",
                                     "--frames",
                                     dir + "/frames",
                                     "--fps",
                                     std::to_string(fps),
                                     "--size",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "--from",
                                     std::to_string(from),
                                     "--to",
                                     std::to_string(to)};
    if (calm) argv.push_back("--calm");
    Child capture = startProgram(argv, dir, {});
    if (waitProgram(capture, 2400) == 0)
        series = measureFlashes(dir + "/frames", width, height, frameOf(from, fps));
    runCommand("rm -rf '" + dir + "'", "");
    return series;
}

// True for the stretches a capture of [from, to) units judges: those with a quarter unit
// (1.3 s) of it on either side, where the show itself does not begin or end.
bool judged(const ScriptStretch& s, double from, double to) {
    return (s.start >= from + 0.25 || (from == 0 && s.start == 0)) &&
           (s.end <= to - 0.25 || (to == scriptEnd && s.end == scriptEnd));
}

void printFigures(const FlashSeries& series, int fps, const char* mode, double from, double to) {
    std::printf("flashes in the worst second (%s, %d fps): whole picture / worst quarter window, "
                "general (red)\n",
                mode, fps);
    for (const ScriptStretch& s : scriptStretches) {
        if (!judged(s, from, to)) continue;
        FlashFigures f = flashFigures(series, fps, frameOf(s.start, fps), frameOf(s.end, fps));
        std::printf("  %4g-%-4g %-32s %.1f / %.1f (%.1f / %.1f)\n", s.start, s.end, s.what, f.whole,
                    f.quarter, f.redWhole, f.redQuarter);
    }
}

// Every stretch the capture of [from, to) units at `fps` judges keeps calm mode's
// promise.
void expectCalm(int fps, double from = 0, double to = scriptEnd) {
    const FlashSeries& series = showFlashes(true, fps, from, to);
    ASSERT_GE(series.frames, frameOf(to, fps) - frameOf(from, fps) - 1)
        << "the calm capture at " << fps << " fps gave too few frames";
    printFigures(series, fps, "calm mode", from, to);
    for (const ScriptStretch& s : scriptStretches) {
        if (!judged(s, from, to)) continue;
        FlashFigures f = flashFigures(series, fps, frameOf(s.start, fps), frameOf(s.end, fps));
        const std::string where = std::string(s.what) + ", units " + std::to_string(s.start) +
                                  " to " + std::to_string(s.end) + " at " + std::to_string(fps) +
                                  " fps";
        EXPECT_LE(f.whole, calmMost) << where;
        EXPECT_LE(f.quarter, calmMost) << where;
        EXPECT_LE(f.redWhole, calmMost) << where << " (red)";
        EXPECT_LE(f.redQuarter, calmMost) << where << " (red)";
    }
}

// A luminance series of `frames` frames at 60 fps: `base` with a square pulse of
// `height` for `width` frames every `period` frames.
std::vector<double> pulses(int frames, double base, double height, int period, int width) {
    std::vector<double> series;
    for (int i = 0; i < frames; i++)
        series.push_back(base + (i % period < width ? height : 0.0));
    return series;
}

TEST(FlashMeasure, CountsPairsOfOpposingChangesOfATenthBelowTheBrightest) {
    struct Case {
        const char* what;
        std::vector<double> series;
        double worst;
    } cases[] = {
        {"five pulses a second", pulses(180, 0.1, 0.5, 12, 4), 5.0},
        {"two pulses a second", pulses(180, 0.1, 0.5, 30, 10), 2.0},
        {"ripples under a tenth", pulses(180, 0.3, 0.09, 12, 4), 0.0},
        {"swings between bright states", pulses(180, 0.82, 0.15, 12, 4), 0.0},
        {"a swing reaching down to 0.79", pulses(180, 0.79, 0.15, 12, 4), 5.0},
        {"one cut from dark to bright: half a flash", pulses(180, 0.0, 0.0, 1, 0), 0.5},
    };
    cases[5].series.assign(90, 0.05);
    cases[5].series.resize(180, 0.9);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(worstSecond(flashChanges(c.series), 60, 0, 180), c.worst) << c.what;
    // A second counts for a stretch when it shares a frame with it.
    std::vector<double> late = pulses(600, 0.1, 0.5, 12, 4);
    std::fill(late.begin(), late.begin() + 300, 0.1);
    EXPECT_DOUBLE_EQ(worstSecond(flashChanges(late), 60, 0, 200), 0.0);
    EXPECT_GT(worstSecond(flashChanges(late), 60, 0, 260), 0.0);
}

// The saturated-red level of a 4 x 4 picture of one colour, as the whole-picture window.
double redLevelOf(unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 16; i++)
        rgb.insert(rgb.end(), {r, g, b});
    return windowRedLevels(rgb, 4, 4, flashWindows(4, 4))[0];
}

TEST(FlashMeasure, RedLevelIsTheSaturatedRedShareOfLinearLight) {
    struct Case {
        const char* what;
        unsigned char r, g, b;
        double level;
    } cases[] = {
        {"full red", 255, 0, 0, 320.0},
        {"dark red, 0.05 of linear light", 63, 0, 0, 320.0 * 0.0497},
        // 255, 128, 0: green 0.2159 in linear light, red's share 0.822.
        {"orange, just saturated", 255, 128, 0, 320.0 * (1.0 - 0.2159)},
        // 255, 140, 0: green 0.2607, red's share 0.793.
        {"orange, not saturated", 255, 140, 0, 0.0},
        {"white", 255, 255, 255, 0.0},
        {"black", 0, 0, 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(redLevelOf(c.r, c.g, c.b), c.level, 0.5) << c.what;
    // Half the picture red: the window's mean.
    std::vector<unsigned char> half;
    for (int i = 0; i < 16; i++)
        half.insert(half.end(), {255, 0, 0});
    std::fill(half.begin(), half.begin() + 24, 0);
    EXPECT_NEAR(windowRedLevels(half, 4, 4, flashWindows(4, 4))[0], 160.0, 1e-9);
    // A red flash is a pair of opposing changes of 20 or more, bright or not.
    EXPECT_DOUBLE_EQ(
        worstSecond(flashChanges(pulses(180, 300, -40, 12, 4), redStep, 1e300), 60, 0, 180), 5.0);
    EXPECT_DOUBLE_EQ(
        worstSecond(flashChanges(pulses(180, 0, 19, 12, 4), redStep, 1e300), 60, 0, 180), 0.0);
}

// Calm mode's light is a function of the show's time alone: 240 fps samples it most
// finely and sees every swing a rate between 60 and 240 (120, 144) sees, and more.
TEST(Flashes, CalmModeKeepsEveryStretchWithinTwoAndAHalfASecondAt240Fps) {
    expectCalm(240);
}

TEST(Flashes, CalmModeKeepsEveryStretchWithinTwoAndAHalfASecondAt60Fps) {
    expectCalm(60);
}

TEST(Flashes, CalmModeKeepsEveryStretchWithinTwoAndAHalfASecondAt30Fps) {
    expectCalm(30);
}

TEST(Flashes, TheShowItselfFlashesWhereCalmModeIsNeeded) {
    const FlashSeries& series = showFlashes(false, 60);
    ASSERT_GE(series.frames, frameOf(scriptEnd, 60) - 1) << "the capture gave too few frames";
    printFigures(series, 60, "default", 0, scriptEnd);
    // The finale's brightness sawtooth at 6 a second flashes over the whole picture.
    FlashFigures finale = flashFigures(series, 60, frameOf(25, 60), frameOf(26, 60));
    EXPECT_GT(finale.whole, 3.0);
}

} // namespace
