// SPDX-License-Identifier: MIT
// Exact frame times for offline rendering. Times are computed from the frame number,
// never accumulated, so a long capture does not drift.
#include "offline/frameclock.h"

#include "core/script.h"

#include <cstdlib>

// These are timeline units per second, the factor between a frame's seconds and its demoTime.
static const double unitsPerSecond = scriptUnitsPerSecond;

static bool parsePositive(const std::string& text, int64_t* value) {
    // Digits only, so there is no sign or space, and at most nine of them. This keeps every value
    // below 10^9, so strtoll cannot overflow and 1000 * denominator stays far inside int64_t.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    // A text such as "0" or "000" passes the digit check but is refused here.
    return *value > 0;
}

bool parseFrameRate(const std::string& text, FrameRate* rate) {
    size_t slash = text.find('/');
    FrameRate parsed;
    if (slash == std::string::npos) {
        if (!parsePositive(text, &parsed.numerator)) return false;
    } else if (!parsePositive(text.substr(0, slash), &parsed.numerator) ||
               !parsePositive(text.substr(slash + 1), &parsed.denominator)) {
        return false;
    }
    // With no slash, the denominator stays 1. For example, "30000/1001" passes because 30000 <=
    // 1001000, but "1001" is refused as 1001 > 1000.
    if (parsed.numerator > 1000 * parsed.denominator) return false;
    *rate = parsed;
    return true;
}

bool parseFrameSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    int64_t w, h;
    if (x == std::string::npos || !parsePositive(text.substr(0, x), &w) ||
        !parsePositive(text.substr(x + 1), &h))
        return false;
    // The test w * 3 == h * 4 is the 4:3 shape: 640x480 gives 1920 == 1920, while 640x360 gives
    // 1920 != 1440.
    if (w < 16 || h < 16 || w > 8192 || h > 8192 || w * 3 != h * 4) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

double frameSeconds(int64_t frame, FrameRate rate) {
    return double(frame) * double(rate.denominator) / double(rate.numerator);
}

float frameDemoTime(int64_t frame, FrameRate rate) {
    return float(frameSeconds(frame, rate) * unitsPerSecond);
}

int64_t framesBefore(float endTime, FrameRate rate) {
    // The inverse of frameDemoTime only gives an estimate. The two loops then correct it against
    // the float times themselves, so the result is the first frame whose demoTime is not below
    // endTime.
    int64_t n = int64_t(double(endTime) / unitsPerSecond * double(rate.numerator) /
                        double(rate.denominator));
    while (n > 0 && frameDemoTime(n - 1, rate) >= endTime)
        n--;
    while (frameDemoTime(n, rate) < endTime)
        n++;
    return n;
}
