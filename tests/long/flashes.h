// SPDX-License-Identifier: MIT
// The flash measures over rendered frames: mean relative luminance (general flashes)
// and mean saturated-red level (red flashes) per frame of the whole picture and of
// quarter-area windows, flashes found in those series, and the most any second holds.
#pragma once
#include <string>
#include <vector>

// The windows measured, in a picture of w x h pixels: the whole picture, then every
// window of half its width and half its height (a quarter of its area) whose corner lies
// on a grid of an eighth of the width by an eighth of the height: 5 x 5 = 25 windows,
// the four quadrants among them, so any quarter-area rectangle overlaps one of them by
// at least three quarters of its area.
struct FlashWindow {
    int x, y, width, height;
};
std::vector<FlashWindow> flashWindows(int width, int height);

// Mean relative luminance (sRGB decoded to linear light, 0.2126 R + 0.7152 G +
// 0.0722 B, 0 to 1) of each window of one RGB picture, 8 bits a channel, top row first.
std::vector<double> windowLuminances(const std::vector<unsigned char>& rgb, int width, int height,
                                     const std::vector<FlashWindow>& windows);

// Mean saturated-red level of each window: per pixel, with R, G, B decoded to linear
// light (0 to 1), (R - G - B) x 320 where R / (R + G + B) >= 0.8 (a saturated red), else
// 0; negative values count as 0. A red flash is a pair of opposing changes of this
// level by 20 or more (redStep), whatever the luminance (the red-flash rule of WCAG
// 2.x and broadcast practice).
std::vector<double> windowRedLevels(const std::vector<unsigned char>& rgb, int width, int height,
                                    const std::vector<FlashWindow>& windows);
const double redStep = 20.0;

// The changes of a luminance series that count towards flashes: runs from one turning
// point to the next (turning points found with a hysteresis of `step`, so ripples
// smaller than a flash do not split a run) that change by `step` or more and whose
// darker end lies below `darkBelow`. Each is given as the frame at which it ends.
std::vector<int> flashChanges(const std::vector<double>& luminance, double step = 0.1,
                              double darkBelow = 0.8);

// The most flashes in any `framesPerSecond` consecutive frames that share a frame with
// [from, to): a flash is a pair of opposing changes, so each change counts as half.
double worstSecond(const std::vector<int>& changes, int framesPerSecond, int from, int to);

// The changes of every window (flashWindows order) over a run of frames: of the
// luminance (general flashes) and of the saturated-red level (red flashes). Frame
// numbers count from the run's first frame, `first` of the show.
struct FlashSeries {
    int first = 0;
    int frames = 0;
    std::vector<std::vector<int>> changes;
    std::vector<std::vector<int>> redChanges;
};
// Reads every PNG frame of `folder` (frameNNNNNN.png from `first` on, in order) through
// ffmpeg as raw RGB; frames = 0 when none could be read.
FlashSeries measureFlashes(const std::string& folder, int width, int height, int first = 0);

// The worst second of the whole picture and of the worst quarter window among the
// seconds that share a frame with [from, to) (frames of the show), for general and
// for red flashes.
struct FlashFigures {
    double whole = 0;
    double quarter = 0;
    double redWhole = 0;
    double redQuarter = 0;
};
FlashFigures flashFigures(const FlashSeries& series, int framesPerSecond, int from, int to);
