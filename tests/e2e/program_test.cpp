// Every way the real signalred program ends, run on a private Xvfb display with the
// dummy audio driver and a short generated soundtrack: its message, stream and status.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

enum Stream { toStdout, toStderr };

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env; // added to SDL_AUDIODRIVER=dummy and DISPLAY
    std::string prepare;          // shell command run in the show's folder first
    std::string keys;             // typed into the window once it is shown
    int status;
    Stream stream;
    std::string message; // the whole text of that stream
    bool exact = true;   // false: the stream only contains the message
};

const std::string damaged = "head -c 200 p08luger.3ds > cut && mv cut p08luger.3ds";

const ExitCase exitCases[] = {
    {"EscapeInAWindow", {"-window"}, {}, "", "Escape", 0, toStdout, ""},
    {"EscapeInFullScreen", {}, {}, "", "Escape", 0, toStdout, ""},
    {"PlusKeepsPlayingUntilEscape", {"-window"}, {}, "", "plus plus Escape", 0, toStdout, ""},
    {"EndOfTheShowAfterThirtyFourSkips",
     {"-window"},
     {},
     "",
     "plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus "
     "plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus",
     0,
     toStdout,
     ""},
    {"AudioLibraryOfAnotherVersion",
     {"-window"},
     {"LD_PRELOAD=" SIGNALRED_FAKE_MIXER},
     "",
     "",
     1,
     toStdout,
     "bassv.8 not loaded\n"},
    {"NoSoundDevice",
     {"-window"},
     {"SDL_AUDIODRIVER=no-such-driver"},
     "",
     "",
     1,
     toStdout,
     "Error(3): can't initialize sound device\n"},
    {"MissingSoundtrack",
     {"-window"},
     {},
     "rm tembrix2.mp3",
     "",
     1,
     toStdout,
     "Error(2): can't play the file\n"},
    {"ForeignSoundtrack",
     {"-window"},
     {},
     "echo not music > tembrix2.mp3",
     "",
     1,
     toStdout,
     "Error(41): can't play the file\n"},
    {"MissingModel", {"-window"}, {}, "rm t80.3ds", "", 1, toStderr, "file not found: t80.3ds\n"},
    {"ForeignModel",
     {"-window"},
     {},
     "echo not a model > box2.3ds",
     "",
     1,
     toStderr,
     "not a 3ds file: box2.3ds\n"},
    {"DamagedModel", {"-window"}, {}, damaged, "", 1, toStderr, "damaged 3ds file: p08luger.3ds\n"},
    {"NoDisplay", {"-window"}, {"DISPLAY"}, "", "", 1, toStderr, "failed to open display", false},
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

struct ProgramExit : ::testing::TestWithParam<ExitCase> {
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
        if (!dir.empty()) runCommand("rm -rf '" + dir + "'", "");
    }

    // Waits until the program's window is shown; returns its X window id.
    std::string waitForWindow(const Child& show) {
        std::string id;
        for (int i = 0; i < 100 && id.empty() && programRunning(show); i++) {
            runCommand("xdotool search --onlyvisible --name signalred 2>/dev/null | head -n 1",
                       server.display, &id);
            while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
                id.pop_back();
            if (id.empty()) usleep(100000);
        }
        return id;
    }
};

TEST_P(ProgramExit, EndsWithItsMessageAndStatus) {
    const ExitCase& c = GetParam();
    if (!c.prepare.empty()) {
        ASSERT_EQ(runCommand("cd '" + dir + "' && " + c.prepare, ""), 0);
    }
    std::vector<std::string> argv = {SIGNALRED_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // In a sanitizer build the program ends through exit() with Mesa's driver and the X
    // libraries holding blocks whose allocating frames (in the driver, built without frame
    // pointers) cannot be named for a suppression; the project's own blocks are all still
    // reachable then, by design. Leaks are checked by the unit, GL and capture tests.
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display,
                                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Child show = startProgram(argv, dir, env);
    if (!c.keys.empty()) {
        std::string window = waitForWindow(show);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        usleep(300000);
        EXPECT_TRUE(programRunning(show)) << "ended before any key";
        runCommand("xdotool windowfocus --sync " + window + " key --delay 30 " + c.keys,
                   server.display);
    }
    EXPECT_EQ(waitProgram(show, 60), c.status) << readFile(show.stderrPath);
    std::string text = readFile(c.stream == toStdout ? show.stdoutPath : show.stderrPath);
    if (c.exact)
        EXPECT_EQ(text, c.message);
    else
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ProgramExit, ::testing::ValuesIn(exitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FullScreen, WithoutArgumentsTheWindowCoversTheScreen) {
    XServer server = startXServer();
    ASSERT_FALSE(server.display.empty());
    std::string dir = makeTempDir();
    copyModels(dir);
    ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 4.0));
    Child show = startProgram({SIGNALRED_PROGRAM}, dir,
                              {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display});
    std::string geometry;
    for (int i = 0; i < 100; i++) {
        runCommand("xdotool search --onlyvisible --name signalred getwindowgeometry --shell",
                   server.display, &geometry);
        if (geometry.find("WIDTH=1024") != std::string::npos) break;
        usleep(100000);
    }
    EXPECT_NE(geometry.find("WIDTH=1024"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=768"), std::string::npos) << geometry;
    usleep(500000);
    EXPECT_TRUE(programRunning(show)) << readFile(show.stderrPath);
    waitProgram(show, 0); // ends it
    stopXServer(server);
    runCommand("rm -rf '" + dir + "'", "");
}

} // namespace
