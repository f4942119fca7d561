// SPDX-License-Identifier: MIT
// The instruments of the soundtrack: drums, bass, pads, leads and noise effects, each
// rendered as one note into a stereo buffer from a start frame.
#pragma once
#include "tools/soundtrack/synth.h"

#include <vector>

// The kick: a driven sine falling from about 265 Hz to 55 Hz with a click and a knock
// in the 1 to 5 kHz band, 0.3 s, peak about 1. It starts at its first frame from silence, so the
// onset is that frame.
std::vector<float> makeKick();
// Adds a mono recording x gain at `pan` (-1 left .. 1 right).
void playSample(Stereo& out, long start, const std::vector<float>& wave, float gain, float pan);

void playSnare(Stereo& out, long start, float gain, Noise& noise);
void playClap(Stereo& out, long start, float gain, Noise& noise);
// A hi-hat, peak about 1; `decaySec` about 0.03 for closed, 0.2 for open.
std::vector<float> makeHat(double decaySec, Noise& noise);
void playCrash(Stereo& out, long start, float gain, Noise& noise);
// A low boom with a burst of dark noise, for section starts.
void playImpact(Stereo& out, long start, float gain, Noise& noise);
// Noise whose band rises over `length` frames and grows to `gain` at the end.
void playRiser(Stereo& out, long start, long length, float gain, Noise& noise);
// Noise that starts at `gain` and darkens and fades over `length` frames.
void playFall(Stereo& out, long start, long length, float gain, Noise& noise);
// Band-passed noise whose amplitude is gain x shape[i] for frame start + i.
void playShapedNoise(Stereo& out, long start, const std::vector<float>& shape, float gain,
                     double centreHz, Noise& noise);

// Offbeat bass: two detuned saws through a saturating lowpass that opens with `bright`
// in [0, 1], over a quiet sub sine an octave below. `length` is the gate in frames.
void playBass(Stereo& out, long start, long length, int note, float gain, double bright);
// A pure sine sub bass.
void playSub(Stereo& out, long start, long length, int note, float gain);
// Squelching resonant bass; `cutoffHz` is the resting cutoff, accents open it wider.
void playAcid(Stereo& out, long start, long length, int note, float gain, double cutoffHz,
              double resonance, bool accent);

// How a pad chord sounds: envelope times in seconds and a lowpass whose cutoff moves
// exponentially from `cutoffFrom` to `cutoffTo` over the gate.
struct PadShape {
    double attack;
    double release;
    double cutoffFrom;
    double cutoffTo;
};
// A wide chord of seven detuned saws per note.
void playPad(Stereo& out, long start, long length, const std::vector<int>& notes, float gain,
             const PadShape& shape, Noise& noise);
// A short bright chord hit of the same saws; `bright` in [0, 1], `pan` -1 .. 1.
void playStab(Stereo& out, long start, const std::vector<int>& notes, float gain, double bright,
              float pan, Noise& noise);
// The lead: detuned saws with a sub pulse, delayed vibrato and a bright lowpass.
void playLead(Stereo& out, long start, long length, int note, float gain);
// A short plucked saw for arpeggios.
void playPluck(Stereo& out, long start, int note, float gain, float pan, double bright);
// A glassy two-operator FM bell with a long ring.
void playBell(Stereo& out, long start, int note, float gain, float pan);
