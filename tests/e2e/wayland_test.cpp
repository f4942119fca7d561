// SPDX-License-Identifier: MIT
// The real program on a Wayland desktop (weston's Xwayland, weston shown inside Xvfb) and
// in GLUT's game mode (Xorg's dummy driver): the compositor survives, the picture fills its box.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The program under test; SIGNALRED_PROGRAM_UNDER_TEST runs another build of it (for
// showing that a test catches the fault of an older one).
std::string program() {
    const char* other = getenv("SIGNALRED_PROGRAM_UNDER_TEST");
    return other && *other ? other : SIGNALRED_PROGRAM;
}

// Leaves the screenshot of a failed test where it can be looked at.
std::string keep(const Picture& screen, const std::string& name) {
    std::string path = "/tmp/signalred-wayland-" + name + ".ppm";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return "";
    fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
    fwrite(screen.pixels.data(), 1, screen.pixels.size(), file);
    fclose(file);
    return path;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest centred 4:3 box of `area`; the odd row left over goes to the top bar.
Rect boxIn(const Rect& area) {
    Rect box;
    if (area.width * 3 <= area.height * 4) {
        box.width = area.width;
        box.height = area.width * 3 / 4;
    } else {
        box.height = area.height;
        box.width = area.height * 4 / 3;
    }
    box.x = area.x + (area.width - box.width) / 2;
    box.y = area.y + (area.height - box.height + 1) / 2;
    return box;
}

// Pixels of `area` outside `box` that are not black.
long litOutside(const Picture& screen, const Rect& area, const Rect& box) {
    long lit = 0;
    for (int y = area.y; y < area.y + area.height; y++)
        for (int x = area.x; x < area.x + area.width; x++) {
            bool inside =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            const unsigned char* p = screen.at(x, y);
            if (!inside && (p[0] | p[1] | p[2])) lit++;
        }
    return lit;
}

// The bounds of the red emblem in the top-left quarter of `area` (the orbit stretch from
// unit 20 on shows it there, fixed); width 0 when there is none.
Rect emblemIn(const Picture& picture, const Rect& area) {
    int left = area.x + area.width, right = -1, top = area.y + area.height, bottom = -1;
    for (int y = area.y; y < area.y + area.height / 2; y++)
        for (int x = area.x; x < area.x + area.width / 2; x++) {
            const unsigned char* p = picture.at(x, y);
            if (p[0] > 64 && p[0] > 2 * p[1]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    Rect emblem;
    if (right < 0) return emblem;
    emblem = {left, top, right - left + 1, bottom - top + 1};
    return emblem;
}

// The emblem's bounds in the 640 x 480 picture, from the headless renderer.
Rect referenceEmblem(const std::string& dir) {
    std::string path = dir + "/reference.png";
    Picture picture;
    if (runCommand(std::string(SIGNALRED_RENDER_FRAME) +
                       " --assets '" SIGNALRED_SOURCE_DIR "/assets' 20.5 '" + path + "'",
                   "") != 0 ||
        !readPicture(path, &picture) || picture.width != 640 || picture.height != 480)
        return Rect();
    return emblemIn(picture, {0, 0, 640, 480});
}

// The reference emblem as it is seen when the picture is scaled into `box`.
Rect scaledInto(const Rect& emblem, const Rect& box) {
    Rect seen;
    seen.x = box.x + emblem.x * box.width / 640;
    seen.y = box.y + emblem.y * box.height / 480;
    seen.width = emblem.width * box.width / 640;
    seen.height = emblem.height * box.height / 480;
    return seen;
}

// Position and size of a window in root coordinates (on rootless Xwayland, those of the
// compositor's output), from xwininfo; whether it bypasses the window manager.
struct WindowInfo {
    Rect place;
    bool overrideRedirect = false;
};

WindowInfo windowInfo(const std::string& window, const std::string& display) {
    std::string text;
    runCommand("xwininfo -id " + window, display, &text);
    auto field = [&](const std::string& name) {
        size_t at = text.find(name + ":");
        return at == std::string::npos ? -1 : atoi(text.c_str() + at + name.size() + 1);
    };
    WindowInfo info;
    info.place = {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                  field("Height")};
    info.overrideRedirect = text.find("Override Redirect State: yes") != std::string::npos;
    return info;
}

// The window's title and class as task bars read them.
std::string titleAndClass(const std::string& window, const std::string& display) {
    std::string text;
    runCommand("xprop -id " + window + " WM_NAME WM_CLASS", display, &text);
    return text;
}
const std::string expectedTitleAndClass =
    "WM_NAME(STRING) = \"Signal Red\"\nWM_CLASS(STRING) = \"signalred\", \"SignalRed\"\n";

// weston (Debian's, 10) with its X11 backend in a window covering a private Xvfb screen
// (its software renderer, no idle blanking, no user configuration) and Xwayland, which
// weston starts on the first X client. Everything it makes is in a private runtime folder
// but Xwayland's display socket and lock, which weston removes as it ends (and the test,
// should weston have died).
struct WestonDesktop {
    XServer outer;
    Child weston;
    std::string runtimeDir, showDir, display;
    int width = 0, height = 0;

    bool start(int w, int h) {
        width = w;
        height = h;
        outer = startXServer(w, h);
        runtimeDir = makeTempDir();
        showDir = makeTempDir();
        if (outer.display.empty() || runtimeDir.empty() || showDir.empty()) return false;
        chmod(runtimeDir.c_str(), 0700);
        copyModels(showDir);
        if (!makeTestMp3(showDir + "/tembrix2.mp3", 40)) return false;
        weston =
            startProgram({"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman",
                          "--xwayland", "--no-config", "--idle-time=0", "--socket=signalred-test",
                          "--width=" + std::to_string(w), "--height=" + std::to_string(h)},
                         runtimeDir,
                         {"DISPLAY=" + outer.display, "XDG_RUNTIME_DIR=" + runtimeDir,
                          "WAYLAND_DISPLAY", "WAYLAND_SOCKET"});
        const std::string mark = "xserver listening on display ";
        for (int i = 0; i < 300 && display.empty() && programRunning(weston); i++) {
            std::string text = readFile(log());
            size_t at = text.find(mark);
            size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos)
                display = text.substr(at + mark.size(), end - at - mark.size());
            else
                usleep(100000);
        }
        if (display.empty()) return false;
        // The first client makes weston start Xwayland.
        for (int i = 0; i < 300; i++) {
            if (runCommand("xdpyinfo >/dev/null 2>&1", display) == 0) return true;
            if (!programRunning(weston)) return false;
            usleep(100000);
        }
        return false;
    }
    std::string log() const { return runtimeDir + "/stderr.txt"; }
    bool running() const { return programRunning(weston); }

    Child startShow(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return startProgram(argv, showDir,
                            {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + display,
                             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    }

    ~WestonDesktop() {
        if (weston.pid > 0) {
            kill(weston.pid, SIGTERM);
            waitProgram(weston, 10);
        }
        // A weston that aborted leaves Xwayland's socket and lock behind.
        if (display.size() > 1) {
            std::string number = display.substr(1);
            std::string lock = "/tmp/.X" + number + "-lock";
            int owner = atoi(readFile(lock).c_str());
            if (owner > 0 && kill(owner, 0) != 0) {
                unlink(lock.c_str());
                unlink(("/tmp/.X11-unix/X" + number).c_str());
            }
        }
        stopXServer(outer);
        for (const std::string& dir : {runtimeDir, showDir})
            if (!dir.empty()) runCommand("rm -rf '" + dir + "'", "");
    }
};

bool westonInstalled() {
    return access("/usr/bin/weston", X_OK) == 0 && access("/usr/bin/Xwayland", X_OK) == 0;
}

struct WaylandCase {
    const char* name;
    std::vector<std::string> args;
    bool fullScreen;
};

void PrintTo(const WaylandCase& c, std::ostream* out) {
    *out << c.name;
}

const WaylandCase waylandCases[] = {
    {"FullScreen", {}, true},
    {"FullScreenCalm", {"-calm"}, true},
    {"Window", {"-window"}, false},
};

struct OnWeston : ::testing::TestWithParam<WaylandCase> {};

// weston 10 aborted two seconds after an override-redirect window (GLUT's game mode)
// was mapped on its Xwayland, and every application of the session with it. On Xwayland
// the show covers the screen with the stand-in window instead, through the window
// manager, drawing into the 4:3 box with black bars.
TEST_P(OnWeston, TheCompositorLivesOnAndThePictureFillsItsBox) {
    if (!westonInstalled())
        GTEST_SKIP() << "weston or Xwayland not installed (scripts/install-deps installs them)";
    const WaylandCase& c = GetParam();
    WestonDesktop desktop;
    ASSERT_TRUE(desktop.start(1280, 800)) << readFile(desktop.log());
    Rect emblem = referenceEmblem(desktop.showDir);
    ASSERT_GT(emblem.width, 0) << "no reference picture";

    Child show = desktop.startShow(c.args);
    std::string window = waitForShowWindow(show, desktop.display, 30);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath) << readFile(desktop.log());
    EXPECT_EQ(titleAndClass(window, desktop.display), expectedTitleAndClass);
    // Where the compositor failed, it did so two seconds after the window came.
    sleep(3);
    EXPECT_TRUE(desktop.running()) << readFile(desktop.log());
    WindowInfo info = windowInfo(window, desktop.display);
    EXPECT_FALSE(info.overrideRedirect) << "a window past the window manager";
    if (c.fullScreen) {
        EXPECT_EQ(info.place.x, 0);
        EXPECT_EQ(info.place.y, 0);
        EXPECT_EQ(info.place.width, desktop.width);
        EXPECT_EQ(info.place.height, desktop.height);
    } else {
        EXPECT_EQ(info.place.width, 640);
        EXPECT_EQ(info.place.height, 480);
    }
    // The X screen keeps the output's size: no video mode was switched.
    std::string root;
    runCommand("xdpyinfo | grep dimensions:", desktop.display, &root);
    EXPECT_NE(root.find(std::to_string(desktop.width) + "x" + std::to_string(desktop.height)),
              std::string::npos)
        << root;

    ASSERT_GE(info.place.x, 0);
    ASSERT_GE(info.place.y, 0);
    ASSERT_LE(info.place.x + info.place.width, desktop.width);
    ASSERT_LE(info.place.y + info.place.height, desktop.height);

    // Keys typed before the compositor gives the window the focus are lost.
    bool focused = false;
    for (int i = 0; i < 100 && !focused; i++) {
        std::string focus;
        runCommand("xdotool getwindowfocus", desktop.display, &focus);
        focused = atol(focus.c_str()) == atol(window.c_str());
        if (!focused) usleep(100000);
    }
    EXPECT_TRUE(focused) << "the window never got the focus";
    // To the orbit stretches from unit 18 to 22 (about 20 s), whose emblem stands still in
    // the picture's top-left corner. Frames come slowly through Xwayland and the software
    // renderers, so screenshots are taken until one shows the emblem where the box puts
    // it, or the time is up; the one closest to it is judged.
    runCommand("xdotool key --delay 50 --repeat 18 plus", desktop.display);
    Rect box = boxIn(info.place);
    Rect expected = scaledInto(emblem, box);
    // Nearest scaling moves an edge by up to one picture pixel.
    const int slack = box.width / 640 + 2;
    auto miss = [&](const Rect& seen) {
        int right = seen.x + seen.width - expected.x - expected.width;
        int bottom = seen.y + seen.height - expected.y - expected.height;
        return std::max({std::abs(seen.x - expected.x), std::abs(seen.y - expected.y),
                         std::abs(right), std::abs(bottom)});
    };
    Picture screen, shot;
    Rect seen;
    int closest = 1 << 30;
    for (int i = 0; i < 60 && closest > slack; i++) {
        usleep(200000);
        if (!grabScreen(desktop.outer.display, &shot) || shot.width != desktop.width ||
            shot.height != desktop.height)
            continue;
        Rect emblemSeen = emblemIn(shot, box);
        if (emblemSeen.width > 0 && miss(emblemSeen) < closest) {
            closest = miss(emblemSeen);
            seen = emblemSeen;
            screen = shot;
        }
    }
    runCommand("xdotool key Escape", desktop.display);
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);
    sleep(1);
    EXPECT_TRUE(desktop.running()) << readFile(desktop.log());
    EXPECT_EQ(readFile(desktop.log()).find("Assertion"), std::string::npos)
        << readFile(desktop.log());

    if (seen.width == 0) {
        ADD_FAILURE() << "the emblem was never seen; the last screenshot kept in "
                      << keep(shot, c.name);
        return;
    }
    EXPECT_LE(closest, slack) << "the emblem's edges are off by " << closest << " pixels";
    EXPECT_EQ(litOutside(screen, info.place, box), 0) << "the bars are not black";
    if (HasFailure()) ADD_FAILURE() << "screenshot kept in " << keep(screen, c.name);
    printf("[ weston   ] %s: window %dx%d at (%d, %d), box %dx%d at (%d, %d), emblem %dx%d at "
           "(%d, %d), expected %dx%d at (%d, %d)\n",
           c.name, info.place.width, info.place.height, info.place.x, info.place.y, box.width,
           box.height, box.x, box.y, seen.width, seen.height, seen.x, seen.y, expected.width,
           expected.height, expected.x, expected.y);
}

INSTANTIATE_TEST_SUITE_P(Xwayland, OnWeston, ::testing::ValuesIn(waylandCases),
                         [](const ::testing::TestParamInfo<WaylandCase>& info) {
                             return std::string(info.param.name);
                         });

// GLUT names its game mode window "FREEGLUT" and gives it no class; the show's has its
// own title and class there too, as every window of the show.
TEST(GameMode, TheWindowIsTitledSignalRedWithItsClass) {
    if (geteuid() != 0) GTEST_SKIP() << "the X server with video modes (Xorg) needs root";
    if (access("/usr/bin/Xorg", X_OK) != 0)
        GTEST_SKIP() << "no Xorg (scripts/install-deps installs it)";
    DummyXorg x;
    ASSERT_TRUE(x.start()) << readFile(x.dir + "/xorg.log");
    copyModels(x.dir);
    ASSERT_TRUE(makeTestMp3(x.dir + "/tembrix2.mp3", 30));
    Child show = startProgram({program()}, x.dir,
                              {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                               "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    std::string window = waitForShowWindow(show, x.display, 30);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    // Game mode's window is the one that bypasses the window manager.
    EXPECT_TRUE(windowInfo(window, x.display).overrideRedirect) << "not in game mode";
    EXPECT_EQ(titleAndClass(window, x.display), expectedTitleAndClass);
    std::string named;
    runCommand("xdotool search --name '^Signal Red$'", x.display, &named);
    EXPECT_EQ(named, window + "\n");
    runCommand("xdotool key Escape", x.display);
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);
}

} // namespace
