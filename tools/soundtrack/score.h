// SPDX-License-Identifier: MIT
// The composition of the show's soundtrack: the beat grid shared with the show's clock,
// the beats on which the strobe flashes, and the notes of every section.
#pragma once
#include "core/script.h"
#include "tools/soundtrack/effects.h"
#include "tools/soundtrack/synth.h"

#include <vector>

// The tempo exactly as the show's clock holds it (the script's); beat 0 falls on time 0.
constexpr double beatsPerMinute = double(scriptBeatsPerMinute);
constexpr int beatsPerUnit = scriptBeatsPerUnit;
// The file runs on past the end of the script for the tail of the reverb.
constexpr double tailSeconds = 2.5;

// The beat at which the script ends (unit 34).
double lastBeat();
// The beat at which the picture starts its fade to black (unit 32): the start of the
// script's first stretch that fades out.
double fadeBeat();

// The frame nearest to the start of `beat` (fractions allowed).
long beatFrame(double beat);
// Length of the piece in frames.
long soundtrackFrames();
// The beats of one strobe period (0 to 31, two units) on which the show's strobe
// flashes: strobeEnvelope grows at least 1.5-fold within the quarter beat after them.
std::vector<int> strobeFlashBeats();

// The instrument groups of the piece before mixing, each as long as the piece.
struct Score {
    Stereo kick;   // the kick alone, dry
    Stereo drums;  // snare, clap, hats and cymbals
    Stereo bass;   // bass lines, ducked under the kick
    Stereo pads;   // chords, ducked and roomy
    Stereo leads;  // lead, plucks, bells and stabs, with echo
    Stereo sweeps; // risers, impacts and noise
    std::vector<KickMark> kicks;
};

// The level of the section that holds `beat`, in dB below the loudest (0 or less).
double sectionLevelDb(double beat);

// Writes every section of the piece into a fresh score.
Score composeScore();
