// SPDX-License-Identifier: MIT
// The single-frame renderer's command line, read into a request by the option table its
// --help and manual page come from; no GL and no output.
#pragma once
#include "core/about.h"
#include "offline/frameclock.h"

#include <string>

struct RenderRequest {
    InfoRequest info = infoNone; // --help or --version: print and end, nothing else read
    std::string assets;          // --assets DIR, "" for the default
    std::string golden;          // --update-golden FOLDER, "" to draw TIME into output
    float time = 0;              // demoTime, 0 <= time < the show's end
    std::string output;          // OUTPUT.png as given
    bool run = false;            // --fps given: the frames of a run drawn before `time`
    FrameRate rate;
};

// Why a command line is refused: the exit status (2) and the message, which follows
// "signalred-render-frame: "; status 0 when it is not.
struct RenderRequestError {
    int status = 0;
    std::string message;
};

// The usage text, composed from renderFrameCommandLine.
const std::string& renderFrameUsage();

// A demoTime from 0 up to, not including, the show's end, as the whole text.
bool parseShowTime(const std::string& text, float* time);

// Reads argv[1..argc) in order: an option named in the table, else a word starting with
// '-' and no digit is refused, else a positional word. The first --help or --version
// ends the reading.
RenderRequestError parseRenderRequest(int argc, const char* const* argv, RenderRequest* request);
