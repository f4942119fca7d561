// SPDX-License-Identifier: MIT
// The real program on desktops of several sizes, with and without a window manager,
// judged by screenshots of the root window, and every way to stop it from outside.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The program under test; SIGNALRED_PROGRAM_UNDER_TEST runs another build of it (for
// showing that a test catches the fault of an older one).
std::string program() {
    const char* other = getenv("SIGNALRED_PROGRAM_UNDER_TEST");
    return other && *other ? other : SIGNALRED_PROGRAM;
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Where the 640 x 480 picture is seen in a window: the largest centred 4:3 box, in
// screen pixels from the top-left corner.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

Rect boxInWindow(const Rect& window) {
    Rect box;
    if (window.width * 3 <= window.height * 4) {
        box.width = window.width;
        box.height = window.width * 3 / 4;
    } else {
        box.height = window.height;
        box.width = window.height * 4 / 3;
    }
    box.x = window.x + (window.width - box.width) / 2;
    // In GL's bottom-up rows the odd row left over goes to the top bar.
    box.y = window.y + (window.height - box.height + 1) / 2;
    return box;
}

// The picture's column (or row) that box column `x` shows under nearest scaling.
int pictureIndexOf(int x, int boxSize, int pictureSize) {
    return int((int64_t(2 * x + 1) * pictureSize) / (int64_t(2) * boxSize));
}

// Mean absolute difference per channel between the box of the screenshot and the
// picture scaled into it by nearest neighbour, rows counted from the bottom as GL does;
// over the whole box, or with `corner` over its top-left quarter in each direction
// only (where the emblem is: a cut or stretched picture moves it away).
double boxDifference(const Picture& screen, const Rect& box, const Picture& picture,
                     bool corner = false) {
    const int width = corner ? box.width / 4 : box.width;
    const int height = corner ? box.height / 4 : box.height;
    double sum = 0;
    for (int y = 0; y < height; y++) {
        int fromBottom = box.height - 1 - y;
        int py = picture.height - 1 - pictureIndexOf(fromBottom, box.height, picture.height);
        for (int x = 0; x < width; x++) {
            int px = pictureIndexOf(x, box.width, picture.width);
            const unsigned char* a = screen.at(box.x + x, box.y + y);
            const unsigned char* b = picture.at(px, py);
            sum += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        }
    }
    return sum / (3.0 * width * height);
}

// Pixels of `area` (inside the screen) outside `box` that are not black.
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

// Frames of the headless renderer from `from` on in steps of `step`, in `dir`.
std::vector<Picture> renderMoments(const std::string& dir, float from, float step, int count) {
    std::string list;
    for (int i = 0; i < count; i++) {
        char line[64];
        snprintf(line, sizeof line, "%.4f m%03d\n", from + step * i, i);
        list += line;
    }
    std::string folder = dir + "/moments";
    runCommand("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && printf '" + list + "' > '" +
                   folder + "/frames.txt'",
               "");
    std::vector<Picture> pictures;
    if (runCommand(std::string(SIGNALRED_RENDER_FRAME) +
                       " --assets '" SIGNALRED_SOURCE_DIR "/assets' --update-golden '" + folder +
                       "' > /dev/null",
                   "") != 0)
        return pictures;
    // One picture of them all, one below the other, read in one go.
    Picture column;
    if (runCommand("convert '" + folder + "'/m*.png -append '" + folder + "/all.png'", "") != 0 ||
        !readPicture(folder + "/all.png", &column) || column.height != count * 480)
        return pictures;
    const size_t size = size_t(640) * 480 * 3;
    for (int i = 0; i < count; i++) {
        Picture picture;
        picture.width = 640;
        picture.height = 480;
        picture.pixels.assign(column.pixels.begin() + i * size,
                              column.pixels.begin() + (i + 1) * size);
        pictures.push_back(picture);
    }
    return pictures;
}

// The moment of the show closest to what the box of the screenshot shows, searched
// from `from` on in stretches of `stepsPerStretch` moments while the closest lies at
// the end of the stretch (the show runs on while the test waits).
struct Match {
    float time = 0;
    double difference = 1e9;
    double corner = 1e9; // over the emblem's corner at that moment
};

// The moments from `start` in steps of `step` against the box; keeps the closest in
// `best` and returns its index, -1 when none was closer (or none could be rendered).
int searchMoments(const std::string& dir, const Picture& screen, const Rect& box, float start,
                  float step, int count, Match* best) {
    std::vector<Picture> moments = renderMoments(dir, start, step, count);
    int bestIndex = -1;
    for (int i = 0; i < int(moments.size()); i++) {
        double difference = boxDifference(screen, box, moments[i]);
        if (difference < best->difference) {
            best->difference = difference;
            best->corner = boxDifference(screen, box, moments[i], true);
            best->time = start + step * i;
            bestIndex = i;
        }
    }
    return bestIndex;
}

Match closestMoment(const std::string& dir, const Picture& screen, const Rect& box, float from) {
    const float step = 0.025f;
    const int stepsPerStretch = 20;
    Match best;
    // Every moment of the two units: how far the show got past `from` depends on how soon
    // its frames took the presses, and the difference is not monotonic around the closest.
    for (int stretch = 0; stretch < 4; stretch++) {
        float start = from + stretch * step * stepsPerStretch;
        searchMoments(dir, screen, box, start, step, stepsPerStretch, &best);
    }
    // Then finer around the closest, so the time between two moments matters little.
    searchMoments(dir, screen, box, best.time - step / 2, step / 10, 11, &best);
    return best;
}

// The screen once the show draws in `box` (below a window manager's title bar, which may
// cross the box's top): a busy machine takes longer to warm the scenes up, and the keys
// typed before count for nothing. The opening's strobe starts dim: after a second and a
// half (stretched by the load) without a lit pixel, the screen as it is; false when the
// screen cannot be read.
bool grabDrawnScreen(const std::string& display, const Rect& box, Picture* screen) {
    const Rect below{box.x, box.y + box.height / 4, box.width, box.height * 3 / 4};
    const double until = monotonicSeconds() + timeLimit(1.5);
    do {
        if (!grabScreen(display, screen)) return false;
        if (litOutside(*screen, below, Rect{}) > 0) break;
        usleep(100000);
    } while (monotonicSeconds() < until);
    return true;
}

// A private desktop for one test: Xvfb of a given size, openbox when asked, a folder
// with the models and a short soundtrack.
struct Desktop {
    XServer server;
    Child manager;
    std::string dir;

    bool start(int width, int height, bool windowManager) {
        server = startXServer(width, height);
        if (server.display.empty()) return false;
        dir = makeTempDir();
        if (dir.empty()) return false;
        copyModels(dir);
        if (!makeTestMp3(dir + "/tembrix2.mp3", 4.0)) return false;
        if (windowManager) {
            manager = startWindowManager(server.display, dir);
            if (manager.pid == 0) return false;
        }
        return true;
    }
    ~Desktop() {
        if (manager.pid > 0) {
            kill(manager.pid, SIGTERM);
            waitProgram(manager, 5);
        }
        stopXServer(server);
        if (!dir.empty()) runCommand("rm -rf '" + dir + "'", "");
    }

    Child startShow(const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> argv = {program()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display,
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return startProgram(argv, dir, env);
    }

    // The show's window id once it is shown; empty when it never is.
    std::string waitForWindow(const Child& show) {
        return waitForShowWindow(show, server.display, 20);
    }

    // Position and size of a window on the screen.
    Rect geometry(const std::string& window) {
        std::string text;
        runCommand("xdotool getwindowgeometry --shell " + window, server.display, &text);
        Rect r;
        auto field = [&](const std::string& name) {
            size_t at = text.find("\n" + name + "=");
            return at == std::string::npos ? -1 : atoi(text.c_str() + at + name.size() + 2);
        };
        r.x = field("X");
        r.y = field("Y");
        r.width = field("WIDTH");
        r.height = field("HEIGHT");
        return r;
    }

    // Types `keys` into the window; under a window manager the window is activated
    // first, as a click would do, so the manager does not keep the focus elsewhere.
    void keys(const std::string& window, const std::string& keys) {
        std::string activate = manager.pid > 0 ? "windowactivate --sync " + window + " " : "";
        // Keys typed before the window holds the focus are lost.
        for (int i = 0; i < 50; i++) {
            std::string focused;
            runCommand("xdotool " + activate + "windowfocus --sync " + window +
                           " getwindowfocus 2>/dev/null",
                       server.display, &focused);
            if (atol(focused.c_str()) == atol(window.c_str())) break;
            usleep(100000);
        }
        runCommand("xdotool key --delay 0 " + keys, server.display);
    }

    // Leaves the screenshot of a failed test where it can be looked at.
    std::string keep(const Picture& screen, const std::string& name) {
        std::string path = "/tmp/signalred-desktop-" + name + ".ppm";
        FILE* file = fopen(path.c_str(), "wb");
        if (!file) return "";
        fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
        fwrite(screen.pixels.data(), 1, screen.pixels.size(), file);
        fclose(file);
        return path;
    }
};

// The orbit stretch from 20 on: no strobe, a slow camera, the emblem in the top-left
// corner and the silhouette mask's fixed outline; reached by twenty '+' presses.
const float heldFrom = 20.0f;
// Mean difference per channel allowed between the box and the closest moment scaled
// into it. Measured: 0.2 to 0.7 for the picture shown right (the moments are 0.0025
// units apart near the closest, and the headless renderer's colour depth may differ
// from the screen's); 8.7 to 11.4 for a picture cut at the top-left or stretched.
const double pictureTolerance = 3.0;

struct ScreenCase {
    const char* name;
    int width, height;
    bool windowManager;
    std::vector<std::string> args;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

const ScreenCase screenCases[] = {
    {"FullHdWithoutWindowManager", 1920, 1080, false, {}},
    {"FullHdUnderOpenbox", 1920, 1080, true, {}},
    {"XgaWithoutWindowManager", 1024, 768, false, {}},
    // Drawn at 1440 x 1080: the same scene rasterised finer than the reference, close
    // enough in the mean.
    {"FullHdNative", 1920, 1080, false, {"-native"}},
    // Calm mode damps only the strobe and the flicker: the orbit from 20 on is the same.
    {"XgaCalm", 1024, 768, false, {"-calm"}},
};

struct FullScreenPicture : ::testing::TestWithParam<ScreenCase> {};

TEST_P(FullScreenPicture, FillsTheScreenWithTheCentredFourByThreePictureAndBlackBars) {
    const ScreenCase& c = GetParam();
    Desktop desktop;
    ASSERT_TRUE(desktop.start(c.width, c.height, c.windowManager));
    Child show = desktop.startShow(c.args);
    std::string window = desktop.waitForWindow(show);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    usleep(500000);
    // Under a window manager xdotool reports the frame's offsets; the screenshot below
    // judges what is seen there.
    if (!c.windowManager) {
        Rect shown = desktop.geometry(window);
        EXPECT_EQ(shown.x, 0);
        EXPECT_EQ(shown.y, 0);
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
    }

    // Keys count once the show draws (the start-up ends after the window opens, later on a
    // busy machine).
    Rect whole{0, 0, c.width, c.height};
    Rect box = boxInWindow(whole);
    Picture screen;
    ASSERT_TRUE(grabDrawnScreen(desktop.server.display, box, &screen));
    desktop.keys(window, "--repeat 20 plus");
    // The presses take a frame or two to count; frames are slower on a busy machine.
    usleep(useconds_t(std::min(timeLimit(0.5), 1.5) * 1e6));
    ASSERT_TRUE(grabScreen(desktop.server.display, &screen));
    desktop.keys(window, "Escape");
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);

    EXPECT_EQ(litOutside(screen, whole, box), 0) << "the bars are not black";
    Match match = closestMoment(desktop.dir, screen, box, heldFrom);
    EXPECT_LT(match.difference, pictureTolerance) << "closest moment " << match.time;
    EXPECT_LT(match.corner, pictureTolerance) << "closest moment " << match.time;
    if (HasFailure()) ADD_FAILURE() << "screenshot kept in " << desktop.keep(screen, c.name);
    printf("[ picture  ] %s: closest moment %.3f, mean difference %.2f, in the corner %.2f\n",
           c.name, match.time, match.difference, match.corner);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FullScreenPicture, ::testing::ValuesIn(screenCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ResizedWindow, APictureWiderThanFourByThreeIsPillarboxed) {
    Desktop desktop;
    ASSERT_TRUE(desktop.start(1280, 720, false));
    Child show = desktop.startShow({"-window"});
    std::string window = desktop.waitForWindow(show);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    runCommand("xdotool windowmove --sync " + window + " 100 50 windowsize --sync " + window +
                   " 1000 500",
               desktop.server.display);
    Rect shown = desktop.geometry(window);
    ASSERT_EQ(shown.width, 1000);
    ASSERT_EQ(shown.height, 500);
    Rect box = boxInWindow(shown);
    Picture screen;
    ASSERT_TRUE(grabDrawnScreen(desktop.server.display, box, &screen));
    desktop.keys(window, "--repeat 20 plus");
    // The presses take a frame or two to count; frames are slower on a busy machine.
    usleep(useconds_t(std::min(timeLimit(0.5), 1.5) * 1e6));
    ASSERT_TRUE(grabScreen(desktop.server.display, &screen));
    desktop.keys(window, "Escape");
    EXPECT_EQ(waitProgram(show, 20), 0) << readFile(show.stderrPath);

    EXPECT_EQ(box.width, 666);
    EXPECT_EQ(box.x - shown.x, 167);
    EXPECT_EQ(litOutside(screen, shown, box), 0) << "the side bars are not black";
    Match match = closestMoment(desktop.dir, screen, box, heldFrom);
    EXPECT_LT(match.difference, pictureTolerance) << "closest moment " << match.time;
    EXPECT_LT(match.corner, pictureTolerance) << "closest moment " << match.time;
    if (HasFailure()) ADD_FAILURE() << "screenshot kept in " << desktop.keep(screen, "resized");
    printf("[ picture  ] closest moment %.3f, mean difference %.2f, in the corner %.2f\n",
           match.time, match.difference, match.corner);
}

// A way to end the show from outside while it plays.
struct WayOut {
    const char* name;
    int signal;          // sent to the process, or 0
    const char* keys;    // else typed into its window (alt+F4: the window manager closes it)
    bool fullScreen;     // else -window
    bool windowManager;  // openbox runs
    bool stats;          // SIGNALRED_STATS=1: the statistics follow on standard error
    bool duringTheFloor; // acted after the script's end, while the floor is measured
    int status;
};

void PrintTo(const WayOut& c, std::ostream* out) {
    *out << c.name;
}

const WayOut wayOutCases[] = {
    {"InterruptInAWindow", SIGINT, "", false, false, false, false, 130},
    {"TerminateInAWindow", SIGTERM, "", false, false, false, false, 143},
    {"HangUpInAWindow", SIGHUP, "", false, false, false, false, 129},
    {"InterruptInFullScreen", SIGINT, "", true, false, false, false, 130},
    {"TerminateInFullScreen", SIGTERM, "", true, false, false, false, 143},
    {"HangUpInFullScreen", SIGHUP, "", true, false, false, false, 129},
    {"EscapeWithStatistics", 0, "Escape", true, false, true, false, 0},
    {"TerminateWithStatistics", SIGTERM, "", true, false, true, false, 143},
    {"EscapeDuringTheFloor", 0, "Escape", true, false, true, true, 0},
    {"TerminateDuringTheFloor", SIGTERM, "", true, false, true, true, 143},
    {"WindowClosedWithStatistics", 0, "alt+F4", false, true, true, false, 0},
};

struct EndFromOutside : ::testing::TestWithParam<WayOut> {};

// The show ends at once with the way's status, its window gone; with SIGNALRED_STATS=1
// the statistics are printed first, also when the floor is being measured after the end.
TEST_P(EndFromOutside, EndsTheShowAtOnceWithItsStatus) {
    const WayOut& c = GetParam();
    Desktop desktop;
    ASSERT_TRUE(desktop.start(1024, 768, c.windowManager));
    std::vector<std::string> env;
    if (c.stats) env.push_back("SIGNALRED_STATS=1");
    Child show = desktop.startShow(
        c.fullScreen ? std::vector<std::string>{} : std::vector<std::string>{"-window"}, env);
    std::string window = desktop.waitForWindow(show);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    // Past the start-up (the models load and the scenes warm up after the window opens).
    usleep(2000000);
    if (c.duringTheFloor) {
        desktop.keys(window, "--repeat 34 plus");
        usleep(800000);
    }
    ASSERT_TRUE(programRunning(show)) << "ended before it was told to";
    double acted = seconds();
    if (c.signal != 0)
        kill(show.pid, c.signal);
    else
        desktop.keys(window, c.keys);
    EXPECT_EQ(waitProgram(show, 10), c.status) << readFile(show.stderrPath);
    // One frame and the exit take a tenth of a second or so on an idle machine; the bound
    // stretches with a busy machine and still tells an ended show from one that plays on
    // (for minutes) or finishes measuring the floor (three seconds).
    double took = seconds() - acted;
    EXPECT_LT(took, timeLimit(1.5));
    printf("[ way out  ] %s: ended %.2f s after\n", c.name, took);
    // The window is gone with the process; nothing is left on the screen but black.
    std::string left;
    runCommand("xdotool search --onlyvisible --class SignalRed 2>/dev/null", desktop.server.display,
               &left);
    EXPECT_EQ(left, "");
    if (c.stats) {
        std::string report = readFile(show.stderrPath);
        std::string header = std::string("signalred: frame statistics, ") +
                             (c.fullScreen ? "1024 x 768" : "640 x 480") + " window";
        EXPECT_EQ(report.find(header), 0u) << report;
        EXPECT_NE(report.find("\nwhole show  "), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, EndFromOutside, ::testing::ValuesIn(wayOutCases),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                             return std::string(info.param.name);
                         });

TEST(SkipBurst, FortyPlusPressesWithoutDelayEndTheShow) {
    Desktop desktop;
    ASSERT_TRUE(desktop.start(1024, 768, false));
    Child show = desktop.startShow({"-window"});
    std::string window = desktop.waitForWindow(show);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    usleep(500000);
    desktop.keys(window, "--repeat 40 plus");
    EXPECT_EQ(waitProgram(show, 10), 0) << readFile(show.stderrPath);
}

// SIGNALRED_STATS=1: the report on standard error at the end, with the stretches the
// run went through, the whole show and the floor of scaling and swapping alone.
TEST(FrameStatistics, PrintedAtTheEndOfTheShow) {
    struct Case {
        std::vector<std::string> args;
        const char* header;
        bool floor; // drawn directly, a frame adds nothing to the scenes: no floor
    } cases[] = {
        {{"-window"},
         "signalred: frame statistics, 640 x 480 window, 640 x 480 drawn directly\n",
         false},
        {{},
         "signalred: frame statistics, 1280 x 720 window, 640 x 480 scaled into a 960 x 720 "
         "box\n",
         true},
        {{"-native"},
         "signalred: frame statistics, 1280 x 720 window, drawn natively in a 960 x 720 box\n",
         true},
    };
    for (const Case& c : cases) {
        Desktop desktop;
        ASSERT_TRUE(desktop.start(1280, 720, false));
        Child show = desktop.startShow(c.args, {"SIGNALRED_STATS=1"});
        std::string window = desktop.waitForWindow(show);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        usleep(300000);
        // Two seconds of the last stretch, then the end of the show.
        desktop.keys(window, "--repeat 33 plus");
        usleep(300000);
        EXPECT_EQ(waitProgram(show, 30), 0) << readFile(show.stderrPath);
        std::string report = readFile(show.stderrPath);
        ASSERT_EQ(report.find(c.header), 0u) << report;
        EXPECT_NE(report.find("\n30-34 orbit, photo  "), std::string::npos) << report;
        EXPECT_NE(report.find("\nwhole show  "), std::string::npos) << report;
        EXPECT_EQ(report.find("\nfloor (scale, swap)  ") != std::string::npos, c.floor) << report;
        int frames = 0;
        double fps = 0, worst = 0;
        size_t at = report.find("\nwhole show");
        ASSERT_EQ(sscanf(report.c_str() + at, "\nwhole show %d %lf %lf", &frames, &fps, &worst), 3);
        EXPECT_GT(frames, 2);
        EXPECT_GT(fps, 0.5);
        EXPECT_GE(worst * fps, 1000.0 * 0.999) << "the worst frame is shorter than the mean";
    }
}

// -window on a screen smaller than the usual place allows: the window with its frame
// (title bar, borders, close button) is wholly on the screen.
TEST(SmallScreen, TheWindowAndItsFrameAreOnTheScreen) {
    struct Size {
        int width, height;
    } sizes[] = {{800, 600}, {1024, 600}};
    for (const Size& size : sizes) {
        Desktop desktop;
        ASSERT_TRUE(desktop.start(size.width, size.height, true));
        Child show = desktop.startShow({"-window"});
        std::string window = desktop.waitForWindow(show);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        usleep(500000);
        Rect client = desktop.geometry(window);
        std::string extents;
        runCommand("xprop -id " + window + " _NET_FRAME_EXTENTS | sed 's/^[^=]*= //'",
                   desktop.server.display, &extents);
        int left = 0, right = 0, top = 0, bottom = 0;
        ASSERT_EQ(sscanf(extents.c_str(), "%d, %d, %d, %d", &left, &right, &top, &bottom), 4)
            << extents;
        EXPECT_GT(top, 0) << "no frame from the window manager";
        EXPECT_EQ(client.width, 640);
        EXPECT_EQ(client.height, 480);
        EXPECT_GE(client.x - left, 0) << size.width << "x" << size.height;
        EXPECT_GE(client.y - top, 0) << size.width << "x" << size.height;
        EXPECT_LE(client.x + client.width + right, size.width) << size.width << "x" << size.height;
        EXPECT_LE(client.y + client.height + bottom, size.height)
            << size.width << "x" << size.height;
        desktop.keys(window, "Escape");
        EXPECT_EQ(waitProgram(show, 10), 0);
    }
}

// A signal right after the start: the handlers are there before anything takes time,
// so the process ends by exit with 128 + the signal, not killed by it. A Python parent
// tells the two apart (a negative return code is a death by signal), and reads from
// /proc when the handler was in place: a signal sent before the program's own code runs
// (the dynamic loader maps some 80 libraries first, slow on a busy machine) can only
// kill it, so there the case is only reported. "first" sends the signal the moment the
// handler is in place.
TEST(EarlySignal, EndsWithItsStatusByExit) {
    struct Case {
        const char* signal;
        const char* after; // seconds, or "first"
        int status;
    } cases[] = {{"SIGTERM", "first", 143},
                 {"SIGTERM", "0.05", 143},
                 {"SIGINT", "0.05", 130},
                 {"SIGTERM", "0.3", 143}};
    Desktop desktop;
    ASSERT_TRUE(desktop.start(1024, 768, false));
    for (const Case& c : cases) {
        std::string script = std::string("import signal, subprocess, time, os\n") +
                             "def caught(pid, sig):\n"
                             "    for line in open('/proc/%d/status' % pid):\n"
                             "        if line.startswith('SigCgt:'): return int(line.split()[1], "
                             "16) >> (sig - 1) & 1\n"
                             "    return 0\n"
                             "sig = signal." +
                             c.signal + "\n" + "p = subprocess.Popen(['" + program() +
                             "', '-window'], cwd='" + desktop.dir +
                             "', env=dict(os.environ, SDL_AUDIODRIVER='dummy', "
                             "ASAN_OPTIONS='verify_asan_link_order=0:detect_leaks=0'))\n" +
                             "after = '" + c.after + "'\n" +
                             "if after == 'first':\n"
                             "    while not caught(p.pid, sig): time.sleep(0.0005)\n"
                             "else:\n"
                             "    time.sleep(float(after))\n"
                             "ready = caught(p.pid, sig)\n"
                             "p.send_signal(sig)\n"
                             "start = time.monotonic()\n"
                             "code = p.wait(timeout=20)\n"
                             "print(code, round(time.monotonic() - start, 2), ready)\n";
        std::string out;
        runCommand("python3 - <<'EOF'\n" + script + "EOF\n", desktop.server.display, &out);
        int code = 0, ready = 0;
        double took = 0;
        ASSERT_EQ(sscanf(out.c_str(), "%d %lf %d", &code, &took, &ready), 3) << out;
        printf("[ signal   ] %s %s s after the start (handler %s): status %d, %.2f s later\n",
               c.signal, c.after, ready ? "in place" : "not yet in place", code, took);
        if (!ready) continue;
        EXPECT_EQ(code, c.status) << c.signal << " after " << c.after << " s";
        // Once the step of the start-up under way is done (the window, the models):
        // a second or so on an idle machine.
        EXPECT_LT(took, timeLimit(3.0)) << c.signal << " after " << c.after << " s";
    }
}

// The X server killed at several moments of the start-up and the show: status 1 and one
// line that says so (GLUT's own when the server was gone before it connected), never a
// crash.
TEST(DisplayLoss, EndsWithStatusOneAndOneLine) {
    for (double after : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.5, 1.0, 2.5}) {
        Desktop desktop;
        ASSERT_TRUE(desktop.start(1024, 768, false));
        Child show = desktop.startShow({});
        usleep(useconds_t(after * 1e6));
        kill(desktop.server.pid, SIGKILL);
        int status = waitProgram(show, 20);
        std::string error = readFile(show.stderrPath);
        EXPECT_EQ(status, 1) << after << " s: " << error;
        bool ours = error == "signalred: lost the connection to the X server\n";
        bool glut = error.rfind("freeglut", 0) == 0 &&
                    error.find("failed to open display") != std::string::npos &&
                    std::count(error.begin(), error.end(), '\n') == 1;
        EXPECT_TRUE(ours || glut) << after << " s: " << error;
        printf("[ display  ] killed %.2f s after the start: status %d, %s", after, status,
               error.c_str());
    }
}

// Full screen without a window manager (GLUT's game mode window, at the screen's size),
// then the screen changes from 1400 x 1050 to
// 1024 x 576 (xrandr): the window covers the new screen, and the picture is its centred
// 4:3 box (768 x 576 from x = 128) with black bars to the left and right.
TEST(ScreenSizeChange, FullScreenFollowsWithoutAWindowManager) {
    if (geteuid() != 0) GTEST_SKIP() << "the resizable X server (Xorg) needs root";
    if (access("/usr/bin/Xorg", X_OK) != 0 || access("/usr/bin/xrandr", X_OK) != 0)
        GTEST_SKIP() << "no Xorg or xrandr (scripts/install-deps installs them)";
    DummyXorg x;
    ASSERT_TRUE(x.start()) << readFile(x.dir + "/xorg.log");
    ASSERT_EQ(runCommand("xrandr --output DUMMY0 --mode 1400x1050", x.display), 0);
    copyModels(x.dir);
    ASSERT_TRUE(makeTestMp3(x.dir + "/tembrix2.mp3", 30));
    Child show = startProgram({program()}, x.dir,
                              {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                               "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    std::string window = waitForShowWindow(show, x.display, 30);
    ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
    usleep(2000000);
    // To the orbit stretch, whose picture holds steady.
    runCommand("xdotool windowfocus --sync " + window + " key --delay 0 --repeat 20 plus",
               x.display);
    ASSERT_EQ(runCommand("xrandr --output DUMMY0 --mode 1024x576", x.display), 0);
    usleep(2000000);
    std::string geometry;
    runCommand("xdotool getwindowgeometry --shell " + window, x.display, &geometry);
    EXPECT_NE(geometry.find("X=0\nY=0\nWIDTH=1024\nHEIGHT=576\n"), std::string::npos) << geometry;
    Picture screen;
    ASSERT_TRUE(grabScreen(x.display, &screen));
    ASSERT_EQ(screen.width, 1024);
    ASSERT_EQ(screen.height, 576);
    long barsLit = 0, boxLit = 0;
    for (int y = 0; y < screen.height; y++) {
        for (int x0 = 0; x0 < screen.width; x0++) {
            const unsigned char* p = screen.at(x0, y);
            bool lit = p[0] > 8 || p[1] > 8 || p[2] > 8;
            bool inBox = x0 >= 128 && x0 < 896;
            (inBox ? boxLit : barsLit) += lit;
        }
    }
    EXPECT_EQ(barsLit, 0) << "the bars are not black";
    EXPECT_GT(boxLit, 768L * 576 / 20) << "the box shows no picture";
    // The emblem in the picture's top-left corner stands just inside the box's left edge.
    int first = screen.width;
    for (int y = 0; y < screen.height / 4; y++)
        for (int x0 = 0; x0 < screen.width; x0++) {
            const unsigned char* p = screen.at(x0, y);
            if (p[0] > 64 && p[0] > 2 * p[1]) first = std::min(first, x0);
        }
    EXPECT_GE(first, 128) << "leftmost red column of the emblem";
    EXPECT_LT(first, 128 + 40) << "leftmost red column of the emblem";
    kill(show.pid, SIGTERM);
    EXPECT_EQ(waitProgram(show, 10), 143);
}

// Stopped and continued (SIGSTOP, SIGCONT) for twelve seconds: the pictures keep to the
// music. The sound is recorded by SDL's disk driver, which writes the music as it plays;
// 30 presses of '+' leave four timeline units (20.9 s) of the show's clock to run, so
// the music recorded when the show ends is what played while the clock ran. A run that
// was stopped must record as much music as one that was not (a clock that counted the
// stopped time ends the show twelve seconds of music early).
TEST(StopAndContinue, PicturesAndMusicStayInStep) {
    auto recordedSeconds = [](bool stopped) -> double {
        Desktop desktop;
        if (!desktop.start(1024, 768, false)) return -1;
        if (!makeTestMp3(desktop.dir + "/tembrix2.mp3", 40)) return -1;
        std::string audio = desktop.dir + "/audio.raw";
        std::vector<std::string> argv = {program(), "-window"};
        Child show = startProgram(argv, desktop.dir,
                                  {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio,
                                   "DISPLAY=" + desktop.server.display,
                                   "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        std::string window = desktop.waitForWindow(show);
        if (window.empty()) return -1;
        usleep(300000);
        desktop.keys(window, "--repeat 30 plus");
        sleep(2);
        if (stopped) {
            kill(show.pid, SIGSTOP);
            sleep(12);
            kill(show.pid, SIGCONT);
        }
        if (waitProgram(show, 60) != 0) return -1;
        struct stat info;
        if (stat(audio.c_str(), &info) != 0) return -1;
        // 16-bit stereo at 44100 Hz.
        return double(info.st_size) / (44100.0 * 4);
    };
    double straight = recordedSeconds(false);
    double stopped = recordedSeconds(true);
    printf("[ stop     ] music recorded by the end: %.2f s straight, %.2f s stopped for 12 s\n",
           straight, stopped);
    ASSERT_GT(straight, 5.0);
    ASSERT_GT(stopped, 0.0);
    // The disk driver's pace follows the machine's load (seconds apart between two runs on
    // a busy machine); the fault would be the 12 s of the stop.
    EXPECT_NEAR(stopped, straight, std::min(timeLimit(2.0), 6.0));
}

} // namespace

namespace {

// Mean relative luminance (sRGB decoded to linear light) of a whole screenshot.
double meanLuminance(const Picture& screen) {
    auto linear = [](unsigned char v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    for (size_t i = 0; i + 2 < screen.pixels.size(); i += 3)
        sum += 0.2126 * linear(screen.pixels[i]) + 0.7152 * linear(screen.pixels[i + 1]) +
               0.0722 * linear(screen.pixels[i + 2]);
    return sum / (double(screen.width) * screen.height);
}

// The luminance of screenshots taken as fast as they come over the first `seconds` of
// the show: the opening strobe (units 0 to 2, 10.4 s), whose last swells burn the
// picture out for about half a second near 10 s.
std::vector<double> strobeLuminance(const std::vector<std::string>& args, double seconds) {
    std::vector<double> series;
    Desktop desktop;
    if (!desktop.start(640, 480, false)) return series;
    Child show = desktop.startShow(args);
    if (desktop.waitForWindow(show).empty()) return series;
    double start = ::seconds();
    Picture screen;
    while (::seconds() - start < seconds && grabScreen(desktop.server.display, &screen))
        series.push_back(meanLuminance(screen));
    kill(show.pid, SIGTERM);
    waitProgram(show, 20);
    return series;
}

} // namespace

// The opening strobe live: without calm mode the screen swings from dark to burnt out;
// in calm mode it swells no further than full light and never jumps as far between
// shots.
TEST(CalmMode, TheLiveStrobeSwingsLess) {
    std::vector<double> plain = strobeLuminance({"-window"}, 11.0);
    std::vector<double> calm = strobeLuminance({"-window", "-calm"}, 11.0);
    ASSERT_GE(plain.size(), 10u);
    ASSERT_GE(calm.size(), 10u);
    for (const std::vector<double>* series : {&plain, &calm}) {
        printf("[ strobe   ]");
        for (double v : *series)
            printf(" %.3f", v);
        printf("\n");
    }
    auto range = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    auto largestJump = [](const std::vector<double>& v) {
        double jump = 0;
        for (size_t i = 1; i < v.size(); i++)
            jump = std::max(jump, std::fabs(v[i] - v[i - 1]));
        return jump;
    };
    printf("[ strobe   ] default: range %.3f, largest jump %.3f over %zu shots; calm: range "
           "%.3f, largest jump %.3f over %zu shots\n",
           range(plain), largestJump(plain), plain.size(), range(calm), largestJump(calm),
           calm.size());
    EXPECT_GT(range(plain), 0.05) << "the strobe's burst was not seen";
    EXPECT_LT(range(calm), 0.5 * range(plain));
    EXPECT_LT(largestJump(calm), 0.5 * largestJump(plain));
    EXPECT_GT(range(calm), 0.0) << "calm mode still shows the opening's light";
}
