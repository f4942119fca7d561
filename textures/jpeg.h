// SPDX-License-Identifier: MIT
// Decoding of the JPEG pictures that are part of the program's own data: one
// complete stream in memory becomes one heap block of 8-bit RGB pixels.
#pragma once

// Decodes the `size`-byte JPEG stream at `stream` into a new malloc block of
// width x height x 3 bytes (red, green, blue), top row first, rows without gaps;
// the caller releases it with free. Spends one creation-budget unit (site 246).
// The decoder never reads outside the `size` bytes: a stream that ends early gets
// a fake EOI marker and the library's "Premature end of JPEG file" warning. Null when
// the budget is spent or the stream cannot be decoded: a fatal library error fails the
// run (core/state) with the library's message for standard error, a missing or
// misordered restart marker after the library's own warning. When `width` or
// `height` is given, the decoded size is stored there.
unsigned char* decodeJpeg(const unsigned char* stream, unsigned long size, int* width = nullptr,
                          int* height = nullptr);
