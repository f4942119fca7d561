// SPDX-License-Identifier: MIT
// signalred-capture: renders the show offline on a headless GL context, frame by frame
// at exact times, into an MP4, numbered PNG frames or one PNG; or benchmarks it.
#include "tools/capture/assemble.h"
#include "tools/capture/bench.h"
#include "tools/capture/encoder.h"
#include "tools/capture/jobs.h"
#include "tools/capture/mux.h"
#include "tools/capture/outputpath.h"
#include "tools/capture/parts.h"
#include "tools/capture/soundtrack.h"
#include "tools/capture/writer.h"

#include "core/about.h"
#include "core/options.h"
#include "core/render.h"
#include "core/state.h"
#include "geometry/load3ds.h"
#include "geometry/models.h"
#include "platform/datafiles.h"
#include "platform/headless.h"
#include "runtime/demo.h"
#include "offline/dryrun.h"
#include "offline/frameclock.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Composed from the declaration its manual page is checked against.
static const std::string usage = usageText(captureCommandLine);

// The signal that interrupted the capture, or 0.
static volatile sig_atomic_t interrupted = 0;
static void onInterrupt(int signal) {
    interrupted = signal;
}

static OutputTarget target;

[[noreturn]] static void refuse(const std::string& message) {
    outputAbandon(&target);
    fprintf(stderr, "signalred-capture: %s\n", message.c_str());
    exit(2);
}

static double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A demoTime from 0 up to 34 (34 itself only when `endAllowed`).
static bool parseTime(const char* text, bool endAllowed, float* value) {
    char* end = nullptr;
    double v = strtod(text, &end);
    if (!end || *end || end == text || !(v >= 0 && (v < 34 || (endAllowed && v == 34))))
        return false;
    *value = float(v); // may round up to 34 itself; the caller tells that apart
    return true;
}

// A whole number of at most four digits.
static bool parseCount(const char* text, int* value) {
    size_t length = strlen(text);
    if (length == 0 || length > 4 || strspn(text, "0123456789") != length) return false;
    *value = atoi(text);
    return true;
}

static bool endsWith(std::string text, const std::string& suffix) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

static std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Says so, once, when the music `soundtrack` holds ends before `end` seconds of pictures
// do, and how much it holds when that is less than its file declares.
static void tellShortSoundtrack(const std::string& soundtrack, double end) {
    const double music = soundHeldLength(soundtrack);
    if (music < 0 || music >= end) return;
    const double declared = soundLength(soundtrack);
    if (declared > music + 0.1)
        fprintf(stderr,
                "signalred-capture: soundtrack %s declares %.3f s, but holds only its first "
                "%.3f s (the file is cut short or damaged)\n",
                soundtrack.c_str(), declared, music);
    fprintf(stderr,
            "signalred-capture: the soundtrack ends at %.3f s, before the pictures (%.3f s); "
            "silence fills the rest\n",
            music, end);
}

// Loads the models from `folder` as the show does, and refuses a set the show could not
// load (it would end the show with status 1).
static void loadModelsOrRefuse(const std::string& folder) {
    const ModelsLoad load = loadModels(folder);
    const std::string path = load.file ? folder + "/" + load.file : folder;
    switch (load.verdict) {
    case modelsLoaded:
        return;
    case modelsMissing:
        refuse("missing model file " + path);
    case modelsMeshTooLarge:
        refuse("model file " + path + " has a mesh too large to draw");
    default:
        // The show's own line, less its line break and the file name it ends with.
        std::string why = load.message.substr(0, load.message.find(": "));
        if (why == "damaged 3ds file" || why == "not a 3ds file")
            refuse("damaged model file " + path);
        refuse("model file " + path + ": " + why);
    }
}

// Ends the capture when the run has failed (the creation budget spent), as the show ends.
static void exitOnShowFault() {
    if (!showState.fault.failed) return;
    outputAbandon(&target);
    printShowFault();
    exit(1);
}

// Progress on standard error: on a terminal one line rewritten in place twice a second;
// into a file or pipe a line of its own each time another 5% of the frames is done.
static bool progressInPlace() {
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    return terminal;
}

static void progress(int64_t done, int64_t total, double started) {
    static double lastPrint = 0;
    static int lastStep = 0;
    double now = nowSeconds();
    if (progressInPlace()) {
        if (now - lastPrint < 0.5) return;
    } else {
        int step = int(20 * done / total);
        if (step <= lastStep || done == total) return;
        lastStep = step;
    }
    lastPrint = now;
    double fps = done / std::max(now - started, 1e-9);
    double left = fps > 0 ? (total - done) / fps : 0;
    fprintf(stderr, "%sframe %lld of %lld (%.1f%%), %.1f frames/s, %d:%02d left%s",
            progressInPlace() ? "\r" : "", (long long)done, (long long)total, 100.0 * done / total,
            fps, int(left) / 60, int(left) % 60, progressInPlace() ? "   " : "\n");
}

static void finalProgress(int64_t written, int64_t total, double started) {
    double took = nowSeconds() - started;
    fprintf(stderr, "%s%lld of %lld frames written (%.1f%%) in %.1f s, %.1f frames/s%s\n",
            progressInPlace() ? "\r" : "", (long long)written, (long long)total,
            100.0 * written / total, took, written / std::max(took, 1e-9),
            progressInPlace() ? "      " : "");
}

struct Request {
    std::string output, framesDir, hashes, assets, preset;
    std::string fpsText, fromText, toText;      // as given, handed on to the parts of --jobs
    int jobs = 1, partIndex = 0, partCount = 0; // --jobs; --part K/N (0 when not given)
    std::vector<std::string> join;              // --join: the part files
    bool joinGiven = false;                     // --join, with or without part files
    FrameRate rate;
    bool rateGiven = false, stretchGiven = false, bench = false, calm = false;
    std::string sizeText, compare;
    int width = 640, height = 480, samples = 0;
    float at = -1, from = 0, to = 34;
    std::string atText;
};

static Request parseArguments(int argc, char** argv) {
    Request r;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) refuse("option " + arg + " needs a value\n" + usage);
            return argv[++i];
        };
        if (arg == "-o" || arg == "--output")
            r.output = value();
        else if (arg == "--jobs") {
            if (!parseCount(value(), &r.jobs) || r.jobs < 1 || r.jobs > 1000)
                refuse(std::string("bad job count '") + argv[i] + "': give 1 to 1000");
        } else if (arg == "--part") {
            if (!parsePart(value(), &r.partIndex, &r.partCount))
                refuse(std::string("bad part '") + argv[i] + "': give K/N, 1 <= K <= N <= 1000");
        } else if (arg == "--join") {
            value();
            r.joinGiven = true;
            for (i--; i + 1 < argc && argv[i + 1][0] != '-'; i++)
                r.join.push_back(argv[i + 1]);
        } else if (arg == "--frames")
            r.framesDir = value();
        else if (arg == "--hashes")
            r.hashes = value();
        else if (arg == "--assets")
            r.assets = value();
        else if (arg == "--bench")
            r.bench = true;
        else if (arg == "--compare") {
            r.compare = benchCompareTool(value());
            if (r.compare.empty())
                refuse(std::string("--compare ") + argv[i] +
                       ": no build folder with tools/capture/signalred-capture, nor that program");
        } else if (arg == "--calm")
            r.calm = true;
        else if (arg == "--preset") {
            r.preset = value();
            if (!knownPreset(r.preset))
                refuse("unknown preset '" + r.preset +
                       "': give ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                       "slower, veryslow or placebo");
        } else if (arg == "--size") {
            r.sizeText = value();
            if (!parseFrameSize(r.sizeText, &r.width, &r.height))
                refuse("bad size '" + r.sizeText + "': give WxH of 4:3 shape, 16 to 8192");
        } else if (arg == "--fps") {
            r.rateGiven = true;
            r.fpsText = value();
            if (!parseFrameRate(r.fpsText, &r.rate))
                refuse(std::string("bad frame rate '") + argv[i] + "': give e.g. 60 or 30000/1001");
        } else if (arg == "--samples") {
            if (!parseCount(value(), &r.samples))
                refuse(std::string("bad sample count '") + argv[i] + "': give a whole number");
        } else if (arg == "--at" || arg == "--from" || arg == "--to") {
            float* time = arg == "--at" ? &r.at : arg == "--from" ? &r.from : &r.to;
            if (arg == "--at" && i + 1 < argc) r.atText = argv[i + 1];
            if (arg != "--at") r.stretchGiven = true;
            if (arg != "--at")
                (arg == "--from" ? r.fromText : r.toText) = argv[i + 1 < argc ? i + 1 : i];
            if (!parseTime(value(), arg == "--to", time))
                refuse(std::string("bad time '") + argv[i] + "': give demoTime from 0 to 34");
        } else if (arg == "-h" || arg == "--help") {
            fputs(infoText(infoHelp, "signalred-capture", usage.c_str()).c_str(), stdout);
            exit(0);
        } else if (arg == "--version") {
            fputs(infoText(infoVersion, "signalred-capture", usage.c_str()).c_str(), stdout);
            exit(0);
        } else {
            refuse("unknown argument '" + arg + "'\n" + usage);
        }
    }
    return r;
}

// Refuses options that contradict each other or that the chosen output would ignore.
static EncoderKind checkRequest(Request& r) {
    int modes = int(r.bench) + int(!r.framesDir.empty()) + int(!r.hashes.empty()) +
                int(r.at >= 0 || !r.output.empty());
    if (modes != 1)
        refuse(std::string("choose one of --output, --frames, --hashes, --at or --bench\n") +
               usage);
    if (r.at >= 0 && r.output.empty()) refuse("--at needs --output FILE.png");
    EncoderKind kind = !r.hashes.empty()      ? encoderHashes
                       : !r.framesDir.empty() ? encoderFrames
                       : r.at >= 0            ? encoderImage
                                              : encoderVideo;
    if (r.at >= 0 && (r.stretchGiven || r.rateGiven))
        refuse("--at draws one frame alone: --from, --to and --fps do not apply");
    if (!r.compare.empty() && !r.bench) refuse("--compare applies to --bench only");
    if (!r.preset.empty() && (r.bench || kind != encoderVideo))
        refuse("--preset applies to an MP4 (--output FILE.mp4) only");
    if (r.from >= r.to) refuse("--from must lie before --to");
    if (r.at >= 34)
        refuse("--at " + std::string(r.atText) +
               ": no frame, the show ends at demoTime 34 (times are kept to single precision)");
    if (r.joinGiven && r.join.empty())
        refuse("--join: no parts given (the word after --join is an option, or a pattern "
               "matched no file)");
    const bool split = r.jobs > 1 || r.partCount > 0 || !r.join.empty();
    if (split && (r.at >= 0 || r.bench))
        refuse("--jobs, --part and --join apply to --output FILE.mp4, --hashes or --frames");
    if (r.jobs > 1 && r.partCount > 0) refuse("--jobs and --part exclude each other");
    if (!r.join.empty() && (r.jobs > 1 || r.partCount > 0 || kind == encoderFrames))
        refuse("--join makes --output FILE.mp4 or --hashes FILE of parts; no --jobs, --part or "
               "--frames");
    if (!r.join.empty() && (r.stretchGiven || r.rateGiven || !r.sizeText.empty() || r.samples > 0 ||
                            !r.preset.empty() || r.calm))
        refuse("--join takes the frames and settings from its parts: no --from, --to, --fps, "
               "--size, --samples, --preset or --calm (a calm capture is joined from calm parts)");
    if (!r.bench && kind == encoderVideo && (r.width % 2 || r.height % 2))
        refuse("bad size '" + r.sizeText + "': an MP4 (H.264, 4:2:0) needs even width and height");
    if (r.samples > 0) {
        int largest = headlessLargestSampleCount();
        if (r.samples > largest)
            refuse("bad sample count '" + std::to_string(r.samples) + "': give 0 to " +
                   std::to_string(largest) + ", the most this context offers");
    }
    return kind;
}

// The name of a file output tells its kind.
static void checkName(const std::string& path, EncoderKind kind) {
    if (kind == encoderVideo && !endsWith(path, ".mp4"))
        refuse("--output " + path +
               ": an MP4 is written to a name ending in .mp4 (a PNG of one "
               "frame needs --at)");
    if (kind == encoderImage && !endsWith(path, ".png"))
        refuse("--output " + path + ": --at writes a PNG, to a name ending in .png");
}

// Ends as a process whose reader has gone: by SIGPIPE, without a word.
[[noreturn]] static void endByBrokenPipe() {
    outputAbandon(&target);
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
    _exit(141);
}

// `why` with the names of the capture's own hidden files beside a file output (its
// temporary and scratch files, ffmpeg's messages name them) replaced by the output's.
static std::string namingTheOutput(std::string why) {
    if (target.place != placeFile) return why;
    const size_t slash = target.path.find_last_of('/');
    const std::string hidden =
        target.path.substr(0, slash + 1) + "." + target.path.substr(slash + 1) + ".";
    for (size_t at = why.find(hidden); at != std::string::npos;
         at = why.find(hidden, at + target.path.size())) {
        size_t end = why.find_first_of(": '\"", at);
        why.replace(at, end == std::string::npos ? std::string::npos : end - at, target.path);
    }
    return why;
}

// A failed write: what failed and why, and nothing partial left.
static int failedWriting(const std::string& shown, const std::string& given, bool brokenPipe) {
    if (brokenPipe) endByBrokenPipe();
    const std::string why = namingTheOutput(given);
    outputAbandon(&target);
    fprintf(stderr, "signalred-capture: failed writing %s%s%s%s\n", shown.c_str(),
            why.empty() ? "" : ": ", why.c_str(),
            target.place == placeFile ? "; nothing partial is left" : "");
    return 1;
}

// The arguments of part k of n of this request, written to `output`.
static std::vector<std::string> partArguments(const Request& r, EncoderKind kind, int k, int n,
                                              const std::string& output) {
    std::vector<std::string> args = {"--assets", r.assets, "--part",
                                     std::to_string(k) + "/" + std::to_string(n)};
    if (!r.sizeText.empty()) args.insert(args.end(), {"--size", r.sizeText});
    if (!r.fpsText.empty()) args.insert(args.end(), {"--fps", r.fpsText});
    if (!r.fromText.empty()) args.insert(args.end(), {"--from", r.fromText});
    if (!r.toText.empty()) args.insert(args.end(), {"--to", r.toText});
    if (r.samples > 0) args.insert(args.end(), {"--samples", std::to_string(r.samples)});
    if (!r.preset.empty()) args.insert(args.end(), {"--preset", r.preset});
    if (r.calm) args.push_back("--calm");
    args.insert(args.end(), {kind == encoderHashes   ? "--hashes"
                             : kind == encoderFrames ? "--frames"
                                                     : "--output",
                             output});
    return args;
}

// The bytes the output of `frames` frames takes on disk at its largest, estimated from
// captures of the show: an MP4 holds its pictures twice while the sound is added (the
// pictures alone, then the finished file), at about 0.08 bytes a pixel a frame with x264's
// ultrafast preset (0.05 with a slower one) and 24 kB a second of AAC; a PNG frame about
// 0.5 bytes a pixel; a line of hashes 17 bytes. --jobs holds its parts beside the output.
static int64_t outputEstimate(const Request& r, EncoderKind kind, int64_t frames) {
    const double pixels = double(r.width) * r.height;
    double bytes = 0;
    switch (kind) {
    case encoderVideo: {
        const double perPixel = r.preset.empty() || r.preset == "ultrafast" ? 0.08 : 0.05;
        bytes = 2 * perPixel * pixels * double(frames) +
                24000.0 * double(frames) * double(r.rate.denominator) / double(r.rate.numerator);
        break;
    }
    case encoderFrames:
        return int64_t(0.5 * pixels * double(frames)); // the frames themselves are the output
    case encoderImage:
        return int64_t(0.5 * pixels);
    case encoderHashes:
        bytes = 17.0 * double(frames) * (r.jobs > 1 ? 2 : 1);
        break;
    }
    return int64_t(bytes);
}

// Refuses a capture whose output would not fit on its file system by the estimate.
static void checkFreeSpace(const std::string& folder, int64_t needed) {
    struct statvfs fs;
    if (needed <= 0 || statvfs(folder.c_str(), &fs) != 0) return;
    const int64_t free = int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
    if (free >= needed) return;
    char text[160];
    snprintf(text, sizeof text, ": about %.1f MB needed, %.1f MB free in ", double(needed) / 1e6,
             double(free) / 1e6);
    refuse("not enough free space for " + target.path + text + folder);
}

// --jobs N: the parts rendered by N processes of this program at once, then joined.
static int runJobs(const Request& r, EncoderKind kind, const std::string& soundtrack,
                   int64_t frames) {
    const double started = nowSeconds();
    std::vector<std::vector<std::string>> arguments;
    std::vector<std::string> logs, parts;
    std::string why;
    for (int k = 1; k <= r.jobs; k++) {
        std::string log, part;
        if (!outputScratch(target, "log", &log, &why) ||
            (kind != encoderFrames && !outputScratch(target, "part", &part, &why)))
            return failedWriting(target.path, why, false);
        if (kind == encoderVideo) part += ".mp4"; // the part's own name check
        logs.push_back(log);
        parts.push_back(part);
        arguments.push_back(
            partArguments(r, kind, k, r.jobs, kind == encoderFrames ? target.path : part));
    }
    std::string bound;
    const int atOnce =
        std::min(r.jobs, jobsCeiling(partMemory(r.width, r.height, kind != encoderHashes), &bound));
    if (atOnce == r.jobs)
        fprintf(stderr, "signalred-capture: %lld frames in %d parts rendered at once\n",
                (long long)frames, r.jobs);
    else
        fprintf(stderr,
                "signalred-capture: %lld frames in %d parts rendered %d at once (the most "
                "this machine holds: %s), the others queued\n",
                (long long)frames, r.jobs, atOnce, bound.c_str());
    bool ok = runProcesses(arguments, logs, atOnce, &interrupted, &why);
    outputSweep(target); // what a part killed by a signal left
    bool brokenPipe = false;
    if (ok && !interrupted && kind != encoderFrames) {
        std::vector<std::string> ordered;
        PartInfo whole;
        ok = partsCheck(parts, kind == encoderVideo, &ordered, &whole, &why) &&
             joinParts(ordered, whole, kind, soundtrack, target, &why, &brokenPipe);
    }
    for (size_t i = 0; i < parts.size(); i++) {
        outputScratchRemove(logs[i]);
        if (!parts[i].empty()) {
            unlink(parts[i].c_str());
            if (kind == encoderVideo) parts[i].resize(parts[i].size() - 4);
            outputScratchRemove(parts[i]);
        }
    }
    if (interrupted) {
        outputAbandon(&target);
        fprintf(stderr, "signalred-capture: interrupted; %s\n",
                kind == encoderFrames ? ("frames written stay in " + target.path).c_str()
                                      : ("nothing was written to " + target.path).c_str());
        return 128 + interrupted;
    }
    if (!ok) return failedWriting(target.path, why, brokenPipe);
    if (!outputCommit(&target)) return failedWriting(target.path, strerror(errno), false);
    finalProgress(frames, frames, started);
    return 0;
}

// --join: the part files into the one output.
static int runJoin(const Request& r, EncoderKind kind, const std::string& soundtrack) {
    const double started = nowSeconds();
    std::string why;
    bool brokenPipe = false;
    std::vector<std::string> ordered;
    PartInfo whole;
    if (!partsCheck(r.join, kind == encoderVideo, &ordered, &whole, &why)) refuse(why);
    const int64_t frames = whole.last - whole.first;
    if (kind == encoderVideo) tellShortSoundtrack(soundtrack, frameSeconds(whole.last, whole.rate));
    if (!joinParts(ordered, whole, kind, soundtrack, target, &why, &brokenPipe))
        return failedWriting(target.path, why, brokenPipe);
    if (!outputCommit(&target)) return failedWriting(target.path, strerror(errno), false);
    finalProgress(frames, frames, started);
    return 0;
}

int main(int argc, char** argv) {
    Request request = parseArguments(argc, argv);
    showState.calm = request.calm;
    EncoderSettings encoding;
    encoding.kind = checkRequest(request);
    encoding.width = request.width;
    encoding.height = request.height;
    encoding.rate = request.rate;
    if (!request.preset.empty()) encoding.preset = request.preset;

    const std::string assetsDir =
        absolutePath(request.assets.empty() ? showDataFolder(showModelFiles[0]) : request.assets);
    request.assets = assetsDir; // the parts of --jobs read the same folder
    std::vector<std::string> inputs;
    for (const char* model : showModelFiles)
        inputs.push_back(assetsDir + "/" + model);
    double startup[3];
    double mark = nowSeconds();
    if (request.join.empty()) loadModelsOrRefuse(assetsDir); // a join draws nothing
    startup[0] = (nowSeconds() - mark) * 1e3;
    if (!request.bench && encoding.kind != encoderHashes && !encoderAvailable())
        refuse("ffmpeg is not installed (apt-get install ffmpeg)");
    const std::string soundtrack = assetsDir + "/" + showSoundtrackFile;
    inputs.push_back(soundtrack);
    if (!request.bench && encoding.kind == encoderVideo && request.partCount == 0) {
        std::string why;
        if (!soundtrackPlayable(soundtrack, &why))
            refuse(why == "missing" ? "missing soundtrack " + soundtrack
                                    : "soundtrack " + soundtrack + ": " + why);
    }
    inputs.insert(inputs.end(), request.join.begin(), request.join.end());

    // Frames of the capture: [first, last) of the show's frames at this rate (of this
    // part's stretch with --part). A single frame (--at) is drawn alone, right after the
    // start-up.
    const bool single = request.at >= 0;
    const int64_t wholeFirst = single ? 0 : framesBefore(request.from, request.rate);
    const int64_t wholeLast = single ? 1 : framesBefore(request.to, request.rate);
    int64_t first = wholeFirst, last = wholeLast;
    if (request.partCount > 0)
        partRange(wholeFirst, wholeLast, request.partIndex, request.partCount, &first, &last);
    if (!request.bench && request.join.empty() && wholeLast <= wholeFirst)
        refuse("no frame of the show at " + std::to_string(request.rate.numerator) + "/" +
               std::to_string(request.rate.denominator) + " frames a second has its demoTime in [" +
               (request.fromText.empty() ? "0" : request.fromText) + ", " +
               (request.toText.empty() ? "34" : request.toText) + "): nothing to capture");
    if (std::max(request.jobs, request.partCount) > wholeLast - wholeFirst)
        refuse("the " + std::to_string(wholeLast - wholeFirst) +
               " frames of the capture cannot be split into " +
               std::to_string(std::max(request.jobs, request.partCount)) + " parts");

    // From here a Ctrl-C only stops the capture at the next frame, so that whatever
    // was made on disk is finished or removed.
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    signal(SIGXFSZ, SIG_IGN); // a file size limit shows as a failed write
    signal(SIGPIPE, SIG_IGN); // a reader gone shows as a failed write, then ends as SIGPIPE
    if (!request.bench) {
        const std::string& given = encoding.kind == encoderHashes   ? request.hashes
                                   : encoding.kind == encoderFrames ? request.framesDir
                                                                    : request.output;
        std::string why;
        if (!outputPrepare(given, encoding.kind == encoderFrames, &target, &why))
            refuse("cannot write " + given + ": " + why);
        if (target.place == placeFile) checkName(given, encoding.kind);
        for (const std::string& input : inputs)
            if (outputIsFile(target, input))
                refuse("cannot write " + given + ": it is " + input + ", which this capture reads");
        outputSweep(target); // what killed captures of the same output left
        // Where the bytes go: beside a file, in the folder of frames, through TMPDIR for an
        // MP4 sent to a device; hashes written straight to a device take no space.
        const char* tmp = getenv("TMPDIR");
        const std::string scratchFolder = tmp && *tmp ? tmp : "/tmp";
        const std::string folder =
            target.place == placeFolder ? target.path
            : target.place == placeFile
                ? target.path.substr(0, std::max<size_t>(1, target.path.find_last_of('/')))
                : scratchFolder;
        int64_t needed = 0;
        if (!request.join.empty()) {
            struct stat st;
            for (const std::string& part : request.join)
                needed += stat(part.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
        } else {
            needed = outputEstimate(request, encoding.kind,
                                    request.partCount > 0 ? last - first : wholeLast - wholeFirst);
        }
        if (target.place == placeFile || encoding.kind == encoderVideo ||
            target.place == placeFolder)
            checkFreeSpace(folder, needed);
        encoding.output = target.place == placeFile ? target.temp : target.path;
        encoding.device = target.place == placeDevice;
        encoding.descriptor = target.descriptor;
    }
    if (!request.join.empty()) return runJoin(request, encoding.kind, soundtrack);
    if (request.jobs > 1) {
        if (encoding.kind == encoderVideo)
            tellShortSoundtrack(soundtrack, frameSeconds(wholeLast, request.rate));
        return runJobs(request, encoding.kind, soundtrack, wholeLast - wholeFirst);
    }
    // An MP4's pictures go to a scratch file first; the sound is muxed once they are known.
    std::string pictures;
    if (!request.bench && encoding.kind == encoderVideo) {
        std::string why;
        if (!outputScratch(target, "video", &pictures, &why))
            refuse("cannot write " + target.path + ": " + why);
        encoding.output = pictures;
        encoding.device = false;
        encoding.descriptor = -1;
    }
    std::string partDescription; // an MP4 part's, tagged once its pictures are known
    if (request.partCount > 0) {
        PartInfo part;
        part.index = request.partIndex;
        part.count = request.partCount;
        part.first = wholeFirst, part.last = wholeLast;
        part.partFirst = first, part.partLast = last;
        part.width = request.width, part.height = request.height;
        part.samples = request.samples;
        part.rate = request.rate;
        part.preset = encoding.kind == encoderVideo ? encoding.preset : "-";
        part.calm = request.calm;
        encoding.comment = partDescribe(part);
        if (encoding.kind == encoderVideo) {
            partDescription = encoding.comment;
            encoding.comment.clear();
        }
    }

    if (!headlessCreate(request.width, request.height, request.samples)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        refuse("no headless OpenGL context");
    }
    if (chdir(assetsDir.c_str()) != 0) refuse("cannot enter " + assetsDir);
    mark = nowSeconds();
    bindSphereMap();
    bindNoiseTexture();
    startup[1] = (nowSeconds() - mark) * 1e3;
    mark = nowSeconds();
    setupDemo(); // the five pictures; models and procedural textures are made already
    exitOnShowFault();
    startup[2] = (nowSeconds() - mark) * 1e3;
    onReshape(request.width, request.height);

    if (request.bench) {
        BenchRequest bench;
        bench.rate = request.rate;
        bench.width = request.width, bench.height = request.height;
        bench.from = request.from, bench.to = request.to;
        bench.stretchGiven = request.stretchGiven;
        bench.compare = request.compare;
        runBenchmark(bench, startup);
        return 0;
    }

    encoding.firstFrame = first;
    if (encoding.kind == encoderVideo && request.partCount == 0)
        tellShortSoundtrack(soundtrack, frameSeconds(last, request.rate));
    if (!single) skipFrames(first, request.rate);
    const std::string& shown = target.path;
    if (interrupted) {
        outputAbandon(&target);
        fprintf(stderr, "signalred-capture: interrupted before any frame was drawn; nothing "
                        "was written\n");
        return 128 + interrupted;
    }
    if (!encoderStart(encoding)) return failedWriting(shown, encoderFailure(), encoderBrokenPipe());

    const size_t frameBytes = size_t(request.width) * request.height * 4;
    FrameQueue queue;
    queueStart(&queue, 3, frameBytes, encoderWrite);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const double started = nowSeconds();
    for (int64_t n = first; n < last && !interrupted; n++) {
        drawFrame(single ? request.at : frameDemoTime(n, request.rate));
        exitOnShowFault();
        unsigned char* pixels = queueNextBuffer(&queue);
        if (!pixels) break;
        glReadPixels(0, 0, request.width, request.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        queueSubmit(&queue);
        progress(n - first + 1, last - first, started);
    }
    const bool written = queueFinish(&queue);
    int64_t count = queueWritten(&queue);
    bool finished = encoderFinish();
    std::string why = encoderFailure();
    bool brokenPipe = encoderBrokenPipe();
    // Frames on disk are what counts: a failed write may leave fewer than were handed over.
    if (encoding.kind == encoderFrames) count = settleFrameFiles(target.path, first, count);
    if (written && finished && !pictures.empty() && count > 0)
        finished = partDescription.empty()
                       ? writeVideo({pictures}, soundtrack, first, count, request.rate, target,
                                    &why, &brokenPipe)
                       : writePart(pictures, partDescription, target, &why, &brokenPipe);
    if (!pictures.empty()) outputScratchRemove(pictures);
    if (brokenPipe) endByBrokenPipe();
    // A failed file or device output keeps nothing: no frame of it counts as written.
    const bool failed = !written || !finished;
    finalProgress(failed && encoding.kind != encoderFrames ? 0 : count, last - first, started);

    if (!written || !finished) {
        if (encoding.kind == encoderFrames && !brokenPipe) {
            fprintf(stderr, "signalred-capture: failed writing %s%s%s; %lld frames written\n",
                    shown.c_str(), why.empty() ? "" : ": ", why.c_str(), (long long)count);
            outputAbandon(&target);
            return 1;
        }
        return failedWriting(shown, why, brokenPipe);
    }
    const bool keep = !interrupted || (count > 0 && encoding.kind == encoderVideo);
    if (!keep) {
        outputAbandon(&target);
        if (encoding.kind == encoderFrames)
            fprintf(stderr, "signalred-capture: interrupted; %lld frames written in %s\n",
                    (long long)count, shown.c_str());
        else
            fprintf(stderr, "signalred-capture: interrupted; nothing was written to %s\n",
                    shown.c_str());
        return 128 + interrupted;
    }
    if (!outputCommit(&target)) {
        fprintf(stderr, "signalred-capture: cannot move the finished file to %s: %s\n",
                shown.c_str(), strerror(errno));
        return 1;
    }
    if (interrupted) {
        fprintf(stderr, "signalred-capture: interrupted; %s holds the %lld frames written\n",
                shown.c_str(), (long long)count);
        return 128 + interrupted;
    }
    return 0;
}
