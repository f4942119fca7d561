// SPDX-License-Identifier: MIT
// The side-by-side comparison of two builds over the real program (here the same build
// twice), shortened by starting each run near the end: both headers, every stretch the
// runs went through with its ratio, the floor, and the options that change the runs.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// The first of two free X display numbers from 140 on.
int freeDisplayPair() {
    auto used = [](int n) {
        return access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
               access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0;
    };
    for (int n = 140; n < 400; n += 2)
        if (!used(n) && !used(n + 1)) return n;
    return 0;
}

TEST(CompareFullScreen, PrintsBothBuildsStretchByStretchWithTheFloor) {
    if (geteuid() != 0) GTEST_SKIP() << "perf probe needs root";
    if (runCommand("perf probe --list >/dev/null 2>&1", "") != 0)
        GTEST_SKIP() << "no perf with uprobes (Debian's linux-perf)";
    struct Case {
        std::string options;
        std::string way; // the header of each build's run
        bool floor;
    } cases[] = {
        {"--rounds 2",
         "1920 x 1080 window, 640 x 480 scaled into a 1440 x 1080 box\n"
         "signalred: scaled on the CPU and put through MIT-SHM\n",
         true},
        {"--window", "640 x 480 window, 640 x 480 drawn directly\n", false},
        {"--screen 1024x768 --xvfb-args '-extension MIT-SHM'",
         "1024 x 768 window, 640 x 480 scaled into a 1024 x 768 box\n"
         "signalred: scaled by GL (the X server has no MIT-SHM)\n",
         true},
    };
    const std::string program = SIGNALRED_PROGRAM;
    for (const Case& c : cases) {
        const int display = freeDisplayPair();
        ASSERT_NE(display, 0);
        std::string output;
        const int status = runCommand(SIGNALRED_SOURCE_DIR "/scripts/compare-fullscreen --from 33 "
                                                           "--reference " +
                                          program + " --program " + program + " --display " +
                                          std::to_string(display) + " " + c.options + " 2>&1",
                                      "", &output);
        ASSERT_EQ(status, 0) << c.options << "\n" << output;
        EXPECT_NE(output.find("load average before: "), std::string::npos) << output;
        EXPECT_NE(output.find("load average after: "), std::string::npos) << output;
        EXPECT_NE(output.find("ref = " + program + "\nsignalred: frame statistics, " + c.way),
                  std::string::npos)
            << c.options << "\n"
            << output;
        EXPECT_NE(output.find("new = " + program + "\nsignalred: frame statistics, " + c.way),
                  std::string::npos)
            << c.options << "\n"
            << output;
        if (c.options == "--rounds 2") {
            EXPECT_NE(output.find("\nround 2 new: "), std::string::npos) << output;
        }
        // Every column filled: two builds' figures and the ratio.
        for (const char* row : {"\n30-34 orbit, photo ", "\nwhole show "}) {
            size_t at = output.find(row);
            ASSERT_NE(at, std::string::npos) << row << " missing\n" << output;
            std::string line = output.substr(at + 1, output.find('\n', at + 1) - at - 1);
            EXPECT_EQ(line.back(), 'x') << line;
            EXPECT_EQ(line.find(" - "), std::string::npos) << line;
        }
        size_t floor = output.find("\nfloor (scale, swap) ");
        ASSERT_NE(floor, std::string::npos) << output;
        std::string line = output.substr(floor + 1, output.find('\n', floor + 1) - floor - 1);
        EXPECT_EQ(line.back() == 'x', c.floor) << c.options << ": " << line;
    }
}

} // namespace
