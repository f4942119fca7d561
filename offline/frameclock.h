// SPDX-License-Identifier: MIT
// The frame clock of offline rendering: frame n of a capture at a fixed rate is drawn
// at an exact demoTime, in place of the performance counter.
#pragma once
#include <cstdint>
#include <string>

// A frame rate as a fraction, e.g. 60/1 or 30000/1001.
struct FrameRate {
    int64_t numerator = 60;
    int64_t denominator = 1;
};

// Parses a whole rate ("60") or a fraction ("30000/1001"); both parts positive and
// at most 1000 frames a second. False when the text is not such a rate.
bool parseFrameRate(const std::string& text, FrameRate* rate);
// Parses "640x480"; both sides 16 to 8192 and a 4:3 shape. False otherwise.
bool parseFrameSize(const std::string& text, int* width, int* height);

// demoTime of frame n: n / fps x 184.1 / 960 timeline units, rounded to single precision.
float frameDemoTime(int64_t frame, FrameRate rate);
// Seconds from the start of the show to frame n.
double frameSeconds(int64_t frame, FrameRate rate);
// Number of frames whose demoTime lies below `endTime` (the show: 34 units).
int64_t framesBefore(float endTime, FrameRate rate);
