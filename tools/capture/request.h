// SPDX-License-Identifier: MIT
// What a capture is asked for: the command line read against the capture's option table
// (core/options) and checked into one value, or the refusal to print. Prints nothing.
#pragma once
#include "core/about.h"
#include "offline/frameclock.h"
#include "tools/capture/encoder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Request {
    InfoRequest info = infoNone; // --help or --version: print infoText, nothing else
    EncoderKind kind = encoderVideo;
    std::string output, framesDir, hashes, assets, preset;
    std::string fpsText, fromText, toText;      // as given, handed on to the parts of --jobs
    int jobs = 1, partIndex = 0, partCount = 0; // --jobs; --part K/N (0 when not given)
    std::vector<std::string> join;              // --join: the part files
    bool joinGiven = false;                     // --join, with or without part files
    FrameRate rate;
    bool rateGiven = false, stretchGiven = false, bench = false, calm = false;
    std::string sizeText, compare;
    int width = 640, height = 480, samples = 0;
    float at = -1, from = 0, to; // demoTime; `to` defaults to the end of the show
    std::string atText;
    Request();
};

// A refusal: the program prints "signalred-capture: " and `message` on standard error
// and ends with `status`. No refusal when `status` is 0.
struct RequestError {
    int status = 0;
    std::string message;
    explicit operator bool() const { return status != 0; }
};

// What checking a request needs to know of the machine, asked only when an option needs
// it: the capture tool --compare names (empty when there is none; tools/capture/bench's
// benchCompareTool), and the most samples the headless context offers.
struct RequestFacts {
    std::function<std::string(const std::string&)> compareTool;
    std::function<int()> largestSampleCount;
};

// The capture's usage text, composed from its option table.
const std::string& captureUsage();

// Reads `args` (the command line without the program's name) into `request` and checks
// that its options agree: the first refusal, in the order of the arguments and then of
// the rules, or none.
RequestError parseRequest(const std::vector<std::string>& args, const RequestFacts& facts,
                          Request* request);

// The output as given to the option of its format (--output, --frames or --hashes).
const std::string& requestOutput(const Request& request);

// The frames of the capture: [wholeFirst, wholeLast) of the show's frames at its rate
// (one frame for --at), and [first, last) of them for this process (its stretch with
// --part).
struct RequestFrames {
    int64_t wholeFirst = 0, wholeLast = 0, first = 0, last = 0;
};
RequestFrames requestFrames(const Request& request);
// Refuses a request whose stretch holds no frame, or fewer frames than its parts.
RequestError checkFrames(const Request& request, const RequestFrames& frames);

// The arguments (without the program's name) of part k of n of `request`, written to
// `output`; `request.assets` as the part should read it.
std::vector<std::string> partArguments(const Request& request, int k, int n,
                                       const std::string& output);
