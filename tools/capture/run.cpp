// SPDX-License-Identifier: MIT
// The capture's run: checks of what it reads and writes, then the render loop (frames drawn
// on a headless context, read back and handed to the writer thread), the processes of
// --jobs, or the join of --join. Nothing partial is left behind on any way out.
#include "tools/capture/run.h"

#include "tools/capture/assemble.h"
#include "tools/capture/bench.h"
#include "tools/capture/encoder.h"
#include "tools/capture/jobs.h"
#include "tools/capture/outputpath.h"
#include "tools/capture/outputs.h"
#include "tools/capture/parts.h"
#include "tools/capture/progress.h"
#include "tools/capture/soundtrack.h"
#include "tools/capture/writer.h"

#include "core/state.h"
#include "geometry/models.h"
#include "platform/headless.h"
#include "runtime/demo.h"
#include "offline/dryrun.h"
#include "offline/frameclock.h"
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
#include <unistd.h>
#include <vector>

// The signal that interrupted the capture, or 0.
static volatile sig_atomic_t interrupted = 0;
static void onInterrupt(int signal) {
    interrupted = signal;
}

static OutputTarget target;

// A refusal met while checking what the capture reads and writes: nothing was drawn, and
// what the output's preparation made is removed.
static int refused(const std::string& message) {
    outputAbandon(&target);
    fprintf(stderr, "signalred-capture: %s\n", message.c_str());
    return 2;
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

// Loads the models from `folder` as the show does; the refusal of a set the show could not
// load (it would end the show with status 1), or empty.
static std::string loadModelsRefusal(const std::string& folder) {
    const ModelsLoad load = loadModels(folder);
    const std::string path = load.file ? folder + "/" + load.file : folder;
    switch (load.verdict) {
    case modelsLoaded:
        return "";
    case modelsMissing:
        return "missing model file " + path;
    case modelsMeshTooLarge:
        return "model file " + path + " has a mesh too large to draw";
    default:
        // The show's own line, less its line break and the file name it ends with.
        std::string why = load.message.substr(0, load.message.find(": "));
        if (why == "damaged 3ds file" || why == "not a 3ds file")
            return "damaged model file " + path;
        return "model file " + path + ": " + why;
    }
}

// Prints what the run noted, and ends the capture when the run has failed (the creation
// budget spent), as the show ends.
static void exitOnShowFault() {
    if (!showState.fault.failed) {
        printShowNotices();
        return;
    }
    outputAbandon(&target);
    printShowFault();
    exit(1);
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

// The refusal of a capture whose output would not fit on its file system by the
// estimate, or empty.
static std::string freeSpaceRefusal(const std::string& folder, int64_t needed) {
    struct statvfs fs;
    if (needed <= 0 || statvfs(folder.c_str(), &fs) != 0) return "";
    const int64_t free = int64_t(fs.f_bavail) * int64_t(fs.f_frsize);
    if (free >= needed) return "";
    char text[160];
    snprintf(text, sizeof text, ": about %.1f MB needed, %.1f MB free in ", double(needed) / 1e6,
             double(free) / 1e6);
    return "not enough free space for " + target.path + text + folder;
}

// --jobs N: the parts rendered by N processes of this program at once, then joined.
static int runJobs(const Request& r, const std::string& soundtrack, int64_t frames) {
    const OutputFormat& format = outputFormat(r.kind);
    const double started = nowSeconds();
    std::vector<std::vector<std::string>> arguments;
    std::vector<std::string> logs, parts;
    std::string why;
    for (int k = 1; k <= r.jobs; k++) {
        std::string log, scratch;
        const bool ownFile = !format.partFile("part").empty();
        if (!outputScratch(target, "log", &log, &why) ||
            (ownFile && !outputScratch(target, "part", &scratch, &why)))
            return failedWriting(target.path, why, false);
        const std::string part = ownFile ? format.partFile(scratch) : "";
        logs.push_back(log);
        parts.push_back(part);
        arguments.push_back(partArguments(r, k, r.jobs, ownFile ? part : target.path));
    }
    std::string bound;
    const int atOnce =
        std::min(r.jobs, jobsCeiling(partMemory(r.width, r.height, format.needsEncoder()), &bound));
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
    if (ok && !interrupted && format.joins()) {
        std::vector<std::string> ordered;
        PartInfo whole;
        ok = partsCheck(parts, format.isVideo(), &ordered, &whole, &why) &&
             format.join(ordered, whole, soundtrack, target, &why, &brokenPipe);
    }
    for (size_t i = 0; i < parts.size(); i++) {
        outputScratchRemove(logs[i]);
        if (!parts[i].empty()) {
            unlink(parts[i].c_str());
            // The scratch name the part's file was made from.
            const size_t added = format.partFile("").size();
            outputScratchRemove(parts[i].substr(0, parts[i].size() - added));
        }
    }
    if (interrupted) {
        outputAbandon(&target);
        fprintf(stderr, "signalred-capture: interrupted; %s\n",
                format.interruptKeeps() == keepsFramesWritten
                    ? ("frames written stay in " + target.path).c_str()
                    : ("nothing was written to " + target.path).c_str());
        return 128 + interrupted;
    }
    if (!ok) return failedWriting(target.path, why, brokenPipe);
    if (!outputCommit(&target)) return failedWriting(target.path, strerror(errno), false);
    finalProgress(frames, frames, started);
    return 0;
}

// --join: the part files into the one output.
static int runJoin(const Request& r, const std::string& soundtrack) {
    const OutputFormat& format = outputFormat(r.kind);
    const double started = nowSeconds();
    std::string why;
    bool brokenPipe = false;
    std::vector<std::string> ordered;
    PartInfo whole;
    if (!partsCheck(r.join, format.isVideo(), &ordered, &whole, &why)) return refused(why);
    const int64_t frames = whole.last - whole.first;
    if (format.isVideo()) tellShortSoundtrack(soundtrack, frameSeconds(whole.last, whole.rate));
    if (!format.join(ordered, whole, soundtrack, target, &why, &brokenPipe))
        return failedWriting(target.path, why, brokenPipe);
    if (!outputCommit(&target)) return failedWriting(target.path, strerror(errno), false);
    finalProgress(frames, frames, started);
    return 0;
}

// Prepares the output of `request` (nothing for --bench): refused when it cannot be
// written, is one of `inputs`, bears the wrong name or would not fit.
static std::string prepareOutput(const Request& request, const std::vector<std::string>& inputs,
                                 const RequestFrames& frames, EncoderSettings* encoding) {
    const OutputFormat& format = outputFormat(request.kind);
    const std::string& given = requestOutput(request);
    std::string why;
    if (!outputPrepare(given, format.isFolder(), &target, &why))
        return "cannot write " + given + ": " + why;
    if (target.place == placeFile) {
        const std::string wrongName = format.nameRefusal(given);
        if (!wrongName.empty()) return wrongName;
    }
    for (const std::string& input : inputs)
        if (outputIsFile(target, input))
            return "cannot write " + given + ": it is " + input + ", which this capture reads";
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
        const int64_t count = request.partCount > 0 ? frames.last - frames.first
                                                    : frames.wholeLast - frames.wholeFirst;
        needed = format.estimateBytes(request.width, request.height, count, request.rate,
                                      request.preset, request.jobs);
    }
    if (format.checksFreeSpace(target.place)) {
        const std::string full = freeSpaceRefusal(folder, needed);
        if (!full.empty()) return full;
    }
    encoding->output = target.place == placeFile ? target.temp : target.path;
    encoding->device = target.place == placeDevice;
    encoding->descriptor = target.descriptor;
    return "";
}

int runCapture(Request request, const CaptureFiles& files) {
    const OutputFormat& format = outputFormat(request.kind);
    showState.calm = request.calm;
    EncoderSettings encoding;
    encoding.kind = request.kind;
    encoding.width = request.width;
    encoding.height = request.height;
    encoding.rate = request.rate;
    if (!request.preset.empty()) encoding.preset = request.preset;

    request.assets = files.assets; // the parts of --jobs read the same folder
    std::vector<std::string> inputs = files.models;
    double startup[3];
    double mark = nowSeconds();
    if (request.join.empty()) { // a join draws nothing
        const std::string models = loadModelsRefusal(files.assets);
        if (!models.empty()) return refused(models);
    }
    startup[0] = (nowSeconds() - mark) * 1e3;
    if (!request.bench && format.needsEncoder() && !encoderAvailable())
        return refused("ffmpeg is not installed (apt-get install ffmpeg)");
    const std::string& soundtrack = files.soundtrack;
    inputs.push_back(soundtrack);
    if (!request.bench && format.isVideo() && request.partCount == 0) {
        std::string why;
        if (!soundtrackPlayable(soundtrack, &why))
            return refused(why == "missing" ? "missing soundtrack " + soundtrack
                                            : "soundtrack " + soundtrack + ": " + why);
    }
    inputs.insert(inputs.end(), request.join.begin(), request.join.end());

    const bool single = request.at >= 0;
    const RequestFrames frames = requestFrames(request);
    const int64_t first = frames.first, last = frames.last;
    if (RequestError error = checkFrames(request, frames)) return refused(error.message);

    // From here a Ctrl-C only stops the capture at the next frame, so that whatever
    // was made on disk is finished or removed.
    signal(SIGINT, onInterrupt);
    signal(SIGTERM, onInterrupt);
    signal(SIGXFSZ, SIG_IGN); // a file size limit shows as a failed write
    signal(SIGPIPE, SIG_IGN); // a reader gone shows as a failed write, then ends as SIGPIPE
    if (!request.bench) {
        const std::string refusal = prepareOutput(request, inputs, frames, &encoding);
        if (!refusal.empty()) return refused(refusal);
    }
    if (!request.join.empty()) return runJoin(request, soundtrack);
    if (request.jobs > 1) {
        if (format.isVideo())
            tellShortSoundtrack(soundtrack, frameSeconds(frames.wholeLast, request.rate));
        return runJobs(request, soundtrack, frames.wholeLast - frames.wholeFirst);
    }
    // An MP4's pictures go to a scratch file first; the sound is muxed once they are known.
    std::string pictures;
    if (!request.bench && format.isVideo()) {
        std::string why;
        if (!outputScratch(target, "video", &pictures, &why))
            return refused("cannot write " + target.path + ": " + why);
        encoding.output = pictures;
        encoding.device = false;
        encoding.descriptor = -1;
    }
    std::string partDescription; // an MP4 part's, tagged once its pictures are known
    if (request.partCount > 0) {
        PartInfo part;
        part.index = request.partIndex;
        part.count = request.partCount;
        part.first = frames.wholeFirst, part.last = frames.wholeLast;
        part.partFirst = first, part.partLast = last;
        part.width = request.width, part.height = request.height;
        part.samples = request.samples;
        part.rate = request.rate;
        part.preset = format.isVideo() ? encoding.preset : "-";
        part.calm = request.calm;
        encoding.comment = partDescribe(part);
        if (format.describedAfterPictures()) {
            partDescription = encoding.comment;
            encoding.comment.clear();
        }
    }

    if (!headlessCreate(request.width, request.height, request.samples)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        return refused("no headless OpenGL context");
    }
    if (chdir(files.assets.c_str()) != 0) return refused("cannot enter " + files.assets);
    mark = nowSeconds();
    bindSphereMap();
    bindNoiseTexture();
    startup[1] = (nowSeconds() - mark) * 1e3;
    mark = nowSeconds();
    setupDemo(); // the start-up pictures; models and procedural textures are made already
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
    if (format.isVideo() && request.partCount == 0)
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
    bool finished = encoderFinish();
    std::string why = encoderFailure();
    bool brokenPipe = encoderBrokenPipe();
    // Frames on disk are what counts: a failed write may leave fewer than were handed over.
    const int64_t count = format.framesKept(target.path, first, queueWritten(&queue));
    if (written && finished && !pictures.empty() && count > 0)
        finished = partDescription.empty()
                       ? writeVideo({pictures}, soundtrack, first, count, request.rate, target,
                                    &why, &brokenPipe)
                       : writePart(pictures, partDescription, target, &why, &brokenPipe);
    if (!pictures.empty()) outputScratchRemove(pictures);
    if (brokenPipe) endByBrokenPipe();
    // A failed file or device output keeps nothing: no frame of it counts as written; the
    // files of frames written stay.
    const bool failed = !written || !finished;
    const bool filesStay = format.interruptKeeps() == keepsFramesWritten;
    finalProgress(failed && !filesStay ? 0 : count, last - first, started);

    if (failed) {
        if (filesStay && !brokenPipe) {
            fprintf(stderr, "signalred-capture: failed writing %s%s%s; %lld frames written\n",
                    shown.c_str(), why.empty() ? "" : ": ", why.c_str(), (long long)count);
            outputAbandon(&target);
            return 1;
        }
        return failedWriting(shown, why, brokenPipe);
    }
    const bool keep = !interrupted || (count > 0 && format.interruptKeeps() == keepsFinishedFile);
    if (!keep) {
        outputAbandon(&target);
        if (filesStay)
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
