// SPDX-License-Identifier: MIT
// signalred-render-frame: renders frames of the show off-screen into PNG files, one at
// a time or the whole list of golden frames the tests compare against.
#include "core/about.h"
#include "core/options.h"
#include "core/script.h"
#include "core/state.h"
#include "runtime/demo.h"
#include "platform/headless.h"
#include "offline/pngfile.h"
#include "offline/frameclock.h"
#include "offline/stills.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Composed from the declaration its manual page is checked against.
static const std::string usage = usageText(renderFrameCommandLine);

[[noreturn]] static void fail(const std::string& message) {
    fprintf(stderr, "signalred-render-frame: %s\n", message.c_str());
    exit(2);
}

// The end of the show as the messages give it ("34").
static std::string endText() {
    char text[32];
    snprintf(text, sizeof text, "%g", double(scriptEnd));
    return text;
}

static bool parseTime(const std::string& text, float* time) {
    char* end = nullptr;
    double value = strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0 && value < scriptEnd)) return false;
    *time = float(value);
    return true;
}

struct GoldenFrame {
    float time;
    std::string name;
};

// Lines "TIME NAME"; blank lines and lines starting with '#' are skipped.
static std::vector<GoldenFrame> readFrameList(const std::string& path) {
    FILE* file = fopen(path.c_str(), "r");
    if (!file) fail("cannot read " + path);
    std::vector<GoldenFrame> frames;
    char line[512];
    int number = 0;
    while (fgets(line, sizeof line, file)) {
        number++;
        char timeText[64], name[256];
        if (line[0] == '#' || sscanf(line, "%63s %255s", timeText, name) < 1) continue;
        GoldenFrame frame;
        if (sscanf(line, "%63s %255s", timeText, name) != 2 || !parseTime(timeText, &frame.time))
            fail(path + ":" + std::to_string(number) + ": expected 'TIME NAME'");
        frame.name = name;
        frames.push_back(frame);
    }
    fclose(file);
    return frames;
}

int main(int argc, char** argv) {
    std::string assets, golden;
    std::vector<std::string> positional;
    FrameRate rate;
    bool run = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("option " + arg + " needs a value\n" + usage);
            return argv[++i];
        };
        if (arg == "--assets") {
            assets = value();
        } else if (arg == "--fps") {
            std::string text = value();
            if (!parseFrameRate(text, &rate)) fail("bad frame rate '" + text + "'");
            run = true;
        } else if (arg == "--update-golden") {
            golden = value();
        } else if (arg == "-h" || arg == "--help") {
            fputs(infoText(infoHelp, "signalred-render-frame", usage.c_str()).c_str(), stdout);
            return 0;
        } else if (arg == "--version") {
            fputs(infoText(infoVersion, "signalred-render-frame", usage.c_str()).c_str(), stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            fail("unknown option '" + arg + "'\n" + usage);
        } else {
            positional.push_back(arg);
        }
    }
    float time = 0;
    if (golden.empty()) {
        if (positional.size() != 2) fail(std::string("give TIME and OUTPUT.png\n") + usage);
        if (!parseTime(positional[0], &time))
            fail("bad time '" + positional[0] + "': give demoTime from 0 up to " + endText());
    } else if (!positional.empty() || run) {
        fail(std::string("--update-golden takes no TIME, OUTPUT or --fps\n") + usage);
    }
    std::vector<GoldenFrame> frames;
    if (!golden.empty()) frames = readFrameList(golden + "/frames.txt");

    if (!headlessCreate(640, 480)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        fail("no headless OpenGL context");
    }
    // Output paths are taken relative to where the tool was started.
    char started[4096];
    if (!getcwd(started, sizeof started)) fail("cannot read the working directory");
    auto outputPath = [&](const std::string& path) {
        return path.empty() || path[0] == '/' ? path : std::string(started) + "/" + path;
    };
    if (!assets.empty() && chdir(assets.c_str()) != 0) fail("cannot enter " + assets);
    if (!stillsStartUp(640, 480)) {
        printShowFault();
        return 1;
    }
    printShowNotices();

    if (golden.empty()) {
        if (run)
            stillsDrawRun(time, rate);
        else
            stillsDrawAlone(time);
        if (showState.fault.failed) {
            printShowFault();
            return 1;
        }
        printShowNotices();
        std::string error;
        if (writePng(outputPath(positional[1]), stillsReadPicture(), &error)) return 0;
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const GoldenFrame& frame : frames) {
        stillsDrawAlone(frame.time);
        if (showState.fault.failed) {
            printShowFault();
            return 1;
        }
        printShowNotices();
        std::string path = outputPath(golden + "/" + frame.name + ".png");
        std::string error;
        if (!writePng(path, stillsReadPicture(), &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        printf("%s: demoTime %g\n", path.c_str(), frame.time);
    }
    return 0;
}
