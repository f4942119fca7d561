// SPDX-License-Identifier: MIT
// The halving filter (box and kernel passes, odd sizes, clamping) and the texture
// upload on a real GL: single levels, mipmap chains and the size fallback.
#include "core/state.h"
#include "core/render.h"
#include "tests/support/gl_context.h"
#include "textures/pixels.h"
#include "textures/upload.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// A width x height RGB image with every channel of every texel at `value`.
Bytes uniformImage(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    Bytes image(size_t(width) * height * 3);
    for (size_t k = 0; k < image.size(); k += 3) {
        image[k] = r;
        image[k + 1] = g;
        image[k + 2] = b;
    }
    return image;
}

void setTexel(Bytes& image, int width, int x, int y, unsigned char value) {
    for (int ch = 0; ch < 3; ch++)
        image[(size_t(y) * width + x) * 3 + ch] = value;
}

// The half image as a vector (empty when halveImage gives null).
Bytes halve(const Bytes& image, int width, int height) {
    unsigned char* half = halveImage(image.data(), width, height);
    if (!half) return Bytes();
    Bytes result(half, half + size_t(width / 2) * (height / 2) * 3);
    free(half);
    return result;
}

TEST(HalveImage, BoxPassRoundsTheAverageOfEachChannel) {
    // 4 x 4 halves to 2 x 2: no interior, every texel is a box average.
    Bytes image(4 * 4 * 3, 0);
    // Top-left block, red channel only: 1, 2, 3, 4 -> (10 + 2) / 4 = 3.
    image[(0 * 4 + 0) * 3] = 1;
    image[(0 * 4 + 1) * 3] = 2;
    image[(1 * 4 + 0) * 3] = 3;
    image[(1 * 4 + 1) * 3] = 4;
    // Top-right block, green: one 1 rounds down to 0, two 1s give (2 + 2) / 4 = 1.
    image[(0 * 4 + 2) * 3 + 1] = 1;
    // Bottom-left block, blue: 255, 255, 255, 254 -> (1019 + 2) / 4 = 255.
    for (int k : {8, 9, 12})
        image[k * 3 + 2] = 255;
    image[13 * 3 + 2] = 254;
    // Bottom-right block, every channel: 1, 1, 0, 0 -> 1.
    for (int ch = 0; ch < 3; ch++) {
        image[10 * 3 + ch] = 1;
        image[11 * 3 + ch] = 1;
    }
    Bytes half = halve(image, 4, 4);
    const Bytes expected = {3, 0, 0, 0, 0, 0, 0, 0, 255, 1, 1, 1};
    EXPECT_EQ(half, expected);
}

TEST(HalveImage, KernelPassSharpensInteriorTexelsOnly) {
    // 6 x 6 halves to 3 x 3; only half texel (1, 1) is interior. Source (1, 1) is a
    // corner of its 4 x 4 block (weight -2) and inside the box of half texel (0, 0).
    Bytes image = uniformImage(6, 6, 100, 100, 100);
    setTexel(image, 6, 1, 1, 255);
    Bytes half = halve(image, 6, 6);
    ASSERT_EQ(half.size(), 27u);
    // Interior: (1600 - 2 * 155 + 8) >> 4 = 81, where the box average would be 100.
    EXPECT_EQ(half[(1 * 3 + 1) * 3], 81);
    // Border (0, 0): box average (3 * 100 + 255 + 2) / 4 = 139.
    EXPECT_EQ(half[0], 139);
    for (int k : {1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(half[k * 3], 100) << k;

    // A bright texel with weight 4: (4 * 255 + 8) >> 4 = 64 on a dark ground.
    Bytes dark(6 * 6 * 3, 0);
    setTexel(dark, 6, 2, 2, 255);
    Bytes sharp = halve(dark, 6, 6);
    EXPECT_EQ(sharp[(1 * 3 + 1) * 3], 64);
}

TEST(HalveImage, KernelResultsAreClampedToTheByteRange) {
    struct Case {
        const char* what;
        unsigned char ground, corners, expected;
    } cases[] = {
        // Weights without the corners add up to 24: (24 * 255 + 8) >> 4 = 383.
        {"bright block with dark corners", 255, 0, 255},
        // Corners alone: (-8 * 255 + 8) >> 4 = -127.
        {"dark block with bright corners", 0, 255, 0},
        // A single bright corner: (-2 * 255 + 8) >> 4 = -32.
        {"single bright corner", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes image = uniformImage(6, 6, c.ground, c.ground, c.ground);
        for (int x : {1, 4})
            for (int y : {1, 4})
                setTexel(image, 6, x, y, c.corners);
        if (c.corners == 0 && c.ground == 0) setTexel(image, 6, 1, 1, 255);
        Bytes half = halve(image, 6, 6);
        EXPECT_EQ(half[(1 * 3 + 1) * 3], c.expected) << c.what;
        EXPECT_EQ(half[(1 * 3 + 1) * 3 + 2], c.expected) << c.what;
    }
}

TEST(HalveImage, OddSizesDropTheLastColumnAndRow) {
    // 5 x 3 halves to 2 x 1; the bright fifth column and third row do not count.
    Bytes image = uniformImage(5, 3, 255, 255, 255);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            setTexel(image, 5, x, y, 10);
    EXPECT_EQ(halve(image, 5, 3), uniformImage(2, 1, 10, 10, 10));
    EXPECT_TRUE(halve(image, 1, 3).empty());
    EXPECT_TRUE(halve(image, 5, 1).empty());
}

TEST(HalveImage, UniformImagesStayUniform) {
    struct Case {
        int width, height;
        unsigned char r, g, b;
    } cases[] = {{16, 16, 37, 200, 255}, {8, 6, 0, 1, 254}, {2, 2, 255, 128, 3}, {64, 10, 7, 7, 7}};
    for (const Case& c : cases) {
        Bytes image = uniformImage(c.width, c.height, c.r, c.g, c.b);
        EXPECT_EQ(halve(image, c.width, c.height),
                  uniformImage(c.width / 2, c.height / 2, c.r, c.g, c.b))
            << c.width << " x " << c.height;
    }
}

TEST(LuminanceAlpha, GreenBecomesLuminanceAndRedAlpha) {
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 255, 90, 90, 90, 12, 34, 56};
    unsigned char out[8];
    convertToLuminanceAlpha(rgb, 4, out);
    // Red: black, opaque. Cyan: white, transparent. Grey g: g, g.
    const unsigned char expected[] = {0, 255, 255, 0, 90, 90, 34, 12};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(out[k], expected[k]) << k;
}

// A texture bound to GL_TEXTURE_2D with no image yet and no GL error pending.
struct UploadTest : ::testing::Test {
    GLuint name = 0;
    void SetUp() override {
        requireGlContext();
        showState.creationBudget = 500;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { glDeleteTextures(1, &name); }
};

int levelSize(int level, GLenum which) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

// Reads one level back as RGB without row padding.
Bytes readLevel(int level) {
    int width = levelSize(level, GL_TEXTURE_WIDTH);
    int height = levelSize(level, GL_TEXTURE_HEIGHT);
    Bytes texels(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

// A deterministic image with all channels differing.
Bytes patternImage(int width, int height) {
    Bytes image(size_t(width) * height * 3);
    for (size_t k = 0; k < image.size(); k++)
        image[k] = (unsigned char)((k * 37 + k / 7) & 0xFF);
    return image;
}

TEST_F(UploadTest, SingleLevelUploadsOnlyLevelZero) {
    struct Case {
        int width, height;
    } cases[] = {{128, 128}, {5, 2}, {1, 3}, {2, 1}};
    for (const Case& c : cases) {
        showState.creationBudget = 500;
        Bytes image = patternImage(c.width, c.height);
        uploadTexture(0, c.width, c.height, image.data(), uploadSingleLevel);
        EXPECT_EQ(showState.creationBudget, 499);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), c.height);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_INTERNAL_FORMAT), 3);
        EXPECT_EQ(levelSize(1, GL_TEXTURE_WIDTH), 0);
        // Rows of any width arrive unpadded, and the unpack alignment is left as it was.
        EXPECT_EQ(readLevel(0), image) << c.width << " x " << c.height;
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(UploadTest, ZeroSizesUploadNothingButSpendTheirUnit) {
    Bytes image = patternImage(4, 4);
    uploadTexture(0, 0, 4, image.data(), uploadSingleLevel);
    uploadTexture(0, 4, 0, image.data(), 0);
    EXPECT_EQ(showState.creationBudget, 498);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UploadTest, MipmapChainOfAFourByFourImage) {
    Bytes image = patternImage(4, 4);
    uploadTexture(0, 4, 4, image.data(), 0);
    // Entries for 4 x 4, 2 x 2, 1 x 1 and the final 0 x 0.
    EXPECT_EQ(showState.creationBudget, 496);
    for (int level = 0; level < 3; level++) {
        EXPECT_EQ(levelSize(level, GL_TEXTURE_WIDTH), 4 >> level);
        EXPECT_EQ(levelSize(level, GL_TEXTURE_HEIGHT), 4 >> level);
    }
    EXPECT_EQ(levelSize(3, GL_TEXTURE_WIDTH), 0);
    // The small levels are pure box averages of the level above.
    Bytes half = halve(image, 4, 4);
    Bytes quarter = halve(half, 2, 2);
    EXPECT_EQ(readLevel(0), image);
    EXPECT_EQ(readLevel(1), half);
    EXPECT_EQ(readLevel(2), quarter);
    for (int ch = 0; ch < 3; ch++) {
        int sum = 0;
        for (int k = 0; k < 4; k++)
            sum += half[k * 3 + ch];
        EXPECT_EQ(quarter[ch], (sum + 2) / 4);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UploadTest, MipmapChainOfA128By64ImageEndsAtTwoByOne) {
    Bytes image = patternImage(128, 64);
    uploadTexture(0, 128, 64, image.data(), 0);
    EXPECT_EQ(showState.creationBudget, 500 - 8);
    for (int level = 0; level <= 6; level++) {
        EXPECT_EQ(levelSize(level, GL_TEXTURE_WIDTH), 128 >> level) << level;
        EXPECT_EQ(levelSize(level, GL_TEXTURE_HEIGHT), 64 >> level) << level;
    }
    EXPECT_EQ(levelSize(7, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(readLevel(1), halve(image, 128, 64));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UploadTest, RefusedSizeIsHalvedAndRetriedAtTheSameLevel) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // Twice the largest width: refused; its half (maxSize x 1) becomes level 0.
    Bytes image = patternImage(2 * maxSize, 2);
    uploadTexture(0, 2 * maxSize, 2, image.data(), uploadSingleLevel);
    EXPECT_EQ(showState.creationBudget, 498);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), maxSize);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(levelSize(1, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(readLevel(0), halve(image, 2 * maxSize, 2));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UploadTest, RefusalInAChainKeepsTheLevelNumber) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // 2 max x 4: refused, then max x 2 at level 0, max/2 x 1 at level 1, then a zero height.
    Bytes image = patternImage(2 * maxSize, 4);
    uploadTexture(0, 2 * maxSize, 4, image.data(), 0);
    EXPECT_EQ(showState.creationBudget, 496);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), maxSize);
    EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(levelSize(1, GL_TEXTURE_WIDTH), maxSize / 2);
    EXPECT_EQ(levelSize(1, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UploadTest, FourComponentUploadsAsRgbWithOpaqueAlphaOrAsLuminanceAlpha) {
    // Texels: red, cyan, grey 90, a mixed one.
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 255, 90, 90, 90, 12, 34, 56};
    unsigned char buffer[8];
    struct Case {
        unsigned char* luminanceAlpha;
        unsigned char expected[16];
    } cases[] = {
        {nullptr, {255, 0, 0, 255, 0, 255, 255, 255, 90, 90, 90, 255, 12, 34, 56, 255}},
        {buffer, {0, 0, 0, 255, 255, 255, 255, 0, 90, 90, 90, 90, 34, 34, 34, 12}},
    };
    for (const Case& c : cases) {
        uploadFourComponentTexture(2, 2, rgb, c.luminanceAlpha);
        EXPECT_EQ(showState.creationBudget, 500);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_INTERNAL_FORMAT), 4);
        unsigned char texels[16];
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(texels[k], c.expected[k]) << k;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(UploadTest, FourComponentUploadFallsBackToHalvedImages) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    Bytes image = patternImage(2 * maxSize, 2);
    std::vector<unsigned char> buffer(size_t(2 * maxSize) * 2 * 2);
    for (unsigned char* luminanceAlpha : {(unsigned char*)nullptr, buffer.data()}) {
        uploadFourComponentTexture(2 * maxSize, 2, image.data(), luminanceAlpha);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_WIDTH), maxSize);
        EXPECT_EQ(levelSize(0, GL_TEXTURE_HEIGHT), 1);
        // No error is left for the next upload to mistake for a refusal.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    Bytes half = halve(image, 2 * maxSize, 2);
    std::vector<unsigned char> texels(size_t(maxSize) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int x : {0, 1, maxSize / 2, maxSize - 1}) {
        EXPECT_EQ(texels[x * 4], half[x * 3 + 1]) << x;
        EXPECT_EQ(texels[x * 4 + 3], half[x * 3]) << x;
    }
}

} // namespace
