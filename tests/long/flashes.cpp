// SPDX-License-Identifier: MIT
// The flash measures: luminance and saturated-red level per window and frame from PNG
// frames decoded by ffmpeg, turning points with hysteresis, flashes in a sliding second.
#include "tests/long/flashes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::vector<FlashWindow> flashWindows(int width, int height) {
    std::vector<FlashWindow> windows{{0, 0, width, height}};
    for (int row = 0; row <= 4; row++)
        for (int column = 0; column <= 4; column++)
            windows.push_back({column * width / 8, row * height / 8, width / 2, height / 2});
    return windows;
}

static double linearOf(unsigned char value) {
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Sums `level` of every pixel over each window through a summed-area table.
template <typename Level>
static std::vector<double> windowMeans(const std::vector<unsigned char>& rgb, int width, int height,
                                       const std::vector<FlashWindow>& windows, Level level) {
    // sums[y * (width + 1) + x] holds the levels of the pixels above and left.
    std::vector<double> sums(size_t(width + 1) * size_t(height + 1), 0.0);
    for (int y = 0; y < height; y++) {
        double row = 0.0;
        for (int x = 0; x < width; x++) {
            row += level(&rgb[(size_t(y) * width + x) * 3]);
            sums[size_t(y + 1) * (width + 1) + x + 1] = sums[size_t(y) * (width + 1) + x + 1] + row;
        }
    }
    auto at = [&](int x, int y) { return sums[size_t(y) * (width + 1) + x]; };
    std::vector<double> means;
    for (const FlashWindow& w : windows) {
        double total = at(w.x + w.width, w.y + w.height) - at(w.x, w.y + w.height) -
                       at(w.x + w.width, w.y) + at(w.x, w.y);
        means.push_back(total / (double(w.width) * w.height));
    }
    return means;
}

static const double* linearTable() {
    static double linear[256];
    static bool ready = false;
    if (!ready) {
        for (int v = 0; v < 256; v++)
            linear[v] = linearOf((unsigned char)v);
        ready = true;
    }
    return linear;
}

std::vector<double> windowLuminances(const std::vector<unsigned char>& rgb, int width, int height,
                                     const std::vector<FlashWindow>& windows) {
    const double* linear = linearTable();
    return windowMeans(rgb, width, height, windows, [linear](const unsigned char* p) {
        return 0.2126 * linear[p[0]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[2]];
    });
}

std::vector<double> windowRedLevels(const std::vector<unsigned char>& rgb, int width, int height,
                                    const std::vector<FlashWindow>& windows) {
    const double* linear = linearTable();
    return windowMeans(rgb, width, height, windows, [linear](const unsigned char* p) {
        const double r = linear[p[0]], g = linear[p[1]], b = linear[p[2]];
        if (r + g + b <= 0.0 || r < 0.8 * (r + g + b)) return 0.0;
        return std::max(0.0, (r - g - b) * 320.0);
    });
}

std::vector<int> flashChanges(const std::vector<double>& luminance, double step, double darkBelow) {
    std::vector<int> changes;
    if (luminance.empty()) return changes;
    // `pivot` is the last turning point and `extreme` the furthest the run from it has
    // gone. Until the series first spans `step`, the direction is open: the lowest and
    // highest values so far decide it.
    double pivot = luminance[0], low = pivot, high = pivot, extreme = pivot;
    int lowAt = 0, highAt = 0, extremeAt = 0, direction = 0;
    auto record = [&](double from, double to, int at) {
        if (std::fabs(to - from) >= step && std::min(from, to) < darkBelow) changes.push_back(at);
    };
    for (int i = 1; i < int(luminance.size()); i++) {
        double v = luminance[size_t(i)];
        if (direction == 0) {
            if (v < low) low = v, lowAt = i;
            if (v > high) high = v, highAt = i;
            if (high - low >= step) {
                // The run that opened the series goes from the earlier extreme to the later.
                direction = highAt > lowAt ? 1 : -1;
                pivot = direction > 0 ? low : high;
                extreme = direction > 0 ? high : low;
                extremeAt = direction > 0 ? highAt : lowAt;
            }
            continue;
        }
        if ((v - extreme) * direction > 0) {
            extreme = v, extremeAt = i;
        } else if ((extreme - v) * direction >= step) {
            record(pivot, extreme, extremeAt);
            pivot = extreme;
            direction = -direction;
            extreme = v, extremeAt = i;
        }
    }
    if (direction != 0) record(pivot, extreme, extremeAt);
    return changes;
}

double worstSecond(const std::vector<int>& changes, int framesPerSecond, int from, int to) {
    // A run of changes i..j fits in one second when they lie less than a second apart;
    // some second holding exactly them shares a frame with [from, to) when the run
    // starts no earlier than a second before `from` and ends before a second after `to`.
    size_t most = 0, first = 0;
    for (size_t last = 0; last < changes.size(); last++) {
        while (changes[last] - changes[first] >= framesPerSecond)
            first++;
        size_t start = first;
        while (start <= last && changes[start] <= from - framesPerSecond)
            start++;
        if (start <= last && changes[last] < to + framesPerSecond - 1)
            most = std::max(most, last - start + 1);
    }
    return most / 2.0;
}

FlashSeries measureFlashes(const std::string& folder, int width, int height, int first) {
    FlashSeries result;
    result.first = first;
    std::string command = "ffmpeg -v error -f image2 -start_number " + std::to_string(first) +
                          " -i '" + folder + "/frame%06d.png' -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::vector<FlashWindow> windows = flashWindows(width, height);
    std::vector<std::vector<double>> series(windows.size()), red(windows.size());
    std::vector<unsigned char> frame(size_t(width) * height * 3);
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) {
        std::vector<double> means = windowLuminances(frame, width, height, windows);
        std::vector<double> reds = windowRedLevels(frame, width, height, windows);
        for (size_t w = 0; w < windows.size(); w++) {
            series[w].push_back(means[w]);
            red[w].push_back(reds[w]);
        }
        result.frames++;
    }
    pclose(pipe);
    for (const std::vector<double>& luminance : series)
        result.changes.push_back(flashChanges(luminance));
    // A red change counts whatever the luminance, so no end of it need be dark.
    for (const std::vector<double>& level : red)
        result.redChanges.push_back(flashChanges(level, redStep, 1e300));
    return result;
}

FlashFigures flashFigures(const FlashSeries& series, int framesPerSecond, int from, int to) {
    FlashFigures figures;
    const int a = from - series.first, b = to - series.first;
    for (size_t w = 0; w < series.changes.size(); w++) {
        double worst = worstSecond(series.changes[w], framesPerSecond, a, b);
        double worstRed = worstSecond(series.redChanges[w], framesPerSecond, a, b);
        if (w == 0) {
            figures.whole = worst;
            figures.redWhole = worstRed;
        } else {
            figures.quarter = std::max(figures.quarter, worst);
            figures.redQuarter = std::max(figures.redQuarter, worstRed);
        }
    }
    return figures;
}
