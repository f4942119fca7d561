// SPDX-License-Identifier: MIT
// The benchmark of the capture tool: per segment of the script, the CPU time a frame
// costs (from the threads' own clocks), the wall time, and a floor of the fill it does.
#pragma once
#include "offline/frameclock.h"

// Renders the whole show at `rate` (nothing written) and prints the table on standard
// output. `startupMs` holds models, procedural textures and pictures in milliseconds.
void runBenchmark(FrameRate rate, int width, int height, const double startupMs[3]);
