// SPDX-License-Identifier: MIT
// The notes of the soundtrack, section by section along the show's script. Times are
// in beats (sixteen to a timeline unit); every section starts where a segment starts.
#include "tools/soundtrack/score.h"

#include "core/script.h"
#include "tools/soundtrack/instruments.h"

#include <algorithm>
#include <cmath>
#include <utility>

long beatFrame(double beat) {
    return std::lround(beat * 60.0 / beatsPerMinute * sampleRate);
}

double lastBeat() {
    return double(scriptEnd) * beatsPerUnit;
}

double fadeBeat() {
    for (const ScriptStretch& stretch : scriptStretches)
        if (stretch.factors & factorFadeOut) return double(stretch.start) * beatsPerUnit;
    return lastBeat();
}

long soundtrackFrames() {
    return beatFrame(lastBeat()) + long(tailSeconds * sampleRate);
}

std::vector<int> strobeFlashBeats() {
    std::vector<int> beats;
    for (int k = 0; k < 2 * beatsPerUnit; k++) {
        double now = strobeEnvelope(float(double(k) / beatsPerUnit));
        double later = strobeEnvelope(float((k + 0.25) / beatsPerUnit));
        if (later >= 1.5 * now) beats.push_back(k);
    }
    return beats;
}

// The harmony: A minor with its relatives, the borrowed E major before returns, and
// the whole key a tone higher for the last climb.
enum Chord { chordAm, chordF, chordC, chordG, chordE, chordAmAdd9, chordDm };
static const std::vector<int> voicings[] = {
    {57, 60, 64, 69}, {57, 60, 65, 69},     {55, 60, 64, 67}, {55, 59, 62, 67},
    {56, 59, 64, 68}, {57, 64, 69, 71, 72}, {57, 62, 65, 69},
};
static const int roots[] = {45, 41, 48, 43, 40, 45, 38};

// Progressions with their chord length in beats and their transposition in semitones.
// Every section of the groove has its own, and none loops for more than 12 bars, so
// the harmony keeps moving with the picture.
struct Progression {
    std::vector<Chord> chords;
    double beatsPerChord;
    int transpose;
};
static const Progression progMain{{chordAm, chordF, chordC, chordG}, 4.0, 0};
static const Progression progCaptions{{chordAm, chordF, chordC, chordG, chordAm, chordF, chordC,
                                       chordG, chordAm, chordF, chordC, chordG, chordF, chordG,
                                       chordE, chordE},
                                      4.0,
                                      0};
static const Progression progTank{{chordAm, chordG, chordF, chordE, chordAm, chordG, chordF, chordE,
                                   chordAm, chordG, chordF, chordE, chordDm, chordF, chordE,
                                   chordE},
                                  4.0,
                                  0};
static const Progression progTheme{
    {chordAm, chordF, chordC, chordG, chordAm, chordF, chordG, chordE}, 4.0, 0};
static const Progression progLift{
    {chordAm, chordF, chordC, chordG, chordAm, chordF, chordG, chordE}, 4.0, 2};
static const Progression progBreak{
    {chordF, chordG, chordAm, chordAm, chordF, chordG, chordE, chordE}, 8.0, 0};
static const Progression progOpeningSwells{{chordAm, chordF, chordC, chordE}, 8.0, 0};
static const Progression progStrobeSwells{{chordDm, chordF, chordG, chordE}, 8.0, 0};
static const Progression progAcid{{chordAm, chordAm, chordAm, chordAm, chordDm, chordDm, chordAm,
                                   chordAm, chordF, chordF, chordE, chordE},
                                  4.0,
                                  0};

static Chord chordAt(const Progression& prog, double origin, double beat) {
    long step = long(std::floor((beat - origin) / prog.beatsPerChord + 1e-9));
    long count = long(prog.chords.size());
    return prog.chords[size_t(((step % count) + count) % count)];
}

static std::vector<int> chordNotes(const Progression& prog, double origin, double beat) {
    std::vector<int> notes = voicings[chordAt(prog, origin, beat)];
    for (int& note : notes)
        note += prog.transpose;
    return notes;
}

static int chordRoot(const Progression& prog, double origin, double beat) {
    return roots[chordAt(prog, origin, beat)] + prog.transpose;
}

// The hook: eight bars over progTheme, in 3-3-2 eighths.
struct Note {
    double beat;
    double length;
    int note;
};
static const Note theme[] = {
    {0, 1.5, 69},  {1.5, 1.5, 76},  {3, 0.5, 74},  {3.5, 0.5, 76},  {4, 1.5, 72},  {5.5, 1.5, 69},
    {7, 0.5, 67},  {7.5, 0.5, 69},  {8, 1.5, 76},  {9.5, 1.5, 79},  {11, 0.5, 77}, {11.5, 0.5, 76},
    {12, 1.5, 74}, {13.5, 1.5, 71}, {15, 0.5, 72}, {15.5, 0.5, 74}, {16, 1.5, 69}, {17.5, 1.5, 76},
    {19, 0.5, 74}, {19.5, 0.5, 76}, {20, 1.5, 81}, {21.5, 1.5, 79}, {23, 0.5, 77}, {23.5, 0.5, 76},
    {24, 1.5, 74}, {25.5, 1.5, 79}, {27, 0.5, 77}, {27.5, 0.5, 76}, {28, 2.0, 76}, {30, 1.0, 71},
    {31, 1.0, 68},
};

// The squelching line of the acid section: semitones above A2 per sixteenth; -1 rests.
static const int acidSteps[16] = {0, 0, 12, -1, 0, 3, 0, 12, 0, -1, 7, 0, 10, 0, 12, 3};
static const bool acidAccents[16] = {true,  false, false, false, false, false, true,  false,
                                     false, false, false, false, true,  false, false, false};

namespace {
// The score being written, with the shared drum recordings and the noise source.
struct Arranger {
    Score score;
    std::vector<float> kickWave;
    std::vector<float> closedHats[4];
    std::vector<float> openHats[2];
    int hatCount;
    Noise noise;
};
} // namespace

static long beatLength(double beats) {
    return beatFrame(beats) - beatFrame(0.0);
}

static double unitsAtFrame(long frame) {
    return double(frame) / sampleRate * beatsPerMinute / 60.0 / beatsPerUnit;
}

static void kick(Arranger& a, double beat, float gain) {
    playSample(a.score.kick, beatFrame(beat), a.kickWave, gain, 0.0f);
    a.score.kicks.push_back(KickMark{beatFrame(beat), std::min(gain, 1.0f)});
}

static void crash(Arranger& a, double beat, float gain) {
    playCrash(a.score.drums, beatFrame(beat), gain, a.noise);
}

static void impact(Arranger& a, double beat, float gain) {
    playImpact(a.score.sweeps, beatFrame(beat), gain, a.noise);
}

static void riser(Arranger& a, double from, double to, float gain) {
    playRiser(a.score.sweeps, beatFrame(from), beatLength(to - from), gain, a.noise);
}

static void fourOnTheFloor(Arranger& a, double from, double to, float gain) {
    for (double b = from; b < to; b += 1.0)
        kick(a, b, gain);
}

// Claps on the second and fourth beat of every bar that starts at `from`.
static void backbeat(Arranger& a, double from, double to, float gain) {
    for (double b = from + 1.0; b < to; b += 2.0)
        playClap(a.score.drums, beatFrame(b), gain, a.noise);
}

// Closed hats on sixteenths (accented offbeats) or on offbeat eighths only; the hits
// take turns among a few recordings so that no two neighbours are identical.
static void hats(Arranger& a, double from, double to, float gain, bool sixteenths) {
    for (double b = from; b < to; b += 0.25) {
        double within = b - std::floor(b);
        if (!sixteenths && within != 0.5) continue;
        float accent = within == 0.5 ? 1.0f : within == 0.0 ? 0.45f : 0.65f;
        float pan = within == 0.25 ? -0.3f : within == 0.75 ? 0.3f : 0.1f;
        playSample(a.score.drums, beatFrame(b), a.closedHats[a.hatCount++ % 4], gain * accent, pan);
    }
}

static void openHats(Arranger& a, double from, double to, float gain) {
    for (double b = from + 0.5; b < to; b += 1.0)
        playSample(a.score.drums, beatFrame(b), a.openHats[a.hatCount++ % 2], gain, -0.15f);
}

// A snare roll whose hits come every `step` beats and grow from `gainFrom` to `gainTo`.
static void snareRoll(Arranger& a, double from, double to, double step, float gainFrom,
                      float gainTo) {
    for (double b = from; b < to - 1e-9; b += step) {
        float x = float((b - from) / (to - from));
        playSnare(a.score.drums, beatFrame(b), gainFrom + (gainTo - gainFrom) * x, a.noise);
    }
}

// Bass on every offbeat, and on the following sixteenth too when `gallop` is set; every
// note ends well before the next beat so that the kick lands in a clear low end.
static void bassLine(Arranger& a, double from, double to, const Progression& prog, double origin,
                     float gain, double brightFrom, double brightTo, bool gallop) {
    for (double b = from; b < to; b += 1.0) {
        int root = chordRoot(prog, origin, b);
        double bright = brightFrom + (brightTo - brightFrom) * (b - from) / (to - from);
        if (gallop) {
            playBass(a.score.bass, beatFrame(b + 0.5), beatLength(0.2), root, gain, bright);
            playBass(a.score.bass, beatFrame(b + 0.75), beatLength(0.1), root + 12, 0.8f * gain,
                     bright);
        } else {
            playBass(a.score.bass, beatFrame(b + 0.5), beatLength(0.32), root, gain, bright);
        }
    }
}

// One pad chord per chord of `prog`, the cutoff opening from `hzFrom` to `hzTo` across
// [from, to).
static void padLine(Arranger& a, double from, double to, const Progression& prog, double origin,
                    float gain, double hzFrom, double hzTo, double attack, double release) {
    for (double b = from; b < to - 1e-9; b += prog.beatsPerChord) {
        double end = std::min(b + prog.beatsPerChord, to);
        auto hzAt = [&](double beat) {
            return hzFrom * std::pow(hzTo / hzFrom, (beat - from) / (to - from));
        };
        PadShape shape{attack, release, hzAt(b), hzAt(end)};
        playPad(a.score.pads, beatFrame(b), beatLength(end - b) - beatLength(0.05),
                chordNotes(prog, origin, b), gain, shape, a.noise);
    }
}

// The hook's notes with beats in [fromBeat, toBeat), from `start`, `stretch` times slower.
static void themeLine(Arranger& a, double start, double fromBeat, double toBeat, int transpose,
                      float gain, double stretch) {
    for (const Note& n : theme) {
        if (n.beat < fromBeat || n.beat >= toBeat) continue;
        double at = start + (n.beat - fromBeat) * stretch;
        playLead(a.score.leads, beatFrame(at), beatLength(0.85 * n.length * stretch),
                 n.note + transpose, gain);
    }
}

// Sixteenth-note arpeggio over the chord tones an octave up.
static void arpeggio(Arranger& a, double from, double to, const Progression& prog, double origin,
                     float gain, double bright) {
    static const int order[8] = {0, 1, 2, 3, 1, 2, 3, 2};
    int step = 0;
    for (double b = from; b < to; b += 0.25, step++) {
        std::vector<int> chord = chordNotes(prog, origin, b);
        int note = chord[size_t(order[step % 8]) % chord.size()] + 12;
        float accent = step % 4 == 2 ? 1.0f : 0.7f;
        playPluck(a.score.leads, beatFrame(b), note, gain * accent, step % 2 ? 0.45f : -0.45f,
                  bright);
    }
}

// Band-passed noise that flashes with the strobe: amplitude min(1, strobeEnvelope / scale).
static void strobeNoise(Arranger& a, double from, double to, float gain, double scale, double hz) {
    long start = beatFrame(from);
    std::vector<float> shape(size_t(beatFrame(to) - start));
    for (size_t i = 0; i < shape.size(); i++) {
        double envelope = strobeEnvelope(float(unitsAtFrame(start + long(i))));
        shape[i] = float(std::min(1.0, envelope / scale));
    }
    playShapedNoise(a.score.sweeps, start, shape, gain, hz, a.noise);
}

// The strobe's highest value over a period, reached on its last swell.
static const double strobePeak = 6.52;

// Chords over one strobe period [from, from + 32) whose level follows the light: the
// square root of strobeEnvelope / strobePeak, so each swell over beats 5 to 7 of an
// eight-beat group is heard rising and falling, louder group by group.
static void strobeSwells(Arranger& a, double from, const Progression& prog, float gain,
                         double hzFrom, double hzTo) {
    long start = beatFrame(from);
    Stereo swell = stereoMake(beatLength(32.0) + long(1.0 * sampleRate));
    for (double b = from; b < from + 32.0 - 1e-9; b += prog.beatsPerChord) {
        double x = (b - from) / 32.0;
        PadShape shape{0.02, 0.25, hzFrom * std::pow(hzTo / hzFrom, x),
                       hzFrom * std::pow(hzTo / hzFrom, x + prog.beatsPerChord / 32.0)};
        playPad(swell, beatFrame(b) - start, beatLength(prog.beatsPerChord) - beatLength(0.05),
                chordNotes(prog, from, b), 1.0f, shape, a.noise);
    }
    gainAutomate(swell, 0, stereoFrames(swell), [&](long frame) {
        double units = std::min(unitsAtFrame(start + frame), unitsAtFrame(beatFrame(from + 32.0)));
        return std::sqrt(std::min(1.0, strobeEnvelope(float(units)) / strobePeak));
    });
    stereoMixInto(a.score.pads, swell, start, gain);
}

// The strobe's kicks: on the flash beats of [from, from + 32), louder in each half unit
// as the flashes grow, the largest flash of each half unit the loudest.
static void strobeKicks(Arranger& a, double from, const float (&halfGains)[4]) {
    for (int k : strobeFlashBeats()) {
        float accent = k % 8 == 5 ? 1.0f : k % 8 == 4 ? 0.92f : 0.84f;
        kick(a, from + k, halfGains[k / 8] * accent);
    }
}

// Units 0 to 2: the box grid under the strobe; kicks where it flashes, chords that
// swell with its light.
static void sectionStrobeOpening(Arranger& a) {
    static const float gains[4] = {0.5f, 0.65f, 0.82f, 1.0f};
    strobeKicks(a, 0.0, gains);
    strobeNoise(a, 0.0, 32.0, 0.08f, 1.0, 2800.0);
    strobeSwells(a, 0.0, progOpeningSwells, 0.75f, 700.0, 3000.0);
    for (double b : {0.0, 8.0, 16.0, 24.0})
        playBell(a.score.leads, beatFrame(b), b < 16.0 ? 81 : 76, 0.07f,
                 b == 8.0 || b == 24.0 ? 0.5f : -0.5f);
    riser(a, 24.0, 32.0, 0.15f);
}

// Units 2 to 6: the box grid with the logo and title captions, the width warp last.
static void sectionCaptions(Arranger& a) {
    crash(a, 32.0, 0.3f);
    impact(a, 32.0, 0.45f);
    fourOnTheFloor(a, 32.0, 94.0, 1.0f);
    hats(a, 32.0, 48.0, 0.12f, false);
    hats(a, 48.0, 88.0, 0.12f, true);
    openHats(a, 64.0, 88.0, 0.09f);
    arpeggio(a, 48.0, 64.0, progCaptions, 32.0, 0.08f, 0.3);
    backbeat(a, 64.0, 88.0, 0.45f);
    bassLine(a, 32.0, 92.0, progCaptions, 32.0, 0.42f, 0.2, 0.9, false);
    padLine(a, 32.0, 96.0, progCaptions, 32.0, 0.3f, 350.0, 4000.0, 0.3, 0.5);
    // "SIGNAL RED": the first half of the hook under the title.
    crash(a, 64.0, 0.3f);
    impact(a, 64.0, 0.35f);
    themeLine(a, 64.0, 0.0, 16.0, 0, 0.22f, 1.0);
    arpeggio(a, 80.0, 92.0, progCaptions, 32.0, 0.11f, 0.6);
    // The width warp follows the strobe: stabs on its flashes, a roll into unit 6.
    for (int k : strobeFlashBeats()) {
        if (k < 8)
            playStab(a.score.leads, beatFrame(88.0 + k), chordNotes(progCaptions, 32.0, 88.0 + k),
                     0.3f, 0.9, 0.0f, a.noise);
    }
    snareRoll(a, 88.0, 92.0, 0.5, 0.2f, 0.4f);
    snareRoll(a, 92.0, 95.5, 0.25, 0.4f, 0.6f);
    riser(a, 88.0, 96.0, 0.3f);
}

// Units 6 to 10: the tank cut on every beat under the flickering panel; a darker
// descending progression under a dry arpeggio.
static void sectionTank(Arranger& a) {
    crash(a, 96.0, 0.35f);
    impact(a, 96.0, 0.5f);
    for (double b : {112.0, 128.0, 144.0})
        crash(a, b, 0.22f);
    fourOnTheFloor(a, 96.0, 160.0, 1.0f);
    backbeat(a, 96.0, 156.0, 0.5f);
    hats(a, 96.0, 156.0, 0.13f, true);
    bassLine(a, 96.0, 160.0, progTank, 96.0, 0.45f, 0.6, 0.8, false);
    padLine(a, 96.0, 160.0, progTank, 96.0, 0.24f, 1200.0, 2000.0, 0.05, 0.25);
    arpeggio(a, 96.0, 160.0, progTank, 96.0, 0.13f, 0.5);
}

// Units 10 to 13.5: the tank under streaks that pulse with the strobe; the hook over a
// galloping bass and open pads; 13.5 to 14 the groove stops under the rising noise.
static void sectionStreaks(Arranger& a) {
    crash(a, 160.0, 0.4f);
    impact(a, 160.0, 0.5f);
    crash(a, 192.0, 0.25f);
    fourOnTheFloor(a, 160.0, 216.0, 1.0f);
    backbeat(a, 160.0, 216.0, 0.5f);
    hats(a, 160.0, 216.0, 0.13f, true);
    openHats(a, 160.0, 216.0, 0.12f);
    bassLine(a, 160.0, 216.0, progTheme, 160.0, 0.42f, 1.0, 1.0, true);
    padLine(a, 160.0, 216.0, progTheme, 160.0, 0.28f, 3500.0, 3500.0, 0.05, 0.25);
    themeLine(a, 160.0, 0.0, 32.0, 0, 0.28f, 1.0);
    themeLine(a, 192.0, 0.0, 24.0, 0, 0.28f, 1.0);
    strobeNoise(a, 160.0, 216.0, 0.07f, 3.0, 6000.0);
    // 13.5 to 14: the held dominant sinks under the noise, a roll climbs to the break.
    crash(a, 216.0, 0.3f);
    playPad(a.score.pads, beatFrame(216.0), beatLength(7.9), voicings[chordE], 0.3f,
            PadShape{0.01, 0.4, 3000.0, 3000.0}, a.noise);
    playSub(a.score.bass, beatFrame(216.0), beatLength(7.8), roots[chordE], 0.25f);
    snareRoll(a, 216.0, 220.0, 0.5, 0.3f, 0.45f);
    snareRoll(a, 220.0, 223.75, 0.25, 0.45f, 0.55f);
    riser(a, 216.0, 224.0, 0.45f);
}

// Units 14 to 18: the glowing pistol; no drums, wide chords and bells, the hook slowed.
static void sectionGhost(Arranger& a) {
    impact(a, 224.0, 0.5f);
    crash(a, 224.0, 0.2f);
    playFall(a.score.sweeps, beatFrame(224.0), beatLength(8.0), 0.35f, a.noise);
    padLine(a, 224.0, 288.0, progBreak, 224.0, 0.32f, 700.0, 3000.0, 0.9, 1.2);
    for (double b = 224.0; b < 288.0; b += 8.0)
        playSub(a.score.bass, beatFrame(b), beatLength(7.0), chordRoot(progBreak, 224.0, b) - 12,
                0.22f);
    static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    int step = 0;
    for (double b = 232.0; b < 288.0; b += 1.0, step++) {
        std::vector<int> chord = chordNotes(progBreak, 224.0, b);
        playBell(a.score.leads, beatFrame(b), chord[size_t(order[step % 8])] + 12, 0.08f,
                 step % 2 ? 0.6f : -0.6f);
    }
    themeLine(a, 240.0, 0.0, 8.0, 0, 0.16f, 2.0);
    themeLine(a, 256.0, 16.0, 24.0, 0, 0.16f, 2.0);
    // The build back into the strobe.
    snareRoll(a, 272.0, 280.0, 1.0, 0.15f, 0.3f);
    snareRoll(a, 280.0, 284.0, 0.5, 0.3f, 0.45f);
    snareRoll(a, 284.0, 287.5, 0.25, 0.45f, 0.55f);
    hats(a, 276.0, 288.0, 0.1f, true);
    riser(a, 272.0, 288.0, 0.35f);
}

// Units 18 to 20: the chrome figure under the strobe; kicks on its flashes, chords
// swelling with its light, a clap between them.
static void sectionSilhouette(Arranger& a) {
    static const float gains[4] = {0.75f, 0.85f, 0.93f, 1.0f};
    strobeKicks(a, 288.0, gains);
    playFall(a.score.sweeps, beatFrame(288.0), beatLength(4.0), 0.35f, a.noise);
    for (double b = 288.0; b < 320.0; b += 8.0)
        playClap(a.score.drums, beatFrame(b + 2.0), 0.5f, a.noise);
    hats(a, 288.0, 320.0, 0.12f, true);
    bassLine(a, 296.0, 316.0, progStrobeSwells, 288.0, 0.42f, 0.7, 1.0, false);
    strobeSwells(a, 288.0, progStrobeSwells, 1.1f, 1200.0, 4500.0);
    strobeNoise(a, 288.0, 320.0, 0.08f, 1.0, 3500.0);
    arpeggio(a, 304.0, 316.0, progStrobeSwells, 288.0, 0.1f, 0.7);
    snareRoll(a, 316.0, 319.5, 0.25, 0.35f, 0.55f);
    riser(a, 312.0, 320.0, 0.3f);
}

// Units 20 to 22: the figure in full light; the whole hook over the full groove.
static void sectionChrome(Arranger& a) {
    crash(a, 320.0, 0.35f);
    impact(a, 320.0, 0.5f);
    crash(a, 336.0, 0.25f);
    fourOnTheFloor(a, 320.0, 352.0, 1.0f);
    backbeat(a, 320.0, 352.0, 0.5f);
    hats(a, 320.0, 352.0, 0.13f, true);
    openHats(a, 320.0, 352.0, 0.1f);
    bassLine(a, 320.0, 352.0, progTheme, 320.0, 0.42f, 1.0, 1.0, true);
    padLine(a, 320.0, 352.0, progTheme, 320.0, 0.26f, 3500.0, 3500.0, 0.05, 0.25);
    themeLine(a, 320.0, 0.0, 32.0, 0, 0.27f, 1.0);
    arpeggio(a, 336.0, 352.0, progTheme, 320.0, 0.08f, 0.7);
    riser(a, 344.0, 352.0, 0.2f);
}

// Units 22 to 25: the figure under jump cuts and a growing flicker. The groove drops to
// the kick and the acid line alone for two bars, so the turn is heard at once; then the
// drums and chords come back in and the acid opens as the flicker grows, moving with the
// chords under it.
static void sectionFigure(Arranger& a) {
    impact(a, 352.0, 0.5f);
    for (double b : {368.0, 384.0})
        crash(a, b, 0.22f);
    fourOnTheFloor(a, 352.0, 400.0, 1.0f);
    backbeat(a, 360.0, 400.0, 0.5f);
    hats(a, 360.0, 400.0, 0.14f, true);
    openHats(a, 360.0, 400.0, 0.11f);
    int step = 0;
    for (double b = 352.0; b < 400.0; b += 0.25, step++) {
        int shift = chordRoot(progAcid, 352.0, b) - roots[chordAm];
        if (shift > 6) shift -= 12;
        if (b - std::floor(b) == 0.5)
            playSub(a.score.bass, beatFrame(b), beatLength(0.35), 33 + shift, 0.08f);
        int offset = acidSteps[step % 16];
        if (offset < 0) continue;
        double x = (b - 352.0) / 60.0;
        playAcid(a.score.bass, beatFrame(b), beatLength(0.16), 57 + shift + offset,
                 float(0.55 * std::min(1.0, 0.4 + x)), 700.0 * std::pow(5.0, x), 0.55 + 0.3 * x,
                 acidAccents[step % 16]);
    }
    padLine(a, 360.0, 400.0, progAcid, 352.0, 0.3f, 1500.0, 4000.0, 0.4, 0.3);
}

// Unit 25: the pulsing boxes, the climax. After one kick the drums and the acid stop;
// the chords pulse with the boxes under the hook's opening an octave up, then the kick
// and a roll return to drive into unit 26.
static void sectionFinale(Arranger& a) {
    impact(a, 400.0, 0.6f);
    kick(a, 400.0, 1.0f);
    fourOnTheFloor(a, 408.0, 416.0, 1.0f);
    hats(a, 408.0, 416.0, 0.14f, true);
    snareRoll(a, 408.0, 416.0, 0.25, 0.3f, 0.55f);
    riser(a, 404.0, 416.0, 0.35f);
    themeLine(a, 400.0, 0.0, 8.0, 12, 0.2f, 1.0);
    // The boxes' grey pulses as (sin(16 t) + 1) / 2; so does this chord.
    long start = beatFrame(400.0);
    Stereo pulse = stereoMake(beatLength(16.0) + long(2.0 * sampleRate));
    static const Chord chords[3] = {chordAm, chordF, chordE};
    static const double starts[4] = {0.0, 8.0, 12.0, 16.0};
    for (int c = 0; c < 3; c++) {
        playPad(pulse, beatFrame(400.0 + starts[c]) - start,
                beatLength(starts[c + 1] - starts[c]) - 300, voicings[chords[c]], 0.45f,
                PadShape{0.02, 0.2, 1500.0, 6000.0}, a.noise);
        playSub(a.score.bass, beatFrame(400.0 + starts[c]),
                beatLength(starts[c + 1] - starts[c] - 0.2), roots[chords[c]] - 12, 0.2f);
    }
    gainAutomate(pulse, 0, stereoFrames(pulse), [&](long frame) {
        return 0.2 + 0.8 * (std::sin(16.0 * unitsAtFrame(start + frame)) + 1.0) * 0.5;
    });
    stereoMixInto(a.score.pads, pulse, start, 1.0f);
}

// Units 26 to 30: four scenes in turn every two beats; a chord stab on every change.
// The hook twice, the second time a tone higher.
static void sectionAlternating(Arranger& a) {
    crash(a, 416.0, 0.4f);
    impact(a, 416.0, 0.55f);
    for (double b = 432.0; b < 480.0; b += 16.0)
        crash(a, b, 0.25f);
    fourOnTheFloor(a, 416.0, 480.0, 1.0f);
    backbeat(a, 416.0, 480.0, 0.5f);
    hats(a, 416.0, 480.0, 0.14f, true);
    openHats(a, 416.0, 480.0, 0.11f);
    static const float pans[4] = {0.0f, -0.6f, 0.6f, 0.0f};
    static const double brights[4] = {0.8, 0.55, 0.7, 1.0};
    for (int half = 0; half < 2; half++) {
        const Progression& prog = half == 0 ? progTheme : progLift;
        double from = 416.0 + 32.0 * half;
        bassLine(a, from, from + 32.0, prog, from, 0.42f, 1.0, 1.0, true);
        padLine(a, from, from + 32.0, prog, from, 0.24f, 4000.0, 4000.0, 0.05, 0.25);
        for (int slot = 0; slot < 16; slot++) {
            double b = from + 2.0 * slot;
            playStab(a.score.leads, beatFrame(b), chordNotes(prog, from, b), 0.2f,
                     brights[slot % 4], pans[slot % 4], a.noise);
        }
        themeLine(a, from, 0.0, 32.0, prog.transpose, 0.26f, 1.0);
    }
    themeLine(a, 448.0, 0.0, 32.0, progLift.transpose - 12, 0.16f, 1.0);
    arpeggio(a, 448.0, 480.0, progLift, 448.0, 0.08f, 0.9);
}

// Units 30 to 32: the photograph in orbit; back in A minor, the groove thins, the chords
// breathe with the noise filter's slow swell (sin(5 t) + 1) / 2.
static void sectionOrbit(Arranger& a) {
    impact(a, 480.0, 0.5f);
    fourOnTheFloor(a, 480.0, 511.0, 0.95f);
    backbeat(a, 480.0, 496.0, 0.45f);
    hats(a, 480.0, 512.0, 0.12f, false);
    bassLine(a, 480.0, 511.0, progMain, 480.0, 0.4f, 0.8, 0.4, false);
    long start = beatFrame(480.0);
    Stereo swell = stereoMake(beatLength(32.0) + long(3.0 * sampleRate));
    for (double b = 480.0; b < 512.0; b += 4.0)
        playPad(swell, beatFrame(b) - start, beatLength(3.95), chordNotes(progMain, 480.0, b), 0.3f,
                PadShape{0.1, 0.6, 6000.0, 6000.0}, a.noise);
    lowpassAutomate(swell, 0, stereoFrames(swell), [&](long frame) {
        return 400.0 * std::pow(15.0, (std::sin(5.0 * unitsAtFrame(start + frame)) + 1.0) * 0.5);
    });
    stereoMixInto(a.score.pads, swell, start, 1.0f);
    themeLine(a, 488.0, 0.0, 8.0, 0, 0.2f, 1.0);
    themeLine(a, 496.0, 16.0, 24.0, 0, 0.18f, 1.0);
    riser(a, 504.0, 512.0, 0.25f);
}

// Units 32 to 34: the close as the picture fades: F, G, then A minor ringing out.
static void sectionClose(Arranger& a) {
    crash(a, 512.0, 0.4f);
    impact(a, 512.0, 0.55f);
    kick(a, 512.0, 1.0f);
    kick(a, 528.0, 0.8f);
    static const Chord chords[3] = {chordF, chordG, chordAmAdd9};
    static const double starts[4] = {512.0, 520.0, 528.0, 544.0};
    for (int c = 0; c < 3; c++) {
        playPad(a.score.pads, beatFrame(starts[c]), beatLength(starts[c + 1] - starts[c] - 0.1),
                voicings[chords[c]], 0.32f, PadShape{0.05, c == 2 ? 1.5 : 0.5, 3000.0, 1500.0},
                a.noise);
        playSub(a.score.bass, beatFrame(starts[c]), beatLength(starts[c + 1] - starts[c] - 0.2),
                roots[chords[c]] - 12, 0.25f);
    }
    static const Note bells[] = {
        {512, 1.5, 69},   {513.5, 1.5, 76}, {515, 0.5, 74}, {515.5, 0.5, 76}, {516, 1.5, 72},
        {517.5, 1.5, 69}, {519, 1, 67},     {520, 1.5, 74}, {521.5, 1.5, 71}, {523, 0.5, 72},
        {523.5, 0.5, 74}, {524, 2, 76},     {526, 1, 74},   {527, 1, 71},     {528, 4, 69},
        {528, 4, 76},     {528, 4, 81},
    };
    for (const Note& n : bells)
        playBell(a.score.leads, beatFrame(n.beat), n.note, 0.14f, n.note % 2 ? 0.35f : -0.35f);
}

// The level of the section that holds `beat`, in dB against the loudest: the intro,
// the break and the close stay below the drops. Steps glide over 20 ms.
double sectionLevelDb(double beat) {
    struct Step {
        double beat;
        double db;
    };
    static const Step steps[] = {
        {0.0, 0.0},    {32.0, -5.0},  {64.0, -3.0},  {96.0, -1.5},  {160.0, 0.0},
        {216.0, -1.0}, {224.0, -7.0}, {288.0, -4.0}, {320.0, 0.0},  {352.0, -2.0},
        {400.0, -1.0}, {416.0, 0.0},  {480.0, -2.5}, {512.0, -4.5},
    };
    const double glide = 0.02 * beatsPerMinute / 60.0;
    double db = steps[0].db;
    for (size_t i = 1; i < sizeof steps / sizeof steps[0]; i++) {
        double x = std::clamp((beat - steps[i].beat) / glide, 0.0, 1.0);
        db += x * (steps[i].db - steps[i - 1].db);
    }
    return db;
}

Score composeScore() {
    Arranger a;
    long frames = soundtrackFrames();
    for (Stereo* group : {&a.score.kick, &a.score.drums, &a.score.bass, &a.score.pads,
                          &a.score.leads, &a.score.sweeps})
        *group = stereoMake(frames);
    a.kickWave = makeKick();
    a.noise = Noise{0x5EED5EEDu};
    for (std::vector<float>& hat : a.closedHats)
        hat = makeHat(0.03, a.noise);
    for (std::vector<float>& hat : a.openHats)
        hat = makeHat(0.17, a.noise);
    a.hatCount = 0;
    sectionStrobeOpening(a);
    sectionCaptions(a);
    sectionTank(a);
    sectionStreaks(a);
    sectionGhost(a);
    sectionSilhouette(a);
    sectionChrome(a);
    sectionFigure(a);
    sectionFinale(a);
    sectionAlternating(a);
    sectionOrbit(a);
    sectionClose(a);
    // The last bar of the tank closes down to a murmur and unit 10 opens at once.
    for (Stereo* group : {&a.score.bass, &a.score.pads, &a.score.leads})
        lowpassSweep(*group, beatFrame(152.0), beatFrame(160.0), 6000.0, 350.0);
    // 13.5 to 14 the chords and the lead sink under the rising noise; they surface again
    // as the noise fades out by 14.5.
    auto submerge = [](long frame) {
        double beat = double(frame) / sampleRate * beatsPerMinute / 60.0;
        double depth = beat < 224.0 ? (beat - 216.0) / 8.0 : (232.0 - beat) / 8.0;
        return 20000.0 * std::pow(250.0 / 20000.0, std::clamp(depth, 0.0, 1.0));
    };
    lowpassAutomate(a.score.pads, beatFrame(216.0), beatFrame(232.0), submerge);
    lowpassAutomate(a.score.leads, beatFrame(216.0), beatFrame(232.0), submerge);
    return std::move(a.score);
}
