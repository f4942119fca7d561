// noiseHash over the whole int range: the sums wrap like 32-bit two's complement, and
// every lattice point gives the value of the hash's definition taken in wide integers.
#include "core/random.h"
#include "core/render.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The hash's definition with each sum in 64 bits and reduced to its low 12 bits, as the
// 32-bit sums would be; the shifts are arithmetic.
int wideHash(int x, int y, int z) {
    const int* t = noiseTable;
    auto low = [](int64_t value) { return int(value & 0xFFF); };
    int64_t h0 = t[low(x)];
    int64_t h1 = t[low(h0 + y)];
    int64_t h2 = t[low(h0 + z)];
    int64_t h3 = t[low(h1 + (int64_t(x) >> 12))];
    int64_t h4 = t[low(h2 + (int64_t(y) >> 12))];
    int64_t h5 = t[low(h3 + h4 + (int64_t(z) >> 12))];
    return low(h3 - h4 + h5);
}

TEST(NoiseHash, WrapsLikeTwosComplementOverTheWholeRange) {
    randomState = 1;
    noiseHashReset();
    noiseHash(0, 0, 0);
    const int values[] = {INT_MIN, INT_MIN + 1, -4097,   -4096,          -1,     0, 1, 3,
                          4095,    4096,        1 << 20, INT_MAX - 4095, INT_MAX};
    for (int x : values)
        for (int y : values)
            for (int z : values)
                ASSERT_EQ(noiseHash(x, y, z), wideHash(x, y, z)) << x << " " << y << " " << z;
    EXPECT_EQ(noiseHash(0, INT_MAX, 0), wideHash(0, INT_MAX, 0));
    // The range the show uses: timeline cells and small grid coordinates.
    for (int x = -64; x <= 200; x++)
        for (int y = -8; y <= 8; y++)
            ASSERT_EQ(noiseHash(x, y, 3), wideHash(x, y, 3)) << x << " " << y;
    noiseHashReset();
}

} // namespace
