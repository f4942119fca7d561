// SPDX-License-Identifier: MIT
// The last pass of an MP4: the pictures, already encoded (one file, or parts joined end to
// end without re-encoding), and the soundtrack under them, cut to the sample and encoded once.
#pragma once
#include "offline/frameclock.h"

#include <cstdint>
#include <string>
#include <vector>

// The audio's sample rate: the show plays its music at 44100 Hz.
constexpr int64_t muxSampleRate = 44100;

// Sample of the soundtrack at the start of frame n: round(n / fps x 44100).
int64_t frameSample(int64_t frame, FrameRate rate);

// The last line of ffmpeg's messages `text` that tells something ("Last message repeated"
// left out), trimmed; empty when there is none.
std::string lastMessage(const std::string& text);
// Runs ffmpeg with `args` (argv[0] included), its messages kept aside; true when it ended
// with status 0. On failure `why` holds its last message line (or how it ended).
bool runFfmpeg(const std::vector<std::string>& args, std::string* why);

struct MuxSettings {
    std::vector<std::string> videos; // video-only MP4 files: one, or the parts 1/N to N/N in
                                     // order (tools/capture/parts), joined as they are
    std::string soundtrack;          // the music file
    int64_t firstFrame = 0;          // the show's number of the first picture
    int64_t frames = 0;              // pictures in all of `videos` together
    FrameRate rate;
    std::string output; // the MP4 file written (a regular file)
    std::string list;   // a scratch file for the list of `videos` when there are several
};

// Writes `output`: the pictures copied as they are and the soundtrack from sample
// frameSample(firstFrame) to frameSample(firstFrame + frames), silence past its end,
// as AAC whose declared length is exact to the sample (the encoder's priming is cut by
// the file's edit list). False with the reason in `why`.
bool muxVideo(const MuxSettings& settings, std::string* why);

// Copies the file at `path` to descriptor `fd`; false with errno set when a write fails.
bool copyToDescriptor(const std::string& path, int fd);
