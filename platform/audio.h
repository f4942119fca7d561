// SPDX-License-Identifier: MIT
// The audio library of the show, over SDL2 and SDL2_mixer: version test, device
// start-up, one music file played as a stream or a tracker module, volume and release.
#pragma once
#include <cstdint>

// A loaded piece of music; 0 means failure.
typedef uint32_t AudioHandle;

// True for the desktop program, which opens the audio device and the music before its
// window, so that their failures end it before the screen changes, and explains each on
// standard error. In a browser the page tells a failure before the canvas's GL context
// from a browser without WebGL, so there the window comes first and the documented line
// alone is printed.
#ifdef __EMSCRIPTEN__
constexpr bool desktopAudio = false;
#else
constexpr bool desktopAudio = true;
#endif

// Error codes returned by audioErrorCode after a failed call.
enum AudioError {
    audioOk = 0,
    audioErrorMemory = 1,   // out of memory
    audioErrorFileOpen = 2, // the file cannot be opened
    audioErrorDriver = 3,   // no audio driver or output device can be opened
    audioErrorNotInit = 8,  // audioInit has not succeeded
    audioErrorNotFile = 27, // the name is not a regular file (directory, FIFO, device, socket)
    audioErrorFormat = 41,  // the file's contents are not of the asked format
    audioErrorUnknown = -1, // anything else the mixer reports
};

// True when the SDL_mixer linked at run time has the major and minor version
// this program was built against.
bool audioVersionOk();
// The rule behind audioVersionOk, for any pair of versions.
bool audioVersionCompatible(int builtMajor, int builtMinor, int linkedMajor, int linkedMinor);

// Opens the default output device at `frequency` Hz, 16-bit stereo, with an output
// buffer of 1024 frames. False on failure (see audioErrorCode). The ALSA library's own
// messages on standard error are held back while the device is opened (a machine without
// a sound card gets a dozen of them); the failure is told by audioErrorText instead.
bool audioInit(int frequency);
// Both loaders open `fileName` (relative to the working directory) only when it is a
// regular file, without blocking: audioErrorFileOpen when it is missing or cannot be
// opened, audioErrorNotFile when it is no regular file, audioErrorFormat when its
// content is not of the kind asked for.
//
// Loads `fileName` as a stream: any stream format SDL_mixer recognises by its content
// (MP3, OGG Vorbis, Opus, FLAC, WAV), whatever the name.
AudioHandle audioStreamCreateFile(const char* fileName);
// Loads `fileName` as a tracker module (MOD, XM, S3M, IT and the other formats of
// the mixer's module decoder); files over audioModuleSizeLimit are refused unread.
AudioHandle audioMusicLoad(const char* fileName);
// Module decoders read a file whole; no tracker module comes near this size.
constexpr int64_t audioModuleSizeLimit = int64_t(64) << 20;
// Lets the output device run.
bool audioStart();
// Plays the music once from its start.
bool audioPlay(AudioHandle music);
// Master volume, 0 to 100.
void audioSetVolume(int volume);
// The code of the last failure, one of AudioError.
int audioErrorCode();
// The reason for the last failure in words, "" after a success: the system's reason for a
// file that cannot be opened ("No such file or directory", "Permission denied"), "not a
// regular file", "no music the mixer can decode" for content of no known format, or the
// audio library's own words for a device that cannot be opened.
const char* audioErrorText();
// Stops the music and closes the device; safe to call when nothing was opened.
void audioFree();

// Output buffer length in frames; the latency it adds is frames / frequency.
constexpr int audioBufferFrames = 1024;
