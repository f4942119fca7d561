// SPDX-License-Identifier: MIT
// Comparing pictures pixel by pixel, as the golden-frame tests do.
// Plain arithmetic over the bytes; reading and writing them is offline/pngfile's.
#include "offline/image.h"

#include <cstdlib>

long imagePixelsBeyond(const RgbImage& a, const RgbImage& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    long count = 0;
    for (size_t n = 0; n + 2 < a.pixels.size(); n += 3) {
        for (int c = 0; c < 3; c++) {
            if (abs(int(a.pixels[n + c]) - int(b.pixels[n + c])) > tolerance) {
                count++;
                break;
            }
        }
    }
    return count;
}
