// SPDX-License-Identifier: MIT
// signalred-render-frame run as its usage text offers it: every option, the pictures it
// leaves, its statuses and a refusal, in a folder of its own.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> made; // files the run leaves in the folder
};

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

TEST(RenderFrame, EveryOptionOfTheUsageTextWorks) {
    const std::string dir = makeTempDir();
    const std::string assets = SIGNALRED_SOURCE_DIR "/assets";
    ASSERT_EQ(runCommand("mkdir " + quoted(dir + "/golden") +
                             " && printf '1.5 one\\n# a note\\n\\n"
                             "20 two\\n' > " +
                             quoted(dir + "/golden/frames.txt"),
                         ""),
              0);
    const ToolRun runs[] = {
        {{"-h"}, 0, {}},
        {{"--help"}, 0, {}},
        {{"--version"}, 0, {}},
        {{"--assets", assets, "8.05", "alone.png"}, 0, {"alone.png"}},
        {{"--assets", assets, "--fps", "10", "8.05", "run.png"}, 0, {"run.png"}},
        {{"--assets", assets, "--update-golden", "golden"},
         0,
         {"golden/one.png", "golden/two.png"}},
        {{"--assets", assets, "--bogus", "1", "x.png"}, 2, {}},
    };
    std::set<std::string> used;
    std::vector<std::string> outputs, errors;
    for (const ToolRun& run : runs) {
        std::string command = "cd " + quoted(dir) + " && " SIGNALRED_RENDER_FRAME;
        for (const std::string& arg : run.args)
            command += " " + quoted(arg);
        std::string out;
        const int status = runCommand(command + " 2> " + quoted(dir + "/stderr.txt"), "", &out);
        outputs.push_back(out);
        errors.push_back(readFile(dir + "/stderr.txt"));
        EXPECT_EQ(status, run.status) << command << "\n" << errors.back();
        for (const std::string& file : run.made) {
            Picture picture;
            EXPECT_TRUE(readPicture(dir + "/" + file, &picture)) << file;
            EXPECT_EQ(picture.width, 640) << file;
            EXPECT_EQ(picture.height, 480) << file;
        }
        for (const std::string& arg : run.args)
            if (arg.size() > 1 && arg[0] == '-') used.insert(arg);
    }
    EXPECT_EQ(outputs[0].rfind("usage: signalred-render-frame", 0), 0u) << outputs[0];
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2].rfind("signalred-render-frame ", 0), 0u) << outputs[2];
    // Drawn after the frames of a run, the noise of 6-10 is another than right after
    // start-up.
    Picture alone, afterRun;
    ASSERT_TRUE(readPicture(dir + "/alone.png", &alone));
    ASSERT_TRUE(readPicture(dir + "/run.png", &afterRun));
    EXPECT_NE(alone.pixels, afterRun.pixels);
    // The frame list: one picture and one line for each entry, the note and the blank line
    // skipped.
    EXPECT_NE(outputs[5].find("golden/one.png: demoTime 1.5\n"), std::string::npos) << outputs[5];
    EXPECT_NE(outputs[5].find("golden/two.png: demoTime 20\n"), std::string::npos) << outputs[5];
    EXPECT_EQ(errors[6].rfind("signalred-render-frame: unknown option '--bogus'\n", 0), 0u)
        << errors[6];
    EXPECT_EQ(runCommand("test ! -e " + quoted(dir + "/x.png"), ""), 0) << "a refused run wrote";
    // Every option the usage text names was run above (the text up to the note on flashing
    // lights, which names the show's and the capture tool's calm mode).
    std::string usage = outputs[1].substr(0, outputs[1].find("\n\n"));
    for (size_t at = usage.find('-'); at != std::string::npos; at = usage.find('-', at + 1)) {
        if (at > 0 && usage[at - 1] != ' ' && usage[at - 1] != '\n' && usage[at - 1] != '[')
            continue;
        const size_t end = usage.find_first_of(" ,]\n", at);
        const std::string option = usage.substr(at, end - at);
        if (option.size() < 2 || !isalpha(static_cast<unsigned char>(option.back()))) continue;
        EXPECT_TRUE(used.count(option)) << option << " is in the usage text but was not run";
    }
    runCommand("rm -rf " + quoted(dir), "");
}
