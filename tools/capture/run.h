// SPDX-License-Identifier: MIT
// A checked capture request carried out: its inputs and output checked, then its frames
// rendered (in this process or in parts), its parts joined, or the benchmark run.
#pragma once
#include "tools/capture/request.h"

#include <string>
#include <vector>

// The files a capture reads, as absolute paths.
struct CaptureFiles {
    std::string assets;              // the folder the show's files are read from
    std::vector<std::string> models; // the four models, in the show's order
    std::string soundtrack;
};

// Runs `request` reading `files`: prints its refusals (status 2), failures (1), progress
// and end on standard error, the benchmark's table on standard output, and returns the
// exit status (128 + the signal when interrupted).
int runCapture(Request request, const CaptureFiles& files);
