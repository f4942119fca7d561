// SPDX-License-Identifier: MIT
// The sound of a file as the tests hear it: decoded by ffmpeg to mono 16-bit samples at
// 44100 Hz, and compared with another sound by normalised cross-correlation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Mono 16-bit samples at 44100 Hz of the first audio stream of `path`, decoded through
// the scratch file `pcm`; empty when there is none.
std::vector<int16_t> decodeSound(const std::string& path, const std::string& pcm);

// Normalised cross-correlation of `a` (from 0, `length` samples) with `b` from `at`:
// 1 for the same sound, 0 when either stretch is silent.
double correlationAt(const std::vector<int16_t>& a, const std::vector<int16_t>& b, long at,
                     long length);
