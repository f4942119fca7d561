// SPDX-License-Identifier: MIT
// The full-screen picture by both of its ways: scaled on the CPU and put through MIT-SHM,
// and GL's scaling pass where the X server has no MIT-SHM. The show held at one moment
// (SIGNALRED_STILL) must give the same screen byte for byte both ways, and that screen
// is the golden picture of that moment scaled by nearest neighbour with black bars.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

bool allBlack(const Picture& picture) {
    for (unsigned char value : picture.pixels)
        if (value != 0) return false;
    return true;
}

// The screen of the show held at `moment` on a width x height Xvfb with `extra`
// arguments, once two screenshots half a second apart agree; and the report the show
// prints when stopped.
struct Shown {
    Picture screen;
    std::string report;
};

Shown showHeld(int width, int height, const std::vector<std::string>& extra, float moment) {
    Shown shown;
    XServer server = startXServer(width, height, extra);
    EXPECT_FALSE(server.display.empty()) << "Xvfb did not start";
    if (server.display.empty()) return shown;
    const std::string dir = makeTempDir();
    copyModels(dir);
    EXPECT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 2.0));
    char still[32];
    snprintf(still, sizeof still, "SIGNALRED_STILL=%g", double(moment));
    Child show =
        startProgram({SIGNALRED_PROGRAM}, dir,
                     {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display, "SIGNALRED_STATS=1",
                      still, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    EXPECT_FALSE(waitForShowWindow(show, server.display, 60).empty()) << readFile(show.stderrPath);
    // The start-up (models, the scenes' warm-up) may take long on a busy machine.
    Picture previous;
    for (double end = seconds() + 120; seconds() < end && programRunning(show);) {
        usleep(500000);
        Picture screen;
        if (!grabScreen(server.display, &screen)) continue;
        if (!allBlack(screen) && screen.pixels == previous.pixels) {
            shown.screen = screen;
            break;
        }
        previous = screen;
    }
    kill(show.pid, SIGTERM);
    EXPECT_EQ(waitProgram(show, 20), 143) << readFile(show.stderrPath);
    shown.report = readFile(show.stderrPath);
    stopXServer(server);
    runCommand("rm -rf '" + dir + "'", "");
    return shown;
}

// The picture index that box index `at` shows by the exact rule, and whether the
// rule's sample falls on the boundary between it and the one before (where GL's
// rounding may take either).
struct Sample {
    int index;
    bool onBoundary;
};

Sample sampleOf(int at, int boxSize, int pictureSize) {
    const int64_t scaled = int64_t(2 * at + 1) * pictureSize;
    return {int(scaled / (2 * boxSize)), scaled % (2 * boxSize) == 0};
}

// Box pixels that are not the golden picture's pixel at the rule's sample (or, on a
// boundary, the one before it in that direction), and lit pixels outside the box.
struct Faults {
    long picture = 0;
    long bars = 0;
};

Faults compareWithGolden(const Picture& screen, const Picture& golden) {
    Faults faults;
    const int width = screen.width, height = screen.height;
    int boxWidth = width, boxHeight = width * 3 / 4;
    if (width * 3 > height * 4) {
        boxHeight = height;
        boxWidth = height * 4 / 3;
    }
    const int left = (width - boxWidth) / 2;
    // GL's bottom-up rows give the odd row left over to the top bar.
    const int top = height - (height - boxHeight) / 2 - boxHeight;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned char* p = screen.at(x, y);
            const int bx = x - left, by = y - top;
            if (bx < 0 || by < 0 || bx >= boxWidth || by >= boxHeight) {
                if (p[0] | p[1] | p[2]) faults.bars++;
                continue;
            }
            // Rows are sampled from the bottom, as GL counts them.
            const Sample column = sampleOf(bx, boxWidth, golden.width);
            const Sample row = sampleOf(boxHeight - 1 - by, boxHeight, golden.height);
            bool found = false;
            for (int dy = 0; dy <= (row.onBoundary ? 1 : 0) && !found; dy++)
                for (int dx = 0; dx <= (column.onBoundary ? 1 : 0) && !found; dx++) {
                    const unsigned char* g =
                        golden.at(column.index - dx, golden.height - 1 - (row.index - dy));
                    found = p[0] == g[0] && p[1] == g[1] && p[2] == g[2];
                }
            if (!found) faults.picture++;
        }
    return faults;
}

struct PathCase {
    const char* name;
    int width, height;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

const PathCase pathCases[] = {
    {"FullHd", 1920, 1080},
    // GL rounds some rows of an 800 x 600 box apart in its two triangles.
    {"Svga", 800, 600},
};

struct FullScreenPath : ::testing::TestWithParam<PathCase> {};

TEST_P(FullScreenPath, SharedMemoryAndGlShowTheGoldenPictureByteForByte) {
    const PathCase& c = GetParam();
    // The golden moment of the orbit with the mask and the emblem: no noise, no strobe.
    const float moment = 21.0f;
    Picture golden;
    ASSERT_TRUE(readPicture(SIGNALRED_SOURCE_DIR "/tests/golden/orbit-mask-emblem.png", &golden));

    const Shown shared = showHeld(c.width, c.height, {}, moment);
    const Shown gl = showHeld(c.width, c.height, {"-extension", "MIT-SHM"}, moment);
    EXPECT_NE(shared.report.find("\nsignalred: scaled on the CPU and put through MIT-SHM\n"),
              std::string::npos)
        << shared.report;
    EXPECT_NE(gl.report.find("\nsignalred: scaled by GL (the X server has no MIT-SHM)\n"),
              std::string::npos)
        << gl.report;
    ASSERT_EQ(shared.screen.width, c.width) << "no steady picture: " << shared.report;
    ASSERT_EQ(gl.screen.width, c.width) << "no steady picture: " << gl.report;

    long differing = 0;
    for (size_t i = 0; i < shared.screen.pixels.size(); i += 3)
        if (shared.screen.pixels[i] != gl.screen.pixels[i] ||
            shared.screen.pixels[i + 1] != gl.screen.pixels[i + 1] ||
            shared.screen.pixels[i + 2] != gl.screen.pixels[i + 2])
            differing++;
    EXPECT_EQ(differing, 0) << "pixels differ between the two ways";
    for (const Shown* shown : {&shared, &gl}) {
        const Faults faults = compareWithGolden(shown->screen, golden);
        EXPECT_EQ(faults.picture, 0) << "box pixels that are not the golden picture's";
        EXPECT_EQ(faults.bars, 0) << "lit pixels in the bars";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenPath, ::testing::ValuesIn(pathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
