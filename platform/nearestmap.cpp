// SPDX-License-Identifier: MIT
// A map read off a pass names, for every pixel of the box, the source pixel the pass
// showed there, so a scaling by it shows exactly what the pass shows of any picture
// (nearest sampling does not depend on the colours). Rows that repeat the row above are
// copied whole.
#include "platform/nearestmap.h"

#include <cstring>

// Doubling both terms keeps the half exact in integers: floor((2t + 1) * S / 2T). Example: 2
// source pixels to 3 give 0, 1, 1. The 64-bit product cannot overflow.
int nearestIndexOf(int target, int targetSize, int sourceSize) {
    return int((int64_t(2 * target + 1) * sourceSize) / (int64_t(2) * targetSize));
}

NearestMap nearestMapByRule(int width, int height, int sourceWidth, int sourceHeight) {
    NearestMap map;
    map.width = width;
    map.height = height;
    for (int x = 0; x < width; x++)
        map.columns.push_back(nearestIndexOf(x, width, sourceWidth));
    for (int y = 0; y < height; y++) {
        // Box rows run from the top but source rows count from the bottom, so box row 0 takes
        // index height - 1.
        const int row = nearestIndexOf(height - 1 - y, height, sourceHeight);
        map.rowLeft.push_back(row);
        map.rowRight.push_back(row);
        // A split of width puts the whole row in the left part.
        map.split.push_back(width);
    }
    return map;
}

// Example: column 300 and row 5 give red 0x2C, green 0x05, blue 0x10, so 0x2C0510.
uint32_t coordinatePixel(int column, int row) {
    return uint32_t(column & 0xff) << 16 | uint32_t(row & 0xff) << 8 |
           uint32_t(column >> 8 & 0xf) << 4 | uint32_t(row >> 8 & 0xf);
}

// The top byte is ignored, so whatever a read-back puts there does not matter.
static int columnOfPixel(uint32_t pixel) {
    return int((pixel >> 16 & 0xff) | (pixel >> 4 & 0xf) << 8);
}

static int rowOfPixel(uint32_t pixel) {
    return int((pixel >> 8 & 0xff) | (pixel & 0xf) << 8);
}

bool nearestMapFromShown(const uint32_t* shown, int width, int height, int sourceWidth,
                         int sourceHeight, NearestMap* map) {
    if (width < 1 || height < 1 || sourceWidth > 4096 || sourceHeight > 4096) return false;
    // Built in a local, so *map stays as it was on every false return.
    NearestMap read;
    read.width = width;
    read.height = height;
    // Columns come from the first row of `shown`, the bottom box row; every row is then checked
    // against them.
    for (int x = 0; x < width; x++) {
        const int column = columnOfPixel(shown[x]);
        if (column >= sourceWidth) return false;
        read.columns.push_back(column);
    }
    for (int y = 0; y < height; y++) {
        const uint32_t* line = shown + size_t(height - 1 - y) * width;
        const int left = rowOfPixel(line[0]);
        int right = left, split = width;
        for (int x = 0; x < width; x++) {
            const uint32_t pixel = line[x];
            if (columnOfPixel(pixel) != read.columns[x]) return false;
            const int row = rowOfPixel(pixel);
            // The first change of row value starts the right part; after that any other value
            // fails. Example: 7, 7, 8, 8 gives left 7, split 2, right 8; 7, 8, 7 fails.
            if (split == width && row != left) {
                split = x;
                right = row;
            } else if (split < width && row != right) {
                return false;
            }
        }
        if (left >= sourceHeight || right >= sourceHeight) return false;
        read.rowLeft.push_back(left);
        read.rowRight.push_back(right);
        read.split.push_back(split);
    }
    *map = read;
    return true;
}

void scaleNearest(const uint32_t* source, int sourceWidth, const NearestMap& map, uint32_t* target,
                  int stride) {
    const int* columns = map.columns.data();
    for (int y = 0; y < map.height; y++) {
        uint32_t* out = target + size_t(y) * stride;
        const int left = map.rowLeft[y], right = map.rowRight[y], split = map.split[y];
        // A row equal to the one above copies the output row already written, so rows must be
        // filled from the top.
        if (y > 0 && left == map.rowLeft[y - 1] && right == map.rowRight[y - 1] &&
            split == map.split[y - 1]) {
            memcpy(out, out - stride, size_t(map.width) * sizeof *out);
            continue;
        }
        // Map rows already count from the bottom like the source rows, so no flip is needed here.
        const uint32_t* in = source + size_t(left) * sourceWidth;
        for (int x = 0; x < split; x++)
            out[x] = in[columns[x]];
        in = source + size_t(right) * sourceWidth;
        for (int x = split; x < map.width; x++)
            out[x] = in[columns[x]];
    }
}
