// SPDX-License-Identifier: MIT
// Checks the committed soundtrack as the show plays it, decoded through the show's own
// audio layer: format and length, kicks on the beat grid and on the strobe's flashes,
// balance, loudness and headroom, a change at every cut, moving harmony, strobe swells.
#include "platform/audio.h"
#include "core/script.h"
#include "tests/unit/sound_analysis.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

static const char* const soundtrackPath = SIGNALRED_SOURCE_DIR "/assets/tembrix2.mp3";
static const int rate = 44100;
// Beat k starts at k x 60 / 184.1 s, with 184.1 as the clock's single-precision value.
static const double framesPerBeat = 60.0 / double(184.1f) * rate;
// 34 timeline units of 960 / 184.1 s.
static const double showSeconds = 34.0 * 960.0 / double(184.1f);

static long beatFrame(int beat) {
    return std::lround(beat * framesPerBeat);
}

// What the mixer hands the device once the music plays, as interleaved 16-bit stereo.
struct Capture {
    std::vector<int16_t> samples;
    long musicStart = -1;
};
static Capture capture;

// Runs inside the mixer's callback with the device locked, so the music cannot start
// between the test of Mix_PlayingMusic and the append: the first block in which the
// music plays is the first block the music was mixed into.
static void captureBlock(void*, Uint8* stream, int length) {
    if (capture.musicStart < 0 && Mix_PlayingMusic())
        capture.musicStart = long(capture.samples.size() / 2);
    const int16_t* block = reinterpret_cast<const int16_t*>(stream);
    capture.samples.insert(capture.samples.end(), block, block + length / 2);
}

// The music as the show plays it, from its first mixed frame; decoded once per process
// through the disk driver, which runs the mixer as fast as it can.
static const std::vector<int16_t>& playedMusic() {
    static std::vector<int16_t> music;
    static bool decoded = false;
    if (decoded) return music;
    decoded = true;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (!audioInit(rate)) return music;
    AudioHandle handle = audioStreamCreateFile(soundtrackPath);
    if (handle != 0) {
        Mix_SetPostMix(captureBlock, nullptr);
        audioPlay(handle);
        for (int waited = 0; Mix_PlayingMusic() && waited < 120000; waited++)
            SDL_Delay(1);
        // Takes the mixer's lock, so no callback runs on into the copy below.
        Mix_SetPostMix(nullptr, nullptr);
        if (capture.musicStart >= 0)
            music.assign(capture.samples.begin() + 2 * capture.musicStart, capture.samples.end());
    }
    audioFree();
    return music;
}

static std::vector<unsigned char> readBytes(const char* path) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path, "rb");
    if (!file) return bytes;
    unsigned char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    return bytes;
}

// Onsets of the kick. The mono signal is lowpassed twice: at 200 Hz (one pole) for the
// timing of the attack, whose energy over 1 ms must rise a tenth of the way from its
// level 12 to 6 ms before the beat to its peak in the 30 ms after; and below 90 Hz
// (four poles) for the body that tells a kick from a snare or a bass note.
struct KickFinder {
    std::vector<float> energy;
    std::vector<float> body;
};

static void lowpass(std::vector<float>& signal, double hz, int poles) {
    float coef = float(1.0 - std::exp(-2.0 * M_PI * hz / rate));
    for (int pole = 0; pole < poles; pole++) {
        float state = 0.0f;
        for (float& v : signal)
            v = state += coef * (v - state);
    }
}

static KickFinder kickFinderMake(const std::vector<int16_t>& music) {
    size_t frames = music.size() / 2;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; i++)
        mono[i] = (music[2 * i] + music[2 * i + 1]) / 65536.0f;
    KickFinder finder;
    std::vector<float> attack = mono;
    lowpass(attack, 200.0, 1);
    std::vector<double> sum(frames + 1, 0.0);
    for (size_t i = 0; i < frames; i++)
        sum[i + 1] = sum[i] + double(attack[i]) * attack[i];
    const long half = 22;
    finder.energy.resize(frames);
    for (long i = 0; i < long(frames); i++) {
        long from = std::max(0L, i - half), to = std::min(long(frames), i + half + 1);
        finder.energy[size_t(i)] = float((sum[size_t(to)] - sum[size_t(from)]) / double(to - from));
    }
    finder.body = mono;
    lowpass(finder.body, 90.0, 4);
    for (float& v : finder.body)
        v = std::fabs(v);
    return finder;
}

static float maxOver(const std::vector<float>& signal, long frame, double fromMs, double toMs) {
    long from = std::max(0L, frame + std::lround(fromMs * rate / 1000.0));
    long to = std::min(long(signal.size()), frame + std::lround(toMs * rate / 1000.0));
    float peak = 0.0f;
    for (long i = from; i < to; i++)
        peak = std::max(peak, signal[size_t(i)]);
    return peak;
}

// What the finder sees at one beat: whether a kick starts there and its offset in ms.
struct BeatKick {
    int beat;
    bool present;
    double offsetMs;
};

// Looks at beats [first, first + count); a kick must also reach a quarter of the
// strongest body among them, so leftovers of quiet notes do not count.
static std::vector<BeatKick> findKicks(const KickFinder& finder, int first, int count) {
    std::vector<float> bodies;
    for (int k = first; k < first + count; k++)
        bodies.push_back(maxOver(finder.body, beatFrame(k), 0, 40));
    float strongest = *std::max_element(bodies.begin(), bodies.end());
    std::vector<BeatKick> kicks;
    for (int k = first; k < first + count; k++) {
        long frame = beatFrame(k);
        float base = maxOver(finder.energy, frame, -12, -6);
        float peak = maxOver(finder.energy, frame, -6, 30);
        float threshold = base + 0.1f * (peak - base);
        long onset = -1;
        long to = std::min(long(finder.energy.size()), frame + std::lround(0.010 * rate));
        for (long i = std::max(0L, frame - std::lround(0.006 * rate)); i < to && onset < 0; i++)
            if (finder.energy[size_t(i)] > threshold) onset = i;
        float body = bodies[size_t(k - first)];
        bool present = onset >= 0 && body > 2.5f * maxOver(finder.body, frame, -12, -6) &&
                       body > 0.25f * strongest;
        kicks.push_back(BeatKick{k, present, present ? (onset - frame) * 1000.0 / rate : 0.0});
    }
    return kicks;
}

// The beats of one strobe period on which strobeEnvelope flashes: it grows at least
// 1.5-fold within the quarter beat that follows them.
static std::vector<bool> flashBeats() {
    std::vector<bool> flashes;
    for (int k = 0; k < 32; k++) {
        double now = strobeEnvelope(float(k / 16.0));
        double later = strobeEnvelope(float((k + 0.25) / 16.0));
        flashes.push_back(later >= 1.5 * now);
    }
    return flashes;
}

TEST(Soundtrack, IsA44100HzStereoMp3) {
    std::vector<unsigned char> bytes = readBytes(soundtrackPath);
    ASSERT_GT(bytes.size(), 4u) << soundtrackPath;
    // No ID3 tag: the first frame is the LAME info frame with the gapless values.
    ASSERT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1] & 0xFE, 0xFA) << "MPEG-1 Layer III";
    EXPECT_EQ((bytes[2] >> 2) & 3, 0) << "sample rate index 0 is 44100 Hz";
    EXPECT_NE(bytes[3] >> 6, 3) << "not mono";
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 400));
    EXPECT_NE(head.find("Info"), std::string::npos);
    EXPECT_NE(head.find("LAME"), std::string::npos);
}

TEST(Soundtrack, PlaysAtLeastAsLongAsTheShow) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty()) << "the mixer played nothing of " << soundtrackPath;
    EXPECT_GE(double(music.size() / 2) / rate, showSeconds);
}

TEST(Soundtrack, FirstBeatIsHeardAtTheStartOfPlayback) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    long firstSound = -1;
    for (size_t i = 0; i < music.size() && firstSound < 0; i++)
        if (std::abs(int(music[i])) > 33) firstSound = long(i / 2); // -60 dBFS
    EXPECT_GE(firstSound, 0);
    EXPECT_LE(firstSound * 1000.0 / rate, 2.0);
    std::vector<BeatKick> kicks = findKicks(kickFinderMake(music), 0, 32);
    ASSERT_TRUE(kicks[0].present);
    EXPECT_LE(std::fabs(kicks[0].offsetMs), 2.0);
}

TEST(Soundtrack, KicksFallOnTheStrobeFlashes) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    KickFinder finder = kickFinderMake(music);
    std::vector<bool> flashes = flashBeats();
    ASSERT_EQ(std::count(flashes.begin(), flashes.end(), true), 16);
    // The strobe lights the picture from unit 0 to 2 and from 18 to 20.
    for (int first : {0, 18 * 16}) {
        for (const BeatKick& kick : findKicks(finder, first, 32)) {
            bool flash = flashes[size_t(kick.beat - first)];
            EXPECT_EQ(kick.present, flash) << "beat " << kick.beat;
            if (flash && kick.present) {
                EXPECT_LE(std::fabs(kick.offsetMs), 5.0) << "beat " << kick.beat;
            }
        }
    }
}

TEST(Soundtrack, KicksHoldTheGridWhereTheyDrive) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    KickFinder finder = kickFinderMake(music);
    // Every beat of units 6.25 to 10 and 26.25 to 30; the first beats of those sections
    // share the low end with an impact's boom.
    for (int first : {100, 420}) {
        for (const BeatKick& kick : findKicks(finder, first, 60)) {
            EXPECT_TRUE(kick.present) << "beat " << kick.beat;
            EXPECT_LE(std::fabs(kick.offsetMs), 5.0) << "beat " << kick.beat;
        }
    }
}

// The cuts of the script in timeline units, from its start to its end: where a new
// part begins or the light changes (the stretch's factors, the opening's jitter and
// width warp aside, which move the camera and not the light). Captions coming and going
// within a part are not cuts.
static std::vector<double> scriptCuts() {
    const unsigned camera = factorJitter | factorWidthWarp;
    std::vector<double> cuts{double(scriptStretches[0].start)};
    for (int i = 1; i < scriptStretchCount; i++) {
        const ScriptStretch& before = scriptStretches[i - 1];
        const ScriptStretch& now = scriptStretches[i];
        if (now.part != before.part || (now.factors & ~camera) != (before.factors & ~camera))
            cuts.push_back(double(now.start));
    }
    cuts.push_back(double(scriptEnd));
    return cuts;
}
static const std::vector<double> cuts = scriptCuts();
static const size_t cutCount = cuts.size();

static long unitFrame(double unit) {
    return std::lround(unit * 16.0 * framesPerBeat);
}

TEST(Soundtrack, EverySectionKeepsItsPowerAboveTheSub) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    std::vector<float> mono = monoOf(music);
    for (size_t c = 0; c + 1 < cutCount; c++) {
        std::vector<double> power = powerOver(mono, unitFrame(cuts[c]), unitFrame(cuts[c + 1]));
        // Small speakers play little below 100 Hz: most of the power must lie above it,
        // and a good share where they are at their best.
        EXPECT_LE(bandShare(power, rate, 20.0, 100.0), 0.60) << "units " << cuts[c];
        EXPECT_GE(bandShare(power, rate, 200.0, 5000.0), 0.20) << "units " << cuts[c];
    }
}

TEST(Soundtrack, LoudnessRangeAndHeadroom) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    int16_t largest = 0;
    for (int16_t v : music)
        largest = std::max<int16_t>(largest, int16_t(std::abs(int(v))));
    EXPECT_LT(largest, 32767) << "a decoded sample reaches full scale";
    Loudness loudness = measureLoudness(music, rate);
    ASSERT_TRUE(loudness.ok) << "ffmpeg's ebur128 filter gave no summary";
    EXPECT_LE(loudness.truePeakDbtp, -1.0);
    EXPECT_GE(loudness.integratedLufs, -14.0);
    EXPECT_LE(loudness.integratedLufs, -11.0);
    EXPECT_GE(loudness.rangeLu, 6.0);
}

TEST(Soundtrack, EveryCutOfTheScriptIsHeard) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    // One beat either side: each window holds one kick, so the beat itself cancels out.
    std::vector<double> novelty = spectralNovelty(monoOf(music), rate, std::lround(framesPerBeat));
    auto entry = [&](double frame) { return long(std::lround(frame / noveltyHop)); };
    for (size_t c = 1; c + 1 < cutCount; c++) {
        double cut = double(unitFrame(cuts[c]));
        // The strongest change within a bar either side lies at the cut ...
        long peak = entry(cut - 4 * framesPerBeat);
        for (long i = peak; i <= entry(cut + 4 * framesPerBeat); i++)
            if (novelty[size_t(i)] > novelty[size_t(peak)]) peak = i;
        double offsetMs = (double(peak * noveltyHop) - cut) * 1000.0 / rate;
        EXPECT_LE(std::fabs(offsetMs), 100.0) << "cut at unit " << cuts[c];
        // ... and stands out: twice the median change over four bars either side.
        std::vector<double> around;
        for (long i = entry(cut - 16 * framesPerBeat); i <= entry(cut + 16 * framesPerBeat); i++)
            if (std::fabs(double(i * noveltyHop) - cut) > framesPerBeat)
                around.push_back(novelty[size_t(i)]);
        std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
        EXPECT_GE(novelty[size_t(peak)], 2.0 * around[around.size() / 2])
            << "cut at unit " << cuts[c];
    }
}

TEST(Soundtrack, HarmonyMovesThroughSeveralProgressions) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    std::vector<float> mono = monoOf(music);
    const int bars = 34 * 4;
    std::vector<std::string> chords;
    for (int bar = 0; bar < bars; bar++)
        chords.push_back(chordOver(mono, rate, beatFrame(4 * bar), beatFrame(4 * bar + 4)));
    // Progressions: the chords of each four-bar phrase that moves at all.
    std::set<std::vector<std::string>> progressions;
    for (int bar = 0; bar + 4 <= bars; bar += 4) {
        std::vector<std::string> phrase(chords.begin() + bar, chords.begin() + bar + 4);
        if (std::count(phrase.begin(), phrase.end(), phrase[0]) < 4) progressions.insert(phrase);
    }
    EXPECT_GE(progressions.size(), 3u);
    // A loop: bars that repeat the chord `period` bars before, for any period of one to
    // eight bars; the longest may span 16 bars, its first period included.
    int longest = 0;
    for (int period = 1; period <= 8; period++) {
        int run = 0;
        for (int bar = period; bar < bars; bar++) {
            run = chords[size_t(bar)] == chords[size_t(bar - period)] ? run + 1 : 0;
            longest = std::max(longest, run + period);
        }
    }
    EXPECT_LE(longest, 16);
}

TEST(Soundtrack, StrobeSwellsAreHeardRisingAndFallingWithTheLight) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    std::vector<float> mono = monoOf(music);
    for (int first : {0, 18 * 16}) {
        std::vector<double> peaks;
        for (int group = 0; group < 4; group++) {
            // From the flash on beat 4 to the end of the swell over beats 5 to 7, in
            // steps of a sixteenth of a beat: the level of the band small speakers play
            // well against the light in dB.
            std::vector<double> level, light;
            for (double beat = 4.5; beat < 8.0; beat += 1.0 / 16.0) {
                double at = first + 8 * group + beat;
                level.push_back(
                    bandLevelDb(mono, rate, std::lround(at * framesPerBeat), 300.0, 4000.0));
                light.push_back(10.0 * std::log10(strobeEnvelope(float(at / 16.0))));
            }
            EXPECT_GE(correlation(level, light), 0.6) << "swell at beat " << first + 8 * group;
            peaks.push_back(*std::max_element(level.begin(), level.end()));
        }
        EXPECT_GE(peaks[3], peaks[0] + 6.0) << "the swells of beat " << first << " on grow";
    }
}

TEST(Soundtrack, KicksHoldTheGridThroughoutTheShow) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    KickFinder finder = kickFinderMake(music);
    // Four to the floor from unit 2 to 13.5 and from 20 to the last beat before 32; the
    // strobes' kicks are checked above.
    struct Span {
        int first, count;
    };
    for (Span span : {Span{32, 184}, Span{320, 191}}) {
        int found = 0;
        for (int first = span.first; first < span.first + span.count; first += 32) {
            int count = std::min(32, span.first + span.count - first);
            for (const BeatKick& kick : findKicks(finder, first, count)) {
                if (!kick.present) continue;
                found++;
                EXPECT_LE(std::fabs(kick.offsetMs), 5.0) << "beat " << kick.beat;
            }
        }
        EXPECT_GE(found, int(0.9 * span.count)) << "kicks from beat " << span.first;
    }
}

TEST(Soundtrack, TheFigureAndTheFinaleAreMarked) {
    const std::vector<int16_t>& music = playedMusic();
    ASSERT_FALSE(music.empty());
    // The band spectrum of the two seconds before a point against the two seconds after.
    const long window = 2 * rate;
    std::vector<double> novelty = spectralNovelty(monoOf(music), rate, window);
    auto at = [&](double frame) { return novelty[size_t(std::lround(frame / noveltyHop))]; };
    // The usual change inside a section: the median over every beat whose windows lie
    // wholly within one section.
    std::vector<double> inside;
    for (size_t c = 0; c + 1 < cutCount; c++)
        for (int beat = int(std::ceil(cuts[c] * 16)); beat < cuts[c + 1] * 16; beat++) {
            long frame = beatFrame(beat);
            if (frame - window >= unitFrame(cuts[c]) && frame + window <= unitFrame(cuts[c + 1]))
                inside.push_back(at(double(frame)));
        }
    ASSERT_GE(inside.size(), 100u);
    std::nth_element(inside.begin(), inside.begin() + long(inside.size() / 2), inside.end());
    double median = inside[inside.size() / 2];
    for (size_t c = 1; c + 1 < cutCount; c++) {
        double ratio = at(double(unitFrame(cuts[c]))) / median;
        std::printf("change at unit %g: %.2f x the median inside sections\n", cuts[c], ratio);
        // Unit 22, where the acid takes over, and the finale at 25 are the turns a
        // listener must not miss; every other cut stands out too.
        double least = cuts[c] == 22.0 || cuts[c] == 25.0 ? 2.5 : 2.0;
        EXPECT_GE(ratio, least) << "cut at unit " << cuts[c];
    }
}
