// SPDX-License-Identifier: MIT
// Echo, reverb, ducking, automation and limiting over whole stereo buffers; the
// generator renders offline, so every effect sees the full signal at once.
#include "tools/soundtrack/effects.h"

#include <algorithm>
#include <cmath>

// Echo, reverb, ducking, gain and filter automation, DC removal and peak limiting over whole
// stereo buffers. echoProcess and reverbProcess add their wet signal into `output` and leave the
// dry signal to the caller; the other effects change the buffer in place. Filter and delay state
// starts at zero in each call, so calls do not affect one another. Frame loops are clipped to the
// shorter of the buffers involved.
void echoProcess(const Stereo& input, Stereo& output, long delayFrames, float feedback,
                 double dampHz) {
    long frames = std::min(stereoFrames(input), stereoFrames(output));
    // delayFrames must be at least 1, since index 0 is read on the first frame.
    std::vector<float> lineLeft(size_t(delayFrames), 0.0f), lineRight(size_t(delayFrames), 0.0f);
    OnePole dampLeft{0.0f}, dampRight{0.0f};
    float coef = onePoleCoef(dampHz);
    long at = 0;
    for (long i = 0; i < frames; i++) {
        float outLeft = lineLeft[size_t(at)];
        float outRight = lineRight[size_t(at)];
        float mono = 0.5f * (input.left[i] + input.right[i]);
        // The delay lines are cross-fed: left takes the mono input plus the damped right output,
        // and right takes only the damped left output. With delay 100, an impulse at frame 0 is
        // heard on the left at frame 100, on the right at 200, and on the left again at 300,
        // scaled by feedback each pass.
        lineLeft[size_t(at)] = mono + feedback * onePoleRun(dampRight, outRight, coef);
        lineRight[size_t(at)] = feedback * onePoleRun(dampLeft, outLeft, coef);
        output.left[i] += outLeft;
        output.right[i] += outRight;
        if (++at == delayFrames) at = 0;
    }
}

namespace {
// A feedback comb with a lowpass in its loop, and a Schroeder allpass.
struct Comb {
    std::vector<float> line;
    size_t at;
    float store;
};
struct Allpass {
    std::vector<float> line;
    size_t at;
};
} // namespace

// store is a one-pole lowpass of the line's output: damp 0 passes it unfiltered, and larger damp
// darkens each pass. The return is the value written one loop length earlier.
static float combRun(Comb& c, float input, float feedback, float damp) {
    float out = c.line[c.at];
    c.store = out * (1.0f - damp) + c.store * damp;
    c.line[c.at] = input + c.store * feedback;
    if (++c.at == c.line.size()) c.at = 0;
    return out;
}

// The line is fed back at 0.5, and the output is the delayed value minus the input.
static float allpassRun(Allpass& a, float input) {
    float delayed = a.line[a.at];
    a.line[a.at] = input + delayed * 0.5f;
    if (++a.at == a.line.size()) a.at = 0;
    return delayed - input;
}

void reverbProcess(const Stereo& input, Stereo& output, float room, float damp, float wet) {
    // Mutually prime loop lengths in frames; the right channel's are 23 longer so
    // the two tails are uncorrelated.
    static const int combLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpassLengths[4] = {556, 441, 341, 225};
    const int spread[2] = {0, 23};
    std::vector<Comb> combs[2];
    std::vector<Allpass> allpasses[2];
    for (int ch = 0; ch < 2; ch++) {
        for (int len : combLengths)
            combs[ch].push_back(Comb{std::vector<float>(size_t(len + spread[ch]), 0.0f), 0, 0.0f});
        for (int len : allpassLengths)
            allpasses[ch].push_back(Allpass{std::vector<float>(size_t(len + spread[ch]), 0.0f), 0});
    }
    // room 0 gives feedback 0.7 and room 1 gives 0.98; since the loop lowpass passes DC at unity,
    // feedback of 1 or more, from room above about 1.07, keeps the tail from decaying.
    float feedback = 0.7f + 0.28f * room;
    float dampFactor = 0.4f * damp;
    long frames = std::min(stereoFrames(input), stereoFrames(output));
    for (long i = 0; i < frames; i++) {
        // Both channels share one mono input scaled by 0.015; for example, left = right = 1 gives
        // 0.03.
        float in = 0.015f * (input.left[i] + input.right[i]);
        float out[2];
        for (int ch = 0; ch < 2; ch++) {
            float sum = 0.0f;
            // The eight combs run in parallel and their sum passes through the four allpasses in
            // series.
            for (Comb& c : combs[ch])
                sum += combRun(c, in, feedback, dampFactor);
            for (Allpass& a : allpasses[ch])
                sum = allpassRun(a, sum);
            out[ch] = sum;
        }
        output.left[i] += wet * out[0];
        output.right[i] += wet * out[1];
    }
}

std::vector<float> duckingCurve(long frames, const std::vector<KickMark>& kicks,
                                double releaseSec) {
    std::vector<float> curve(size_t(frames), 0.0f);
    // Each kick rises linearly over 4 ms to its strength, then decays with time constant
    // releaseSec. The span of six time constants is counted from the kick itself; with releaseSec
    // 0.1 it lasts 0.6 s and ends near exp(-6), about 0.25% of the strength.
    const long rise = long(0.004 * sampleRate);
    const long span = long(6.0 * releaseSec * sampleRate);
    for (const KickMark& kick : kicks) {
        for (long i = 0; i < span; i++) {
            long frame = kick.frame + i;
            if (frame < 0 || frame >= frames) continue;
            double shape = i < rise ? double(i) / rise
                                    : std::exp(-double(i - rise) / (releaseSec * sampleRate));
            float value = float(kick.strength * shape);
            // Overlapping kicks take the maximum rather than the sum, so the curve never exceeds
            // the strongest kick covering a frame.
            curve[size_t(frame)] = std::max(curve[size_t(frame)], value);
        }
    }
    return curve;
}

void duckApply(Stereo& buffer, const std::vector<float>& curve, float depth) {
    long frames = std::min(stereoFrames(buffer), long(curve.size()));
    for (long i = 0; i < frames; i++) {
        // With depth 0.5 a curve value of 1 halves the signal; a depth × curve above 1 would flip
        // its sign.
        float gain = 1.0f - depth * curve[size_t(i)];
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

void gainRamp(Stereo& buffer, long from, long to, float gainFrom, float gainTo, bool holdAfter) {
    long frames = stereoFrames(buffer);
    // Frames before `from` are untouched. After `to`, frames are held at gainTo only with
    // holdAfter. For from 0, to 100 and gains 1 to 0, frame 50 gets 0.5. When from equals to,
    // every frame takes the i >= to branch, so no division by zero occurs.
    long end = holdAfter ? frames : std::min(to, frames);
    for (long i = std::max(from, 0L); i < end; i++) {
        float gain =
            i >= to ? gainTo : gainFrom + (gainTo - gainFrom) * float(i - from) / float(to - from);
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

void lowpassSweep(Stereo& buffer, long from, long to, double hzFrom, double hzTo) {
    lowpassAutomate(buffer, from, to, [&](long frame) {
        // The cutoff moves geometrically: halfway from 200 Hz to 3200 Hz is 200 × 16^0.5 = 800 Hz.
        // hzFrom must be non-zero and from must differ from to.
        return hzFrom * std::pow(hzTo / hzFrom, double(frame - from) / double(to - from));
    });
}

void lowpassAutomate(Stereo& buffer, long from, long to,
                     const std::function<double(long)>& cutoffAt) {
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    long end = std::min(to, stereoFrames(buffer));
    for (long i = std::max(from, 0L); i < end; i++) {
        double hz = cutoffAt(i);
        // The state-variable filter runs at damping 0.2 and only its low-pass output is kept;
        // frames outside [from, to) are not filtered.
        buffer.left[i] = svfRun(left, buffer.left[i], hz, 0.2).low;
        buffer.right[i] = svfRun(right, buffer.right[i], hz, 0.2).low;
    }
}

void gainAutomate(Stereo& buffer, long from, long to, const std::function<double(long)>& gainAt) {
    long end = std::min(to, stereoFrames(buffer));
    for (long i = std::max(from, 0L); i < end; i++) {
        float gain = float(gainAt(i));
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

void highpassDc(Stereo& buffer, double hz) {
    // Computes y[n] = pole · (y[n-1] + x[n] − x[n-1]), which removes the constant part of each
    // channel. A lower hz puts the pole closer to 1 and the cut lower.
    float pole = float(std::exp(-twoPi * hz / sampleRate));
    for (std::vector<float>* channel : {&buffer.left, &buffer.right}) {
        float previousIn = 0.0f, previousOut = 0.0f;
        for (float& v : *channel) {
            float out = pole * (previousOut + v - previousIn);
            previousIn = v;
            previousOut = out;
            v = out;
        }
    }
}

void limitPeaks(Stereo& buffer, float ceiling, double attackSec, double releaseSec) {
    long frames = stereoFrames(buffer);
    std::vector<float> gain(static_cast<size_t>(frames));
    for (long i = 0; i < frames; i++) {
        float peak = std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i]));
        // This is the gain that brings the louder channel of this frame down to the ceiling; a
        // peak of 2 with ceiling 1 gives 0.5.
        gain[size_t(i)] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // Recovery after a peak runs forwards, the fall before it backwards; each pass only
    // lowers the gain, so every frame stays at or below the gain its own peak needs.
    float release = float(1.0 - std::exp(-1.0 / (releaseSec * sampleRate)));
    // Each frame may climb toward 1 by the fraction `release` of the remaining gap, but never
    // above its own required gain.
    for (long i = 1; i < frames; i++) {
        float previous = gain[size_t(i - 1)];
        gain[size_t(i)] = std::min(gain[size_t(i)], previous + (1.0f - previous) * release);
    }
    float attack = float(1.0 - std::exp(-1.0 / (attackSec * sampleRate)));
    // The backward pass makes the gain start falling about attackSec before each peak, so the
    // reduction is already in place when the peak arrives.
    for (long i = frames - 2; i >= 0; i--) {
        float next = gain[size_t(i + 1)];
        gain[size_t(i)] = std::min(gain[size_t(i)], next + (1.0f - next) * attack);
    }
    // One gain for both channels keeps the stereo balance unchanged.
    for (long i = 0; i < frames; i++) {
        buffer.left[i] *= gain[size_t(i)];
        buffer.right[i] *= gain[size_t(i)];
    }
}

float peakLevel(const Stereo& buffer) {
    float peak = 0.0f;
    // This is the largest absolute sample in either channel, or 0 for an empty buffer.
    for (long i = 0; i < stereoFrames(buffer); i++)
        peak = std::max({peak, std::fabs(buffer.left[i]), std::fabs(buffer.right[i])});
    return peak;
}
