// SPDX-License-Identifier: MIT
// PNG writing and reading: round trips, the subset of files read, damaged files, and
// the pixel comparison of the golden frames.
#include "offline/pngfile.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

// Three bytes per pixel, always the same picture for the same seed. The first and third bytes
// change smoothly across rows and columns, while the second comes from one linear congruential
// step per pixel, so the encoder meets both smooth and noisy rows.
RgbImage pattern(int width, int height, unsigned seed) {
    RgbImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The low bits of this generator repeat quickly, so only the top byte of the state is
            // used.
            seed = seed * 1103515245u + 12345u;
            image.pixels.push_back((unsigned char)(x * 7 + y));  // smooth: Sub/Up/Paeth rows
            image.pixels.push_back((unsigned char)(seed >> 24)); // noise
            image.pixels.push_back((unsigned char)(y * 3));
        }
    return image;
}

// Three sizes, from a single pixel to a full 640x480 frame, are decoded straight from the encoded
// bytes. Then one picture makes a round trip through a file in the test temp folder, which is
// removed at the end.
TEST(ImageFile, RoundTripsThroughMemoryAndFiles) {
    for (auto size : {std::make_pair(1, 1), std::make_pair(3, 2), std::make_pair(640, 480)}) {
        RgbImage image = pattern(size.first, size.second, 7);
        RgbImage back;
        std::string error;
        ASSERT_TRUE(decodePng(encodePng(image), &back, "memory", &error)) << error;
        EXPECT_EQ(image.width, back.width);
        EXPECT_EQ(image.height, back.height);
        EXPECT_EQ(image.pixels, back.pixels);
    }
    const std::string path = testing::TempDir() + "imagefile_test.png";
    RgbImage image = pattern(33, 17, 3), back;
    std::string error;
    ASSERT_TRUE(writePng(path, image, &error)) << error;
    ASSERT_TRUE(readPng(path, &back, &error)) << error;
    EXPECT_EQ(image.pixels, back.pixels);
    remove(path.c_str());
}

// encodePng gives an empty buffer when there is nothing to encode or when there are too few
// pixels: 4x4 needs 48 bytes and this one has 47.
TEST(ImageFile, EmptyOrMalformedImagesAreNotWritten) {
    RgbImage empty;
    EXPECT_TRUE(encodePng(empty).empty());
    RgbImage shortData = pattern(4, 4, 1);
    shortData.pixels.pop_back();
    EXPECT_TRUE(encodePng(shortData).empty());
    // The failure comes back as the line to print, the file named first; nothing is
    // printed here.
    const std::string never = testing::TempDir() + "never.png";
    std::string error;
    // stderr is captured so that the check at the end proves writePng reports failures only
    // through error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writePng(never, shortData, &error));
    EXPECT_EQ(error, never + ": no picture to write");
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", pattern(2, 2, 1), &error));
    EXPECT_EQ(error, "/nonexistent-folder/x.png: cannot be written: No such file or directory");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A refused picture leaves no file behind.
    EXPECT_NE(access(never.c_str(), F_OK), 0);
}

// A hand-made PNG of the given colour type and bytes per pixel, filter 0 rows.
std::vector<unsigned char> craftPng(int width, int height, int colourType, int bpp,
                                    const std::vector<unsigned char>& rows) {
    // Appends v as four bytes, most significant first, the byte order PNG uses for every length
    // and size.
    auto word = [](std::vector<unsigned char>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back((unsigned char)(v >> s));
    };
    // Writes the length, then the type and the data, then a CRC computed from start, so it covers
    // the type and the data but not the length.
    auto chunk = [&](std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data) {
        word(out, uint32_t(data.size()));
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        word(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<unsigned char> raw;
    // Each row is led by a 0 filter byte; rows must hold height * width * bpp bytes, since the
    // slices are not checked.
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + y * width * bpp, rows.begin() + (y + 1) * width * bpp);
    }
    // compress writes a zlib stream, the form IDAT carries, and afterwards size holds the bytes
    // actually written, so packed is cut to that length.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    word(header, uint32_t(width));
    word(header, uint32_t(height));
    // Bit depth 8, then the colour type, then the compression, filter and interlace methods, all
    // 0.
    header.insert(header.end(), {8, (unsigned char)colourType, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// A grey byte fills all three channels, and RGBA loses its alpha: pixels 1,2,3,4 and 5,6,7,8
// become 1,2,3 and 5,6,7.
TEST(ImageFile, ReadsGreyAndRgbaAsRgb) {
    RgbImage image;
    std::string error;
    ASSERT_TRUE(decodePng(craftPng(2, 1, 0, 1, {10, 200}), &image, "grey", &error)) << error;
    EXPECT_EQ(std::vector<unsigned char>({10, 10, 10, 200, 200, 200}), image.pixels);
    ASSERT_TRUE(decodePng(craftPng(2, 1, 6, 4, {1, 2, 3, 4, 5, 6, 7, 8}), &image, "rgba", &error))
        << error;
    EXPECT_EQ(std::vector<unsigned char>({1, 2, 3, 5, 6, 7}), image.pixels);
}

TEST(ImageFile, RefusesDamagedAndForeignFiles) {
    std::vector<unsigned char> good = encodePng(pattern(8, 8, 5));
    RgbImage image;
    std::vector<unsigned char> crc = good;
    crc[40] ^= 0x55; // inside the picture data: the chunk's CRC no longer matches
    // Each comes back as one line naming what was read and the reason: ours, or the
    // library's own words (nullptr: whatever this libpng says).
    struct Case {
        std::vector<unsigned char> bytes;
        const char* what;
        const char* error;
    } cases[] = {
        {crc, "crc", nullptr},
        {std::vector<unsigned char>(good.begin(), good.end() - 20), "truncated",
         "truncated: truncated PNG file"},
        {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "gif", "gif: not a PNG file"},
        // Palette pictures (colour type 3) are not read.
        {craftPng(1, 1, 3, 1, {0}), "palette", nullptr},
    };
    // Captured so that the check at the end proves decodePng prints nothing, even where the
    // library reports the error.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodePng(c.bytes, &image, c.what, &error)) << c.what;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            // An rfind at position 0 tests for a prefix: the message must start with the case name
            // and ": ", and must say something after it.
            EXPECT_EQ(error.rfind(c.what + std::string(": "), 0), 0u) << error;
            EXPECT_GT(error.size(), strlen(c.what) + 2) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(readPng("/nonexistent-folder/x.png", &image, &error));
    // A missing file reads as "cannot be opened" with no system reason, unlike the message
    // writePng gives.
    EXPECT_EQ(error, "/nonexistent-folder/x.png: cannot be opened");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// imagePixelsBeyond counts pixels, not bytes, in which any channel differs by more than the
// tolerance.
TEST(ImageFile, CountsPixelsBeyondTheTolerance) {
    RgbImage a = pattern(10, 10, 1), b = a;
    EXPECT_EQ(0, imagePixelsBeyond(a, b, 0));
    b.pixels[0] = (unsigned char)(b.pixels[0] + 1);    // pixel 0: off by 1
    b.pixels[5] = (unsigned char)(b.pixels[5] ^ 0x80); // pixel 1: far off in blue
    b.pixels[6] = (unsigned char)(b.pixels[6] ^ 0x80); // pixel 2: far off in red
    b.pixels[7] = (unsigned char)(b.pixels[7] ^ 0x80); // pixel 2 again: counted once
    // With tolerance 0 all three changed pixels count. Tolerance 1 excuses the one that is off by
    // 1, which leaves 2.
    EXPECT_EQ(3, imagePixelsBeyond(a, b, 0));
    EXPECT_EQ(2, imagePixelsBeyond(a, b, 1));
    // It returns -1 rather than a count when the sizes differ, here 10x10 against 10x9.
    EXPECT_EQ(-1, imagePixelsBeyond(a, pattern(10, 9, 1), 1));
}

} // namespace
