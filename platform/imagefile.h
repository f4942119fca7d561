// Pictures on disk: 8-bit RGB images written and read as PNG files through libpng,
// and the per-pixel comparison the golden-frame tests use.
#pragma once
#include <string>
#include <vector>

// An 8-bit RGB picture, top row first, width x height x 3 bytes without padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Writes `image` as a non-interlaced 8-bit RGB PNG. False (with a message on standard
// error) when the file cannot be written or the image is empty or malformed.
bool writePng(const std::string& path, const RgbImage& image);
// Reads a non-interlaced 8-bit PNG of colour type RGB, RGBA (alpha dropped) or grey
// (spread to RGB). False (with a message on standard error) for any other file.
bool readPng(const std::string& path, RgbImage* image);
// Decodes PNG bytes held in memory; the same rules as readPng, messages name `what`.
bool decodePng(const std::vector<unsigned char>& bytes, RgbImage* image, const std::string& what);
// Encodes `image` as PNG bytes; empty for an empty or malformed image.
std::vector<unsigned char> encodePng(const RgbImage& image);

// Number of pixels whose largest channel difference exceeds `tolerance`; -1 when the
// two images differ in size.
long imagePixelsBeyond(const RgbImage& a, const RgbImage& b, int tolerance);
