// Decoding of the JPEG pictures that are part of the program's own data: one
// complete stream in memory becomes one heap block of 8-bit RGB pixels.
#pragma once

// Decodes the `size`-byte JPEG stream at `stream` into a new malloc block of
// width x height x 3 bytes (red, green, blue), top row first, rows without gaps;
// the caller releases it with free. Spends one creation-budget unit (site 246).
// The decoder never reads outside the `size` bytes: a stream that ends early gets
// a fake EOI marker and the library's "Premature end of JPEG file" warning. A fatal
// library error prints the library's message on standard error and exits with
// status 1, as does a missing or misordered restart marker. When `width` or
// `height` is given, the decoded size is stored there.
unsigned char* decodeJpeg(const unsigned char* stream, unsigned long size, int* width = nullptr,
                          int* height = nullptr);
