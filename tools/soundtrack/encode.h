// SPDX-License-Identifier: MIT
// Output of the soundtrack generator: MP3 through libmp3lame with the gapless header,
// 16-bit WAV for listening, and whole-file reading and writing.
#pragma once
#include "tools/soundtrack/synth.h"

#include <string>
#include <vector>

// Constant bit rate of the MP3, kbit/s.
constexpr int mp3Kbps = 192;

// The whole MP3 stream of `audio` (samples in [-1, 1]): 44100 Hz joint stereo at
// mp3Kbps, led by a LAME info frame that records the encoder delay and padding, so
// decoders that honour it (libmpg123, ffmpeg) return the first sample as sample 0.
// Empty on failure.
std::vector<unsigned char> encodeMp3(const Stereo& audio);

// 16-bit PCM WAV bytes of `audio`, rounded to the nearest step and clipped.
std::vector<unsigned char> encodeWav(const Stereo& audio);

// False when the file cannot be written completely.
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// False when the file cannot be read.
bool readFileBytes(const std::string& path, std::vector<unsigned char>& bytes);
