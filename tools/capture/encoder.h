// SPDX-License-Identifier: MIT
// The capture's output stage: frames of RGBA bytes piped into ffmpeg, which encodes the
// pictures of an MP4 (H.264; the sound is muxed afterwards) or writes PNG files; or
// hashed, one line a frame.
#pragma once
#include "offline/frameclock.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum EncoderKind {
    encoderVideo,  // one MP4 file
    encoderFrames, // numbered PNG files in a folder
    encoderImage,  // one PNG file
    encoderHashes, // one line per frame: the 64-bit FNV-1a hash of its pixels (no ffmpeg)
};

struct EncoderSettings {
    EncoderKind kind = encoderVideo;
    std::string output;  // the file (or temporary file, or device) written, or the folder
    bool device = false; // `output` is a device or stream: an MP4 goes fragmented
    int descriptor = -1; // an inherited descriptor written in place of `output`
    int width = 640;
    int height = 480;
    FrameRate rate;
    int64_t firstFrame = 0;           // the show's number of the first frame handed over
    std::string comment;              // an MP4's comment tag; of hashes, a first "# " line
                                      // and a last "# digest HEX" one (tools/capture/parts)
    std::string preset = "ultrafast"; // x264 speed preset: the fastest keeps a 60 fps capture
                                      // ahead of real time on two cores, in larger files
};

// 64-bit FNV-1a hash over the red, green and blue bytes of `pixels` RGBA pixels (alpha
// is skipped, so the hash is that of the RGB picture).
unsigned long long frameHash(const unsigned char* rgba, size_t pixels);
// True when an ffmpeg program is on the PATH.
bool encoderAvailable();
// True when `name` is one of x264's speed presets.
bool knownPreset(const std::string& name);
// Length of a sound file in seconds as its file declares it (ffprobe); negative when it
// cannot be told.
double soundLength(const std::string& path);
// Length in seconds of the sound the file's first audio stream holds: the end of its last
// packet, read through (ffmpeg, a stream copy, not decoded: 0.13 s of CPU for the show's
// 177 s); negative when it holds none.
double soundHeldLength(const std::string& path);
// Starts ffmpeg in a process group of its own (so Ctrl-C reaches only the capture,
// which then closes the pipe and lets ffmpeg finish a playable file), or opens the
// hash file.
bool encoderStart(const EncoderSettings& settings);
// Hands one frame of width x height RGBA bytes, bottom row first (as glReadPixels
// gives it). Safe to call from one thread other than the one that started it.
bool encoderWrite(const unsigned char* rgba, size_t bytes);
// Closes the pipe and waits for ffmpeg (or closes the hash file); true when it
// finished without error.
bool encoderFinish();
// Why writing failed: the system's reason or ffmpeg's last message; empty if unknown.
std::string encoderFailure();
// True when writing failed because the reader of a pipe had gone.
bool encoderBrokenPipe();
