// SPDX-License-Identifier: MIT
// Measurements of decoded music for the soundtrack tests. Spectra come from a radix-2
// FFT over Hann windows; the loudness figures from ffmpeg, which the show's tools need.
#include "tests/unit/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

using Complex = std::complex<double>;

// The two channels are summed and divided by 65536 (2 × 32768), which averages them into roughly
// [-1, 1]. An odd trailing sample is dropped by the size / 2.
std::vector<float> monoOf(const std::vector<int16_t>& stereo) {
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); i++)
        mono[i] = (float(stereo[2 * i]) + float(stereo[2 * i + 1])) / 65536.0f;
    return mono;
}

// In-place iterative FFT of a power-of-two length, twiddles cached per length.
static void fft(std::vector<Complex>& data) {
    // Keyed by length, so each size computes its n / 2 factors e^(-2πik/n) once and every later
    // call reuses them.
    static std::map<size_t, std::vector<Complex>> twiddles;
    size_t n = data.size();
    std::vector<Complex>& w = twiddles[n];
    if (w.empty()) {
        for (size_t k = 0; k < n / 2; k++)
            w.push_back(std::polar(1.0, -2.0 * M_PI * double(k) / double(n)));
    }
    // Bit-reversal permutation: j follows the reversed index of i by carrying from the top bit
    // down. Swapping only when i < j moves each pair once. For n = 8, i = 1 pairs with j = 4.
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Butterfly stages of growing length. Index k × step with step = n / len lets the one n-point
    // table serve every stage.
    for (size_t len = 2; len <= n; len <<= 1) {
        size_t step = n / len;
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; k++) {
                Complex u = data[i + k], v = data[i + k + len / 2] * w[k * step];
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
            }
        }
    }
}

std::vector<double> powerSpectrum(const std::vector<float>& signal, long centre, int n) {
    std::vector<Complex> frame(size_t(n), 0.0);
    // Samples before 0 or past the end stay zero, so windows at the edges are zero-padded.
    long first = centre - n / 2;
    for (int i = 0; i < n; i++) {
        long at = first + i;
        if (at < 0 || at >= long(signal.size())) continue;
        // The Hann weight uses i / n, so the window starts at zero and never reaches zero again at
        // its last sample.
        double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        frame[size_t(i)] = signal[size_t(at)] * hann;
    }
    fft(frame);
    // The input is real, so bins above n / 2 only mirror these; std::norm gives the squared
    // magnitude.
    std::vector<double> power(size_t(n / 2 + 1));
    for (size_t k = 0; k < power.size(); k++)
        power[k] = std::norm(frame[k]);
    return power;
}

std::vector<double> powerOver(const std::vector<float>& signal, long from, long to) {
    const int n = 4096;
    std::vector<double> sum(n / 2 + 1, 0.0);
    // Only windows lying wholly inside [from, to) are summed: the first centre is from + 2048, and
    // the loop stops once centre + 2048 passes to. A range shorter than 4096 frames returns all
    // zeros.
    for (long centre = from + n / 2; centre + n / 2 <= to; centre += 1024) {
        std::vector<double> power = powerSpectrum(signal, centre, n);
        for (size_t k = 0; k < sum.size(); k++)
            sum[k] += power[k];
    }
    return sum;
}

double bandShare(const std::vector<double>& power, int rate, double loHz, double hiHz) {
    // power.size() − 1 is n / 2, so binHz is rate / n; at 44100 with 2049 bins that is about 10.77
    // Hz. Bins below 20 Hz count in neither sum, and an empty total returns 0.
    double binHz = double(rate) / double(2 * (power.size() - 1));
    double band = 0.0, all = 0.0;
    for (size_t k = 0; k < power.size(); k++) {
        double hz = double(k) * binHz;
        if (hz < 20.0) continue;
        all += power[k];
        if (hz >= loHz && hz < hiHz) band += power[k];
    }
    return all > 0.0 ? band / all : 0.0;
}

std::vector<double> spectralNovelty(const std::vector<float>& signal, int rate, long window) {
    const int n = 2048, bands = 40;
    // Only whole hops count as frames, and a trailing partial hop is ignored.
    long frames = long(signal.size()) / noveltyHop;
    std::vector<int> bandOf(n / 2 + 1, -1);
    for (int k = 0; k <= n / 2; k++) {
        // Bins map to log-spaced bands, with -1 outside 40 Hz to 16 kHz. For example, at 44100 bin
        // 100 is 2153 Hz: ln(53.8) / ln(400) × 40 ≈ 26.6, giving band 26.
        double hz = double(k) * rate / n;
        if (hz >= 40.0 && hz < 16000.0)
            bandOf[size_t(k)] = int(std::log(hz / 40.0) / std::log(16000.0 / 40.0) * bands);
    }
    // Running sums of the per-frame log band energies, so each mean costs one subtraction.
    std::vector<std::vector<double>> sums(size_t(frames + 1), std::vector<double>(bands, 0.0));
    for (long f = 0; f < frames; f++) {
        // Frame f is centred mid-hop, at f × 512 + 256.
        std::vector<double> power = powerSpectrum(signal, f * noveltyHop + noveltyHop / 2, n);
        std::vector<double> energy(bands, 0.0);
        for (size_t k = 0; k < power.size(); k++)
            if (bandOf[k] >= 0) energy[size_t(bandOf[k])] += power[k];
        for (int b = 0; b < bands; b++)
            sums[size_t(f + 1)][size_t(b)] =
                sums[size_t(f)][size_t(b)] + 10.0 * std::log10(energy[size_t(b)] + 1e-10);
    }
    // Window is converted to hops, at least one: a beat of about 14373 frames gives 28. Entries
    // without a full span on both sides stay 0.
    long span = std::max(1L, window / noveltyHop);
    std::vector<double> novelty(size_t(frames), 0.0);
    for (long f = span; f + span <= frames; f++) {
        double distance = 0.0;
        for (int b = 0; b < bands; b++) {
            double before = (sums[size_t(f)][size_t(b)] - sums[size_t(f - span)][size_t(b)]) / span;
            double after = (sums[size_t(f + span)][size_t(b)] - sums[size_t(f)][size_t(b)]) / span;
            distance += (after - before) * (after - before);
        }
        // RMS over the bands of the difference, in dB, between the mean after and the mean before.
        novelty[size_t(f)] = std::sqrt(distance / bands);
    }
    return novelty;
}

std::string chordOver(const std::vector<float>& signal, int rate, long from, long to) {
    static const char* const names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // 16384 points give bins of about 2.7 Hz at 44100, fine enough to separate semitones near 55
    // Hz, which lie about 3.3 Hz apart.
    const int n = 16384;
    double chroma[12] = {0.0};
    std::vector<double> power(n / 2 + 1, 0.0);
    for (long centre = from + n / 2; centre + n / 2 <= to; centre += 2048) {
        std::vector<double> frame = powerSpectrum(signal, centre, n);
        for (size_t k = 0; k < power.size(); k++)
            power[k] += frame[k];
    }
    for (size_t k = 1; k < power.size(); k++) {
        double hz = double(k) * rate / n;
        if (hz < 55.0 || hz >= 2000.0) continue;
        // Nearest note number, with 440 Hz as 69. Mod 12 yields the pitch class with 0 as C (69
        // mod 12 = 9 = A); the double mod keeps the result in 0 to 11.
        long note = std::lround(12.0 * std::log2(hz / 440.0)) + 69;
        // Magnitudes rather than power are summed, so a few loud partials dominate less.
        chroma[((note % 12) + 12) % 12] += std::sqrt(power[k]);
    }
    std::string best;
    double bestScore = -1.0;
    // The score adds root, third and fifth. Only a strictly higher score replaces the best, so
    // ties keep the earlier candidate in the order C, Cm, C#. An all-zero chroma scores 0, which
    // beats -1 and returns "C".
    for (int root = 0; root < 12; root++) {
        for (int minor = 0; minor < 2; minor++) {
            double score =
                chroma[root] + chroma[(root + (minor ? 3 : 4)) % 12] + chroma[(root + 7) % 12];
            if (score > bestScore) {
                bestScore = score;
                best = std::string(names[root]) + (minor ? "m" : "");
            }
        }
    }
    return best;
}

double bandLevelDb(const std::vector<float>& signal, int rate, long centre, double loHz,
                   double hiHz) {
    // With 1024 points a bin spans about 43 Hz at 44100, so 300 to 4000 Hz takes bins 7 to 92.
    // Silence gives -120 dB through the floor.
    const int n = 1024;
    std::vector<double> power = powerSpectrum(signal, centre, n);
    double band = 0.0;
    for (size_t k = 0; k < power.size(); k++) {
        double hz = double(k) * rate / n;
        if (hz >= loHz && hz < hiHz) band += power[k];
    }
    return 10.0 * std::log10(band + 1e-12);
}

// b is read at a's indices. A constant or empty series has no variance and yields 0 instead of
// dividing by zero.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double n = double(a.size()), meanA = 0.0, meanB = 0.0;
    for (size_t i = 0; i < a.size(); i++) {
        meanA += a[i] / n;
        meanB += b[i] / n;
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); i++) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Writes the low byte first, giving little-endian output whatever the host's byte order.
static void putLittle(FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

// The number after `key` in ffmpeg's summary, which follows the line "Summary:".
static bool summaryValue(const std::string& text, const char* key, double& value) {
    // rfind takes the last "Summary:", skipping the running per-block output. sscanf skips the
    // spaces after the key, so "I:   -12.3 LUFS" gives -12.3.
    size_t summary = text.rfind("Summary:");
    if (summary == std::string::npos) return false;
    size_t at = text.find(key, summary);
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at + std::string(key).size(), "%lf", &value) == 1;
}

Loudness measureLoudness(const std::vector<int16_t>& stereo, int rate) {
    Loudness result;
    char path[] = "/tmp/signalred-loudness-XXXXXX";
    int fd = mkstemp(path);
    // If the temporary file cannot be made, the result keeps ok false.
    if (fd < 0) return result;
    FILE* file = fdopen(fd, "wb");
    // Builds a canonical 44-byte WAV header: RIFF size 36 + data bytes, a 16-byte fmt chunk,
    // format 1 (PCM), 2 channels, byte rate rate × 4, block align 4 and 16 bits per sample.
    uint32_t bytes = uint32_t(stereo.size() * 2);
    std::fputs("RIFF", file);
    putLittle(file, 36 + bytes, 4);
    std::fputs("WAVEfmt ", file);
    putLittle(file, 16, 4);
    putLittle(file, 1, 2);
    putLittle(file, 2, 2);
    putLittle(file, uint32_t(rate), 4);
    putLittle(file, uint32_t(rate) * 4, 4);
    putLittle(file, 4, 2);
    putLittle(file, 16, 2);
    std::fputs("data", file);
    putLittle(file, bytes, 4);
    std::fwrite(stereo.data(), 2, stereo.size(), file);
    std::fclose(file);
    // stderr is merged into the pipe because ffmpeg prints its filter summary there. The null
    // muxer discards the decoded output.
    std::string command = std::string("ffmpeg -hide_banner -nostats -i ") + path +
                          " -af ebur128=peak=true -f null - 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
            text.append(block, got);
        pclose(pipe);
    }
    // The temporary file is removed whether or not ffmpeg ran.
    unlink(path);
    // ok holds only if all three values are found. Short-circuiting leaves the later fields at 0
    // once one is missing.
    result.ok = summaryValue(text, "I:", result.integratedLufs) &&
                summaryValue(text, "LRA:", result.rangeLu) &&
                summaryValue(text, "Peak:", result.truePeakDbtp);
    return result;
}
