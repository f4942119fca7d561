// SPDX-License-Identifier: MIT
// Listener's measurements of decoded music for the soundtrack tests: spectra, spectral
// novelty, chords per bar, band levels and EBU R128 figures from ffmpeg's ebur128 filter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Interleaved 16-bit stereo down to mono floats in [-1, 1].
std::vector<float> monoOf(const std::vector<int16_t>& stereo);

// Power spectrum (bins 0 to n / 2, bin k at k x rate / n Hz) of `signal` over a Hann
// window of n frames (a power of two) centred on frame `centre`; zero outside.
std::vector<double> powerSpectrum(const std::vector<float>& signal, long centre, int n);

// Power of [from, to) summed over Hann frames of 4096 with a hop of 1024, per bin.
std::vector<double> powerOver(const std::vector<float>& signal, long from, long to);
// Share of `power` (bins of an n-point spectrum at `rate`) in [loHz, hiHz) against all
// of it from 20 Hz up.
double bandShare(const std::vector<double>& power, int rate, double loHz, double hiHz);

// Spectral novelty per hop of 512 frames: the distance (dB, per band) between the mean
// log spectra, in 40 log-spaced bands from 40 Hz to 16 kHz, of the `window` frames
// before and the `window` frames after. Entry i belongs to frame i x 512.
std::vector<double> spectralNovelty(const std::vector<float>& signal, int rate, long window);
constexpr long noveltyHop = 512;

// The best-matching major or minor triad of the pitch classes in [from, to), from 55 Hz
// to 2 kHz, as a name ("Am", "F", "F#").
std::string chordOver(const std::vector<float>& signal, int rate, long from, long to);

// Level in dB of the band [loHz, hiHz) of an n = 1024 frame window centred on `centre`.
double bandLevelDb(const std::vector<float>& signal, int rate, long centre, double loHz,
                   double hiHz);

// Pearson correlation of two series of the same length.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// The summary of ffmpeg's ebur128 filter (with true peak, 4x oversampled) over 16-bit
// stereo PCM; `ok` is false when ffmpeg could not be run or printed no summary.
struct Loudness {
    bool ok = false;
    double integratedLufs = 0.0;
    double rangeLu = 0.0;
    double truePeakDbtp = 0.0;
};
Loudness measureLoudness(const std::vector<int16_t>& stereo, int rate);
