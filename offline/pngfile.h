// SPDX-License-Identifier: MIT
// Pictures on disk: 8-bit RGB images written and read as PNG files through libpng.
#pragma once
#include "offline/image.h"

#include <string>
#include <vector>

// Failures are returned in `error` as one line for the user, without its line break,
// naming the file (or `what`) first: "PATH: cannot be written: No such file or directory".

// Writes `image` as a non-interlaced 8-bit RGB PNG. False when the file cannot be
// written or the image is empty or malformed.
bool writePng(const std::string& path, const RgbImage& image, std::string* error);
// Reads a non-interlaced 8-bit PNG of colour type RGB, RGBA (alpha dropped) or grey
// (spread to RGB). False for any other file.
bool readPng(const std::string& path, RgbImage* image, std::string* error);
// Decodes PNG bytes held in memory; the same rules as readPng, errors name `what`.
bool decodePng(const std::vector<unsigned char>& bytes, RgbImage* image, const std::string& what,
               std::string* error);
// Encodes `image` as PNG bytes; empty for an empty or malformed image.
std::vector<unsigned char> encodePng(const RgbImage& image);
