// SPDX-License-Identifier: MIT
// The offline tools on a machine where EGL finds no driver: each says why in its own
// words, ends with its failure status and leaves nothing behind.
#include "tests/support/process.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries of `dir` other than . and ..
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

TEST(NoGlContext, EveryToolSaysWhyAndLeavesNothing) {
    const std::string assets = SIGNALRED_SOURCE_DIR "/assets";
    struct Case {
        std::string command;
        int status;
        std::vector<std::string> lines; // standard error, in order
    } cases[] = {
        {std::string(SIGNALRED_CAPTURE) + " --assets " + assets + " --at 1 --output one.png",
         2,
         {"headless GL: no surfaceless display (EGL error 0x300c)",
          "signalred-capture: no headless OpenGL context"}},
        {std::string(SIGNALRED_RENDER_FRAME) + " 1 one.png",
         2,
         {"headless GL: no surfaceless display (EGL error 0x300c)",
          "signalred-render-frame: no headless OpenGL context"}},
        {std::string(SIGNALRED_DUMP_TEXTURES) + " .",
         1,
         {"headless GL: no surfaceless display (EGL error 0x300c)"}},
        {std::string(SIGNALRED_PREVIEW_MODEL) + " " + assets + "/t80.3ds one.ppm",
         1,
         {"headless GL: no surfaceless display (EGL error 0x300c)"}},
    };
    for (const Case& c : cases) {
        std::string dir = makeTempDir();
        // An EGL vendor list that names no file: libglvnd then offers no platform at all.
        std::string error;
        int status =
            runCommand("cd " + dir + " && __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json " +
                           c.command + " 2>&1 >/dev/null",
                       "", &error);
        EXPECT_EQ(status, c.status) << c.command << "\n" << error;
        EXPECT_EQ(lines(error), c.lines) << c.command;
        EXPECT_TRUE(entries(dir).empty()) << c.command << " left " << entries(dir).front();
        runCommand("rm -rf " + dir, "");
    }
}

} // namespace
