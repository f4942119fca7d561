// End-to-end tests of the real signalred program on a private Xvfb display, with the
// dummy audio driver and a short generated soundtrack.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

struct ShowRun : ::testing::Test {
    XServer server;
    std::string dir;

    void SetUp() override {
        server = startXServer();
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        copyModels(dir);
        ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 4.0));
    }
    void TearDown() override {
        stopXServer(server);
        if (!dir.empty()) runCommand("rm -rf '" + dir + "'", server.display);
    }

    Child start(const std::vector<std::string>& args,
                std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"}) {
        std::vector<std::string> argv = {SIGNALRED_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + server.display);
        return startProgram(argv, dir, env);
    }

    // Waits until the program's window is mapped; returns its X window id.
    std::string waitForWindow() {
        std::string id;
        for (int i = 0; i < 100 && id.empty(); i++) {
            runCommand("xdotool search --onlyvisible --name signalred 2>/dev/null | head -n 1",
                       server.display, &id);
            while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
            if (id.empty()) usleep(100000);
        }
        return id;
    }

    void typeKeys(const std::string& window, const std::string& keys) {
        runCommand("xdotool windowfocus --sync " + window + " key --delay 20 " + keys,
                   server.display);
    }
};

TEST_F(ShowRun, ThirtyFourSkipsEndTheShowWithStatusZero) {
    Child show = start({"-window"});
    std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    std::string keys;
    for (int i = 0; i < 34; i++) keys += "plus ";
    typeKeys(window, keys);
    EXPECT_EQ(waitProgram(show, 30), 0) << readFile(show.stderrPath);
    EXPECT_EQ(readFile(show.stdoutPath), "");
}

TEST_F(ShowRun, EscapeEndsTheShowWithStatusZero) {
    Child show = start({"-window"});
    std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    usleep(500000);
    EXPECT_TRUE(programRunning(show));
    typeKeys(window, "Escape");
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);
}

TEST_F(ShowRun, WithoutArgumentsFallsBackToAFullScreenWindow) {
    Child show = start({});
    std::string window = waitForWindow();
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    std::string geometry;
    for (int i = 0; i < 50; i++) {
        runCommand("xdotool getwindowgeometry --shell " + window, server.display, &geometry);
        if (geometry.find("WIDTH=1024") != std::string::npos) break;
        usleep(100000);
    }
    EXPECT_NE(geometry.find("WIDTH=1024"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=768"), std::string::npos) << geometry;
    usleep(500000);
    EXPECT_TRUE(programRunning(show)) << readFile(show.stderrPath);
    typeKeys(window, "Escape");
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);
}

TEST_F(ShowRun, MissingMusicFileEndsWithStatusOne) {
    ASSERT_EQ(unlink((dir + "/tembrix2.mp3").c_str()), 0);
    Child show = start({"-window"});
    EXPECT_EQ(waitProgram(show, 30), 1);
    EXPECT_EQ(readFile(show.stdoutPath), "Error(2): can't play the file\n");
}

TEST_F(ShowRun, NoSoundDeviceEndsWithStatusOne) {
    Child show = start({"-window"}, {"SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(waitProgram(show, 30), 1);
    EXPECT_EQ(readFile(show.stdoutPath), "Error(3): can't initialize sound device\n");
}

} // namespace
