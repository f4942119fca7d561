// SPDX-License-Identifier: MIT
// Pictures on disk: 8-bit RGB images written and read as PNG files through libpng.
#pragma once
#include "offline/image.h"

#include <string>
#include <vector>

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
