// SPDX-License-Identifier: MIT
// The measuring script over the real program, shortened by starting each run near the
// end: four runs, one table with every size, the floor and the target's verdict.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MeasureDesktop, PrintsTheRatesOfEverySizeSideBySide) {
    struct Case {
        std::string options;
        const char* fullScreenMode; // how the full-screen runs draw
    } cases[] = {
        {"", "640 x 480 scaled into a 1440 x 1080 box"},
        {"--native", "drawn natively in a 1440 x 1080 box"},
    };
    for (const Case& c : cases) {
        std::string output;
        int status =
            runCommand(SIGNALRED_SOURCE_DIR "/scripts/measure-desktop --from 33 --program " +
                           std::string(SIGNALRED_PROGRAM) + " " + c.options + " 2>&1",
                       "", &output);
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find("load average before: "), std::string::npos) << output;
        EXPECT_NE(output.find("640 x 480 window, 640 x 480 drawn directly"), std::string::npos)
            << output;
        EXPECT_NE(output.find("1920 x 1080 window, " + std::string(c.fullScreenMode)),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("3840 x 2160 window"), std::string::npos) << output;
        EXPECT_NE(output.find("\n30-34 orbit, photo "), std::string::npos) << output;
        EXPECT_NE(output.find("\nwhole show "), std::string::npos) << output;
        EXPECT_NE(output.find("\nfloor (scale, swap) "), std::string::npos) << output;
        for (const char* size : {"\n1024x768 ", "\n1920x1080 ", "\n3840x2160 "})
            EXPECT_NE(output.find(size), std::string::npos) << size << " has no verdict\n"
                                                            << output;
    }
}

TEST(MeasureDesktop, RefusesAStartPastTheShow) {
    std::string output;
    EXPECT_EQ(
        runCommand(SIGNALRED_SOURCE_DIR "/scripts/measure-desktop --from 34 2>&1", "", &output), 2);
    EXPECT_NE(output.find("--from takes a whole number below 34"), std::string::npos) << output;
}

} // namespace
