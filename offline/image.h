// SPDX-License-Identifier: MIT
// An 8-bit RGB picture in memory, as the stills read it back, and the per-pixel
// comparison the golden-frame tests use. No file format: see offline/pngfile.
#pragma once
#include <vector>

// An 8-bit RGB picture, top row first, width x height x 3 bytes without padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Number of pixels whose largest channel difference exceeds `tolerance`; -1 when the
// two images differ in size.
long imagePixelsBeyond(const RgbImage& a, const RgbImage& b, int tolerance);
