// SPDX-License-Identifier: MIT
// signalred-render-frame: renders frames of the show off-screen into PNG files, one at
// a time or the whole list of golden frames the tests compare against.
#include "core/about.h"
#include "core/state.h"
#include "runtime/demo.h"
#include "platform/headless.h"
#include "offline/pngfile.h"
#include "offline/frameclock.h"
#include "offline/stills.h"
#include "tools/render-frame/request.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Renders frames of the show off-screen into PNG files. The command line is parsed into a request,
// and the golden list, if any, is read before a 640x480 headless GL context exists. The stills
// renderer is then started inside the assets folder, and each frame is drawn, checked for a show
// fault and written. Relative output paths are resolved against the directory recorded before the
// chdir, so they still point where the tool was started. Refused or unreadable input ends through
// this helper with status 2; show faults and failed PNG writes return 1 instead.
[[noreturn]] static void fail(const std::string& message) {
    fprintf(stderr, "signalred-render-frame: %s\n", message.c_str());
    exit(2);
}

// One entry of frames.txt: the demoTime to draw and the file name, without ".png", written into
// the golden folder.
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
        // This first scan only tells empty lines from content: a line of only whitespace converts
        // nothing and returns below 1, so it is skipped. A '#' counts only in the first column.
        if (line[0] == '#' || sscanf(line, "%63s %255s", timeText, name) < 1) continue;
        GoldenFrame frame;
        // A content line needs two words and a time parseShowTime accepts; words after the second
        // are ignored. The error names the file and the 1-based line number.
        if (sscanf(line, "%63s %255s", timeText, name) != 2 ||
            !parseShowTime(timeText, &frame.time))
            fail(path + ":" + std::to_string(number) + ": expected 'TIME NAME'");
        frame.name = name;
        frames.push_back(frame);
    }
    fclose(file);
    return frames;
}

int main(int argc, char** argv) {
    RenderRequest request;
    const RenderRequestError refused = parseRenderRequest(argc, argv, &request);
    if (refused.status != 0) fail(refused.message);
    if (request.info != infoNone) {
        fputs(infoText(request.info, "signalred-render-frame", renderFrameUsage().c_str()).c_str(),
              stdout);
        return 0;
    }
    const std::string& golden = request.golden;
    std::vector<GoldenFrame> frames;
    // The list is read here, so a missing or malformed list is reported before any GL context is
    // created.
    if (!golden.empty()) frames = readFrameList(golden + "/frames.txt");

    if (!headlessCreate(640, 480)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        fail("no headless OpenGL context");
    }
    // Output paths are taken relative to where the tool was started.
    char started[4096];
    // The directory must be recorded before the chdir into the assets folder below, or relative
    // outputs would land inside the assets.
    if (!getcwd(started, sizeof started)) fail("cannot read the working directory");
    auto outputPath = [&](const std::string& path) {
        // Empty and absolute paths pass unchanged; for example, "out.png" with the tool started in
        // /work becomes /work/out.png.
        return path.empty() || path[0] == '/' ? path : std::string(started) + "/" + path;
    };
    // An empty --assets keeps the current directory.
    if (!request.assets.empty() && chdir(request.assets.c_str()) != 0)
        fail("cannot enter " + request.assets);
    if (!stillsStartUp(640, 480)) {
        printShowFault();
        return 1;
    }
    printShowNotices();

    if (golden.empty()) {
        // With --fps the frames of a run at that rate are drawn up to the time; otherwise the time
        // is drawn on its own.
        if (request.run)
            stillsDrawRun(request.time, request.rate);
        else
            stillsDrawAlone(request.time);
        // The fault is checked after drawing and before the picture is read, so a failed frame
        // never becomes a PNG.
        if (showState.fault.failed) {
            printShowFault();
            return 1;
        }
        printShowNotices();
        std::string error;
        if (writePng(outputPath(request.output), stillsReadPicture(), &error)) return 0;
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Frames are drawn alone in list order. The first fault or write failure stops the loop, and
    // PNGs already written are kept. Each success prints its path and time.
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
