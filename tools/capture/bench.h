// SPDX-License-Identifier: MIT
// The benchmark of the capture tool: per segment of the script, the CPU time a frame
// costs (from the threads' own clocks), its spread, the wall time, a floor of the fill
// it does, what the frames ask of the GL, and the same figures of a reference build.
#pragma once
#include "core/script.h"
#include "offline/frameclock.h"

#include <string>

struct BenchRequest {
    FrameRate rate;
    int width = 640, height = 480;
    // Frames with demoTime in [from, to) are timed; those before are skipped (their
    // random draws made without drawing).
    float from = 0, to = scriptEnd;
    bool stretchGiven = false;
    // Another build's capture tool (an executable), run at the same time with the same
    // request, whose figures are printed beside these; empty for none.
    std::string compare;
};

// The capture tool of `path`: the executable itself, or BUILD/tools/capture/
// signalred-capture of a build folder, as an absolute path; empty when neither exists.
std::string benchCompareTool(const std::string& path);

// Renders the requested frames (nothing written) and prints the table on standard
// output. `startupMs` holds models, procedural textures and pictures in milliseconds.
void runBenchmark(const BenchRequest& request, const double startupMs[3]);
