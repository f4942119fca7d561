// The benchmark of the capture tool: frame times per segment of the script against
// the cost of a blank frame and of full-screen textured layers.
#pragma once
#include "runtime/frameclock.h"

// Renders the whole show at `rate` (nothing written) and prints the table on standard
// output. `startupMs` holds models, procedural textures and pictures in milliseconds.
void runBenchmark(FrameRate rate, int width, int height, const double startupMs[3]);
