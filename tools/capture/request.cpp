// SPDX-License-Identifier: MIT
// The capture's command line: each argument is looked up in the option table its --help
// and manual page come from, then read by that option's reader; the rules between the
// options are checked once all are read.
#include "tools/capture/request.h"

#include "core/options.h"
#include "core/script.h"
#include "tools/capture/outputs.h"
#include "tools/capture/parts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// `to` starts at the end of the show, so a capture without --to runs to the end.
Request::Request() : to(scriptEnd) {}

const std::string& captureUsage() {
    static const std::string usage = usageText(captureCommandLine);
    return usage;
}

// Every command-line refusal ends with status 2.
static RequestError refusal(const std::string& message) {
    return RequestError{2, message};
}

// A demoTime from 0 up to the end of the show (the end itself only when `endAllowed`).
static bool parseTime(const std::string& text, bool endAllowed, float* value) {
    // strtod must use up the whole text, so "1.5x" is refused. The empty text is refused on its
    // own. The test `v >= 0` also fails for NaN.
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    const double last = double(scriptEnd);
    if (!end || *end || text.empty() || !(v >= 0 && (v < last || (endAllowed && v == last))))
        return false;
    *value = float(v); // may round up to the end itself; the caller tells that apart
    return true;
}

// A whole number of at most four digits.
static bool parseCount(const std::string& text, int* value) {
    // Four digits at most keeps atoi within 9999, so it cannot overflow. "0" passes here, and the
    // caller sets the range.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = atoi(text.c_str());
    return true;
}

namespace {

// The reading of one command line: the arguments, the one being read, and the result.
struct Reading {
    // These fields are references into parseRequest's locals and live only while one reader runs.
    const std::vector<std::string>& args;
    // parseRequest sets this to the value's index when the option takes one. A reader that uses
    // more words moves it to the last word it used.
    size_t at;                // the option's own argument; its reader moves on past its values
    const std::string& value; // the option's value, empty for a flag
    const RequestFacts& facts;
    Request& r;
};

// Reads an option's value into the request; a refusal when it is not one.
typedef RequestError (*OptionReader)(Reading& reading);

struct OptionRule {
    const char* name; // the option's long name as the table declares it
    OptionReader read;
};

// Only --to may name the end of the show itself. --from and --to also keep their text as given, to
// be handed to the parts of --jobs unchanged.
RequestError readTime(Reading& in, const char* name) {
    Request& r = in.r;
    const bool at = !strcmp(name, "--at");
    float* time = at ? &r.at : !strcmp(name, "--from") ? &r.from : &r.to;
    if (at)
        r.atText = in.value;
    else {
        r.stretchGiven = true;
        (!strcmp(name, "--from") ? r.fromText : r.toText) = in.value;
    }
    if (!parseTime(in.value, !strcmp(name, "--to"), time))
        return refusal("bad time '" + in.value + "': give demoTime from 0 to " + scriptEndText());
    return {};
}

// The names here must match the long names in captureCommandLine. A declared option with no entry
// here has no reader, and parseRequest refuses it as an unknown argument.
const OptionRule optionRules[] = {
    {"--output",
     [](Reading& in) {
         in.r.output = in.value;
         return RequestError();
     }},
    {"--frames",
     [](Reading& in) {
         in.r.framesDir = in.value;
         return RequestError();
     }},
    {"--at", [](Reading& in) { return readTime(in, "--at"); }},
    {"--hashes",
     [](Reading& in) {
         in.r.hashes = in.value;
         return RequestError();
     }},
    {"--bench",
     [](Reading& in) {
         in.r.bench = true;
         return RequestError();
     }},
    {"--compare",
     [](Reading& in) {
         // Without a compareTool function the result is empty and the option is refused.
         in.r.compare = in.facts.compareTool ? in.facts.compareTool(in.value) : "";
         if (in.r.compare.empty())
             return refusal("--compare " + in.value +
                            ": no build folder with tools/capture/signalred-capture, nor that "
                            "program");
         return RequestError();
     }},
    {"--size",
     [](Reading& in) {
         in.r.sizeText = in.value;
         if (!parseFrameSize(in.value, &in.r.width, &in.r.height))
             return refusal("bad size '" + in.value + "': give WxH of 4:3 shape, 16 to 8192");
         return RequestError();
     }},
    {"--fps",
     [](Reading& in) {
         in.r.rateGiven = true;
         in.r.fpsText = in.value;
         if (!parseFrameRate(in.value, &in.r.rate))
             return refusal("bad frame rate '" + in.value + "': give e.g. 60 or 30000/1001");
         return RequestError();
     }},
    {"--samples",
     [](Reading& in) {
         if (!parseCount(in.value, &in.r.samples))
             return refusal("bad sample count '" + in.value + "': give a whole number");
         return RequestError();
     }},
    {"--preset",
     [](Reading& in) {
         in.r.preset = in.value;
         if (!knownPreset(in.value))
             return refusal("unknown preset '" + in.value +
                            "': give ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                            "slower, veryslow or placebo");
         return RequestError();
     }},
    {"--from", [](Reading& in) { return readTime(in, "--from"); }},
    {"--to", [](Reading& in) { return readTime(in, "--to"); }},
    {"--calm",
     [](Reading& in) {
         in.r.calm = true;
         return RequestError();
     }},
    {"--assets",
     [](Reading& in) {
         in.r.assets = in.value;
         return RequestError();
     }},
    {"--jobs",
     [](Reading& in) {
         // parseCount already caps at 9999, and this narrows the count to 1 to 1000.
         if (!parseCount(in.value, &in.r.jobs) || in.r.jobs < 1 || in.r.jobs > 1000)
             return refusal("bad job count '" + in.value + "': give 1 to 1000");
         return RequestError();
     }},
    {"--part",
     [](Reading& in) {
         if (!parsePart(in.value, &in.r.partIndex, &in.r.partCount))
             return refusal("bad part '" + in.value + "': give K/N, 1 <= K <= N <= 1000");
         return RequestError();
     }},
    // Every word after it up to the next option is a part file.
    {"--join",
     [](Reading& in) {
         in.r.joinGiven = true;
         // --join is declared with a value, so in.at points one past it. For "--join a b --output
         // x", i starts at 0, takes a and b, stops before "--output" and leaves in.at at 2. If the
         // first word starts with '-', nothing is taken and checkRules refuses the empty --join.
         size_t i = in.at - 1; // --join itself
         while (i + 1 < in.args.size() && in.args[i + 1][0] != '-')
             in.r.join.push_back(in.args[++i]);
         in.at = i;
         return RequestError();
     }},
    {"--help",
     [](Reading& in) {
         in.r.info = infoHelp;
         return RequestError();
     }},
    {"--version",
     [](Reading& in) {
         in.r.info = infoVersion;
         return RequestError();
     }},
};

// The reader of a declared option, by its last (long) name.
OptionReader readerOf(const OptionDeclaration& option) {
    // This is a linear search of the table by the declaration's long name; null when no rule
    // matches.
    const std::string name = longName(option);
    for (const OptionRule& rule : optionRules)
        if (name == rule.name) return rule.read;
    return nullptr;
}

// Refuses options that contradict each other or that the chosen output would ignore.
RequestError checkRules(Request& r, const RequestFacts& facts) {
    // --at and --output count as a single mode because --at writes its picture to --output. Giving
    // both --output and --hashes makes 2, which is refused.
    int modes = int(r.bench) + int(!r.framesDir.empty()) + int(!r.hashes.empty()) +
                int(r.at >= 0 || !r.output.empty());
    if (modes != 1)
        return refusal("choose one of --output, --frames, --hashes, --at or --bench\n" +
                       captureUsage());
    // Here the one mode came from --at alone, so there is no file for the picture.
    if (r.at >= 0 && r.output.empty()) return refusal("--at needs --output FILE.png");
    // --bench keeps encoderVideo, which is why later rules test r.bench before the format.
    r.kind = !r.hashes.empty()      ? encoderHashes
             : !r.framesDir.empty() ? encoderFrames
             : r.at >= 0            ? encoderImage
                                    : encoderVideo;
    const OutputFormat& format = outputFormat(r.kind);
    if (r.at >= 0 && (r.stretchGiven || r.rateGiven))
        return refusal("--at draws one frame alone: --from, --to and --fps do not apply");
    if (!r.compare.empty() && !r.bench) return refusal("--compare applies to --bench only");
    if (!r.preset.empty() && (r.bench || !format.isVideo()))
        return refusal("--preset applies to an MP4 (--output FILE.mp4) only");
    // parseTime keeps --from below the end, so this only fails against an explicit --to at or
    // before it.
    if (r.from >= r.to) return refusal("--from must lie before --to");
    // parseTime compared the text as a double. A value just below the end can round up to the end
    // as a float, and only this float comparison catches it.
    if (r.at >= scriptEnd)
        return refusal("--at " + r.atText + ": no frame, the show ends at demoTime " +
                       scriptEndText() + " (times are kept to single precision)");
    if (r.joinGiven && r.join.empty())
        return refusal("--join: no parts given (the word after --join is an option, or a pattern "
                       "matched no file)");
    // A single --jobs 1, the default, does not count as a split.
    const bool split = r.jobs > 1 || r.partCount > 0 || !r.join.empty();
    if (split && (r.bench || !format.splits()))
        return refusal(
            "--jobs, --part and --join apply to --output FILE.mp4, --hashes or --frames");
    if (r.jobs > 1 && r.partCount > 0) return refusal("--jobs and --part exclude each other");
    if (!r.join.empty() && (r.jobs > 1 || r.partCount > 0 || !format.joins()))
        return refusal("--join makes --output FILE.mp4 or --hashes FILE of parts; no --jobs, "
                       "--part or --frames");
    // A join reads size, rate, stretch, samples, preset and calm from the part descriptions, so
    // giving any of them here is refused.
    if (!r.join.empty() && (r.stretchGiven || r.rateGiven || !r.sizeText.empty() || r.samples > 0 ||
                            !r.preset.empty() || r.calm))
        return refusal("--join takes the frames and settings from its parts: no --from, --to, "
                       "--fps, --size, --samples, --preset or --calm (a calm capture is joined "
                       "from calm parts)");
    // The default 640x480 passes. An odd --size fails here even though parseFrameSize accepted it.
    if (!r.bench && format.isVideo() && (r.width % 2 || r.height % 2))
        return refusal("bad size '" + r.sizeText +
                       "': an MP4 (H.264, 4:2:0) needs even width and height");
    // A sample count of 0 means none was asked for, and the context is then not queried. Without a
    // largestSampleCount function the limit is 0, so every positive count is refused.
    if (r.samples > 0) {
        const int largest = facts.largestSampleCount ? facts.largestSampleCount() : 0;
        if (r.samples > largest)
            return refusal("bad sample count '" + std::to_string(r.samples) + "': give 0 to " +
                           std::to_string(largest) + ", the most this context offers");
    }
    return {};
}

} // namespace

// The request is reset first, so nothing from an earlier parse carries over. Refusals come in
// argument order, and the rules are checked only after every argument is read.
RequestError parseRequest(const std::vector<std::string>& args, const RequestFacts& facts,
                          Request* request) {
    Request& r = *request;
    r = Request();
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        const OptionDeclaration* option = declaredOption(captureCommandLine, arg);
        const OptionReader read = option ? readerOf(*option) : nullptr;
        if (!read) return refusal("unknown argument '" + arg + "'\n" + captureUsage());
        // This static empty string gives a flag's `value` reference something to refer to.
        static const std::string none;
        // A non-empty argument string in the declaration means the option takes the next word as
        // its value.
        const bool takesValue = *option->argument != '\0';
        if (takesValue && i + 1 >= args.size())
            return refusal("option " + arg + " needs a value\n" + captureUsage());
        Reading reading{args, i, takesValue ? args[i + 1] : none, facts, r};
        if (takesValue) reading.at = i + 1;
        if (RequestError error = read(reading)) return error;
        // The loop's own increment then steps past the last word the reader used.
        i = reading.at;
        // --help and --version answer at once; later arguments are not read.
        if (r.info != infoNone) return {};
    }
    return checkRules(r, facts);
}

const std::string& requestOutput(const Request& r) {
    return r.kind == encoderHashes ? r.hashes : r.kind == encoderFrames ? r.framesDir : r.output;
}

RequestFrames requestFrames(const Request& r) {
    RequestFrames f;
    // --at draws one frame right after the start-up, so the whole stretch is frame [0, 1) whatever
    // the rate.
    const bool single = r.at >= 0; // drawn alone, right after the start-up
    f.wholeFirst = single ? 0 : framesBefore(r.from, r.rate);
    f.wholeLast = single ? 1 : framesBefore(r.to, r.rate);
    f.first = f.wholeFirst, f.last = f.wholeLast;
    // With --part, the process keeps only its own stretch, while the whole stretch stays for the
    // part's description.
    if (r.partCount > 0)
        partRange(f.wholeFirst, f.wholeLast, r.partIndex, r.partCount, &f.first, &f.last);
    return f;
}

RequestError checkFrames(const Request& r, const RequestFrames& f) {
    // --bench and --join are exempt: a join takes its frames from its parts.
    if (!r.bench && r.join.empty() && f.wholeLast <= f.wholeFirst)
        return refusal("no frame of the show at " + std::to_string(r.rate.numerator) + "/" +
                       std::to_string(r.rate.denominator) +
                       " frames a second has its demoTime in [" +
                       (r.fromText.empty() ? "0" : r.fromText) + ", " +
                       (r.toText.empty() ? scriptEndText() : r.toText) + "): nothing to capture");
    // Each part needs at least one frame, so 3 frames with --jobs 4 are refused. Without a split,
    // `parts` is 1, which the first check already covers.
    const int parts = std::max(r.jobs, r.partCount);
    if (parts > f.wholeLast - f.wholeFirst)
        return refusal("the " + std::to_string(f.wholeLast - f.wholeFirst) +
                       " frames of the capture cannot be split into " + std::to_string(parts) +
                       " parts");
    return {};
}

// Only options that were given are passed on, as their original text, so each part parses the same
// times, size and rate as this process did. The output option comes last, named by the format.
std::vector<std::string> partArguments(const Request& r, int k, int n, const std::string& output) {
    std::vector<std::string> args = {"--assets", r.assets, "--part",
                                     std::to_string(k) + "/" + std::to_string(n)};
    if (!r.sizeText.empty()) args.insert(args.end(), {"--size", r.sizeText});
    if (!r.fpsText.empty()) args.insert(args.end(), {"--fps", r.fpsText});
    if (!r.fromText.empty()) args.insert(args.end(), {"--from", r.fromText});
    if (!r.toText.empty()) args.insert(args.end(), {"--to", r.toText});
    if (r.samples > 0) args.insert(args.end(), {"--samples", std::to_string(r.samples)});
    if (!r.preset.empty()) args.insert(args.end(), {"--preset", r.preset});
    if (r.calm) args.push_back("--calm");
    args.insert(args.end(), {outputFormat(r.kind).option(), output});
    return args;
}
