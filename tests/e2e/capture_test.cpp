// The capture tool run as a user runs it: repeatable frames, a video whose sound and
// pictures line up, and clear refusals of bad requests.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

const std::string assets = std::string(SIGNALRED_SOURCE_DIR) + "/assets";

struct Capture : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { runCommand("rm -rf '" + dir + "'", ""); }

    int capture(const std::vector<std::string>& args, const std::string& sub = "run",
                std::vector<std::string> env = {}) {
        std::string work = dir + "/" + sub;
        runCommand("mkdir -p '" + work + "'", "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE};
        argv.insert(argv.end(), args.begin(), args.end());
        Child child = startProgram(argv, work, env);
        int status = waitProgram(child, 600);
        lastError = readFile(child.stderrPath);
        return status;
    }
    std::string lastError;
};

TEST_F(Capture, TwoCapturesOfTheSameSettingsGiveIdenticalFrames) {
    const std::vector<std::string> settings = {"--assets", assets,   "--size", "160x120", "--fps",
                                               "30",       "--from", "7.9",    "--to",    "8.1"};
    for (const char* run : {"a", "b"}) {
        std::vector<std::string> args = settings;
        args.insert(args.end(), {"--frames", dir + "/" + run});
        ASSERT_EQ(capture(args, run), 0) << lastError;
    }
    std::string sums;
    runCommand("cd '" + dir + "/a' && md5sum frame*.png | md5sum; cd '" + dir +
                   "/b' && md5sum frame*.png | md5sum; ls '" + dir + "/a' | wc -l",
               "", &sums);
    size_t first = sums.find('\n');
    size_t second = sums.find('\n', first + 1);
    EXPECT_EQ(sums.substr(0, first), sums.substr(first + 1, second - first - 1));
    EXPECT_GE(std::stoi(sums.substr(second + 1)), 5);
}

TEST_F(Capture, VideoHasSoundAndPicturesOfTheSameLength) {
    std::string video = dir + "/short.mp4";
    ASSERT_EQ(capture({"--assets", assets, "--size", "160x120", "--fps", "30", "--to", "0.5",
                       "--output", video}),
              0)
        << lastError;
    std::string probe;
    runCommand("ffprobe -v error -show_entries stream=codec_name,duration -of csv=p=0 '" + video +
                   "'",
               "", &probe);
    EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
    double videoLength = 0, audioLength = 0;
    for (size_t at = 0; at < probe.size();) {
        size_t end = probe.find('\n', at);
        std::string line = probe.substr(at, end - at);
        size_t comma = line.find(',');
        if (comma != std::string::npos) {
            double length = std::stod(line.substr(comma + 1));
            (line.rfind("h264", 0) == 0 ? videoLength : audioLength) = length;
        }
        at = end == std::string::npos ? probe.size() : end + 1;
    }
    double expected = 0.5 * 960 / 184.1;
    EXPECT_NEAR(videoLength, expected, 0.04);
    EXPECT_NEAR(audioLength, expected, 0.05);
}

TEST_F(Capture, InterruptedVideoIsStillPlayable) {
    std::string video = dir + "/cut.mp4";
    runCommand("mkdir -p '" + dir + "/run'", "");
    Child child = startProgram(
        {SIGNALRED_CAPTURE, "--assets", assets, "--size", "160x120", "--output", video},
        dir + "/run", {});
    sleep(4);
    ASSERT_TRUE(programRunning(child)) << readFile(child.stderrPath);
    kill(child.pid, SIGINT);
    EXPECT_EQ(waitProgram(child, 60), 130) << readFile(child.stderrPath);
    std::string probe;
    EXPECT_EQ(
        runCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + video + "'",
                   "", &probe),
        0);
    EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
}

TEST_F(Capture, BadRequestsAreRefusedClearly) {
    runCommand("mkdir -p '" + dir + "/nomodels' && cp '" + assets + "/tembrix2.mp3' '" + dir +
                   "/nomodels/' && mkdir -p '" + dir + "/nosound' && cp '" + assets + "'/*.3ds '" +
                   dir + "/nosound/'",
               "");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        {{"--size", "640x360", "--bench"}, {}, "bad size"},
        {{"--fps", "0", "--bench"}, {}, "bad frame rate"},
        {{"--at", "40", "--output", "x.png"}, {}, "bad time"},
        {{"--assets", dir + "/nomodels", "--bench"}, {}, "missing model file"},
        {{"--assets", assets, "--output", "/nonexistent/dir/show.mp4"}, {}, "cannot write"},
        {{"--assets", assets, "--output", "show.mp4"}, {"PATH=/nonexistent"}, "ffmpeg"},
        {{"--assets", dir + "/nosound", "--output", "show.mp4"}, {}, "missing soundtrack"},
        {{"--assets", assets}, {}, "choose one of"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture(c.args, "refused", c.env), 2) << c.message;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
    }
}

} // namespace
