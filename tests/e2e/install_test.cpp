// SPDX-License-Identifier: MIT
// The programs as a user meets them once installed: --help and --version of each, the
// window's title and class, the installed tree (cmake --install) played from another
// folder, and the Debian package installed, played and removed again (as root).
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// In a sanitizer build the show ends through exit() with Mesa's driver and the X
// libraries holding blocks that cannot be named for a suppression (see the exit table);
// leaks are checked by the unit, GL and capture tests.
const char* const showLeakOptions = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";

// A shell command's exit status and standard output, without a display.
int shell(const std::string& command, std::string* output = nullptr) {
    return runCommand(command, "", output);
}

struct InfoCase {
    const char* name; // the program's name as --version prints it
    const char* path;
    bool showsKeys; // the show: its keys are part of the help
};

const InfoCase infoCases[] = {
    {"signalred", SIGNALRED_PROGRAM, true},
    {"signalred-capture", SIGNALRED_CAPTURE, false},
    {"signalred-render-frame", SIGNALRED_RENDER_FRAME, false},
    {"make-models", SIGNALRED_MAKE_MODELS, false},
    {"preview-model", SIGNALRED_PREVIEW_MODEL, false},
    {"signalred-dump-textures", SIGNALRED_DUMP_TEXTURES, false},
#ifdef SIGNALRED_MAKE_SOUNDTRACK
    {"make-soundtrack", SIGNALRED_MAKE_SOUNDTRACK, false},
#endif
#ifdef SIGNALRED_COMPARE_3DS
    {"compare_3ds", SIGNALRED_COMPARE_3DS, false},
#endif
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramInfo : public ::testing::TestWithParam<InfoCase> {};

// Without a display at all: a program that opened a window would fail instead.
TEST_P(ProgramInfo, HelpAndVersionWithoutDisplay) {
    const InfoCase& c = GetParam();
    std::string dir = makeTempDir();
    for (const char* option : {"--help", "--version"}) {
        double started = now();
        Child child = startProgram({c.path, option}, dir, {"DISPLAY="});
        EXPECT_EQ(waitProgram(child, 20), 0) << option << ": " << readFile(child.stderrPath);
        EXPECT_LT(now() - started, 5.0) << option;
        std::string out = readFile(child.stdoutPath);
        EXPECT_EQ(readFile(child.stderrPath), "") << option;
        if (std::string(option) == "--version") {
            EXPECT_EQ(out, std::string(c.name) + " " + SIGNALRED_VERSION + "\n");
            continue;
        }
        EXPECT_EQ(out.rfind(std::string("usage: ") + c.name, 0), 0u) << out;
        for (const char* part :
             {"--help", "--version", "Exit status", "flashing lights", "calm mode"})
            EXPECT_NE(out.find(part), std::string::npos) << part << " missing in\n" << out;
        if (c.showsKeys) {
            for (const char* part : {"Keys:", "ESC", "+ ", "-window", "-native", "-calm"})
                EXPECT_NE(out.find(part), std::string::npos) << part << " missing in\n" << out;
        }
    }
    // Nothing was written where it ran.
    std::string left;
    shell("ls -A '" + dir + "' | grep -v -e '^stdout.txt$' -e '^stderr.txt$'", &left);
    EXPECT_EQ(left, "");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramInfo, ::testing::ValuesIn(infoCases),
                         [](const ::testing::TestParamInfo<InfoCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Ends the show playing on `display` with '+' presses into its window; the status.
int pressToTheEnd(Child& show, const std::string& display) {
    std::string window = waitForShowWindow(show, display, 30);
    if (window.empty()) return -2;
    usleep(300000);
    runCommand("xdotool windowfocus --sync " + window + " key --delay 20 --repeat 40 plus",
               display);
    return waitProgram(show, 30);
}

struct Identity {
    std::string name, windowClass;
};

Identity windowIdentity(const std::string& window, const std::string& display) {
    Identity identity;
    runCommand("xprop -id " + window + " WM_NAME | sed 's/^[^=]*= //'", display, &identity.name);
    runCommand("xprop -id " + window + " WM_CLASS | sed 's/^[^=]*= //'", display,
               &identity.windowClass);
    return identity;
}

// Task bars and window managers name the show by its title and class, in a window and
// full screen alike.
TEST(WindowIdentity, TitleAndClass) {
    for (bool windowed : {true, false}) {
        XServer server = startXServer();
        ASSERT_FALSE(server.display.empty());
        std::string dir = makeTempDir();
        copyModels(dir);
        ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 20));
        std::vector<std::string> argv = {SIGNALRED_PROGRAM};
        if (windowed) argv.push_back("-window");
        Child show = startProgram(
            argv, dir, {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy", showLeakOptions});
        std::string window = waitForShowWindow(show, server.display, 30);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        Identity identity = windowIdentity(window, server.display);
        EXPECT_EQ(identity.name, "\"Signal Red\"\n") << (windowed ? "window" : "full screen");
        EXPECT_EQ(identity.windowClass, "\"signalred\", \"SignalRed\"\n");
        kill(show.pid, SIGTERM);
        EXPECT_EQ(waitProgram(show, 10), 143);
        stopXServer(server);
    }
}

// `cmake --install` into a fresh prefix: the show plays from any folder with the
// installed models and soundtrack, a file in the working folder still comes first, and
// the tree works moved elsewhere as a whole.
TEST(InstallTree, PlaysFromAnyFolder) {
    std::string prefix = makeTempDir() + "/prefix";
    std::string log;
    ASSERT_EQ(
        shell("cmake --install '" SIGNALRED_BUILD_DIR "' --prefix '" + prefix + "' 2>&1", &log), 0)
        << log;
    for (const char* file :
         {"bin/signalred", "bin/signalred-capture", "bin/signalred-render-frame",
          "share/signalred/t80.3ds", "share/signalred/box2.3ds", "share/signalred/p08luger.3ds",
          "share/signalred/mini_me4.3ds", "share/signalred/tembrix2.mp3",
          "share/man/man6/signalred.6", "share/man/man1/signalred-capture.1",
          "share/man/man1/signalred-render-frame.1", "share/applications/signalred.desktop",
          "share/icons/hicolor/scalable/apps/signalred.svg"})
        EXPECT_TRUE(exists(prefix + "/" + file)) << file;
    std::string manual;
    EXPECT_EQ(shell("MANWIDTH=80 man -l '" + prefix + "/share/man/man6/signalred.6' 2>&1", &manual),
              0);
    EXPECT_NE(manual.find("calm mode"), std::string::npos) << manual;
    std::string entry = readFile(prefix + "/share/applications/signalred.desktop");
    // The menu offers calm mode beside the show, and says why, before anyone starts it.
    for (const char* line : {"Exec=signalred\n", "Icon=signalred\n", "Name=Signal Red\n",
                             "StartupWMClass=SignalRed\n", "Exec=signalred -calm\n",
                             "Name=Calm mode (fewer flashes)\n", "flashing lights and a strobe"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    std::string validation;
    EXPECT_EQ(shell("desktop-file-validate '" + prefix +
                        "/share/applications/signalred.desktop' 2>&1 | grep -v ' hint: '",
                    &validation),
              1)
        << validation; // grep finds no error or warning

    std::string moved = makeTempDir() + "/moved";
    ASSERT_EQ(shell("mv '" + prefix + "' '" + moved + "'"), 0);
    XServer server = startXServer(800, 600);
    ASSERT_FALSE(server.display.empty());
    const std::vector<std::string> env = {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy",
                                          showLeakOptions};
    std::string elsewhere = makeTempDir();
    Child show = startProgram({moved + "/bin/signalred"}, elsewhere, env);
    double started = now();
    EXPECT_EQ(pressToTheEnd(show, server.display), 0) << readFile(show.stderrPath);
    EXPECT_LT(now() - started, 60.0);
    EXPECT_EQ(readFile(show.stderrPath), "");

    // A model in the working folder is read before the installed one.
    std::string own = makeTempDir();
    ASSERT_EQ(mkdir((own + "/t80.3ds").c_str(), 0755), 0);
    Child refused = startProgram({moved + "/bin/signalred", "-window"}, own, env);
    EXPECT_EQ(waitProgram(refused, 30), 1);
    EXPECT_EQ(readFile(refused.stderrPath), "not a regular file: t80.3ds\n");

    // The capture tool finds the installed models too.
    Child capture = startProgram(
        {moved + "/bin/signalred-capture", "--at", "20", "--output", "at20.png"}, elsewhere, {});
    EXPECT_EQ(waitProgram(capture, 120), 0) << readFile(capture.stderrPath);
    EXPECT_TRUE(exists(elsewhere + "/at20.png"));
    stopXServer(server);
}

// On a machine where everything is installed and built, scripts/run-show says what it
// does in a few lines and starts the show.
TEST(RunShow, FewLinesThenTheShow) {
    XServer server = startXServer();
    ASSERT_FALSE(server.display.empty());
    Child show = startProgram({SIGNALRED_SOURCE_DIR "/scripts/run-show", "-window"}, makeTempDir(),
                              {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy",
                               showLeakOptions, "BUILD_DIR=" SIGNALRED_BUILD_DIR});
    std::string window = waitForShowWindow(show, server.display, 120);
    EXPECT_FALSE(window.empty()) << readFile(show.stdoutPath) << readFile(show.stderrPath);
    std::string said = readFile(show.stdoutPath);
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 4) << said;
    EXPECT_NE(said.find("run-show: starting the show"), std::string::npos) << said;
    EXPECT_EQ(readFile(show.stderrPath), "");
    kill(show.pid, SIGTERM);
    EXPECT_EQ(waitProgram(show, 10), 143);
    stopXServer(server);
}

// The Debian package on this machine: made by scripts/package, installed with apt,
// played from another folder to its end, and removed leaving nothing behind. Needs
// root, and a machine without the package installed already.
TEST(DebianPackage, InstallPlayRemove) {
#ifndef SIGNALRED_PACKAGE_TESTS
    GTEST_SKIP() << "this build is not one to package";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    if (shell("dpkg-query -W -f='${Status}' signalred 2>/dev/null | grep -q 'ok installed'") == 0)
        GTEST_SKIP() << "a signalred package is installed already; left as it is";
    std::string log;
    ASSERT_EQ(shell("BUILD_DIR='" SIGNALRED_BUILD_DIR "' '" SIGNALRED_SOURCE_DIR
                    "/scripts/package' 2>&1",
                    &log),
              0)
        << log;
    std::string deb;
    shell("ls " SIGNALRED_BUILD_DIR "/package/signalred_" SIGNALRED_VERSION "_*.deb", &deb);
    while (!deb.empty() && deb.back() == '\n')
        deb.pop_back();
    ASSERT_TRUE(exists(deb)) << log;
    std::string tarball =
        SIGNALRED_BUILD_DIR "/package/signalred-" SIGNALRED_VERSION "-show.tar.gz";
    EXPECT_TRUE(exists(tarball));
    std::string listing;
    shell("tar -tzf '" + tarball + "' | sort", &listing);
    EXPECT_EQ(listing, "signalred-" SIGNALRED_VERSION "/\n"
                       "signalred-" SIGNALRED_VERSION "/CREDITS.md\n"
                       "signalred-" SIGNALRED_VERSION "/box2.3ds\n"
                       "signalred-" SIGNALRED_VERSION "/mini_me4.3ds\n"
                       "signalred-" SIGNALRED_VERSION "/p08luger.3ds\n"
                       "signalred-" SIGNALRED_VERSION "/signalred\n"
                       "signalred-" SIGNALRED_VERSION "/t80.3ds\n"
                       "signalred-" SIGNALRED_VERSION "/tembrix2.mp3\n");
    // The libraries it links are declared.
    std::string depends;
    shell("dpkg-deb -f '" + deb + "' Depends", &depends);
    for (const char* library : {"libc6", "libglut3", "libsdl2-mixer", "libjpeg62-turbo", "libpng16",
                                "libx11-6", "libegl1"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;

    ASSERT_EQ(
        shell("DEBIAN_FRONTEND=noninteractive apt-get install -y -q '" + deb + "' 2>&1", &log), 0)
        << log;
    std::string files;
    EXPECT_EQ(shell("dpkg -L signalred", &files), 0);
    for (const char* file :
         {"/usr/bin/signalred\n", "/usr/share/signalred/tembrix2.mp3\n",
          "/usr/share/applications/signalred.desktop\n", "/usr/share/man/man6/signalred.6"})
        EXPECT_NE(files.find(file), std::string::npos) << file;

    std::string help;
    EXPECT_EQ(shell("cd / && signalred --help", &help), 0);
    EXPECT_EQ(help.rfind("usage: signalred", 0), 0u) << help;
    XServer server = startXServer();
    EXPECT_FALSE(server.display.empty());
    if (!server.display.empty()) {
        Child show =
            startProgram({"/usr/bin/signalred"}, makeTempDir(),
                         {"DISPLAY=" + server.display, "SDL_AUDIODRIVER=dummy", showLeakOptions});
        EXPECT_EQ(pressToTheEnd(show, server.display), 0) << readFile(show.stderrPath);
        stopXServer(server);
    }

    EXPECT_EQ(shell("DEBIAN_FRONTEND=noninteractive apt-get purge -y -q signalred 2>&1", &log), 0)
        << log;
    EXPECT_NE(shell("dpkg -L signalred >/dev/null 2>&1"), 0);
    // Every file the package held is gone, and so is every folder of its own.
    std::string left;
    shell("printf '%s' '" + files + "' | while read -r f; do [ -f \"$f\" ] && echo \"$f\"; done",
          &left);
    EXPECT_EQ(left, "");
    EXPECT_FALSE(exists("/usr/share/signalred"));
    EXPECT_FALSE(exists("/usr/share/doc/signalred"));
}

} // namespace
