// SPDX-License-Identifier: MIT
// Order statistics of frame times for the benchmark's table; no GL, no output.
#include "tools/capture/benchfigures.h"

#include <algorithm>
#include <cstddef>

// The sort runs on the caller's copy, since values is taken by value. With an even count the index
// rounds up: {1, 2, 3, 4} gives index 2, so the result is 3.
double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile99Of(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // rank is the ceiling of 0.99·n. For n = 100 it is 99 (index 98), and for n = 1 it is 1 (index
    // 0). The clamp keeps the index within 0..n−1.
    const size_t rank = (values.size() * 99 + 99) / 100;
    return values[std::min(values.size(), std::max<size_t>(rank, 1)) - 1];
}

double slowestOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double spike99Of(const std::vector<double>& times) {
    // Four frames each side.
    const size_t reach = 4;
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size(); i++) {
        // At the ends the window is cut short. For i = 0 it covers frames 0..4, five frames rather
        // than nine.
        const size_t from = i >= reach ? i - reach : 0;
        const size_t to = std::min(times.size(), i + reach + 1);
        const double around =
            medianOf(std::vector<double>(times.begin() + long(from), times.begin() + long(to)));
        // A frame whose window median is 0 is left out, so all-zero times give an empty list and a
        // result of 0.
        if (around > 0) ratios.push_back(times[i] / around);
    }
    return percentile99Of(ratios);
}
