// SPDX-License-Identifier: MIT
// The capture's progress on standard error: on a terminal one line rewritten in place
// twice a second; into a file or pipe a line of its own for every further 5% of the frames.
#pragma once
#include <cstdint>

// Seconds of the monotonic clock.
double nowSeconds();
// `done` of `total` frames are handed over, since `started` (nowSeconds).
void progress(int64_t done, int64_t total, double started);
// The closing line: `written` of `total` frames, the time taken and the rate.
void finalProgress(int64_t written, int64_t total, double started);
