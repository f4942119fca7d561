// SPDX-License-Identifier: MIT
// Sound building blocks of the soundtrack generator: noise, band-limited oscillators,
// envelopes, filters and stereo buffers, all at 44100 Hz and free of global state.
#pragma once
#include <cstdint>
#include <vector>

constexpr int sampleRate = 44100;
constexpr double twoPi = 6.283185307179586;

// Deterministic white noise (xorshift32); the state must not be 0.
struct Noise {
    uint32_t state;
};
// Uniform in [-1, 1).
float noiseNext(Noise& noise);

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz); fractions are cents / 100.
double noteHz(double note);

// An oscillator: phase in [0, 1), step = frequency / sampleRate (below 0.5).
struct Osc {
    double phase;
    double step;
};
// Band-limited sawtooth in [-1, 1], rising.
float oscSaw(Osc& osc);
// Band-limited pulse in [-1, 1] with duty cycle `width` in (0, 1).
float oscPulse(Osc& osc, double width);
// Sine in [-1, 1].
float oscSine(Osc& osc);

// Zero-delay-feedback state-variable filter; outputs of one sample.
struct Svf {
    float ic1;
    float ic2;
};
struct SvfOut {
    float low;
    float band;
    float high;
};
// `cutoffHz` is clamped to [20, 0.45 x sampleRate]; `resonance` in [0, 0.98] (0 = Q 0.5).
SvfOut svfRun(Svf& filter, float input, double cutoffHz, double resonance);

// Four-pole lowpass ladder with a saturating input, run twice per sample.
// `resonance` in [0, 1]; near 1 it rings at the cutoff.
struct Ladder {
    float stage[4];
};
float ladderRun(Ladder& filter, float input, double cutoffHz, double resonance);

// One-pole smoother: y += coef x (x - y), coef in (0, 1].
struct OnePole {
    float state;
};
float onePoleRun(OnePole& filter, float input, float coef);
// The coefficient of a one-pole lowpass with corner `hz`.
float onePoleCoef(double hz);

// Attack-decay-sustain-release amplitude at `t` seconds after the note start, for a
// gate of `gate` seconds; every stage is linear in attack and exponential after it
// (decay and release are time constants in seconds). Result in [0, 1].
float envAdsr(double t, double gate, double attack, double decay, double sustain, double release);

// A stereo sample buffer at sampleRate.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};
Stereo stereoMake(long frames);
long stereoFrames(const Stereo& buffer);
// Adds one frame; frames outside the buffer are ignored.
inline void stereoAdd(Stereo& buffer, long frame, float left, float right) {
    if (frame < 0 || frame >= long(buffer.left.size())) return;
    buffer.left[frame] += left;
    buffer.right[frame] += right;
}
// Equal-power gains of a position from -1 (left) to 1 (right).
void panGains(float pan, float& left, float& right);
// Multiplies every sample by `gain`.
void stereoScale(Stereo& buffer, float gain);
// Adds `source` x gain into `target`, source frame 0 landing on target frame `offset`.
void stereoMixInto(Stereo& target, const Stereo& source, long offset, float gain);
