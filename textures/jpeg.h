// SPDX-License-Identifier: MIT
// Decoding of the JPEG pictures that are part of the program's own data: one
// complete stream in memory becomes one heap block of 8-bit RGB pixels.
#pragma once

#include <string>

// What decoding a stream gave: the pixels, or the library's failure; and the library's
// warnings, as it would print them.
struct JpegDecode {
    unsigned char* pixels = nullptr; // malloc block of width x height x 3, or null
    int width = 0, height = 0;
    std::string warnings; // the library's first warning of the decode, with its line break
    std::string error;    // the library's fatal message with its line break; empty for a
                          // damaged restart sequence, whose warning says it
};

// Decodes the `size`-byte JPEG stream at `stream` into a new malloc block of
// width x height x 3 bytes (red, green, blue), top row first, rows without gaps;
// the caller releases it with free. Prints nothing: the library's messages come back
// in the result. The decoder never reads outside the `size` bytes: a stream that ends
// early gets a fake EOI marker and the library's "Premature end of JPEG file" warning.
// Null pixels when the stream cannot be decoded: a fatal library error, or a missing or
// misordered restart marker (after the library's own warning).
JpegDecode decodeJpegStream(const unsigned char* stream, unsigned long size);

// decodeJpegStream for the show: spends one creation-budget unit (site 246) first, and
// reports the library's messages up to the entry point: its warnings as notices
// (core/state), a failure as the run's failure with the library's message for standard
// error. Null when the budget is spent or the stream cannot be decoded. When `width` or
// `height` is given, the decoded size is stored there.
unsigned char* decodeJpeg(const unsigned char* stream, unsigned long size, int* width = nullptr,
                          int* height = nullptr);
