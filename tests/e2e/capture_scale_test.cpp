// SPDX-License-Identifier: MIT
// The capture tool at its edges: odd files in place of its inputs, requests that yield
// nothing, outputs that are inputs, pipes and signals, sound exact under every stretch, and
// a capture split into parts (--jobs, --part, --join) equal to a whole one.
#include "tests/support/decoded_sound.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the capture program as a child process against real or deliberately altered assets, and
// checks its exit status, its standard error, the files it leaves and the streams ffprobe reports
// in its MP4s. The CaptureScale fixture owns one temporary folder per test, made in SetUp and
// removed in TearDown. Its capture helper overwrites lastError on every run, so each test reads
// that right after the call it checks. probe turns ffprobe output into Streams, and
// expectSoundExact combines it with cross-correlation against the decoded soundtrack, taking the
// expected start frame from firstFrameAt.
const std::string assets = std::string(SIGNALRED_SOURCE_DIR) + "/assets";

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so a path with spaces or quotes reaches the shell as one word; it's
// becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each test gets a fresh folder; lastError holds only the standard error of the most recent
// capture call.
struct CaptureScale : ::testing::Test {
    std::string dir;
    std::string lastError;
    void SetUp() override {
        dir = makeTempDir();
        // An empty path would make every later path relative to the current folder, so SetUp stops
        // here instead.
        ASSERT_FALSE(dir.empty());
        // Opens the folder to other users so that a capture started as uid 65534 can reach the
        // work folders beneath it.
        runCommand("chmod 755 " + quote(dir), "");
    }
    // Removing the whole tree also clears leftovers of cases that failed midway.
    void TearDown() override { runCommand("rm -rf " + quote(dir), ""); }

    // Runs the capture in dir/sub; its status, its messages in lastError.
    int capture(const std::vector<std::string>& args, const std::string& sub = "run",
                ProgramEnd* end = nullptr, int uid = -1, double limit = 600) {
        // mkdir -p lets several calls share one sub folder, as the "none" and "run" folders are
        // shared.
        std::string work = dir + "/" + sub;
        runCommand("mkdir -p " + quote(work) + " && chmod 755 " + quote(work), "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE};
        argv.insert(argv.end(), args.begin(), args.end());
        // Taken before the start so the measured seconds include start-up.
        double started = monotonicSeconds();
        // A uid of -1 keeps the current user and passes -1 as the last argument too; any other uid
        // runs with 65534 as the last argument.
        Child child = startProgramAs(argv, work, {}, uid, uid < 0 ? -1 : 65534);
        ProgramEnd done = waitProgramEnd(child, limit, started);
        if (end) *end = done;
        // Read after the wait, so it holds everything the run wrote to standard error.
        lastError = readFile(child.stderrPath);
        return done.status;
    }
    // The names in dir/sub, the captured program's own logs left out.
    std::string listing(const std::string& sub) {
        std::string out;
        // ls -A includes dot files, so hidden temporary files count too; grep -x drops only lines
        // exactly equal to the two log names, and an empty folder gives "".
        runCommand("cd " + quote(dir + "/" + sub) +
                       " && ls -A | grep -v -x -e stdout.txt -e stderr.txt",
                   "", &out);
        return out;
    }
    std::string shell(const std::string& command) {
        std::string out;
        runCommand(command, "", &out);
        // Strips trailing newlines so one-line results compare against plain strings such as "0"
        // or "141".
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

// The first frame at `fps` whose demoTime (single precision, as the capture draws it) is
// at or after `from`.
long firstFrameAt(double from, long fps) {
    long n = 0;
    // Counts up from frame 0, computing the time in double and rounding to float before comparing.
    // For example, at 30 fps from 20 the loop stops at frame 3129, where 3129 / 30 * 184.1f / 960
    // first reaches 20 (3128.74 is the crossing). Rounding to float can move the answer by one
    // frame near a crossing, compared with exact double arithmetic.
    while (float(double(n) / double(fps) * (double(184.1f) / 960.0)) < float(from))
        n++;
    return n;
}

// Per stream of an MP4: frames (video) and the declared length in the stream's own units.
struct Streams {
    // Stays -1 when ffprobe reports no video stream, which the caller's ASSERT_GT catches.
    long videoFrames = -1;
    long videoLength = 0, videoScale = 0; // duration_ts and time base denominator
    // Stays -1 without an audio stream, which then fails the length check by far more than one
    // sample.
    long audioLength = -1;                // samples at 44100 Hz
};

Streams probe(const std::string& path) {
    Streams s;
    std::string out;
    // compact=p=0:nk=0 prints one line per stream as key=value pairs joined by '|' with no section
    // name, e.g. codec_type=video|nb_frames=12|....
    runCommand("ffprobe -v error -show_entries stream=codec_type,nb_frames,duration_ts,time_base "
               "-of compact=p=0:nk=0 " +
                   quote(path),
               "", &out);
    for (const std::string& line : lines(out)) {
        // Takes the text between "name=" and the next '|'. For the last field find returns npos,
        // and the wrapped length makes substr take the rest of the line.
        auto field = [&](const std::string& name) {
            size_t at = line.find(name + "=");
            return at == std::string::npos ? std::string()
                                           : line.substr(at + name.size() + 1,
                                                         line.find('|', at) - at - name.size() - 1);
        };
        if (field("codec_type") == "video") {
            // The leading "0" turns an empty value into 0 and makes "N/A" parse as 0 rather than
            // throw.
            s.videoFrames = std::stol("0" + field("nb_frames"));
            s.videoLength = std::stol("0" + field("duration_ts"));
            std::string base = field("time_base");
            // Keeps what follows '/', so "1/15360" gives 15360.
            s.videoScale = std::stol(base.substr(base.find('/') + 1));
        } else if (field("codec_type") == "audio") {
            s.audioLength = std::stol("0" + field("duration_ts"));
        }
    }
    return s;
}

// Checks that the sound of `video` starts at `firstFrame` at `fps` to the sample (by
// cross-correlation with the decoded soundtrack) and lasts as long as its pictures.
void expectSoundExact(const std::string& video, long firstFrame, long fps,
                      const std::string& scratch) {
    Streams s = probe(video);
    ASSERT_GT(s.videoFrames, 0);
    // The pictures last frames / fps: in the video's own units, and as samples.
    EXPECT_EQ(s.videoLength * fps, s.videoFrames * s.videoScale);
    // Multiplied first: frames x 44100 is exact, so a whole number of samples stays whole
    // (dividing first left 1469.9999... for 30 fps and made a one-sample step look larger).
    const double pictures = double(s.videoFrames) * 44100 / double(fps);
    // At most one sample apart; 12 frames at 30 fps need 17640 samples.
    EXPECT_LE(std::fabs(double(s.audioLength) - pictures), 1.0)
        << s.audioLength << " samples of sound under " << pictures << " of pictures";

    // Static, so the soundtrack is decoded once per test process and reused; later calls ignore
    // their scratch folder for it.
    static std::vector<int16_t> music;
    if (music.empty()) music = decodeSound(assets + "/tembrix2.mp3", scratch + "/music.pcm");
    std::vector<int16_t> sound = decodeSound(video, scratch + "/sound.pcm");
    // Correlates at most 8192 samples and requires over 4000. A 0.37 s clip already holds about
    // 16000 samples at 44100 Hz.
    const long length = std::min<long>(long(sound.size()), 8192);
    ASSERT_GT(length, 4000);
    // Where in the soundtrack the first frame's sound should begin: frame 3129 at 30 fps is 104.3
    // s, 4599630 samples.
    const long expected = std::lround(double(firstFrame) / double(fps) * 44100);
    long best = 0;
    double bestValue = -1;
    // Searches 256 samples either way and skips negative positions, so a capture from 0 is only
    // tried at or after sample 0.
    for (long offset = -256; offset <= 256; offset++) {
        if (expected + offset < 0) continue;
        double value = correlationAt(sound, music, expected + offset, length);
        // Strict > keeps the first of equal peaks, i.e. the most negative offset among ties.
        if (value > bestValue) bestValue = value, best = offset;
    }
    // A peak above 0.9 shows the soundtrack was found at all; the next check requires it to lie
    // within one sample of the frame.
    EXPECT_GT(bestValue, 0.9);
    EXPECT_LE(std::labs(best), 1) << "the sound starts " << best << " samples off its frame";
}

// Odd files in place of a model or of the soundtrack: each refused as the show refuses
// it, in a few seconds and a few hundred megabytes, naming the file, leaving nothing.
void badInputs(CaptureScale& t, const std::string& name) {
    // Root ignores mode 000, so only the "unreadable" case is run as uid 65534 when the tests run
    // as root.
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        // An empty setup leaves the file removed, which is the "missing" case.
        std::string setup; // shell, in a folder holding a copy of the assets
    } cases[] = {
        {"10 GB sparse file", "truncate -s 10G " + name},
        {"200 MiB file", "head -c 209715200 /dev/zero | tr '\\0' 'x' > " + name},
        {"empty file", ": > " + name},
        {"random bytes", "head -c 100000 /dev/urandom > " + name},
        {"text", "echo 'not this kind of file' > " + name},
        {"picture", "ffmpeg -v error -f lavfi -i color=red:s=32x24 -frames:v 1 -f image2 " + name},
        {"MP4 video", "ffmpeg -v error -f lavfi -i testsrc=d=1:s=64x48 -f lavfi -i sine=d=1 "
                      "-shortest -f mp4 " +
                          name},
        {"FIFO", "mkfifo " + name},
        {"link to /dev/zero", "ln -s /dev/zero " + name},
        {"symbolic link loop", "ln -s " + name + " " + name},
        {"unreadable", "chmod 000 " + name},
        {"directory", "mkdir " + name},
        {"missing", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(name + ": " + c.what);
        const std::string sub = "bad" + std::to_string(index++);
        const std::string work = t.dir + "/" + sub;
        // Each case gets its own copy of the models and soundtrack. Modes 755 and 644 let uid
        // 65534 read everything except the file the case alters.
        runCommand("mkdir -p " + quote(work) + " && cp " + quote(assets) + "/*.3ds " +
                       quote(assets) + "/tembrix2.mp3 " + quote(work) + " && chmod 755 " +
                       quote(work) + " && chmod 644 " + quote(work) + "/*",
                   "");
        // Every case but "unreadable" first removes the copy it replaces; "unreadable" keeps it
        // and only takes away its permissions. For the loop case, this removal is what lets ln -s
        // name name make a link to itself.
        std::string setup = std::string(c.what) == "unreadable" ? "" : "rm -f " + name;
        if (!c.setup.empty()) setup += (setup.empty() ? "" : " && ") + c.setup;
        if (!setup.empty()) {
            // ASSERT returns from badInputs, so a setup failure ends the remaining cases too.
            ASSERT_EQ(runCommand("cd " + quote(work) + " && " + setup, ""), 0);
        }
        // Names only; the check afterwards shows the refusal neither left a new file nor removed
        // one.
        const std::string before = t.listing(sub);
        ProgramEnd end;
        // Unreadable means nothing to root: that case runs as nobody.
        int status = t.capture(
            {"--assets", work, "--size", "64x48", "--to", "0.1", "--output", work + "/out.mp4"},
            sub, &end, root && std::string(c.what) == "unreadable" ? 65534 : -1,
            30); // a capture that reads a huge file whole is stopped rather than waited for
        // 2 is the status every refusal in this file is expected to give; the message must name
        // the full path of the odd file.
        EXPECT_EQ(status, 2) << t.lastError;
        EXPECT_NE(t.lastError.find(work + "/" + name), std::string::npos) << t.lastError;
        // The limit is whatever timeLimit returns for five seconds; the separate 30 s kill limit
        // keeps a hanging run from stalling the suite.
        EXPECT_LT(end.seconds, timeLimit(5.0));
        // 400 * 1024 kB is 400 MiB of peak resident memory, well under the 10 GB and 200 MiB
        // inputs.
        EXPECT_LT(end.peakRssKb, 400 * 1024);
        EXPECT_EQ(t.listing(sub), before) << "files changed";
    }
}

TEST_F(CaptureScale, OddFilesInPlaceOfTheSoundtrackAreRefusedFast) {
    // Replaces the soundtrack with each odd file in turn.
    badInputs(*this, "tembrix2.mp3");
}

TEST_F(CaptureScale, OddFilesInPlaceOfAModelAreRefusedFast) {
    // Replaces one model with each odd file in turn.
    badInputs(*this, "t80.3ds");
}

// Each request is well formed yet covers no frame or cannot be split; the capture must refuse with
// status 2, name the reason and write nothing.
TEST_F(CaptureScale, RequestsThatYieldNoFrameAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--at", "33.999999", "--output", "a.png"}, "no frame"},
        {{"--from", "10.001", "--to", "10.003", "--output", "a.mp4"}, "no frame"},
        {{"--from", "10.001", "--to", "10.003", "--hashes", "h.txt"}, "no frame"},
        {{"--from", "10", "--to", "10.01", "--jobs", "8", "--hashes", "h.txt"},
         "cannot be split into 8 parts"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--assets", assets};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The relative outputs a.png, a.mp4 and h.txt would land in the shared "none" folder,
        // which must stay empty after every case.
        EXPECT_EQ(capture(args, "none"), 2) << lastError;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
        EXPECT_EQ(listing("none"), "");
    }
}

TEST_F(CaptureScale, OutputsThatAreInputsOrCannotBeWrittenAreRefusedBeforeDrawing) {
    // Root bypasses file modes, so the two permission cases run as uid 65534 when root runs the
    // tests.
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        const char* setup; // shell, in a folder with a copy of the assets
        std::vector<std::string> output;
        bool asNobody;
        const char* message;
    } cases[] = {
        {"a model", "", {"--hashes", "t80.3ds"}, false, "which this capture reads"},
        {"a link to a model",
         "ln -s box2.3ds hashes.txt",
         {"--hashes", "hashes.txt"},
         false,
         "which this capture reads"},
        {"a hard link to the soundtrack",
         "ln tembrix2.mp3 song.mp4",
         {"--output", "song.mp4"},
         false,
         "which this capture reads"},
        {"a file of mode 0444",
         "echo keep > ro.txt && chmod 444 ro.txt",
         {"--hashes", "ro.txt"},
         true,
         "Permission denied"},
        {"a read-only folder",
         "mkdir ro && chmod 555 ro",
         {"--output", "ro/show.mp4"},
         true,
         "cannot write"},
        {"frames to standard output", "", {"--frames", "-"}, false, "not a stream"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sub = "out" + std::to_string(index++);
        const std::string work = dir + "/" + sub;
        // Mode 777 keeps the folder itself writable for uid 65534, so only the file or subfolder
        // the case sets up can stop the write.
        runCommand("mkdir -p " + quote(work) + " && chmod 777 " + quote(work) + " && cp " +
                       quote(assets) + "/*.3ds " + quote(assets) + "/tembrix2.mp3 " + quote(work),
                   "");
        if (*c.setup) {
            ASSERT_EQ(runCommand("cd " + quote(work) + " && " + c.setup, ""), 0);
        }
        // Content checksums catch an overwritten input that a listing of names alone would miss;
        // md5sum errors for the "ro" folder are discarded.
        const std::string sums =
            shell("cd " + quote(work) +
                  " && ls | grep -v -x -e stdout.txt -e stderr.txt | xargs md5sum 2>/dev/null");
        const std::string before = listing(sub);
        // Assets are taken from ".", the work folder the capture runs in, so the copies there are
        // exactly the files it reads.
        std::vector<std::string> args = {"--assets", ".",  "--size", "64x48",
                                         "--from",   "20", "--to",   "20.5"};
        args.insert(args.end(), c.output.begin(), c.output.end());
        EXPECT_EQ(capture(args, sub, nullptr, c.asNobody && root ? 65534 : -1), 2) << lastError;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
        // No progress line may appear: the output must be checked before the first frame is drawn.
        EXPECT_EQ(lastError.find("frame 1 of"), std::string::npos) << "drew before refusing";
        EXPECT_EQ(listing(sub), before);
        // Every file the capture could read or write must keep its exact contents.
        EXPECT_EQ(
            shell("cd " + quote(work) +
                  " && ls | grep -v -x -e stdout.txt -e stderr.txt | xargs md5sum 2>/dev/null"),
            sums);
    }
}

TEST_F(CaptureScale, DashIsStandardOutputAndAClosedPipeEndsQuietly) {
    const std::string work = dir + "/pipes";
    runCommand("mkdir -p " + quote(work), "");
    // The trailing space lets each output option be appended directly.
    const std::string run = std::string(SIGNALRED_CAPTURE) + " --assets " + quote(assets) +
                            " --size 64x48 --fps 30 --from 20 --to 21 ";
    // Standard output that is a file, and a pipe.
    EXPECT_EQ(runCommand("cd " + quote(work) + " && " + run + "--hashes - > h.txt 2>/dev/null", ""),
              0);
    // 157 lines, one per frame: frames 3129 to 3285 are those whose time falls from 20 to 21,
    // since 21 is crossed at 3285.17.
    EXPECT_EQ(lines(readFile(work + "/h.txt")).size(), 157u);
    EXPECT_EQ(
        runCommand("cd " + quote(work) + " && " + run + "--output - 2>/dev/null | cat > piped.mp4",
                   ""),
        0);
    // The exact listing shows that "-" was taken as standard output, not as a file named -, and
    // that no temporary file was left.
    EXPECT_EQ(shell("ls -A " + quote(work)), "h.txt\npiped.mp4") << "a file named - or scraps";
    expectSoundExact(work + "/piped.mp4", firstFrameAt(20, 30), 30, dir);
    // A reader that goes early: the conventional end by SIGPIPE, and not a word of it.
    for (const char* output : {"--hashes -", "--output -"}) {
        SCOPED_TRACE(output);
        // bash -c is needed for PIPESTATUS, whose first entry is the capture's own status rather
        // than that of head. head exits after 10 bytes, closing the pipe.
        std::string status = shell(
            "cd " + quote(work) + " && bash -c " +
            quote(run + output + " 2>err.txt | head -c 10 >/dev/null; echo " + "${PIPESTATUS[0]}"));
        // 141 is 128 plus 13, the number of SIGPIPE, i.e. the capture was ended by that signal.
        EXPECT_EQ(status, "141");
        EXPECT_EQ(readFile(work + "/err.txt").find("signalred-capture:"), std::string::npos)
            << readFile(work + "/err.txt");
        // Only err.txt is new; neither run left a partial file.
        EXPECT_EQ(shell("ls -A " + quote(work)), "err.txt\nh.txt\npiped.mp4");
    }
}

// Ctrl-C (SIGINT) or SIGTERM during a capture: the status of the signal and a line
// that says what is left. An MP4 that holds frames is finished and kept, its sound as
// long as its pictures and the count of frames it holds that of the last progress line;
// hashes, and an MP4 stopped before its first frame, leave nothing.
TEST_F(CaptureScale, InterruptedCapturesEndWithTheSignalsStatusAndKeepOnlyAWholeVideo) {
    struct Case {
        const char* what;
        int signal;
        std::vector<std::string> args;
        bool beforeTheFirstFrame; // signalled once the capture handles it, else mid-run
        const char* message;
        const char* left;
    } cases[] = {
        {"SIGTERM into hashes",
         SIGTERM,
         {"--size", "160x120", "--hashes", "h.txt"},
         false,
         "interrupted",
         ""},
        {"Ctrl-C into hashes",
         SIGINT,
         {"--size", "160x120", "--hashes", "h.txt"},
         false,
         "interrupted",
         ""},
        {"Ctrl-C into an MP4",
         SIGINT,
         {"--size", "160x120", "--fps", "30", "--from", "17", "--output", "cut.mp4"},
         false,
         "holds the ",
         "cut.mp4\n"},
        {"Ctrl-C before an MP4's first frame",
         SIGINT,
         {"--size", "2048x1536", "--output", "cut.mp4"},
         true,
         "nothing was written",
         ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sub = "signal" + std::to_string(index++);
        const std::string work = dir + "/" + sub;
        runCommand("mkdir -p " + quote(work), "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE, "--assets", assets};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child child = startProgram(argv, work, {});
        // Before the first frame: once the temporary file shows the capture handles the
        // signal itself; mid-run: once the first progress line is written.
        for (int i = 0; i < 6000 && programRunning(child); i++) {
            if (c.beforeTheFirstFrame
                    ? listing(sub).find("partial") != std::string::npos
                    : ("\n" + readFile(child.stderrPath)).find("\nframe ") != std::string::npos)
                break;
            usleep(10000);
        }
        // A capture that has already finished would make the signal meaningless, so the case stops
        // here.
        ASSERT_TRUE(programRunning(child)) << readFile(child.stderrPath);
        kill(child.pid, c.signal);
        // 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM.
        EXPECT_EQ(waitProgram(child, 60), 128 + c.signal) << readFile(child.stderrPath);
        const std::string error = readFile(child.stderrPath);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(listing(sub), c.left);
        // Cases that leave nothing have no video to inspect.
        if (std::string(c.left).empty()) continue;
        // The last progress line and the message give the same count of frames.
        long written = std::stol(error.substr(error.find("holds the ") + 10));
        EXPECT_GT(written, 0);
        // Some line must begin with that same count followed by " of ", tying the message to the
        // last progress report.
        EXPECT_NE(("\n" + error).find("\n" + std::to_string(written) + " of "), std::string::npos)
            << error;
        Streams streams = probe(work + "/cut.mp4");
        EXPECT_EQ(streams.videoFrames, written);
        // The kept file must still pass the sound checks from its first frame at 17 s.
        expectSoundExact(work + "/cut.mp4", firstFrameAt(17, 30), 30, work);
    }
}

TEST_F(CaptureScale, FullDiskWithFramesSaysWhyAndCountsTheFilesLeft) {
    // tmpfs mounts need root; without it the test is skipped, not failed.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string work = dir + "/full";
    runCommand("mkdir -p " + quote(work), "");
    // Room for the frames by the capture's estimate, taken by another file once a few of
    // them are written.
    if (runCommand("mount -t tmpfs -o size=16m tmpfs " + quote(work), "") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    runCommand("mkdir -p " + quote(dir + "/run"), "");
    Child child = startProgram({SIGNALRED_CAPTURE, "--assets", assets, "--size", "320x240", "--fps",
                                "30", "--from", "20", "--to", "22", "--frames", work + "/shots"},
                               dir + "/run", {});
    // Waits up to 60 s, 50 ms at a time, for three frames on disk before filling it.
    for (int i = 0; i < 1200 && programRunning(child) &&
                    lines(shell("ls " + quote(work + "/shots") + " 2>/dev/null")).size() < 3;
         i++)
        usleep(50000);
    // dd writes zeros until the 16 MiB file system is full, so the capture's next frame fails with
    // ENOSPC.
    runCommand("dd if=/dev/zero of=" + quote(work + "/fill") + " bs=64k 2>/dev/null", "");
    const int status = waitProgram(child, 600);
    lastError = readFile(child.stderrPath);
    // 1, unlike the 2 of refused requests, marks a failure while writing.
    EXPECT_EQ(status, 1);
    EXPECT_NE(lastError.find("No space left on device"), std::string::npos) << lastError;
    const std::string left = shell("ls -A " + quote(work + "/shots"));
    // A half-written frame must not be left under a .tmp name.
    EXPECT_EQ(left.find(".tmp"), std::string::npos) << left;
    const long files = long(lines(left).size());
    EXPECT_GT(files, 0);
    // The full range is 313 frames (3129 to 3441 for 20 to 22 s at 30 fps), so fewer shows the
    // disk filled mid-run.
    EXPECT_LT(files, 313) << "the disk filled before the end";
    // The message's count must equal the number of frames actually on disk.
    EXPECT_NE(lastError.find("; " + std::to_string(files) + " frames written"), std::string::npos)
        << lastError << " with " << files << " frames on disk";
    // Unmounting before TearDown lets rm -rf remove the mount point.
    runCommand("umount " + quote(work), "");
}

TEST_F(CaptureScale, SoundStartsAtTheFirstFrameToTheSampleAndLastsAsLongAsThePictures) {
    // Ten captures into the same av.mp4, each overwriting the last, at two rates and five start
    // times.
    for (long fps : {30L, 60L})
        for (double from : {0.0, 17.0, 20.0, 25.0, 30.0}) {
            SCOPED_TRACE(std::to_string(fps) + " fps from " + std::to_string(from));
            const std::string video = dir + "/av.mp4";
            // to_string of a double gives "17.000000"-style text, which the capture must accept.
            ASSERT_EQ(capture({"--assets", assets, "--size", "64x48", "--fps", std::to_string(fps),
                               "--from", std::to_string(from), "--to", std::to_string(from + 0.37),
                               "--output", video}),
                      0)
                << lastError;
            expectSoundExact(video, firstFrameAt(from, fps), fps, dir);
        }
}

TEST_F(CaptureScale, JobsGiveTheFramesAndSoundOfOneProcess) {
    const std::vector<std::string> hashes = {"--assets", assets, "--size", "80x60", "--fps", "5"};
    std::vector<std::string> args = hashes;
    args.insert(args.end(), {"--hashes", dir + "/one.txt"});
    // The whole show at 5 fps as hashes, first by one process, then split into two jobs; the two
    // files must match byte for byte.
    ASSERT_EQ(capture(args), 0) << lastError;
    args = hashes;
    args.insert(args.end(), {"--jobs", "2", "--hashes", dir + "/two.txt"});
    ASSERT_EQ(capture(args), 0) << lastError;
    EXPECT_EQ(lines(readFile(dir + "/two.txt")).size(), 887u);
    EXPECT_EQ(readFile(dir + "/one.txt"), readFile(dir + "/two.txt"));

    const std::vector<std::string> video = {"--assets", assets,   "--size", "64x48", "--fps",
                                            "30",       "--from", "19.8",   "--to",  "20.6"};
    args = video;
    args.insert(args.end(), {"--output", dir + "/one.mp4"});
    ASSERT_EQ(capture(args), 0) << lastError;
    args = video;
    args.insert(args.end(), {"--jobs", "2", "--output", dir + "/two.mp4"});
    ASSERT_EQ(capture(args), 0) << lastError;
    Streams one = probe(dir + "/one.mp4"), two = probe(dir + "/two.mp4");
    EXPECT_EQ(two.videoFrames, one.videoFrames);
    // Compares the durations by cross-multiplying, since the two files may use different time
    // bases.
    EXPECT_EQ(two.videoLength * one.videoScale, one.videoLength * two.videoScale);
    // The sound is made once for the whole output: sample for sample that of one process.
    std::vector<int16_t> a = decodeSound(dir + "/one.mp4", dir + "/a.pcm");
    std::vector<int16_t> b = decodeSound(dir + "/two.mp4", dir + "/b.pcm");
    // Equal decoded samples show the sound was not made per part and concatenated with gaps or
    // overlaps.
    EXPECT_EQ(a, b);
    expectSoundExact(dir + "/two.mp4", firstFrameAt(19.8, 30), 30, dir);
    // Every picture's time steps by one frame across the join.
    std::string times;
    // sort -n puts packets in presentation order, since in an MP4 with reordered frames, packet
    // order is not presentation order.
    runCommand("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 " +
                   quote(dir + "/two.mp4") + " | sort -n",
               "", &times);
    std::vector<std::string> pts = lines(times);
    ASSERT_EQ(long(pts.size()), two.videoFrames);
    for (size_t i = 1; i < pts.size(); i++)
        EXPECT_EQ(std::stol(pts[i]) - std::stol(pts[i - 1]), two.videoScale / 30) << i;
    EXPECT_EQ(listing("run"), "") << "scraps of the parts";
    // grep -c prints 0 when no name in the test folder contains partial, part or log; its non-zero
    // exit is ignored by shell.
    EXPECT_EQ(shell("ls -A " + quote(dir) + " | grep -c -e partial -e part -e log"), "0");
}

TEST_F(CaptureScale, JobsWriteFramesIntoOneFolderAndStopTogether) {
    const std::vector<std::string> settings = {"--assets", assets,   "--size", "64x48", "--fps",
                                               "30",       "--from", "20",     "--to",  "20.5"};
    for (const char* jobs : {"1", "3"}) {
        std::vector<std::string> args = settings;
        args.insert(args.end(), {"--jobs", jobs, "--frames", dir + "/frames" + jobs});
        ASSERT_EQ(capture(args), 0) << lastError;
    }
    // Same names and same contents, whether one job or three wrote them into the folder.
    EXPECT_EQ(shell("cd " + quote(dir + "/frames3") + " && md5sum *"),
              shell("cd " + quote(dir + "/frames1") + " && md5sum *"));
    // 78 frames: 3129 to 3206, as 20.5 s is crossed at 3206.95.
    EXPECT_EQ(lines(shell("ls " + quote(dir + "/frames3"))).size(), 78u);

    // An interrupt stops every part, and nothing of them is left.
    const std::string work = dir + "/stop";
    runCommand("mkdir -p " + quote(work), "");
    Child child = startProgram({SIGNALRED_CAPTURE, "--assets", assets, "--size", "320x240",
                                "--jobs", "2", "--output", "show.mp4"},
                               work, {});
    // Four seconds into a whole-show capture at 320x240, the parts are expected to be drawing.
    sleep(4);
    ASSERT_TRUE(programRunning(child));
    kill(child.pid, SIGINT);
    EXPECT_EQ(waitProgram(child, 60), 130);
    EXPECT_NE(readFile(child.stderrPath).find("nothing was written"), std::string::npos);
    EXPECT_EQ(listing("stop"), "");
    // pgrep exits 1 when nothing matches, so || true keeps the command's output, which must be a
    // count of 0 processes whose command line shows --part 1/2 or 2/2 and this folder.
    EXPECT_EQ(shell("pgrep -f -c -- '--part [12]/2 .*stop' || true"), "0") << "parts still run";
}

TEST_F(CaptureScale, PartsRunSeparatelyInAnyOrderJoinIntoOneCapture) {
    const std::vector<std::string> settings = {"--assets", assets,   "--size", "80x60", "--fps",
                                               "10",       "--from", "7.9",    "--to",  "9.1"};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--hashes", dir + "/whole.txt"});
    ASSERT_EQ(capture(args), 0) << lastError;
    // Parts run out of order, each writing both hashes and an MP4, to show they do not depend on
    // each other.
    for (const char* part : {"3/3", "1/3", "2/3"}) {
        args = settings;
        std::string name = dir + "/part" + std::string(1, part[0]);
        args.insert(args.end(), {"--part", part, "--hashes", name + ".txt"});
        ASSERT_EQ(capture(args), 0) << lastError;
        args = settings;
        args.insert(args.end(), {"--part", part, "--output", name + ".mp4"});
        ASSERT_EQ(capture(args), 0) << lastError;
    }
    // The join gets the parts in yet another order and must rebuild exactly the whole capture's
    // hashes.
    ASSERT_EQ(capture({"--join", dir + "/part2.txt", dir + "/part3.txt", dir + "/part1.txt",
                       "--hashes", dir + "/joined.txt"}),
              0)
        << lastError;
    EXPECT_EQ(readFile(dir + "/joined.txt"), readFile(dir + "/whole.txt"));
    ASSERT_EQ(capture({"--assets", assets, "--join", dir + "/part3.mp4", dir + "/part1.mp4",
                       dir + "/part2.mp4", "--output", dir + "/joined.mp4"}),
              0)
        << lastError;
    // The joined MP4 must hold one frame per line of the whole capture's hashes.
    EXPECT_EQ(probe(dir + "/joined.mp4").videoFrames,
              long(lines(readFile(dir + "/whole.txt")).size()));
    expectSoundExact(dir + "/joined.mp4", firstFrameAt(7.9, 10), 10, dir);

    // Sets that are not one capture are refused, and nothing is written.
    args = settings;
    // Index 3 is the value after "--size", so other2.txt is part 2/3 of a capture at a different
    // size.
    args[3] = "64x48";
    args.insert(args.end(), {"--part", "2/3", "--hashes", dir + "/other2.txt"});
    ASSERT_EQ(capture(args), 0) << lastError;
    // The first three lines of part 2 stand in for a truncated part.
    runCommand("head -n 3 " + quote(dir + "/part2.txt") + " > " + quote(dir + "/cut2.txt"), "");
    struct Case {
        std::vector<std::string> parts;
        const char* message;
    } refusals[] = {
        {{"part1.txt", "part3.txt"}, "missing part 2/3"},
        {{"part1.txt", "part2.txt", "part2.txt", "part3.txt"}, "both part 2/3"},
        {{"part1.txt", "other2.txt", "part3.txt"}, "another capture"},
        {{"part1.txt", "cut2.txt", "part3.txt"}, "unfinished or damaged"},
        {{"part1.txt", "part2.txt", "whole.txt"}, "not a part of a capture"},
        {{"part1.txt", "part2.txt", "nothere.txt"}, "missing"},
    };
    for (const Case& c : refusals) {
        std::vector<std::string> join = {"--join"};
        for (const std::string& part : c.parts)
            join.push_back(dir + "/" + part);
        join.insert(join.end(), {"--hashes", dir + "/refused.txt"});
        EXPECT_EQ(capture(join), 2) << c.message;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
        // access fails when the file does not exist, so a refused join must not even create its
        // output.
        EXPECT_NE(access((dir + "/refused.txt").c_str(), F_OK), 0) << "written: " << c.message;
    }
    // The MP4 join must refuse a missing part just as the hashes join does.
    EXPECT_EQ(capture({"--assets", assets, "--join", dir + "/part1.mp4", dir + "/part3.mp4",
                       "--output", dir + "/refused.mp4"}),
              2);
    EXPECT_NE(lastError.find("missing part 2/3"), std::string::npos) << lastError;
    EXPECT_NE(access((dir + "/refused.mp4").c_str(), F_OK), 0);
}

} // namespace
