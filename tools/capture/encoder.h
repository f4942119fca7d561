// The capture's output stage: raw RGB frames piped into ffmpeg, which encodes an MP4
// (H.264 with the soundtrack as AAC, read from its file) or writes numbered PNG files.
#pragma once
#include "runtime/frameclock.h"

#include <cstddef>
#include <string>

enum EncoderKind {
    encoderVideo,  // one MP4 file
    encoderFrames, // numbered PNG files in a folder
    encoderImage,  // one PNG file
    encoderHashes, // one line per frame: the 64-bit FNV-1a hash of its pixels (no ffmpeg)
};

struct EncoderSettings {
    EncoderKind kind = encoderVideo;
    std::string output;     // file, or folder for numbered frames
    std::string soundtrack; // the music file muxed into a video
    int width = 640;
    int height = 480;
    FrameRate rate;
    double seconds = 0;               // length of the video; the audio is cut to it
    std::string preset = "ultrafast"; // x264 speed preset: the fastest keeps a 60 fps capture
                                      // ahead of real time on two cores, in larger files
};

// 64-bit FNV-1a hash of a block of bytes.
unsigned long long frameHash(const unsigned char* bytes, size_t count);
// True when an ffmpeg program is on the PATH.
bool encoderAvailable();
// Starts ffmpeg in a process group of its own (so Ctrl-C reaches only the capture,
// which then closes the pipe and lets ffmpeg finish a playable file).
bool encoderStart(const EncoderSettings& settings);
// Hands one frame of width x height RGB bytes, bottom row first (as glReadPixels gives it).
bool encoderWrite(const unsigned char* rgb, size_t bytes);
// Closes the pipe and waits for ffmpeg; true when it finished without error.
bool encoderFinish();
