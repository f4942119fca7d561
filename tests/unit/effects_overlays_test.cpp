// SPDX-License-Identifier: MIT
// The screen overlays on a known picture: orientation and placement of the textured
// rectangle, the noise filter at strengths 0 and 1, random draws and the depth buffer.
#include "core/state.h"
#include "core/frame.h"
#include "core/random.h"
#include "core/render.h"
#include "effects/overlays.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"
#include "tests/support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Every read-back assumes the headless context draws a picture of this size; the corner spans and
// the byte offsets that `pixel` computes are both derived from it.
const int width = 640, height = 480;

// Uploads a square RGB texture from tightly packed bytes and leaves it bound on the current unit.
// The caller keeps the returned name.
GLuint makeTexture(int size, const std::vector<unsigned char>& rgb) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest filtering makes each texel a flat block, so exact bytes reach the sampled pixels
    // without being blended with their neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A 2-texel RGB row is 6 bytes, which the default unpack alignment of 4 would pad to 8 and so
    // misread. The push and pop restore the alignment for later tests.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopClientAttrib();
    return name;
}

// The green levels of the test noise texture (red and blue 0, like the show's).
const unsigned char noiseLevels[16] = {0,   17,  255, 64,  128, 200, 33, 90,
                                       240, 150, 5,   111, 222, 180, 77, 45};

GLuint noiseTexture = 0;
// The texture is made once per process, on first bind. Name 0 means not made yet, since
// glGenTextures never returns 0.
void bindTestNoise() {
    if (noiseTexture == 0) {
        std::vector<unsigned char> rgb;
        for (unsigned char g : noiseLevels)
            rgb.insert(rgb.end(), {0, g, 0});
        // The 16 levels form a 4 x 4 texture: three bytes per texel, with green from the table and
        // red and blue 0.
        noiseTexture = makeTexture(4, rgb);
    }
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
}

// Row 0 (the top of the picture): red, green; row 1: blue, white.
GLuint quadrantTexture = 0;
void bindQuadrants() {
    if (quadrantTexture == 0)
        quadrantTexture = makeTexture(2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    glBindTexture(GL_TEXTURE_2D, quadrantTexture);
}

// Reads the whole colour buffer as packed RGB, bottom row first, as glReadPixels delivers it; the
// pack store is restored afterwards.
std::vector<unsigned char> readPicture() {
    std::vector<unsigned char> rgb(width * height * 3);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopClientAttrib();
    return rgb;
}

// One float per pixel, in [0, 1]; whole buffers are compared before and after an overlay.
std::vector<float> readDepth() {
    std::vector<float> depth(width * height);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// y counts from the bottom row. For example, (630, 10) starts at byte (10 * 640 + 630) * 3 =
// 21090.
const unsigned char* pixel(const std::vector<unsigned char>& rgb, int x, int y) {
    return &rgb[(y * width + x) * 3];
}

// Depth is cleared to the far plane as well, so no earlier test's depth lingers.
void clearPicture(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class Overlays : public ::testing::Test {
  protected:
    void SetUp() override {
        requireGlContext();
        // A fixed seed makes the noise filter's random draws repeat from test to test.
        showState.random.state = 1;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glStateSetDistinct();
        // A white current colour lets texels reach the picture at full value; the modulation test
        // sets its own colour.
        glColor4f(1, 1, 1, 1);
    }
    // Later tests of this process find OpenGL's initial state again.
    void TearDown() override { glPopAttrib(); }
};

TEST_F(Overlays, TexturedRectShowsTheFirstRowOnTop) {
    clearPicture(0, 0, 0);
    // Blending with GL_ONE, GL_ZERO replaces the picture with the texture. Samples at y 470 lie
    // near the top, and samples at y 10 lie near the bottom.
    drawTexturedRect(-1, -1, 1, 1, bindQuadrants, GL_ONE, GL_ZERO);
    std::vector<unsigned char> rgb = readPicture();
    const struct {
        int x, y;
        unsigned char r, g, b;
    } expected[] = {
        {10, 470, 255, 0, 0}, {630, 470, 0, 255, 0}, {10, 10, 0, 0, 255}, {630, 10, 255, 255, 255}};
    for (const auto& e : expected) {
        const unsigned char* p = pixel(rgb, e.x, e.y);
        EXPECT_EQ(e.r, p[0]) << e.x << "," << e.y;
        EXPECT_EQ(e.g, p[1]) << e.x << "," << e.y;
        EXPECT_EQ(e.b, p[2]) << e.x << "," << e.y;
    }
}

TEST_F(Overlays, TexturedRectWithSwappedRowsIsUpsideDown) {
    clearPicture(0, 0, 0);
    // Passing the y bounds as 1 then -1 flips the rectangle vertically.
    drawTexturedRect(-1, 1, 1, -1, bindQuadrants, GL_ONE, GL_ZERO);
    std::vector<unsigned char> rgb = readPicture();
    EXPECT_EQ(255, pixel(rgb, 10, 10)[0]);  // red now bottom left
    EXPECT_EQ(255, pixel(rgb, 10, 470)[2]); // blue now top left
}

TEST_F(Overlays, CornerCaptionIsAddedOnlyInItsCorner) {
    clearPicture(0.2f, 0.2f, 0.2f);
    // The corner (-1, 0.5) to (-0.5, 1) covers a quarter of the width and height. GL_ONE, GL_ONE
    // adds to the grey, which reads back as 0.2 * 255 = 51. Red added leaves blue at 51, and white
    // added saturates at 255.
    drawTexturedRect(-1, 0.5f, -0.5f, 1, bindQuadrants, GL_ONE, GL_ONE);
    std::vector<unsigned char> rgb = readPicture();
    // The corner spans x 0..159 and y 360..479 (bottom-up rows).
    EXPECT_EQ(255, pixel(rgb, 5, 475)[0]); // red texel added
    EXPECT_EQ(51, pixel(rgb, 5, 475)[2]);
    EXPECT_EQ(255, pixel(rgb, 150, 365)[1]); // white texel added
    EXPECT_EQ(255, pixel(rgb, 150, 365)[2]);
    for (int p : {0, 1, 2}) {
        EXPECT_EQ(51, pixel(rgb, 165, 475)[p]);
        EXPECT_EQ(51, pixel(rgb, 5, 355)[p]);
        EXPECT_EQ(51, pixel(rgb, 320, 240)[p]);
    }
}

TEST_F(Overlays, TexturedRectIsModulatedByTheCurrentColour) {
    clearPicture(0, 0, 0);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    drawTexturedRect(-1, -1, 1, 1, bindQuadrants, GL_ONE, GL_ZERO);
    // 0.5 * 255 = 127.5, so 128 is accepted within one level either way.
    EXPECT_NEAR(128, pixel(readPicture(), 630, 10)[1], 1);
}

// The picture must stay unchanged. The generator is then rewound, two plain draws are taken as a
// reference, and it is rewound again so that a second filter call can be compared against those
// two draws.
TEST_F(Overlays, NoiseFilterAtStrengthZeroLeavesThePictureButDrawsTwice) {
    clearPicture(0.8f, 0.6f, 0.4f);
    std::vector<unsigned char> before = readPicture();
    uint32_t start = showState.random.state;
    drawNoiseFilter(testFrame(), bindTestNoise, 0.0f);
    EXPECT_EQ(before, readPicture());
    showState.random.state = start;
    randomNext();
    randomNext();
    uint32_t afterTwo = showState.random.state;
    showState.random.state = start;
    drawNoiseFilter(testFrame(), bindTestNoise, 0.0f);
    EXPECT_EQ(afterTwo, showState.random.state);
}

TEST_F(Overlays, NoiseFilterAtStrengthOneKeepsOnlyNoisyGreen) {
    clearPicture(0.8f, 0.6f, 0.4f);
    const int green = pixel(readPicture(), 0, 0)[1];
    std::set<int> allowed;
    // Each noise level scales the background green, with one level of slack for rounding. For
    // example, if the green reads 153, level 64 gives 153 * 64 / 255 = 38.4, which allows 37 to
    // 39.
    for (unsigned char g : noiseLevels)
        for (int d : {-1, 0, 1})
            allowed.insert(int(green * g / 255.0 + 0.5) + d);
    drawNoiseFilter(testFrame(), bindTestNoise, 1.0f);
    std::vector<unsigned char> rgb = readPicture();
    std::set<int> seen;
    for (int n = 0; n < width * height; n++) {
        ASSERT_EQ(0, rgb[n * 3]) << "red left at pixel " << n;
        ASSERT_EQ(0, rgb[n * 3 + 2]) << "blue left at pixel " << n;
        ASSERT_TRUE(allowed.count(rgb[n * 3 + 1])) << "green " << int(rgb[n * 3 + 1]);
        seen.insert(rgb[n * 3 + 1]);
    }
    // At least 8 distinct levels show that the noise texels are spread over the screen rather than
    // one texel filling it.
    EXPECT_GE(seen.size(), 8u) << "the noise shows many levels";
}

TEST_F(Overlays, NoiseFilterDimsRedAndBlueByStrength) {
    clearPicture(0.8f, 0.6f, 0.4f);
    std::vector<unsigned char> before = readPicture();
    drawNoiseFilter(testFrame(), bindTestNoise, 0.5f);
    std::vector<unsigned char> rgb = readPicture();
    // Only the bottom-left pixel is checked. With red read as 204, half is 102, give or take a
    // level.
    EXPECT_NEAR(before[0] / 2, rgb[0], 1);
    EXPECT_NEAR(before[2] / 2, rgb[2], 1);
}

// The generator is not reseeded between the two calls, so the second call starts from a different
// state. The pictures must differ.
TEST_F(Overlays, NoiseCrawlsFromCallToCall) {
    clearPicture(1, 1, 1);
    drawNoiseFilter(testFrame(), bindTestNoise, 1.0f);
    std::vector<unsigned char> first = readPicture();
    clearPicture(1, 1, 1);
    drawNoiseFilter(testFrame(), bindTestNoise, 1.0f);
    EXPECT_NE(first, readPicture());
}

// With the caller's depth test, texture generation and lighting on, every overlay still
// covers the picture and leaves the depth buffer alone (the GL state: drawing_state_test).
TEST_F(Overlays, DrawOverAnyDepthAndLeaveItAsFound) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_LIGHTING);
    bindQuadrants();
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    // A clear depth of 0.125 lies in front of anything drawn at mid depth, so a depth-tested
    // overlay would fail the test. The clear value is then reset for later clears.
    glClearDepth(0.125);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    std::vector<float> depth = readDepth();
    const struct {
        const char* name;
        void (*draw)();
        // A negative strength is only checked for leaving the depth alone; its picture is not
        // compared.
        bool changesPicture;
    } overlays[] = {
        {"rect", [] { drawTexturedRect(-1, -1, 1, 1, bindQuadrants, GL_ONE, GL_SRC_ALPHA); }, true},
        {"corner", [] { drawTexturedRect(0.5f, -1, 1, -0.5f, bindTestNoise, GL_ONE, GL_ONE); },
         true},
        {"noise", [] { drawNoiseFilter(testFrame(), bindTestNoise, 0.9f); }, true},
        {"negative noise", [] { drawNoiseFilter(testFrame(), bindTestNoise, -0.5f); }, false},
    };
    // Overlays are drawn one over another's result, so each change is judged against the picture
    // read just before it.
    for (const auto& overlay : overlays) {
        std::vector<unsigned char> picture = readPicture();
        overlay.draw();
        EXPECT_EQ(depth, readDepth()) << overlay.name;
        if (overlay.changesPicture) {
            EXPECT_NE(picture, readPicture()) << overlay.name << " drew despite the depth";
        }
    }
}

} // namespace
