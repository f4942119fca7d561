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

namespace {
// A section's span in beats, [from, to).
struct Span {
    double from;
    double to;
};
// Where the sections and the moments inside them fall, in beats, read from the script:
// moving a boundary in the script moves the music with it.
struct Sections {
    Span opening, captions, tank, streaks, ghost, silhouette, chrome, figure, finale, alternating,
        orbit, close;
    double title;    // the title caption appears
    double warp;     // the width warp starts
    double noiseIn;  // the noise rises over the tank and the groove stops
    double noiseOut; // the noise has faded out over the glowing pistol
};
} // namespace

static bool hasOverlay(const ScriptStretch& stretch, ScriptOverlay overlay) {
    for (ScriptOverlay o : stretch.overlays)
        if (o == overlay) return true;
    return false;
}

// The span in beats of the stretches for which `is` holds (consecutive in the script).
template <class Is> static Span spanWhere(Is is) {
    Span span{-1.0, -1.0};
    for (const ScriptStretch& stretch : scriptStretches) {
        if (!is(stretch)) continue;
        if (span.from < 0) span.from = double(stretch.start) * beatsPerUnit;
        span.to = double(stretch.end) * beatsPerUnit;
    }
    return span;
}

static Sections scriptSections() {
    auto strobe = [](const ScriptStretch& s) { return (s.factors & factorStrobe) != 0; };
    auto scene = [](ScriptScene scene) {
        return [scene](const ScriptStretch& s) { return s.scene == scene; };
    };
    Sections at;
    at.opening = spanWhere([&](const ScriptStretch& s) { return s.part == 0 && strobe(s); });
    at.captions = spanWhere([&](const ScriptStretch& s) { return s.part == 0 && !strobe(s); });
    at.tank = spanWhere([](const ScriptStretch& s) { return hasOverlay(s, overlayPanel); });
    at.streaks = spanWhere([](const ScriptStretch& s) {
        return (s.factors & (factorStreaks | factorStreaksLate)) != 0;
    });
    at.ghost = spanWhere(scene(sceneLugerGlow));
    at.silhouette = spanWhere(
        [&](const ScriptStretch& s) { return s.scene == sceneOrbitReflecting && strobe(s); });
    at.chrome = spanWhere(
        [&](const ScriptStretch& s) { return s.scene == sceneOrbitReflecting && !strobe(s); });
    at.figure = spanWhere(scene(sceneMiniMeCut));
    at.finale = spanWhere(scene(sceneFinale));
    at.alternating = spanWhere(scene(sceneFourInTurn));
    at.orbit = spanWhere([](const ScriptStretch& s) {
        return s.scene == sceneOrbitPhoto && !(s.factors & factorFadeOut);
    });
    at.close = spanWhere([](const ScriptStretch& s) { return (s.factors & factorFadeOut) != 0; });
    at.title = spanWhere([](const ScriptStretch& s) { return hasOverlay(s, overlayTitle); }).from;
    at.warp =
        spanWhere([](const ScriptStretch& s) { return (s.factors & factorWidthWarp) != 0; }).from;
    at.noiseIn =
        spanWhere([](const ScriptStretch& s) { return hasOverlay(s, overlayNoiseFadeIn); }).from;
    at.noiseOut =
        spanWhere([](const ScriptStretch& s) { return hasOverlay(s, overlayNoiseFadeOut); }).to;
    return at;
}

// The box grid under the strobe; kicks where it flashes, chords that swell with its
// light.
static void sectionStrobeOpening(Arranger& a, Span s) {
    static const float gains[4] = {0.5f, 0.65f, 0.82f, 1.0f};
    strobeKicks(a, s.from, gains);
    strobeNoise(a, s.from, s.to, 0.08f, 1.0, 2800.0);
    strobeSwells(a, s.from, progOpeningSwells, 0.75f, 700.0, 3000.0);
    for (double b : {0.0, 8.0, 16.0, 24.0})
        playBell(a.score.leads, beatFrame(s.from + b), b < 16.0 ? 81 : 76, 0.07f,
                 b == 8.0 || b == 24.0 ? 0.5f : -0.5f);
    riser(a, s.to - 8.0, s.to, 0.15f);
}

// The box grid with the logo and title captions, the width warp last.
static void sectionCaptions(Arranger& a, Span s, double title, double warp) {
    crash(a, s.from, 0.3f);
    impact(a, s.from, 0.45f);
    fourOnTheFloor(a, s.from, s.to - 2.0, 1.0f);
    hats(a, s.from, s.from + 16.0, 0.12f, false);
    hats(a, s.from + 16.0, warp, 0.12f, true);
    openHats(a, title, warp, 0.09f);
    arpeggio(a, s.from + 16.0, title, progCaptions, s.from, 0.08f, 0.3);
    backbeat(a, title, warp, 0.45f);
    bassLine(a, s.from, s.to - 4.0, progCaptions, s.from, 0.42f, 0.2, 0.9, false);
    padLine(a, s.from, s.to, progCaptions, s.from, 0.3f, 350.0, 4000.0, 0.3, 0.5);
    // "SIGNAL RED": the first half of the hook under the title.
    crash(a, title, 0.3f);
    impact(a, title, 0.35f);
    themeLine(a, title, 0.0, 16.0, 0, 0.22f, 1.0);
    arpeggio(a, title + 16.0, s.to - 4.0, progCaptions, s.from, 0.11f, 0.6);
    // The width warp follows the strobe: stabs on its flashes, a roll into the tank.
    for (int k : strobeFlashBeats()) {
        if (k < 8)
            playStab(a.score.leads, beatFrame(warp + k), chordNotes(progCaptions, s.from, warp + k),
                     0.3f, 0.9, 0.0f, a.noise);
    }
    snareRoll(a, warp, s.to - 4.0, 0.5, 0.2f, 0.4f);
    snareRoll(a, s.to - 4.0, s.to - 0.5, 0.25, 0.4f, 0.6f);
    riser(a, warp, s.to, 0.3f);
}

// The tank cut on every beat under the flickering panel; a darker descending
// progression under a dry arpeggio.
static void sectionTank(Arranger& a, Span s) {
    crash(a, s.from, 0.35f);
    impact(a, s.from, 0.5f);
    for (double b : {16.0, 32.0, 48.0})
        crash(a, s.from + b, 0.22f);
    fourOnTheFloor(a, s.from, s.to, 1.0f);
    backbeat(a, s.from, s.to - 4.0, 0.5f);
    hats(a, s.from, s.to - 4.0, 0.13f, true);
    bassLine(a, s.from, s.to, progTank, s.from, 0.45f, 0.6, 0.8, false);
    padLine(a, s.from, s.to, progTank, s.from, 0.24f, 1200.0, 2000.0, 0.05, 0.25);
    arpeggio(a, s.from, s.to, progTank, s.from, 0.13f, 0.5);
}

// The tank under streaks that pulse with the strobe; the hook over a galloping bass and
// open pads; from `noiseIn` the groove stops under the rising noise.
static void sectionStreaks(Arranger& a, Span s, double noiseIn) {
    crash(a, s.from, 0.4f);
    impact(a, s.from, 0.5f);
    crash(a, s.from + 32.0, 0.25f);
    fourOnTheFloor(a, s.from, noiseIn, 1.0f);
    backbeat(a, s.from, noiseIn, 0.5f);
    hats(a, s.from, noiseIn, 0.13f, true);
    openHats(a, s.from, noiseIn, 0.12f);
    bassLine(a, s.from, noiseIn, progTheme, s.from, 0.42f, 1.0, 1.0, true);
    padLine(a, s.from, noiseIn, progTheme, s.from, 0.28f, 3500.0, 3500.0, 0.05, 0.25);
    themeLine(a, s.from, 0.0, 32.0, 0, 0.28f, 1.0);
    themeLine(a, s.from + 32.0, 0.0, 24.0, 0, 0.28f, 1.0);
    strobeNoise(a, s.from, noiseIn, 0.07f, 3.0, 6000.0);
    // Under the noise: the held dominant sinks, a roll climbs to the break.
    crash(a, noiseIn, 0.3f);
    playPad(a.score.pads, beatFrame(noiseIn), beatLength(7.9), voicings[chordE], 0.3f,
            PadShape{0.01, 0.4, 3000.0, 3000.0}, a.noise);
    playSub(a.score.bass, beatFrame(noiseIn), beatLength(7.8), roots[chordE], 0.25f);
    snareRoll(a, noiseIn, noiseIn + 4.0, 0.5, 0.3f, 0.45f);
    snareRoll(a, noiseIn + 4.0, s.to - 0.25, 0.25, 0.45f, 0.55f);
    riser(a, noiseIn, s.to, 0.45f);
}

// The glowing pistol; no drums, wide chords and bells, the hook slowed.
static void sectionGhost(Arranger& a, Span s) {
    impact(a, s.from, 0.5f);
    crash(a, s.from, 0.2f);
    playFall(a.score.sweeps, beatFrame(s.from), beatLength(8.0), 0.35f, a.noise);
    padLine(a, s.from, s.to, progBreak, s.from, 0.32f, 700.0, 3000.0, 0.9, 1.2);
    for (double b = s.from; b < s.to; b += 8.0)
        playSub(a.score.bass, beatFrame(b), beatLength(7.0), chordRoot(progBreak, s.from, b) - 12,
                0.22f);
    static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    int step = 0;
    for (double b = s.from + 8.0; b < s.to; b += 1.0, step++) {
        std::vector<int> chord = chordNotes(progBreak, s.from, b);
        playBell(a.score.leads, beatFrame(b), chord[size_t(order[step % 8])] + 12, 0.08f,
                 step % 2 ? 0.6f : -0.6f);
    }
    themeLine(a, s.from + 16.0, 0.0, 8.0, 0, 0.16f, 2.0);
    themeLine(a, s.from + 32.0, 16.0, 24.0, 0, 0.16f, 2.0);
    // The build back into the strobe.
    snareRoll(a, s.to - 16.0, s.to - 8.0, 1.0, 0.15f, 0.3f);
    snareRoll(a, s.to - 8.0, s.to - 4.0, 0.5, 0.3f, 0.45f);
    snareRoll(a, s.to - 4.0, s.to - 0.5, 0.25, 0.45f, 0.55f);
    hats(a, s.to - 12.0, s.to, 0.1f, true);
    riser(a, s.to - 16.0, s.to, 0.35f);
}

// The chrome figure under the strobe; kicks on its flashes, chords swelling with its
// light, a clap between them.
static void sectionSilhouette(Arranger& a, Span s) {
    static const float gains[4] = {0.75f, 0.85f, 0.93f, 1.0f};
    strobeKicks(a, s.from, gains);
    playFall(a.score.sweeps, beatFrame(s.from), beatLength(4.0), 0.35f, a.noise);
    for (double b = s.from; b < s.to; b += 8.0)
        playClap(a.score.drums, beatFrame(b + 2.0), 0.5f, a.noise);
    hats(a, s.from, s.to, 0.12f, true);
    bassLine(a, s.from + 8.0, s.to - 4.0, progStrobeSwells, s.from, 0.42f, 0.7, 1.0, false);
    strobeSwells(a, s.from, progStrobeSwells, 1.1f, 1200.0, 4500.0);
    strobeNoise(a, s.from, s.to, 0.08f, 1.0, 3500.0);
    arpeggio(a, s.from + 16.0, s.to - 4.0, progStrobeSwells, s.from, 0.1f, 0.7);
    snareRoll(a, s.to - 4.0, s.to - 0.5, 0.25, 0.35f, 0.55f);
    riser(a, s.to - 8.0, s.to, 0.3f);
}

// The figure in full light; the whole hook over the full groove.
static void sectionChrome(Arranger& a, Span s) {
    crash(a, s.from, 0.35f);
    impact(a, s.from, 0.5f);
    crash(a, s.from + 16.0, 0.25f);
    fourOnTheFloor(a, s.from, s.to, 1.0f);
    backbeat(a, s.from, s.to, 0.5f);
    hats(a, s.from, s.to, 0.13f, true);
    openHats(a, s.from, s.to, 0.1f);
    bassLine(a, s.from, s.to, progTheme, s.from, 0.42f, 1.0, 1.0, true);
    padLine(a, s.from, s.to, progTheme, s.from, 0.26f, 3500.0, 3500.0, 0.05, 0.25);
    themeLine(a, s.from, 0.0, 32.0, 0, 0.27f, 1.0);
    arpeggio(a, s.from + 16.0, s.to, progTheme, s.from, 0.08f, 0.7);
    riser(a, s.to - 8.0, s.to, 0.2f);
}

// The figure under jump cuts and a growing flicker. The groove drops to the kick and
// the acid line alone for two bars, so the turn is heard at once; then the drums and
// chords come back in and the acid opens as the flicker grows, moving with the chords
// under it.
static void sectionFigure(Arranger& a, Span s) {
    impact(a, s.from, 0.5f);
    for (double b : {16.0, 32.0})
        crash(a, s.from + b, 0.22f);
    fourOnTheFloor(a, s.from, s.to, 1.0f);
    backbeat(a, s.from + 8.0, s.to, 0.5f);
    hats(a, s.from + 8.0, s.to, 0.14f, true);
    openHats(a, s.from + 8.0, s.to, 0.11f);
    int step = 0;
    for (double b = s.from; b < s.to; b += 0.25, step++) {
        int shift = chordRoot(progAcid, s.from, b) - roots[chordAm];
        if (shift > 6) shift -= 12;
        if (b - std::floor(b) == 0.5)
            playSub(a.score.bass, beatFrame(b), beatLength(0.35), 33 + shift, 0.08f);
        int offset = acidSteps[step % 16];
        if (offset < 0) continue;
        double x = (b - s.from) / 60.0;
        playAcid(a.score.bass, beatFrame(b), beatLength(0.16), 57 + shift + offset,
                 float(0.55 * std::min(1.0, 0.4 + x)), 700.0 * std::pow(5.0, x), 0.55 + 0.3 * x,
                 acidAccents[step % 16]);
    }
    padLine(a, s.from + 8.0, s.to, progAcid, s.from, 0.3f, 1500.0, 4000.0, 0.4, 0.3);
}

// The pulsing boxes, the climax. After one kick the drums and the acid stop; the chords
// pulse with the boxes under the hook's opening an octave up, then the kick and a roll
// return to drive into the four scenes.
static void sectionFinale(Arranger& a, Span s) {
    impact(a, s.from, 0.6f);
    kick(a, s.from, 1.0f);
    fourOnTheFloor(a, s.from + 8.0, s.to, 1.0f);
    hats(a, s.from + 8.0, s.to, 0.14f, true);
    snareRoll(a, s.from + 8.0, s.to, 0.25, 0.3f, 0.55f);
    riser(a, s.from + 4.0, s.to, 0.35f);
    themeLine(a, s.from, 0.0, 8.0, 12, 0.2f, 1.0);
    // The boxes' grey pulses as (sin(16 t) + 1) / 2; so does this chord.
    long start = beatFrame(s.from);
    Stereo pulse = stereoMake(beatLength(s.to - s.from) + long(2.0 * sampleRate));
    static const Chord chords[3] = {chordAm, chordF, chordE};
    const double starts[4] = {0.0, 8.0, 12.0, s.to - s.from};
    for (int c = 0; c < 3; c++) {
        playPad(pulse, beatFrame(s.from + starts[c]) - start,
                beatLength(starts[c + 1] - starts[c]) - 300, voicings[chords[c]], 0.45f,
                PadShape{0.02, 0.2, 1500.0, 6000.0}, a.noise);
        playSub(a.score.bass, beatFrame(s.from + starts[c]),
                beatLength(starts[c + 1] - starts[c] - 0.2), roots[chords[c]] - 12, 0.2f);
    }
    gainAutomate(pulse, 0, stereoFrames(pulse), [&](long frame) {
        return 0.2 + 0.8 * (std::sin(16.0 * unitsAtFrame(start + frame)) + 1.0) * 0.5;
    });
    stereoMixInto(a.score.pads, pulse, start, 1.0f);
}

// Four scenes in turn every two beats; a chord stab on every change. The hook twice,
// the second time a tone higher.
static void sectionAlternating(Arranger& a, Span s) {
    crash(a, s.from, 0.4f);
    impact(a, s.from, 0.55f);
    for (double b = s.from + 16.0; b < s.to; b += 16.0)
        crash(a, b, 0.25f);
    fourOnTheFloor(a, s.from, s.to, 1.0f);
    backbeat(a, s.from, s.to, 0.5f);
    hats(a, s.from, s.to, 0.14f, true);
    openHats(a, s.from, s.to, 0.11f);
    static const float pans[4] = {0.0f, -0.6f, 0.6f, 0.0f};
    static const double brights[4] = {0.8, 0.55, 0.7, 1.0};
    for (int half = 0; half < 2; half++) {
        const Progression& prog = half == 0 ? progTheme : progLift;
        double from = s.from + 32.0 * half;
        bassLine(a, from, from + 32.0, prog, from, 0.42f, 1.0, 1.0, true);
        padLine(a, from, from + 32.0, prog, from, 0.24f, 4000.0, 4000.0, 0.05, 0.25);
        for (int slot = 0; slot < 16; slot++) {
            double b = from + 2.0 * slot;
            playStab(a.score.leads, beatFrame(b), chordNotes(prog, from, b), 0.2f,
                     brights[slot % 4], pans[slot % 4], a.noise);
        }
        themeLine(a, from, 0.0, 32.0, prog.transpose, 0.26f, 1.0);
    }
    themeLine(a, s.from + 32.0, 0.0, 32.0, progLift.transpose - 12, 0.16f, 1.0);
    arpeggio(a, s.from + 32.0, s.to, progLift, s.from + 32.0, 0.08f, 0.9);
}

// The photograph in orbit; back in A minor, the groove thins, the chords breathe with
// the noise filter's slow swell (sin(5 t) + 1) / 2.
static void sectionOrbit(Arranger& a, Span s) {
    impact(a, s.from, 0.5f);
    fourOnTheFloor(a, s.from, s.to - 1.0, 0.95f);
    backbeat(a, s.from, s.from + 16.0, 0.45f);
    hats(a, s.from, s.to, 0.12f, false);
    bassLine(a, s.from, s.to - 1.0, progMain, s.from, 0.4f, 0.8, 0.4, false);
    long start = beatFrame(s.from);
    Stereo swell = stereoMake(beatLength(s.to - s.from) + long(3.0 * sampleRate));
    for (double b = s.from; b < s.to; b += 4.0)
        playPad(swell, beatFrame(b) - start, beatLength(3.95), chordNotes(progMain, s.from, b),
                0.3f, PadShape{0.1, 0.6, 6000.0, 6000.0}, a.noise);
    lowpassAutomate(swell, 0, stereoFrames(swell), [&](long frame) {
        return 400.0 * std::pow(15.0, (std::sin(5.0 * unitsAtFrame(start + frame)) + 1.0) * 0.5);
    });
    stereoMixInto(a.score.pads, swell, start, 1.0f);
    themeLine(a, s.from + 8.0, 0.0, 8.0, 0, 0.2f, 1.0);
    themeLine(a, s.from + 16.0, 16.0, 24.0, 0, 0.18f, 1.0);
    riser(a, s.to - 8.0, s.to, 0.25f);
}

// The close as the picture fades: F, G, then A minor ringing out.
static void sectionClose(Arranger& a, Span s) {
    crash(a, s.from, 0.4f);
    impact(a, s.from, 0.55f);
    kick(a, s.from, 1.0f);
    kick(a, s.from + 16.0, 0.8f);
    static const Chord chords[3] = {chordF, chordG, chordAmAdd9};
    const double starts[4] = {s.from, s.from + 8.0, s.from + 16.0, s.to};
    for (int c = 0; c < 3; c++) {
        playPad(a.score.pads, beatFrame(starts[c]), beatLength(starts[c + 1] - starts[c] - 0.1),
                voicings[chords[c]], 0.32f, PadShape{0.05, c == 2 ? 1.5 : 0.5, 3000.0, 1500.0},
                a.noise);
        playSub(a.score.bass, beatFrame(starts[c]), beatLength(starts[c + 1] - starts[c] - 0.2),
                roots[chords[c]] - 12, 0.25f);
    }
    // Beats from the section's start.
    static const Note bells[] = {
        {0, 1.5, 69},    {1.5, 1.5, 76}, {3, 0.5, 74}, {3.5, 0.5, 76}, {4, 1.5, 72},
        {5.5, 1.5, 69},  {7, 1, 67},     {8, 1.5, 74}, {9.5, 1.5, 71}, {11, 0.5, 72},
        {11.5, 0.5, 74}, {12, 2, 76},    {14, 1, 74},  {15, 1, 71},    {16, 4, 69},
        {16, 4, 76},     {16, 4, 81},
    };
    for (const Note& n : bells)
        playBell(a.score.leads, beatFrame(s.from + n.beat), n.note, 0.14f,
                 n.note % 2 ? 0.35f : -0.35f);
}

// The level of the section that holds `beat`, in dB against the loudest: the intro,
// the break and the close stay below the drops. Steps glide over 20 ms.
double sectionLevelDb(double beat) {
    struct Step {
        double beat;
        double db;
    };
    static const Sections at = scriptSections();
    static const Step steps[] = {
        {at.opening.from, 0.0}, {at.captions.from, -5.0},   {at.title, -3.0},
        {at.tank.from, -1.5},   {at.streaks.from, 0.0},     {at.noiseIn, -1.0},
        {at.ghost.from, -7.0},  {at.silhouette.from, -4.0}, {at.chrome.from, 0.0},
        {at.figure.from, -2.0}, {at.finale.from, -1.0},     {at.alternating.from, 0.0},
        {at.orbit.from, -2.5},  {at.close.from, -4.5},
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
    const Sections at = scriptSections();
    sectionStrobeOpening(a, at.opening);
    sectionCaptions(a, at.captions, at.title, at.warp);
    sectionTank(a, at.tank);
    sectionStreaks(a, at.streaks, at.noiseIn);
    sectionGhost(a, at.ghost);
    sectionSilhouette(a, at.silhouette);
    sectionChrome(a, at.chrome);
    sectionFigure(a, at.figure);
    sectionFinale(a, at.finale);
    sectionAlternating(a, at.alternating);
    sectionOrbit(a, at.orbit);
    sectionClose(a, at.close);
    // The last bar of the tank closes down to a murmur and the streaks open at once.
    for (Stereo* group : {&a.score.bass, &a.score.pads, &a.score.leads})
        lowpassSweep(*group, beatFrame(at.tank.to - 8.0), beatFrame(at.tank.to), 6000.0, 350.0);
    // Under the rising noise the chords and the lead sink; they surface again as the
    // noise fades out over the glowing pistol.
    auto submerge = [&at](long frame) {
        double beat = double(frame) / sampleRate * beatsPerMinute / 60.0;
        double depth = beat < at.ghost.from ? (beat - at.noiseIn) / (at.ghost.from - at.noiseIn)
                                            : (at.noiseOut - beat) / (at.noiseOut - at.ghost.from);
        return 20000.0 * std::pow(250.0 / 20000.0, std::clamp(depth, 0.0, 1.0));
    };
    lowpassAutomate(a.score.pads, beatFrame(at.noiseIn), beatFrame(at.noiseOut), submerge);
    lowpassAutomate(a.score.leads, beatFrame(at.noiseIn), beatFrame(at.noiseOut), submerge);
    return std::move(a.score);
}
