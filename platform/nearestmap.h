// SPDX-License-Identifier: MIT
// Nearest-neighbour scaling on the CPU by a map of which picture pixel each box pixel
// shows: made from the exact rule, or read off a GL scaling pass so the CPU repeats it.
#pragma once
#include <cstdint>
#include <vector>

// The source index (column, or row counted from the bottom) that target index `target`
// shows when `sourceSize` pixels are scaled to `targetSize` by nearest neighbour:
// floor((target + 0.5) * sourceSize / targetSize), the texel a pixel centre samples
// in exact arithmetic. 0 <= target < targetSize.
int nearestIndexOf(int target, int targetSize, int sourceSize);

// Which source pixel each pixel of a width x height box shows. Columns are one list;
// each box row (from the top down) shows one source row (counted from the bottom) left
// of `split` and another from `split` on: a GL pass draws the box as two triangles,
// whose interpolations may round a row that falls on a texel boundary apart.
struct NearestMap {
    int width = 0;
    int height = 0;
    std::vector<int> columns;  // width entries
    std::vector<int> rowLeft;  // height entries, top row first
    std::vector<int> rowRight; // height entries
    std::vector<int> split;    // height entries, 0 to width
};

// The map of the exact rule (nearestIndexOf both ways, no split).
NearestMap nearestMapByRule(int width, int height, int sourceWidth, int sourceHeight);

// A source pixel that names its own place, 0x00RRGGBB: red the column's low byte, green
// the row's, blue the high four bits of each. Up to 4096 x 4096.
uint32_t coordinatePixel(int column, int row);

// The map a scaling pass followed, read from what it showed of a source of
// coordinatePixel: `shown` holds width x height pixels 0x??RRGGBB, rows from the bottom
// up (as glReadPixels gives them). False when the result is no such map: a pixel that
// names no source pixel, columns that vary from row to row, or a row with more than
// one split.
bool nearestMapFromShown(const uint32_t* shown, int width, int height, int sourceWidth,
                         int sourceHeight, NearestMap* map);

// Scales `source` (rows of `sourceWidth` pixels from the bottom up, as glReadPixels
// gives them) by `map` into `target` (map.width x map.height pixels, rows from the top
// down, `stride` pixels apart). Pixels are copied whole.
void scaleNearest(const uint32_t* source, int sourceWidth, const NearestMap& map, uint32_t* target,
                  int stride);
