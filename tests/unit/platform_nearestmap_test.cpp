// SPDX-License-Identifier: MIT
// Nearest-neighbour maps read back from the passes that made them and refused where a
// pass is none; and the CPU's scaling by the map of GL's own pass against that pass: for
// every pixel of the box the same picture pixel, so either way the screen shows the same
// bytes.
#include "platform/nearestmap.h"
#include "runtime/presentation.h"
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every pixel of the 640 x 480 picture different from every other, in each channel's
// low bits too: red the column's low byte, green the row's, blue their high bits and a
// mark, so a pixel shown one column or row off is seen.
std::vector<uint32_t> distinctPicture() {
    std::vector<uint32_t> picture(size_t(pictureWidth) * pictureHeight);
    for (uint32_t y = 0; y < uint32_t(pictureHeight); y++)
        for (uint32_t x = 0; x < uint32_t(pictureWidth); x++)
            picture[y * pictureWidth + x] = 0xff000000u | (x & 0xff) << 16 | (y & 0xff) << 8 |
                                            (x >> 8) << 4 | (y >> 8) << 2 | 1;
    return picture;
}

const std::vector<uint32_t> picture = distinctPicture();

// Draws the picture over the 640 x 480 area, pixel for pixel.
void drawPicture() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(-1, -1);
    glDrawPixels(pictureWidth, pictureHeight, GL_BGRA, GL_UNSIGNED_BYTE, picture.data());
}

// A width x height target for the presenter: bound and stray-coloured for its lifetime,
// the presenter set to its size.
struct Target : OffscreenTarget {
    Target(int width, int height) : OffscreenTarget(width, height) {
        presenter.windowWidth = width;
        presenter.windowHeight = height;
        presenter.native = false;
        presenter.areaAtTop = false; // an off-screen framebuffer stores its bottom row first
    }
};

// GL's scaling into a width x height target: the whole target, rows from the bottom up.
std::vector<uint32_t> scaledByGl(int width, int height) {
    Target target(width, height);
    presentFrame(drawPicture);
    std::vector<uint32_t> pixels(size_t(width) * height);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// What a pass by `map` shows of the coordinate picture: rows from the bottom up.
std::vector<uint32_t> shownBy(const NearestMap& map) {
    std::vector<uint32_t> coordinates;
    for (int y = 0; y < pictureHeight; y++)
        for (int x = 0; x < pictureWidth; x++)
            coordinates.push_back(coordinatePixel(x, y));
    std::vector<uint32_t> topDown(size_t(map.width) * map.height);
    scaleNearest(coordinates.data(), pictureWidth, map, topDown.data(), map.width);
    std::vector<uint32_t> bottomUp;
    for (int y = map.height - 1; y >= 0; y--)
        bottomUp.insert(bottomUp.end(), topDown.begin() + size_t(y) * map.width,
                        topDown.begin() + size_t(y + 1) * map.width);
    return bottomUp;
}

TEST(NearestMap, ReadOffAPassItGivesBackTheMapThatMadeIt) {
    NearestMap split = nearestMapByRule(1440, 1080, 640, 480);
    split.columns[4] = 1; // a column rounded down on its boundary
    split.rowRight[300] = split.rowLeft[300] + 1;
    split.split[300] = 700;
    for (const NearestMap& map :
         {nearestMapByRule(1440, 1080, 640, 480), nearestMapByRule(800, 600, 640, 480), split}) {
        NearestMap read;
        ASSERT_TRUE(
            nearestMapFromShown(shownBy(map).data(), map.width, map.height, 640, 480, &read));
        EXPECT_EQ(read.columns, map.columns);
        EXPECT_EQ(read.rowLeft, map.rowLeft);
        EXPECT_EQ(read.rowRight, map.rowRight);
        EXPECT_EQ(read.split, map.split);
    }
}

// Sets the pixels of row `y` (from the bottom) from column `from` on to show picture row
// `row`, each in its own column.
void showRow(std::vector<uint32_t>& shown, const NearestMap& map, int y, int from, int row) {
    for (int x = from; x < map.width; x++)
        shown[size_t(y) * map.width + x] = coordinatePixel(map.columns[x], row);
}

TEST(NearestMap, APassThatIsNoSuchMapIsRefused) {
    const NearestMap map = nearestMapByRule(800, 600, 640, 480);
    {
        std::vector<uint32_t> shown = shownBy(map);
        showRow(shown, map, 7, 300, 100);
        NearestMap read;
        EXPECT_TRUE(nearestMapFromShown(shown.data(), 800, 600, 640, 480, &read))
            << "one split is a map";
        EXPECT_EQ(read.split[600 - 1 - 7], 300);
        EXPECT_EQ(read.rowRight[600 - 1 - 7], 100);
    }
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint32_t>& shown, const NearestMap& map);
    } cases[] = {
        {"a column that differs from the row below",
         [](std::vector<uint32_t>& shown, const NearestMap&) {
             shown[5 * 800 + 10] = coordinatePixel(11, 4);
         }},
        {"a second split in a row",
         [](std::vector<uint32_t>& shown, const NearestMap& map) {
             showRow(shown, map, 7, 300, 100);
             showRow(shown, map, 7, 500, 200);
         }},
        {"a column past the picture",
         [](std::vector<uint32_t>& shown, const NearestMap&) {
             shown[0] = coordinatePixel(640, 0);
         }},
        {"a row past the picture", [](std::vector<uint32_t>& shown,
                                      const NearestMap& map) { showRow(shown, map, 599, 0, 480); }},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> shown = shownBy(map);
        c.spoil(shown, map);
        NearestMap read;
        EXPECT_FALSE(nearestMapFromShown(shown.data(), 800, 600, 640, 480, &read)) << c.what;
    }
}

class NearestScaling : public ::testing::Test {
  protected:
    void SetUp() override {
        requireGlContext();
        ASSERT_TRUE(offscreenTargetsAvailable()) << "no framebuffer objects";
        saved = presenter;
    }
    void TearDown() override {
        presentRelease();
        presenter = saved;
        glViewport(0, 0, pictureWidth, pictureHeight);
    }
    Presenter saved;
};

TEST_F(NearestScaling, TheCpuShowsTheBytesOfGlsPassInEveryBoxAndBar) {
    struct Size {
        int width, height;
    } sizes[] = {{1920, 1080}, {1024, 768}, {1000, 500}, {1280, 1024}, {3840, 2160},
                 {1366, 768},  {800, 600},  {641, 481},  {2560, 1600}, {1279, 719}};
    for (const Size& s : sizes) {
        NearestMap map;
        {
            Target learning(s.width, s.height);
            ASSERT_TRUE(learnScalingMap(&map)) << s.width << "x" << s.height;
        }
        const std::vector<uint32_t> gl = scaledByGl(s.width, s.height);
        const ScreenBox box = aspectBox(s.width, s.height);
        ASSERT_EQ(map.width, box.width);
        ASSERT_EQ(map.height, box.height);
        std::vector<uint32_t> cpu(size_t(box.width) * box.height);
        scaleNearest(picture.data(), pictureWidth, map, cpu.data(), box.width);
        long differing = 0, litBars = 0;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++) {
                const uint32_t shown = gl[size_t(y) * s.width + x] & 0xffffff;
                const int bx = x - box.x, by = y - box.y; // by from the bottom
                if (bx < 0 || by < 0 || bx >= box.width || by >= box.height) {
                    if (shown != 0) litBars++;
                    continue;
                }
                // The CPU's rows run from the top down.
                const uint32_t scaled = cpu[size_t(box.height - 1 - by) * box.width + bx];
                if (shown != (scaled & 0xffffff)) differing++;
            }
        EXPECT_EQ(differing, 0) << s.width << "x" << s.height;
        EXPECT_EQ(litBars, 0) << s.width << "x" << s.height;
        // Where GL's rounding leaves the exact rule (a column or a row on a boundary).
        const NearestMap rule = nearestMapByRule(box.width, box.height, 640, 480);
        int columns = 0, rows = 0;
        for (int x = 0; x < box.width; x++)
            columns += map.columns[x] != rule.columns[x];
        for (int y = 0; y < box.height; y++)
            rows += map.rowLeft[y] != rule.rowLeft[y] || map.rowRight[y] != rule.rowRight[y];
        printf("[ map      ] %dx%d: %d columns and %d rows off the exact rule\n", s.width, s.height,
               columns, rows);
    }
}

} // namespace
