// SPDX-License-Identifier: MIT
// Whole-buffer effects of the soundtrack generator: echo, reverb, the kick's ducking
// curve, gain and filter automation, and the master peak limiter.
#pragma once
#include "tools/soundtrack/synth.h"

#include <functional>
#include <vector>

// Ping-pong echo of `input` (summed to mono, first repeat on the left) added into
// `output`: repeats every `delayFrames`, each `feedback` quieter and darkened by a
// lowpass at `dampHz`.
void echoProcess(const Stereo& input, Stereo& output, long delayFrames, float feedback,
                 double dampHz);

// Comb-and-allpass room reverb of `input` added into `output` x `wet`. `room` in [0, 1]
// sets the decay (1 is about 4 s), `damp` in [0, 1] darkens the tail.
void reverbProcess(const Stereo& input, Stereo& output, float room, float damp, float wet);

// A kick for the ducking curve: its first frame and its strength in [0, 1].
struct KickMark {
    long frame;
    float strength;
};
// Per frame, the strongest kick's ducking shape in [0, 1]: a 4 ms rise after each
// kick, then an exponential fall with `releaseSec`.
std::vector<float> duckingCurve(long frames, const std::vector<KickMark>& kicks, double releaseSec);
// Multiplies `buffer` by 1 - depth x curve.
void duckApply(Stereo& buffer, const std::vector<float>& curve, float depth);

// Multiplies frames [from, to) by a gain moving linearly from `gainFrom` to `gainTo`;
// frames at and after `to` get `gainTo` when `holdAfter` is set.
void gainRamp(Stereo& buffer, long from, long to, float gainFrom, float gainTo, bool holdAfter);
// Lowpass over frames [from, to) whose cutoff moves exponentially from `hzFrom` to
// `hzTo`; the frames outside stay untouched.
void lowpassSweep(Stereo& buffer, long from, long to, double hzFrom, double hzTo);
// Lowpass over frames [from, to) with the cutoff in Hz that `cutoffAt`(frame) gives.
void lowpassAutomate(Stereo& buffer, long from, long to,
                     const std::function<double(long)>& cutoffAt);
// Multiplies frames [from, to) by `gainAt`(frame).
void gainAutomate(Stereo& buffer, long from, long to, const std::function<double(long)>& gainAt);

// First-order highpass at `hz` over the whole buffer: removes the offset and the
// subsonic drift that the kick's swept sine leaves behind.
void highpassDc(Stereo& buffer, double hz);

// Scales `buffer` so that its highest peak is `ceiling` when it exceeds it, with a
// gain that falls ahead of loud peaks (`attackSec`) and recovers after (`releaseSec`):
// no frame ends above `ceiling`.
void limitPeaks(Stereo& buffer, float ceiling, double attackSec, double releaseSec);
// The largest absolute sample value.
float peakLevel(const Stereo& buffer);
