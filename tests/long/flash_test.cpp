// SPDX-License-Identifier: MIT
// The general-flash rule over the whole show as the capture tool renders it at 60 fps:
// in calm mode no stretch of the script holds more than three flashes in any second,
// over the whole picture or any quarter window; without it the figures are printed.
#include "core/script.h"
#include "tests/long/flashes.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const int fps = 60;
const int width = 160, height = 120;
// One timeline unit lasts 960 / 184.1 seconds.
const double secondsPerUnit = 960.0 / 184.1;

int frameOf(double unit) {
    return int(std::ceil(unit * secondsPerUnit * fps - 1e-9));
}

// The whole show's flashes in one mode, captured once per process.
const FlashSeries& showFlashes(bool calm) {
    static std::map<bool, FlashSeries> cache;
    auto found = cache.find(calm);
    if (found != cache.end()) return found->second;
    FlashSeries& series = cache[calm];
    std::string dir = makeTempDir();
    std::vector<std::string> argv = {
        SIGNALRED_CAPTURE,   "--assets",      std::string(SIGNALRED_SOURCE_DIR) + "/assets",
        "--frames",          dir + "/frames", "--fps",
        std::to_string(fps), "--size",        std::to_string(width) + "x" + std::to_string(height)};
    if (calm) argv.push_back("--calm");
    Child capture = startProgram(argv, dir, {});
    if (waitProgram(capture, 1500) == 0) series = measureFlashes(dir + "/frames", width, height);
    runCommand("rm -rf '" + dir + "'", "");
    return series;
}

void printFigures(const FlashSeries& series, const char* mode) {
    std::printf("flashes in the worst second (%s): whole picture / worst quarter window\n", mode);
    for (const ScriptStretch& s : scriptStretches) {
        FlashFigures f = flashFigures(series, fps, frameOf(s.start), frameOf(s.end));
        std::printf("  %4g-%-4g %-32s %.1f / %.1f\n", s.start, s.end, s.what, f.whole, f.quarter);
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

TEST(Flashes, CalmModeKeepsEveryStretchWithinThreeASecond) {
    const FlashSeries& series = showFlashes(true);
    ASSERT_GE(series.frames, frameOf(scriptEnd) - 1) << "the calm capture gave too few frames";
    printFigures(series, "calm mode");
    for (const ScriptStretch& s : scriptStretches) {
        FlashFigures f = flashFigures(series, fps, frameOf(s.start), frameOf(s.end));
        EXPECT_LE(f.whole, 3.0) << s.what << ", units " << s.start << " to " << s.end;
        EXPECT_LE(f.quarter, 3.0) << s.what << ", units " << s.start << " to " << s.end;
    }
}

TEST(Flashes, TheShowItselfFlashesWhereCalmModeIsNeeded) {
    const FlashSeries& series = showFlashes(false);
    ASSERT_GE(series.frames, frameOf(scriptEnd) - 1) << "the capture gave too few frames";
    printFigures(series, "default");
    // The finale's brightness sawtooth at 6 a second flashes over the whole picture.
    FlashFigures finale = flashFigures(series, fps, frameOf(25), frameOf(26));
    EXPECT_GT(finale.whole, 3.0);
}

} // namespace
