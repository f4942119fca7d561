// SPDX-License-Identifier: MIT
// The 4:3 box and the plan of a frame for any window size, and on the headless context
// the picture scaled into the box: black bars, and the same pixels as a 640 x 480 frame.
#include "runtime/presentation.h"
#include "offline/stills.h"
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(AspectBox, LargestCentredFourByThreeBox) {
    struct Case {
        int width, height;
        ScreenBox box;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1024, 768, {0, 0, 1024, 768}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {3840, 2160, {480, 0, 2880, 2160}},
        {1000, 500, {167, 0, 666, 500}},
        {600, 800, {0, 175, 600, 450}},
        {1280, 1024, {0, 32, 1280, 960}},
        {641, 480, {0, 0, 640, 480}},
        {1, 1, {0, 0, 1, 0}},
        {4, 3, {0, 0, 4, 3}},
        {0, 480, {0, 0, 0, 0}},
        {640, -1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ScreenBox box = aspectBox(c.width, c.height);
        EXPECT_EQ(box.x, c.box.x) << c.width << "x" << c.height;
        EXPECT_EQ(box.y, c.box.y) << c.width << "x" << c.height;
        EXPECT_EQ(box.width, c.box.width) << c.width << "x" << c.height;
        EXPECT_EQ(box.height, c.box.height) << c.width << "x" << c.height;
        // Empty boxes from invalid sizes have nothing to be contained or centred.
        if (c.width < 1 || c.height < 1) continue;
        // Inside the window and centred to the pixel.
        EXPECT_LE(box.x + box.width, c.width);
        EXPECT_LE(box.y + box.height, c.height);
        // The left and right margins may differ by at most one pixel when the leftover is odd, and
        // the same holds for the top and bottom margins.
        EXPECT_LE(std::abs((c.width - box.width - box.x) - box.x), 1);
        EXPECT_LE(std::abs((c.height - box.height - box.y) - box.y), 1);
    }
}

// A 640 x 480 window is drawn directly either way. A larger window is scaled unless native is
// asked for: the 640 x 480 area sits at y = 1080 - 480 = 600, or at 500 - 480 = 20, when atTop is
// set, and at 0 otherwise. A window shorter than 480, such as 400 x 300 or 800 x 400, is drawn
// natively into its aspect box, which for 800 x 400 is 533 wide at x 133.
TEST(PresentPlan, ModeAndDrawingAreaForEachWindow) {
    struct Case {
        int width, height;
        bool native, atTop;
        PresentMode mode;
        ScreenBox area;
    } cases[] = {
        {640, 480, false, true, presentDirect, {0, 0, 640, 480}},
        {640, 480, true, true, presentDirect, {0, 0, 640, 480}},
        {1920, 1080, false, true, presentScaled, {0, 600, 640, 480}},
        {1920, 1080, false, false, presentScaled, {0, 0, 640, 480}},
        {1000, 500, false, true, presentScaled, {0, 20, 640, 480}},
        {1920, 1080, true, true, presentNative, {240, 0, 1440, 1080}},
        {400, 300, false, true, presentNative, {0, 0, 400, 300}},
        {800, 400, false, true, presentNative, {133, 0, 533, 400}},
    };
    for (const Case& c : cases) {
        PresentPlan plan = planPresentation(c.width, c.height, c.native, c.atTop);
        EXPECT_EQ(plan.mode, c.mode) << c.width << "x" << c.height;
        EXPECT_EQ(plan.area.x, c.area.x) << c.width << "x" << c.height;
        EXPECT_EQ(plan.area.y, c.area.y) << c.width << "x" << c.height;
        EXPECT_EQ(plan.area.width, c.area.width) << c.width << "x" << c.height;
        EXPECT_EQ(plan.area.height, c.area.height) << c.width << "x" << c.height;
    }
}

// Stepping by 0 or 1 from 0 to 639 means no picture column is skipped or repeated out of order,
// even for an uneven box width such as 666.
TEST(PresentPlan, NearestColumnCoversEveryPictureColumnInOrder) {
    for (int boxWidth : {640, 666, 1024, 1440, 2880}) {
        int previous = 0;
        for (int x = 0; x < boxWidth; x++) {
            int column = pictureColumnOf(x, boxWidth, 640);
            ASSERT_TRUE(column == previous || column == previous + 1) << boxWidth << " " << x;
            previous = column;
        }
        EXPECT_EQ(previous, 639) << boxWidth;
        EXPECT_EQ(pictureColumnOf(0, boxWidth, 640), 0);
    }
}

// RGB rows from the bottom up, as GL stores them.
std::vector<unsigned char> readTarget(const OffscreenTarget& target) {
    // Pack alignment 1 keeps the rows free of padding, so the pixel at (x, y) sits at (y * width +
    // x) * 3 for any width.
    std::vector<unsigned char> pixels(size_t(target.width) * target.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// drawStill takes no arguments, so the time reaches stillsDrawAlone through this variable.
float frameTime = 0;

void drawStill() {
    stillsDrawAlone(frameTime);
}

// The show started afresh on an off-screen target; the presenter is given back after.
class ScaledPicture : public ::testing::Test {
  protected:
    // The presenter is saved after the show starts, so TearDown can hand back the settings that
    // present() overwrites.
    void SetUp() override {
        requireGlContext();
        ASSERT_TRUE(offscreenTargetsAvailable()) << "no framebuffer objects";
        ASSERT_EQ(0, chdir(SIGNALRED_SOURCE_DIR "/assets")) << "no assets folder";
        stillsStartUp(640, 480);
        saved = presenter;
    }
    // Resetting the viewport to 640 x 480 leaves later tests drawing into the full frame.
    void TearDown() override {
        presentRelease();
        presenter = saved;
        glViewport(0, 0, 640, 480);
    }

    // The frame at `time` presented in a width x height target.
    std::vector<unsigned char> present(int width, int height, float time, bool native) {
        OffscreenTarget target(width, height);
        presenter.windowWidth = width;
        presenter.windowHeight = height;
        presenter.native = native;
        // An off-screen framebuffer stores its bottom row first.
        presenter.areaAtTop = false;
        frameTime = time;
        presentFrame(drawStill);
        // The draw must be complete before the pixels are read back.
        glFinish();
        return readTarget(target);
    }

    Presenter saved;
};

// Pixels outside the box that are not black.
long litBarPixels(const std::vector<unsigned char>& pixels, int width, int height) {
    // Any pixel outside the aspect box with a nonzero channel counts as lit.
    ScreenBox box = aspectBox(width, height);
    long lit = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            bool inside =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            const unsigned char* p = &pixels[(size_t(y) * width + x) * 3];
            if (!inside && (p[0] | p[1] | p[2])) lit++;
        }
    return lit;
}

// The screen must match the 640 x 480 frame exactly at the box pixel that each picture pixel's
// centre maps to, and every bar must stay black.
TEST_F(ScaledPicture, ScaledBackItEqualsTheFrameOfA640By480Window) {
    struct Size {
        int width, height;
    } sizes[] = {{1920, 1080}, {1024, 768}, {1000, 500}, {1280, 1024}};
    for (float time : {2.5f, 8.0f, 12.0f, 20.0f, 25.5f}) {
        std::vector<unsigned char> window = present(640, 480, time, false);
        for (const Size& s : sizes) {
            std::vector<unsigned char> screen = present(s.width, s.height, time, false);
            EXPECT_EQ(litBarPixels(screen, s.width, s.height), 0) << s.width << "x" << s.height;
            ScreenBox box = aspectBox(s.width, s.height);
            long differing = 0;
            for (int py = 0; py < 480; py++) {
                // The box pixel whose centre samples picture row py (and column px).
                int y = box.y + int((int64_t(2 * py + 1) * box.height) / (2 * 480));
                for (int px = 0; px < 640; px++) {
                    // For a box 1440 wide at x 240, column 0 maps to 240 + 1440 / 1280 = 241.
                    int x = box.x + int((int64_t(2 * px + 1) * box.width) / (2 * 640));
                    const unsigned char* a = &window[(size_t(py) * 640 + px) * 3];
                    const unsigned char* b = &screen[(size_t(y) * s.width + x) * 3];
                    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) differing++;
                }
            }
            EXPECT_EQ(differing, 0) << s.width << "x" << s.height << " at " << time;
        }
    }
}

TEST_F(ScaledPicture, NativeDrawingKeepsTheBarsBlackAndFillsTheBox) {
    std::vector<unsigned char> screen = present(1920, 1080, 20.0f, true);
    EXPECT_EQ(litBarPixels(screen, 1920, 1080), 0);
    // Only the red channel is tested, over the box columns 240 through 1679.
    long lit = 0;
    for (int y = 0; y < 1080; y++)
        for (int x = 240; x < 1680; x++)
            if (screen[(size_t(y) * 1920 + x) * 3] > 8) lit++;
    // The orbit scene's lit figure and the emblem: a good part of the box, also near its
    // edges (the emblem sits in the top-left corner).
    EXPECT_GT(lit, 1440L * 1080 / 10);
    long corner = 0;
    // Rows are stored from the bottom up, so rows 920 to 1079 are the top 160 rows; together with
    // the box's first 200 columns they make up its top-left corner.
    for (int y = 1080 - 160; y < 1080; y++)
        for (int x = 240; x < 240 + 200; x++)
            if (screen[(size_t(y) * 1920 + x) * 3] > 64) corner++;
    EXPECT_GT(corner, 1000);
}

} // namespace
