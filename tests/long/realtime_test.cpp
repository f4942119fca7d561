// SPDX-License-Identifier: MIT
// The whole show in real time under Xvfb, with the real soundtrack and no keys: it must
// end by itself, in step with the music, also while another process keeps both cores busy.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const double showSeconds = 34 * 960 / 184.1; // 177.29 s

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct RealTime : ::testing::Test {
    XServer server;
    std::string dir;
    std::vector<pid_t> hogs;

    void SetUp() override {
        server = startXServer();
        ASSERT_FALSE(server.display.empty());
        dir = makeTempDir();
        copyModels(dir);
        runCommand("cp '" SIGNALRED_SOURCE_DIR "/assets/tembrix2.mp3' '" + dir + "/'", "");
    }
    void TearDown() override {
        for (pid_t hog : hogs) {
            kill(hog, SIGKILL);
            waitpid(hog, nullptr, 0);
        }
        stopXServer(server);
        runCommand("rm -rf '" + dir + "'", "");
    }

    // Keeps one core busy until killed.
    void startHog() {
        pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        hogs.push_back(pid);
    }

    // Runs the show to its end; returns the seconds it ran.
    double playShow() {
        double started = now();
        Child show = startProgram({SIGNALRED_PROGRAM, "-window"}, dir,
                                  {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display});
        int status = waitProgram(show, showSeconds + 60);
        double ran = now() - started;
        EXPECT_EQ(status, 0) << readFile(show.stderrPath);
        EXPECT_EQ(readFile(show.stdoutPath), "");
        return ran;
    }
};

// The run holds the start-up (models, textures, the window) before the music and the
// clock start: a second on an idle machine, stretched with a busy one.
TEST_F(RealTime, TheWholeShowPlaysToItsEndByItself) {
    double ran = playShow();
    EXPECT_GE(ran, showSeconds);
    EXPECT_LE(ran, showSeconds + timeLimit(1.0));
}

TEST_F(RealTime, TheClockKeepsUpWhileBothCoresAreBusy) {
    startHog();
    startHog();
    double ran = playShow();
    EXPECT_GE(ran, showSeconds);
    EXPECT_LE(ran, showSeconds + timeLimit(1.0));
}

} // namespace
