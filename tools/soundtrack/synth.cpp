// SPDX-License-Identifier: MIT
// Oscillators, filters and envelopes of the soundtrack generator. Everything here is
// a pure function of its arguments and the state record it is handed.
#include "tools/soundtrack/synth.h"

#include <algorithm>
#include <cmath>

static const double pi = 3.141592653589793;

float noiseNext(Noise& noise) {
    uint32_t x = noise.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noise.state = x;
    return float(double(x) * (2.0 / 4294967296.0) - 1.0);
}

double noteHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The polynomial band-limited step residual at phase t for a step of dt.
static double blepResidual(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

static void oscAdvance(Osc& osc) {
    osc.phase += osc.step;
    if (osc.phase >= 1.0) osc.phase -= std::floor(osc.phase);
}

float oscSaw(Osc& osc) {
    double value = 2.0 * osc.phase - 1.0 - blepResidual(osc.phase, osc.step);
    oscAdvance(osc);
    return float(value);
}

float oscPulse(Osc& osc, double width) {
    double value = osc.phase < width ? 1.0 : -1.0;
    value += blepResidual(osc.phase, osc.step);
    double shifted = osc.phase + 1.0 - width;
    shifted -= std::floor(shifted);
    value -= blepResidual(shifted, osc.step);
    oscAdvance(osc);
    return float(value);
}

float oscSine(Osc& osc) {
    double value = std::sin(twoPi * osc.phase);
    oscAdvance(osc);
    return float(value);
}

// tan(x) for x in [0, 1.42] by its [5/4] Pade approximant: within 0.003 %, far closer
// than a cutoff needs, and cheaper than the math library.
static double tanApprox(double x) {
    double x2 = x * x;
    return x * (945.0 - 105.0 * x2 + x2 * x2) / (945.0 - 420.0 * x2 + 15.0 * x2 * x2);
}

SvfOut svfRun(Svf& f, float input, double cutoffHz, double resonance) {
    double cutoff = std::clamp(cutoffHz, 20.0, 0.45 * sampleRate);
    double g = tanApprox(pi * cutoff / sampleRate);
    double k = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.98);
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = input - f.ic2;
    double v1 = a1 * f.ic1 + a2 * v3;
    double v2 = f.ic2 + a2 * f.ic1 + a3 * v3;
    f.ic1 = float(2.0 * v1 - f.ic1);
    f.ic2 = float(2.0 * v2 - f.ic2);
    return SvfOut{float(v2), float(v1), float(input - k * v1 - v2)};
}

float ladderRun(Ladder& f, float input, double cutoffHz, double resonance) {
    // Two passes at twice the rate keep the one-sample feedback loop stable up to
    // about 8 kHz; the feedback gain 4 x resonance reaches self-oscillation at 1.
    double cutoff = std::clamp(cutoffHz, 20.0, 8000.0);
    double g = 1.0 - std::exp(-twoPi * cutoff / (2.0 * sampleRate));
    double feedback = 4.0 * std::clamp(resonance, 0.0, 1.0);
    for (int pass = 0; pass < 2; pass++) {
        double u = std::tanh(double(input) - feedback * f.stage[3]);
        f.stage[0] += float(g * (u - f.stage[0]));
        f.stage[1] += float(g * (f.stage[0] - f.stage[1]));
        f.stage[2] += float(g * (f.stage[1] - f.stage[2]));
        f.stage[3] += float(g * (f.stage[2] - f.stage[3]));
    }
    // Compensates the passband loss that the feedback causes.
    return float(f.stage[3] * (1.0 + 0.8 * feedback));
}

float onePoleRun(OnePole& f, float input, float coef) {
    f.state += coef * (input - f.state);
    return f.state;
}

float onePoleCoef(double hz) {
    return float(1.0 - std::exp(-twoPi * hz / sampleRate));
}

float envAdsr(double t, double gate, double attack, double decay, double sustain, double release) {
    if (t < 0.0) return 0.0f;
    auto held = [&](double s) {
        if (s < attack) return s / attack;
        return sustain + (1.0 - sustain) * std::exp(-(s - attack) / decay);
    };
    if (t < gate) return float(held(t));
    return float(held(gate) * std::exp(-(t - gate) / release));
}

Stereo stereoMake(long frames) {
    Stereo buffer;
    buffer.left.assign(size_t(frames), 0.0f);
    buffer.right.assign(size_t(frames), 0.0f);
    return buffer;
}

long stereoFrames(const Stereo& buffer) {
    return long(buffer.left.size());
}

void panGains(float pan, float& left, float& right) {
    double angle = (double(std::clamp(pan, -1.0f, 1.0f)) + 1.0) * pi / 4.0;
    left = float(std::cos(angle) * std::sqrt(2.0));
    right = float(std::sin(angle) * std::sqrt(2.0));
}

void stereoScale(Stereo& buffer, float gain) {
    for (float& v : buffer.left)
        v *= gain;
    for (float& v : buffer.right)
        v *= gain;
}

void stereoMixInto(Stereo& target, const Stereo& source, long offset, float gain) {
    for (long i = 0; i < stereoFrames(source); i++) {
        stereoAdd(target, offset + i, gain * source.left[i], gain * source.right[i]);
    }
}
