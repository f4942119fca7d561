// SPDX-License-Identifier: MIT
// Note renderers of the soundtrack. Every instrument starts from fixed oscillator
// phases or from the noise state it is handed, so a score renders the same each run.
#include "tools/soundtrack/instruments.h"

#include <algorithm>
#include <cmath>

// Truncates toward zero: 0.3 s at 44100 Hz is 13230 frames.
static long framesOf(double seconds) {
    return long(seconds * sampleRate);
}

static double seconds(long frame) {
    return double(frame) / sampleRate;
}

// Fades the last `fadeSec` of a note so that no note ends with a step.
static float tailFade(long i, long total, double fadeSec) {
    // The gain falls linearly over the last `fade` frames. With total 100 and fade 10, frame 95
    // gets 0.5 and frame 99 gets 0.1, so the final step to silence is a single fade step.
    long fade = framesOf(fadeSec);
    long left = total - i;
    return left >= fade ? 1.0f : float(left) / float(fade);
}

std::vector<float> makeKick() {
    long total = framesOf(0.3);
    std::vector<float> wave(static_cast<size_t>(total));
    // A fixed seed makes the click and knock noise identical on every call, so the cached kick
    // wave never varies.
    Noise noise{0x2545F491u};
    Svf clickFilter{0.0f, 0.0f}, knockFilter{0.0f, 0.0f};
    double phase = 0.0;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // The pitch starts at 55 + 170 + 40 = 265 Hz. The 11 ms term fades first and the 50 ms
        // term after it, leaving 55 Hz.
        double hz = 55.0 + 170.0 * std::exp(-t / 0.011) + 40.0 * std::exp(-t / 0.05);
        // The amplitude falls linearly from 1 to 0.6 over 80 ms, then decays exponentially from
        // 0.6, so it has no jump at 80 ms.
        double amp = t < 0.08 ? 1.0 - 0.4 * t / 0.08 : 0.6 * std::exp(-(t - 0.08) / 0.035);
        // The drive adds the odd harmonics (150 to 400 Hz) that small speakers can play.
        double body = std::tanh(2.6 * amp * std::sin(twoPi * phase)) / std::tanh(2.6);
        // The phase is accumulated rather than computed from t, so the falling pitch glides
        // without discontinuities.
        phase += hz / sampleRate;
        float n = noiseNext(noise);
        // Both filters take the same noise sample: a 3 ms click around 3.8 kHz and an 8 ms knock
        // around 1.4 kHz.
        double click = svfRun(clickFilter, n, 3800.0, 0.3).band * std::exp(-t / 0.003);
        double knock = svfRun(knockFilter, n, 1400.0, 0.6).band * std::exp(-t / 0.008);
        wave[size_t(i)] = float((body + 0.9 * click + 0.5 * knock) * tailFade(i, total, 0.005));
    }
    return wave;
}

void playSample(Stereo& out, long start, const std::vector<float>& wave, float gain, float pan) {
    float left, right;
    panGains(pan, left, right);
    for (size_t i = 0; i < wave.size(); i++)
        stereoAdd(out, start + long(i), gain * left * wave[i], gain * right * wave[i]);
}

void playSnare(Stereo& out, long start, float gain, Noise& noise) {
    long total = framesOf(0.35);
    Svf high{0.0f, 0.0f};
    double phaseLow = 0.0, phaseHigh = 0.0;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        double tone = 0.55 * std::sin(twoPi * phaseLow) * std::exp(-t / 0.045) +
                      0.3 * std::sin(twoPi * phaseHigh) * std::exp(-t / 0.03);
        // The low tone starts at 190 x 1.3 = 247 Hz and drops to 190 Hz within a few tens of
        // milliseconds.
        phaseLow += 190.0 * (1.0 + 0.3 * std::exp(-t / 0.01)) / sampleRate;
        phaseHigh += 335.0 / sampleRate;
        double rattle = svfRun(high, noiseNext(noise), 1800.0, 0.1).high * std::exp(-t / 0.11);
        float v = float(gain * (tone + 0.75 * rattle) * tailFade(i, total, 0.01));
        stereoAdd(out, start + i, v, v);
    }
}

// The envelope is three short noise bursts followed by a longer tail. Each channel filters its own
// noise around a slightly different centre, which gives the clap its width; noise is drawn twice
// per frame.
void playClap(Stereo& out, long start, float gain, Noise& noise) {
    long total = framesOf(0.4);
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        double env = 0.0;
        // The bursts start 9 ms apart and last 27 ms each, so they overlap. At t = 10 ms, burst 0
        // adds e^-4 and burst 1 adds e^-0.4, while burst 2 has not started yet.
        for (int burst = 0; burst < 3; burst++) {
            double s = t - 0.009 * burst;
            if (s >= 0.0 && s < 0.027) env += std::exp(-s / 0.0025);
        }
        // The tail begins as the first burst ends, at 0.8 of the burst level, and decays with a
        // 120 ms time constant.
        if (t >= 0.027) env += 0.8 * std::exp(-(t - 0.027) / 0.12);
        double fade = env * tailFade(i, total, 0.01);
        float l = svfRun(left, noiseNext(noise), 1150.0, 0.45).band;
        float r = svfRun(right, noiseNext(noise), 1250.0, 0.45).band;
        stereoAdd(out, start + i, float(gain * fade * 1.6 * l), float(gain * fade * 1.6 * r));
    }
}

// Six detuned square partials: the metallic body of hats and cymbals.
static float metalRun(Osc (&partials)[6]) {
    float sum = 0.0f;
    for (Osc& osc : partials)
        sum += oscPulse(osc, 0.5);
    // Dividing by six makes the result the average of the partials rather than their sum.
    return sum / 6.0f;
}

static void metalInit(Osc (&partials)[6], const double (&hz)[6]) {
    for (int p = 0; p < 6; p++)
        partials[p] = Osc{0.0, hz[p] / sampleRate};
}

std::vector<float> makeHat(double decaySec, Noise& noise) {
    static const double hz[6] = {317.0, 456.3, 583.7, 702.1, 891.5, 1153.9};
    Osc partials[6];
    metalInit(partials, hz);
    Svf high{0.0f, 0.0f}, air{0.0f, 0.0f};
    // The length is five decay constants, capped at one second: a decay of 0.03 gives 0.15 s and
    // 0.2 gives 1.0 s. At the end, e^-5 of the level remains, which tailFade removes.
    long total = std::min(framesOf(decaySec * 5.0), framesOf(1.0));
    std::vector<float> wave(static_cast<size_t>(total));
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        float raw = 0.6f * metalRun(partials) + 0.6f * noiseNext(noise);
        // Metal and noise are highpassed at 7.2 kHz, and a band around 10.5 kHz is then added back
        // on top for air.
        float h = svfRun(high, raw, 7200.0, 0.3).high;
        float v = 0.7f * h + 0.5f * svfRun(air, h, 10500.0, 0.4).band;
        double env =
            std::min(1.0, t / 0.0005) * std::exp(-t / decaySec) * tailFade(i, total, 0.005);
        wave[size_t(i)] = float(env * v);
    }
    return wave;
}

void playCrash(Stereo& out, long start, float gain, Noise& noise) {
    static const double hz[6] = {421.0, 563.2, 701.9, 943.4, 1187.3, 1409.6};
    Osc partials[6];
    metalInit(partials, hz);
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    long total = framesOf(2.6);
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        float metal = 0.5f * metalRun(partials);
        // The metal is shared by both channels, but each channel adds its own noise and a slightly
        // different highpass, so the crash sounds wide.
        float l = svfRun(left, metal + 0.7f * noiseNext(noise), 4800.0, 0.2).high;
        float r = svfRun(right, metal + 0.7f * noiseNext(noise), 5100.0, 0.2).high;
        // Two decays, 0.3 s and 1.1 s, make a bright hit with a long wash. The last 0.2 s of the
        // 2.6 s fades out.
        double env = std::min(1.0, t / 0.001) *
                     (0.55 * std::exp(-t / 0.3) + 0.45 * std::exp(-t / 1.1)) *
                     tailFade(i, total, 0.2);
        stereoAdd(out, start + i, float(gain * env * l), float(gain * env * r));
    }
}

void playImpact(Stereo& out, long start, float gain, Noise& noise) {
    long total = framesOf(3.0);
    Svf dark{0.0f, 0.0f};
    double phase = 0.0;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // The slow attack leaves the onset to a kick on the same beat.
        double boom = std::sin(twoPi * phase) * std::min(1.0, t / 0.012) * std::exp(-t / 0.45);
        // The boom's pitch falls from 85 Hz toward 45 Hz.
        phase += (45.0 + 40.0 * std::exp(-t / 0.12)) / sampleRate;
        double rumble =
            svfRun(dark, noiseNext(noise), 150.0 + 700.0 * std::exp(-t / 0.3), 0.1).low *
            std::exp(-t / 0.3);
        float v = float(gain * (boom + 0.8 * rumble) * tailFade(i, total, 0.3));
        stereoAdd(out, start + i, v, v);
    }
}

void playRiser(Stereo& out, long start, long length, float gain, Noise& noise) {
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    for (long i = 0; i < length; i++) {
        // When length is 0 the loop never runs, so this division is never by zero.
        double x = double(i) / double(length);
        // The centre rises exponentially from 250 Hz at x = 0 toward 250 x 40 = 10 kHz at the end.
        // The right channel sits 7% higher, and the level grows as x squared.
        double hz = 250.0 * std::pow(40.0, x);
        double amp = gain * x * x * tailFade(i, length, 0.01);
        float l = svfRun(left, noiseNext(noise), hz, 0.55).band;
        float r = svfRun(right, noiseNext(noise), hz * 1.07, 0.55).band;
        stereoAdd(out, start + i, float(amp * l), float(amp * r));
    }
}

void playFall(Stereo& out, long start, long length, float gain, Noise& noise) {
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    for (long i = 0; i < length; i++) {
        double x = double(i) / double(length);
        // The cutoff falls exponentially from 9 kHz toward 200 Hz. The level falls as (1 - x)
        // squared after a 5 ms fade-in of 220 frames that stops a click at the start.
        double hz = 9000.0 * std::pow(200.0 / 9000.0, x);
        double amp = gain * (1.0 - x) * (1.0 - x) * std::min(1.0, double(i) / framesOf(0.005));
        float l = svfRun(left, noiseNext(noise), hz, 0.3).low;
        float r = svfRun(right, noiseNext(noise), hz, 0.3).low;
        stereoAdd(out, start + i, float(amp * l), float(amp * r));
    }
}

void playShapedNoise(Stereo& out, long start, const std::vector<float>& shape, float gain,
                     double centreHz, Noise& noise) {
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    for (size_t i = 0; i < shape.size(); i++) {
        float l = svfRun(left, noiseNext(noise), centreHz, 0.3).band;
        // The right channel's band sits 12% above the left's, so the two channels decorrelate.
        float r = svfRun(right, noiseNext(noise), centreHz * 1.12, 0.3).band;
        stereoAdd(out, start + long(i), gain * shape[i] * l, gain * shape[i] * r);
    }
}

void playBass(Stereo& out, long start, long length, int note, float gain, double bright) {
    // The two saws are detuned by +/-0.07 semitone and start half a cycle apart; the sub sits one
    // octave below.
    Osc a{0.0, noteHz(note + 0.07) / sampleRate};
    Osc b{0.5, noteHz(note - 0.07) / sampleRate};
    Osc sub{0.0, noteHz(note - 12) / sampleRate};
    Svf filter{0.0f, 0.0f};
    double gate = seconds(length);
    // Frames continue 80 ms past the gate so the release can finish.
    long total = length + framesOf(0.08);
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        double amp = envAdsr(t, gate, 0.002, 0.12, 0.85, 0.012);
        float raw = 0.5f * (oscSaw(a) + oscSaw(b));
        // With `bright` 0 the cutoff stays at 220 Hz. With `bright` 1 it starts at 3320 Hz and
        // settles to 720 Hz with a 45 ms time constant.
        double cutoff = 220.0 + bright * (500.0 + 2600.0 * std::exp(-t / 0.045));
        // Soft saturation keeps the line's harmonics up to about 1 kHz on small speakers;
        // the sub an octave down is only a little weight beneath them.
        float mid = float(std::tanh(1.8 * svfRun(filter, raw, cutoff, 0.35).low) / std::tanh(1.8));
        float v = 0.9f * mid + 0.2f * oscSine(sub);
        v *= float(gain * amp);
        stereoAdd(out, start + i, v, v);
    }
}

void playSub(Stereo& out, long start, long length, int note, float gain) {
    Osc osc{0.0, noteHz(note) / sampleRate};
    double gate = seconds(length);
    long total = length + framesOf(0.3);
    for (long i = 0; i < total; i++) {
        float v = float(gain * envAdsr(seconds(i), gate, 0.005, 1.0, 1.0, 0.05)) * oscSine(osc);
        stereoAdd(out, start + i, v, v);
    }
}

void playAcid(Stereo& out, long start, long length, int note, float gain, double cutoffHz,
              double resonance, bool accent) {
    Osc osc{0.0, noteHz(note) / sampleRate};
    Ladder filter{{0.0f, 0.0f, 0.0f, 0.0f}};
    double gate = seconds(length);
    // The cutoff starts at (1 + sweep) times the resting value: six times for an accent, 3.5 times
    // otherwise. A cutoffHz of 400 therefore starts an accent at 2400 Hz, and accents also play
    // 1.25 times louder.
    double sweep = accent ? 5.0 : 2.5;
    double decay = accent ? 0.14 : 0.08;
    long total = length + framesOf(0.06);
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        double cutoff = cutoffHz * (1.0 + sweep * std::exp(-t / decay));
        float v = ladderRun(filter, 0.8f * oscSaw(osc), cutoff, resonance);
        v *= float(gain * (accent ? 1.25 : 1.0) * envAdsr(t, gate, 0.002, 0.2, 0.9, 0.008));
        stereoAdd(out, start + i, v, v);
    }
}

// Seven saws per note, spread in pitch (cents) and across the stereo field.
static const double sawDetune[7] = {-17.0, -11.0, -5.0, 0.0, 5.0, 11.0, 17.0};
static const float sawPan[7] = {-0.9f, 0.7f, -0.5f, 0.0f, 0.5f, -0.7f, 0.9f};

struct SawStack {
    std::vector<Osc> oscs;
    std::vector<float> left;
    std::vector<float> right;
};

static SawStack sawStackMake(const std::vector<int>& notes, Noise& noise) {
    SawStack stack;
    for (int note : notes) {
        for (int s = 0; s < 7; s++) {
            // This maps a noise sample in [-1, 1] to a start phase in [0, 1]. Random phases keep
            // the saws from lining up, and because the noise state comes from the caller, each
            // render still repeats exactly.
            double phase = 0.5 * (double(noiseNext(noise)) + 1.0);
            stack.oscs.push_back(Osc{phase, noteHz(note + sawDetune[s] / 100.0) / sampleRate});
            float l, r;
            panGains(sawPan[s], l, r);
            stack.left.push_back(l);
            stack.right.push_back(r);
        }
    }
    // Uncorrelated saws add up in power: scaled so the stack is as loud as one saw.
    float scale = 1.0f / std::sqrt(float(stack.oscs.size()));
    // Three notes make 21 saws, each scaled by 1/sqrt(21), about 0.218.
    for (size_t s = 0; s < stack.oscs.size(); s++) {
        stack.left[s] *= scale;
        stack.right[s] *= scale;
    }
    return stack;
}

// Each output channel is the sum of every saw times that saw's own pan gain.
static void sawStackRun(SawStack& stack, float& left, float& right) {
    left = 0.0f;
    right = 0.0f;
    for (size_t s = 0; s < stack.oscs.size(); s++) {
        float v = oscSaw(stack.oscs[s]);
        left += stack.left[s] * v;
        right += stack.right[s] * v;
    }
}

void playPad(Stereo& out, long start, long length, const std::vector<int>& notes, float gain,
             const PadShape& shape, Noise& noise) {
    SawStack stack = sawStackMake(notes, noise);
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    double gate = seconds(length);
    // The render runs four release times past the gate so the tail can die away before tailFade
    // ends it.
    long total = length + framesOf(4.0 * shape.release);
    // The cutoff glides exponentially: one constant factor per frame over the gate.
    double glide = std::pow(shape.cutoffTo / shape.cutoffFrom, 1.0 / double(std::max(length, 1L)));
    double cutoff = shape.cutoffFrom;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // The factor is applied on frames 1 to length, so the cutoff reaches cutoffTo at the
        // gate's end and holds there through the release.
        if (i > 0 && i <= length) cutoff *= glide;
        float l, r;
        sawStackRun(stack, l, r);
        double amp = gain * envAdsr(t, gate, shape.attack, 1.0, 1.0, shape.release) *
                     tailFade(i, total, 0.02);
        stereoAdd(out, start + i, float(amp * svfRun(left, l, cutoff, 0.15).low),
                  float(amp * svfRun(right, r, cutoff, 0.15).low));
    }
}

void playStab(Stereo& out, long start, const std::vector<int>& notes, float gain, double bright,
              float pan, Noise& noise) {
    SawStack stack = sawStackMake(notes, noise);
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    float panLeft, panRight;
    panGains(pan, panLeft, panRight);
    long total = framesOf(0.6);
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // With `bright` 0 the cutoff is 500 Hz. With `bright` 1 it starts at 7300 Hz and settles
        // to 1300 Hz.
        double cutoff = 500.0 + bright * (800.0 + 6000.0 * std::exp(-t / 0.09));
        float l, r;
        sawStackRun(stack, l, r);
        // The gate is fixed at 50 ms whatever the notes, so every stab is a short hit inside its
        // 0.6 s.
        double amp = gain * envAdsr(t, 0.05, 0.003, 0.12, 0.35, 0.12) * tailFade(i, total, 0.02);
        stereoAdd(out, start + i, float(amp * panLeft * svfRun(left, l, cutoff, 0.2).low),
                  float(amp * panRight * svfRun(right, r, cutoff, 0.2).low));
    }
}

void playLead(Stereo& out, long start, long length, int note, float gain) {
    Osc a{0.0, 0.0}, b{0.3, 0.0}, sub{0.0, 0.0};
    Svf left{0.0f, 0.0f}, right{0.0f, 0.0f};
    double gate = seconds(length);
    long total = length + framesOf(0.5);
    double stepA = noteHz(note + 0.06) / sampleRate;
    double stepB = noteHz(note - 0.06) / sampleRate;
    double stepSub = noteHz(note - 12.0) / sampleRate;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // Vibrato is absent for 150 ms, then deepens over 200 ms to 0.12 semitone at 5.3 Hz.
        double depth = t < 0.15 ? 0.0 : std::min(1.0, (t - 0.15) / 0.2) * 0.12;
        // Semitones are converted to a frequency ratio: a depth of 0.12 swings the pitch by about
        // +/-0.7%. The base steps stay fixed, and each frame rescales them.
        double bend = std::exp2(depth * std::sin(twoPi * 5.3 * t) / 12.0);
        a.step = stepA * bend;
        b.step = stepB * bend;
        sub.step = stepSub * bend;
        float sa = oscSaw(a), sb = oscSaw(b), ss = oscPulse(sub, 0.5);
        double cutoff = 1400.0 + 4200.0 * std::exp(-t / 0.18);
        // The two saws are weighted oppositely in each channel, which spreads the lead across the
        // stereo field.
        float l = svfRun(left, 0.55f * sa + 0.45f * sb + 0.25f * ss, cutoff, 0.2).low;
        float r = svfRun(right, 0.45f * sa + 0.55f * sb + 0.25f * ss, cutoff, 0.2).low;
        double amp = gain * envAdsr(t, gate, 0.004, 0.25, 0.7, 0.08) * tailFade(i, total, 0.01);
        stereoAdd(out, start + i, float(amp * l), float(amp * r));
    }
}

void playPluck(Stereo& out, long start, int note, float gain, float pan, double bright) {
    Osc a{0.0, noteHz(note) / sampleRate}, b{0.25, noteHz(note + 0.08) / sampleRate};
    Svf filter{0.0f, 0.0f};
    float left, right;
    panGains(pan, left, right);
    long total = framesOf(0.7);
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // The filter opens to 300 + 5000 x `bright` Hz at the pluck and closes toward 300 Hz with
        // a 60 ms time constant.
        double cutoff = 300.0 + bright * 5000.0 * std::exp(-t / 0.06);
        float v = svfRun(filter, 0.6f * oscSaw(a) + 0.4f * oscPulse(b, 0.3), cutoff, 0.3).low;
        double amp =
            gain * std::min(1.0, t / 0.001) * std::exp(-t / 0.16) * tailFade(i, total, 0.02);
        stereoAdd(out, start + i, float(amp * left * v), float(amp * right * v));
    }
}

void playBell(Stereo& out, long start, int note, float gain, float pan) {
    double hz = noteHz(note);
    float left, right;
    panGains(pan, left, right);
    long total = framesOf(3.5);
    double carrier = 0.0, modulator = 0.0, shimmer = 0.0;
    for (long i = 0; i < total; i++) {
        double t = seconds(i);
        // The modulation index falls from 1.9 to 0.3, so the bell starts bright and mellows as it
        // rings. The modulator runs at 3.5 times the carrier, and a faint partial at 4.02 times
        // adds shimmer.
        double index = 1.6 * std::exp(-t / 0.5) + 0.3;
        double v = std::sin(twoPi * carrier + index * std::sin(twoPi * modulator)) +
                   0.2 * std::sin(twoPi * shimmer) * std::exp(-t / 0.3);
        carrier += hz / sampleRate;
        modulator += 3.5 * hz / sampleRate;
        shimmer += 4.02 * hz / sampleRate;
        double amp = gain * std::min(1.0, t / 0.002) * std::exp(-t / 1.1) * tailFade(i, total, 0.1);
        stereoAdd(out, start + i, float(amp * left * v), float(amp * right * v));
    }
}
