// SPDX-License-Identifier: MIT
// Halving of RGB images for the upload fallback and mipmap chain (a rounded 2 x 2
// box average everywhere, then a 4 x 4 kernel inside) and luminance-alpha conversion.
#include "textures/pixels.h"

#include <cstdlib>

// Kernel weights by source row and column offset -1..+2 around (2i, 2j); they add
// up to 16.
static const int kernel[4][4] = {
    {-2, 1, 1, -2},
    {1, 4, 4, 1},
    {1, 4, 4, 1},
    {-2, 1, 1, -2},
};

unsigned char* halveImage(const unsigned char* pixels, int width, int height) {
    int halfWidth = width / 2;
    int halfHeight = height / 2;
    if (halfWidth <= 0 || halfHeight <= 0) return nullptr;
    unsigned char* half = static_cast<unsigned char*>(malloc(size_t(halfWidth) * halfHeight * 3));
    if (!half) return nullptr;

    auto source = [&](int x, int y, int ch) {
        return int(pixels[(size_t(y) * width + x) * 3 + ch]);
    };

    for (int j = 0; j < halfHeight; j++) {
        for (int i = 0; i < halfWidth; i++) {
            for (int ch = 0; ch < 3; ch++) {
                int sum = source(2 * i, 2 * j, ch) + source(2 * i + 1, 2 * j, ch) +
                          source(2 * i, 2 * j + 1, ch) + source(2 * i + 1, 2 * j + 1, ch);
                half[(size_t(j) * halfWidth + i) * 3 + ch] = (unsigned char)((sum + 2) / 4);
            }
        }
    }

    for (int j = 1; j < halfHeight - 1; j++) {
        for (int i = 1; i < halfWidth - 1; i++) {
            for (int ch = 0; ch < 3; ch++) {
                int sum = 8;
                for (int row = 0; row < 4; row++)
                    for (int column = 0; column < 4; column++)
                        sum +=
                            kernel[row][column] * source(2 * i - 1 + column, 2 * j - 1 + row, ch);
                // Arithmetic shift: the floor of sum / 16 for negative sums too.
                int value = sum >> 4;
                if (value < 0) value = 0;
                if (value > 255) value = 255;
                half[(size_t(j) * halfWidth + i) * 3 + ch] = (unsigned char)value;
            }
        }
    }
    return half;
}

void convertToLuminanceAlpha(const unsigned char* rgb, int texels, unsigned char* out) {
    for (int k = 0; k < texels; k++) {
        out[2 * k] = rgb[3 * k + 1];
        out[2 * k + 1] = rgb[3 * k];
    }
}
