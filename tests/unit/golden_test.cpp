// SPDX-License-Identifier: MIT
// The show's pictures against the stored golden frames: each listed moment is drawn
// alone after a fresh start-up and compared, at most 1 apart per channel on 99.9%.
#include "offline/pngfile.h"
#include "offline/stills.h"
#include "tests/support/gl_context.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string goldenFolder = SIGNALRED_SOURCE_DIR "/tests/golden";

struct GoldenFrame {
    float time;
    std::string name;
};

// Names the frame in test listings instead of dumping its bytes.
void PrintTo(const GoldenFrame& frame, std::ostream* out) {
    *out << frame.name << " at " << frame.time;
}

std::vector<GoldenFrame> goldenFrames() {
    std::vector<GoldenFrame> frames;
    FILE* file = fopen((goldenFolder + "/frames.txt").c_str(), "r");
    if (!file) return frames;
    char line[512], timeText[64], name[256];
    while (fgets(line, sizeof line, file)) {
        if (line[0] == '#' || sscanf(line, "%63s %255s", timeText, name) != 2) continue;
        frames.push_back(GoldenFrame{float(atof(timeText)), name});
    }
    fclose(file);
    return frames;
}

// A fresh start-up of the show with the models of the assets folder, whatever other
// tests of this process did to the show's globals and textures.
void startShow() {
    requireGlContext();
    ASSERT_EQ(0, chdir(SIGNALRED_SOURCE_DIR "/assets")) << "no assets folder";
    stillsStartUp(640, 480);
}

// Where a differing picture is left for a look.
std::string keepActual(const std::string& name, const RgbImage& picture) {
    std::string folder = "/tmp/signalred-golden";
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + name + ".png";
    std::string error;
    return writePng(path, picture, &error) ? path : error;
}

class Golden : public ::testing::TestWithParam<GoldenFrame> {};

TEST_P(Golden, FrameMatchesTheStoredPicture) {
    const GoldenFrame& frame = GetParam();
    startShow();
    RgbImage expected;
    std::string error;
    ASSERT_TRUE(readPng(goldenFolder + "/" + frame.name + ".png", &expected, &error)) << error;
    stillsDrawAlone(frame.time);
    RgbImage actual = stillsReadPicture();
    const long allowed = long(actual.width) * actual.height / 1000;
    const long beyond = imagePixelsBeyond(expected, actual, 1);
    EXPECT_GE(beyond, 0) << "sizes differ";
    EXPECT_LE(beyond, allowed) << beyond << " pixels differ by more than 1 at demoTime "
                               << frame.time << "; this frame: " << keepActual(frame.name, actual)
                               << " (tools/render-frame/update-golden.sh after an intended change)";
}

INSTANTIATE_TEST_SUITE_P(Show, Golden, ::testing::ValuesIn(goldenFrames()),
                         [](const ::testing::TestParamInfo<GoldenFrame>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += isalnum(c) ? c : '_';
                             return name;
                         });

TEST(GoldenList, EveryListedFrameHasAPicture) {
    std::vector<GoldenFrame> frames = goldenFrames();
    ASSERT_GE(frames.size(), 20u);
    for (const GoldenFrame& frame : frames) {
        struct stat st;
        EXPECT_EQ(0, stat((goldenFolder + "/" + frame.name + ".png").c_str(), &st)) << frame.name;
    }
}

// Rendering is repeatable within one process: the generator and the hash table are
// rewound for every still, whatever was drawn before.
TEST(Stills, SameTimeGivesTheSamePictureInOneProcess) {
    startShow();
    stillsDrawAlone(8.0f);
    RgbImage first = stillsReadPicture();
    stillsDrawAlone(26.01f);
    stillsDrawAlone(8.0f);
    EXPECT_EQ(first.pixels, stillsReadPicture().pixels);
}

} // namespace
