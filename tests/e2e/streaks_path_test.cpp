// SPDX-License-Identifier: MIT
// The zoom streaks as the capture tool draws them by either path: one GLSL pass and, with
// SIGNALRED_STREAKS=copies, one pass a copy; the frames must be the same files.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string assets = std::string(SIGNALRED_SOURCE_DIR) + "/assets";

// Frames with streaks over the lit cut, the ends of the finale and one without any.
TEST(StreaksPath, BothPathsCaptureTheSameFrames) {
    const std::string dir = makeTempDir();
    for (const char* at : {"10.6", "12.9", "25.1", "25.9", "3.5"}) {
        std::string pictures[2];
        for (int copies = 0; copies < 2; copies++) {
            const std::string output = dir + "/" + at + (copies ? "-copies.png" : "-shader.png");
            std::vector<std::string> env;
            if (copies) env.push_back("SIGNALRED_STREAKS=copies");
            Child child = startProgram(
                {SIGNALRED_CAPTURE, "--assets", assets, "--at", at, "--output", output}, dir, env);
            ASSERT_EQ(waitProgram(child, 300), 0) << readFile(child.stderrPath);
            pictures[copies] = readFile(output);
            ASSERT_GT(pictures[copies].size(), 1000u) << output;
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "demoTime " << at << " differs, see " << dir;
    }
    runCommand("rm -rf '" + dir + "'", "");
}

} // namespace
