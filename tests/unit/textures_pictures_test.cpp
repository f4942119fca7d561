// SPDX-License-Identifier: MIT
// The built-in JPEG streams as linked into the program, one for each row of the picture
// table: baseline frames of the row's size, luma sampled 1 x 1 or 2 x 2 and chroma 1 x 1,
// one restart interval a row of MCUs, and a preview.
#include "textures/images/pictures.h"
#include "textures/jpeg.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Expected {
    const char* name;
    const unsigned char* stream;
    unsigned long size;
    int width, height;
};

#define PICTURE_EXPECTED(name, binder, site, width, ...)                                           \
    {#name, name##Image, name##ImageSize, width, width},
const Expected expectedPictures[] = {SIGNALRED_PICTURES(PICTURE_EXPECTED)};
#undef PICTURE_EXPECTED

struct Component {
    int id, sampling, table;
};

// What the marker structure of one stream says.
struct StreamFacts {
    bool startsWithSoi = false;
    int firstSegment = 0;
    std::vector<int> frameMarkers; // every SOFn seen
    int precision = 0, width = 0, height = 0;
    std::vector<Component> components;
    int restartInterval = -1;
    int scans = 0;
    std::vector<int> restartMarkers; // RSTn numbers in scan order
    const unsigned char* preview = nullptr;
    size_t previewSize = 0;
    int previews = 0;
    int adobeTransform = -1;
    bool endsWithEoi = false; // EOI and nothing after it
    bool wellFormed = true;
};

int word(const unsigned char* p) {
    return p[0] << 8 | p[1];
}

StreamFacts readStructure(const unsigned char* s, size_t size) {
    StreamFacts facts;
    facts.startsWithSoi = size >= 2 && s[0] == 0xFF && s[1] == 0xD8;
    size_t i = 2;
    while (i + 2 <= size) {
        if (s[i] != 0xFF) {
            facts.wellFormed = false;
            return facts;
        }
        int marker = s[i + 1];
        if (marker == 0xD9) {
            facts.endsWithEoi = i + 2 == size;
            return facts;
        }
        if (i + 4 > size) break;
        size_t length = size_t(word(s + i + 2));
        const unsigned char* payload = s + i + 4;
        if (length < 2 || i + 2 + length > size) break;
        size_t payloadSize = length - 2;
        if (!facts.firstSegment) facts.firstSegment = marker;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            facts.frameMarkers.push_back(marker);
            facts.precision = payload[0];
            facts.height = word(payload + 1);
            facts.width = word(payload + 3);
            for (int c = 0; c < payload[5]; c++)
                facts.components.push_back(
                    {payload[6 + 3 * c], payload[7 + 3 * c], payload[8 + 3 * c]});
        } else if (marker == 0xDD) {
            facts.restartInterval = word(payload);
        } else if (marker == 0xED) {
            facts.previews++;
            facts.preview = payload;
            facts.previewSize = payloadSize;
        } else if (marker == 0xEE && payloadSize >= 12 && !memcmp(payload, "Adobe", 5)) {
            facts.adobeTransform = payload[11];
        }
        i += 2 + length;
        if (marker == 0xDA) {
            facts.scans++;
            // Entropy-coded data up to the next marker that is neither a stuffed
            // zero nor a restart marker.
            while (i + 1 < size) {
                if (s[i] == 0xFF && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7) {
                    facts.restartMarkers.push_back(s[i + 1] - 0xD0);
                    i += 2;
                } else if (s[i] == 0xFF && s[i + 1] != 0x00 && s[i + 1] != 0xFF) {
                    break;
                } else {
                    i++;
                }
            }
        }
    }
    facts.wellFormed = false;
    return facts;
}

TEST(BuiltInPictures, EveryStreamHasTheRequiredStructure) {
    for (const Expected& e : expectedPictures) {
        SCOPED_TRACE(e.name);
        StreamFacts facts = readStructure(e.stream, e.size);
        ASSERT_TRUE(facts.wellFormed);
        EXPECT_TRUE(facts.startsWithSoi);
        EXPECT_TRUE(facts.endsWithEoi);
        EXPECT_EQ(facts.firstSegment, 0xE0); // JFIF
        // Baseline: one SOF0 frame, one scan, 8-bit samples.
        ASSERT_EQ(facts.frameMarkers, std::vector<int>{0xC0});
        EXPECT_EQ(facts.scans, 1);
        EXPECT_EQ(facts.precision, 8);
        EXPECT_EQ(facts.width, e.width);
        EXPECT_EQ(facts.height, e.height);
        // Y, Cb, Cr; tables 0 for Y and 1 for chroma; chroma sampled 1 x 1.
        ASSERT_EQ(facts.components.size(), 3u);
        const int lumaSampling = facts.components[0].sampling & 15;
        EXPECT_TRUE(lumaSampling == 1 || lumaSampling == 2) << lumaSampling;
        EXPECT_EQ(facts.components[0].sampling, lumaSampling << 4 | lumaSampling);
        EXPECT_EQ(facts.components[1].sampling, 0x11);
        EXPECT_EQ(facts.components[2].sampling, 0x11);
        EXPECT_EQ(facts.components[0].table, 0);
        EXPECT_EQ(facts.components[1].table, 1);
        EXPECT_EQ(facts.components[2].table, 1);
        EXPECT_EQ(facts.adobeTransform, 1);
        // One restart interval is one row of MCUs, and the markers run in order.
        int mcu = 8 * lumaSampling;
        EXPECT_EQ(facts.restartInterval, (e.width + mcu - 1) / mcu);
        int rows = (e.height + mcu - 1) / mcu;
        ASSERT_EQ(facts.restartMarkers.size(), size_t(rows - 1));
        for (int k = 0; k < rows - 1; k++)
            EXPECT_EQ(facts.restartMarkers[k], k % 8) << k;
    }
}

TEST(BuiltInPictures, EachCarriesASmallerPreviewThatDecodes) {
    for (const Expected& e : expectedPictures) {
        SCOPED_TRACE(e.name);
        StreamFacts facts = readStructure(e.stream, e.size);
        ASSERT_EQ(facts.previews, 1);
        // The preview is a complete JPEG stream somewhere in the APP13 payload.
        const unsigned char* start = nullptr;
        for (size_t i = 0; i + 1 < facts.previewSize; i++)
            if (facts.preview[i] == 0xFF && facts.preview[i + 1] == 0xD8) {
                start = facts.preview + i;
                break;
            }
        ASSERT_NE(start, nullptr);
        size_t size = facts.previewSize - size_t(start - facts.preview);
        StreamFacts inner = readStructure(start, size);
        EXPECT_TRUE(inner.wellFormed);
        EXPECT_EQ(inner.frameMarkers, std::vector<int>{0xC0});
        int width = 0, height = 0;
        unsigned char* pixels = decodeJpeg(start, size, &width, &height);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_LT(width * height, e.width * e.height);
        free(pixels);
    }
}

} // namespace
