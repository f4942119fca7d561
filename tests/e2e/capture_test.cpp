// SPDX-License-Identifier: MIT
// The capture tool run as a user runs it: repeatable frames, a video whose sound is
// the music of its pictures, outputs that never destroy what they name, every option of
// the usage text, and clear refusals of bad requests.
#include "tests/support/decoded_sound.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string assets = std::string(SIGNALRED_SOURCE_DIR) + "/assets";

// Each test gets a fresh temporary folder in SetUp, and TearDown removes it. Every capture runs in
// its own subfolder of it, so a test can look at what one run left without seeing another's files.
struct Capture : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = makeTempDir();
        // An assertion in SetUp ends the test before its body runs, so no capture is ever started
        // without a folder to work in.
        ASSERT_FALSE(dir.empty());
    }
    // Removing the whole folder also removes every subfolder a capture or a setup command made.
    void TearDown() override { runCommand("rm -rf '" + dir + "'", ""); }

    // Runs the capture tool with `args` in dir/`sub` and any extra environment entries. It waits
    // up to 600 (in waitProgram's units) and returns the exit status. lastError is overwritten on
    // every call, so it always holds the standard error of the most recent run.
    int capture(const std::vector<std::string>& args, const std::string& sub = "run",
                std::vector<std::string> env = {}) {
        std::string work = dir + "/" + sub;
        // The subfolder must exist before the program starts in it; `-p` lets several captures
        // share one subfolder, as the refusals all do with "refused".
        runCommand("mkdir -p '" + work + "'", "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE};
        argv.insert(argv.end(), args.begin(), args.end());
        Child child = startProgram(argv, work, env);
        int status = waitProgram(child, 600);
        lastError = readFile(child.stderrPath);
        return status;
    }
    std::string lastError;

    // The files of the working folder `sub`, the captured program's own logs left out.
    std::string listing(const std::string& sub) {
        std::string out;
        // `ls -A` also lists hidden files, and `grep -x` drops only lines that are exactly one of
        // the two log names. An empty result therefore means the run left nothing else behind.
        runCommand("cd '" + dir + "/" + sub + "' && ls -A | grep -v -x -e stdout.txt -e stderr.txt",
                   "", &out);
        return out;
    }
};

// Root mean square of samples [from, to).
double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    // Samples past the end of `s` are skipped but still counted in the divisor, so they weigh as
    // zero. The max with 1 makes an empty range give 0 rather than dividing by zero.
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); i++)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

// About 5.2146 seconds of show time per timeline unit. For example, 0.5 units is about 2.607 s and
// 20 units about 104.29 s; the tests convert between --from/--to units and seconds with it.
const double secondsPerUnit = 960 / 184.1;

TEST_F(Capture, TwoCapturesOfTheSameSettingsGiveIdenticalFrames) {
    const std::vector<std::string> settings = {"--assets", assets,   "--size", "160x120", "--fps",
                                               "30",       "--from", "7.9",    "--to",    "8.1"};
    // The same settings are run twice, each writing its frames into its own subfolder, a or b.
    for (const char* run : {"a", "b"}) {
        std::vector<std::string> args = settings;
        args.insert(args.end(), {"--frames", dir + "/" + run});
        ASSERT_EQ(capture(args, run), 0) << lastError;
    }
    std::string sums;
    // Prints three lines: a digest of run a's per-frame md5 list, the same for b, then the number
    // of entries in a. md5sum lists file names too, so equal digests mean the same names with the
    // same contents.
    runCommand("cd '" + dir + "/a' && md5sum frame*.png | md5sum; cd '" + dir +
                   "/b' && md5sum frame*.png | md5sum; ls '" + dir + "/a' | wc -l",
               "", &sums);
    size_t first = sums.find('\n');
    size_t second = sums.find('\n', first + 1);
    EXPECT_EQ(sums.substr(0, first), sums.substr(first + 1, second - first - 1));
    // 0.2 units at 30 fps is about 31 frames. The count also includes the log files, so 5 only
    // checks that frames were written.
    EXPECT_GE(std::stoi(sums.substr(second + 1)), 5);
}

TEST_F(Capture, VideoHasSoundAndPicturesOfTheSameLength) {
    std::string video = dir + "/short.mp4";
    ASSERT_EQ(capture({"--assets", assets, "--size", "160x120", "--fps", "30", "--to", "0.5",
                       "--output", video}),
              0)
        << lastError;
    std::string probe;
    // One line per stream, holding the codec name and the duration separated by a comma.
    runCommand("ffprobe -v error -show_entries stream=codec_name,duration -of csv=p=0 '" + video +
                   "'",
               "", &probe);
    EXPECT_NE(probe.find("h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("aac"), std::string::npos) << probe;
    double videoLength = 0, audioLength = 0;
    // Walks the output line by line. A line starting with "h264" gives the video length and any
    // other line with a comma gives the audio length. Lines without a comma are skipped, and a
    // missing final newline ends the loop.
    for (size_t at = 0; at < probe.size();) {
        size_t end = probe.find('\n', at);
        std::string line = probe.substr(at, end - at);
        size_t comma = line.find(',');
        if (comma != std::string::npos) {
            double length = std::stod(line.substr(comma + 1));
            (line.rfind("h264", 0) == 0 ? videoLength : audioLength) = length;
        }
        at = end == std::string::npos ? probe.size() : end + 1;
    }
    // 0.5 units is about 2.607 s; the audio is allowed a slightly wider margin than the pictures.
    double expected = 0.5 * 960 / 184.1;
    EXPECT_NEAR(videoLength, expected, 0.04);
    EXPECT_NEAR(audioLength, expected, 0.05);
}

// Into a file or pipe the progress comes as whole lines, one each 5% of the frames; on a
// terminal it is one line rewritten in place.
TEST_F(Capture, ProgressInPlaceOnATerminalOnlyAFewLinesOtherwise) {
    // 4 units at 10 fps is about 209 frames. The hashes go to /dev/null so the run leaves no file,
    // and only the progress text is judged.
    const std::string capture = std::string(SIGNALRED_CAPTURE) + " --assets '" + assets +
                                "' --size 64x48 --fps 10 --to 4 --hashes /dev/null";
    std::string logged;
    // Merging standard error into the captured pipe means the program's output is not a terminal.
    ASSERT_EQ(runCommand(capture + " 2>&1", "", &logged), 0) << logged;
    EXPECT_EQ(logged.find('\r'), std::string::npos) << logged;
    size_t lines = std::count(logged.begin(), logged.end(), '\n');
    EXPECT_GE(lines, 2u) << logged;
    // Twenty 5% steps plus one more line bound the count at 21.
    EXPECT_LE(lines, 21u) << logged;
    // The last line: every frame written.
    size_t last = logged.rfind('\n', logged.size() - 2);
    EXPECT_NE(logged.find(" frames written (100.0%)", last), std::string::npos) << logged;

    std::string shown;
    // `script -qec` runs the command under a pseudo-terminal and discards its own log to
    // /dev/null. What the terminal showed arrives on standard output.
    ASSERT_EQ(runCommand("script -qec \"" + capture + "\" /dev/null", "", &shown), 0) << shown;
    // A pseudo-terminal turns each line break into "\r\n"; a rewrite is a bare "\r".
    size_t rewrite = shown.find("   \r");
    ASSERT_NE(rewrite, std::string::npos) << shown;
    EXPECT_NE(shown.find(" frames written (100.0%)", rewrite), std::string::npos) << shown;
}

TEST_F(Capture, BadRequestsAreRefusedClearly) {
    // Three broken asset folders: one holding only the soundtrack, one holding only the .3ds
    // models, and one with every asset but t80.3ds cut to 2000 bytes.
    runCommand("mkdir -p '" + dir + "/nomodels' && cp '" + assets + "/tembrix2.mp3' '" + dir +
                   "/nomodels/' && mkdir -p '" + dir + "/nosound' && cp '" + assets + "'/*.3ds '" +
                   dir + "/nosound/' && mkdir -p '" + dir + "/damaged' && cp '" + assets + "'/* '" +
                   dir + "/damaged/' && truncate -s 2000 '" + dir + "/damaged/t80.3ds'",
               "");
    // One refusal: the arguments, extra environment entries (an unusable PATH keeps ffmpeg from
    // being found), and the text standard error must contain.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        {{"--size", "640x360", "--bench"}, {}, "bad size"},
        {{"--fps", "0", "--bench"}, {}, "bad frame rate"},
        {{"--at", "40", "--output", "x.png"}, {}, "bad time"},
        {{"--assets", dir + "/nomodels", "--bench"}, {}, "missing model file"},
        {{"--assets", assets, "--output", "/nonexistent/dir/show.mp4"}, {}, "cannot write"},
        {{"--assets", assets, "--output", "show.mp4"}, {"PATH=/nonexistent"}, "ffmpeg"},
        {{"--assets", dir + "/nosound", "--output", "show.mp4"}, {}, "missing soundtrack"},
        {{"--assets", assets}, {}, "choose one of"},
        {{"--assets", assets, "--size", "644x483", "--output", "odd.mp4"}, {}, "even width"},
        {{"--samples", "abc", "--bench"}, {}, "bad sample count"},
        {{"--samples", "999", "--bench"}, {}, "the most this context offers"},
        {{"--at", "3", "--from", "2", "--output", "x.png"}, {}, "do not apply"},
        {{"--assets", assets, "--at", "3", "--output", "x.mp4"}, {}, "ending in .png"},
        {{"--assets", assets, "--output", "x.png"}, {}, "ending in .mp4"},
        {{"--preset", "quick", "--bench"}, {}, "unknown preset"},
        {{"--preset", "slow", "--hashes", "h.txt"}, {}, "applies to an MP4"},
        {{"--bench", "--compare", "/nonexistent"}, {}, "no build folder"},
        {{"--hashes", "h.txt", "--compare", SIGNALRED_CAPTURE}, {}, "applies to --bench only"},
        {{"--from", "5", "--to", "5", "--hashes", "h.txt"}, {}, "before --to"},
        {{"--assets", dir + "/damaged", "--bench"}, {}, "damaged model file"},
    };
    // Every refusal must exit with 2 and name its reason. Because all cases share the "refused"
    // folder, a file left by one case also shows up in the listings after it.
    for (const Case& c : cases) {
        EXPECT_EQ(capture(c.args, "refused", c.env), 2) << c.message;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
        EXPECT_EQ(listing("refused"), "") << c.message << ": files left behind";
    }
}

TEST_F(Capture, StretchCarriesTheMusicOfItsTime) {
    std::string video = dir + "/part.mp4";
    // Units 20 to 21 lie far from the soundtrack's start, so the sound can only match if it is
    // taken from the right place.
    ASSERT_EQ(capture({"--assets", assets, "--size", "64x48", "--fps", "30", "--from", "20", "--to",
                       "21", "--output", video}),
              0)
        << lastError;
    std::vector<int16_t> part = decodeSound(video, dir + "/part.pcm");
    std::vector<int16_t> music = decodeSound(assets + "/tembrix2.mp3", dir + "/music.pcm");
    // `length` is one second of samples; the correlation compares that many samples of the video's
    // sound and the music.
    const long rate = 44100, length = rate; // one second of the stretch's sound
    ASSERT_GE(long(part.size()), length);
    // The first frame of 30 fps at or after demoTime 20 is frame 3129 (104.3 s); its
    // time is within a frame of 20 units.
    const double firstFrame = 3129.0 / 30;
    EXPECT_NEAR(firstFrame, 20 * secondsPerUnit, 1.0 / 30);
    const long expected = std::lround(firstFrame * rate);
    long best = 0;
    double bestValue = -1;
    // Slides up to 4096 samples (about 93 ms) either way around the expected sample and keeps the
    // best-matching offset. That offset must lie within 1024 samples, about 23 ms.
    for (long offset = -4096; offset <= 4096; offset++) {
        double value = correlationAt(part, music, expected + offset, length);
        if (value > bestValue) bestValue = value, best = offset;
    }
    EXPECT_GT(bestValue, 0.95);
    EXPECT_LE(std::labs(best), 1024) << "the sound is " << best << " samples out of step";
    // The soundtrack's start is not what plays under these pictures.
    EXPECT_LT(correlationAt(part, music, 0, length), 0.5);
    // The stretch is one unit long, so its sound lasts about 5.21 s.
    EXPECT_NEAR(double(part.size()) / rate, secondsPerUnit, 0.05);
}

TEST_F(Capture, SoundtrackShorterThanTheStretchIsFollowedBySilence) {
    std::string short_ = dir + "/short";
    runCommand("mkdir -p '" + short_ + "'", "");
    // A folder with the real models but a 2-second test tone as the soundtrack, shorter than the
    // 5.21 s of units 0 to 1.
    copyModels(short_);
    ASSERT_TRUE(makeTestMp3(short_ + "/tembrix2.mp3", 2.0));
    std::string video = dir + "/padded.mp4";
    ASSERT_EQ(capture({"--assets", short_, "--size", "64x48", "--fps", "30", "--to", "1",
                       "--output", video}),
              0)
        << lastError;
    const std::string note = "silence fills the rest";
    size_t at = lastError.find(note);
    EXPECT_NE(at, std::string::npos) << lastError;
    // A second occurrence after the first would mean the note was printed more than once.
    EXPECT_EQ(lastError.find(note, at + 1), std::string::npos) << "said more than once";
    std::vector<int16_t> sound = decodeSound(video, dir + "/padded.pcm");
    EXPECT_NEAR(double(sound.size()) / 44100, secondsPerUnit, 0.05);
    // Samples 22050 to 66150 span 0.5 s to 1.5 s. The silence is checked from sample 92610 (2.1
    // s), leaving a tenth of a second past the tone's end.
    EXPECT_GT(rms(sound, 22050, 66150), 1000);                 // the tone, 0.5 to 1.5 s
    EXPECT_LT(rms(sound, 2 * 44100 + 4410, sound.size()), 50); // silence after 2.1 s
}

TEST_F(Capture, OutputPathsNeverDestroyWhatTheyName) {
    // Some cases can run only as root: making device nodes, and dropping to the nobody user with
    // setpriv.
    const bool root = geteuid() == 0;
    // The folders must be open to others, or the nobody user could not reach its case's folder.
    runCommand("chmod 755 '" + dir + "'", "");
    const std::vector<std::string> stretch = {"--assets", assets,   "--size", "64x48", "--fps",
                                              "30",       "--from", "20",     "--to",  "20.2"};
    struct Case {
        const char* name;
        const char* setup;             // shell, in the case's folder
        std::vector<std::string> args; // after the stretch
        const char* wrapper;           // "", "limit" (file size limit) or "nobody"
        int status;
        const char* message;
        const char* check; // shell, in the case's folder; must succeed afterwards
    } cases[] = {
        {"new file", "", {"--hashes", "new.txt"}, "", 0, "", "test $(wc -l < new.txt) -eq 32"},
        {"regular file replaced",
         "echo old > old.txt && chmod 640 old.txt",
         {"--hashes", "old.txt"},
         "",
         0,
         "",
         "! grep -q old old.txt && test $(wc -l < old.txt) -eq 32 && test $(stat -c %a old.txt) = "
         "640"},
        {"symlink followed",
         "echo old > real.txt && ln -s real.txt link.txt",
         {"--hashes", "link.txt"},
         "",
         0,
         "",
         "test -L link.txt && test $(wc -l < real.txt) -eq 32"},
        {"device node for hashes",
         "mknod mynull c 1 3",
         {"--hashes", "mynull"},
         "",
         0,
         "",
         "test -c mynull"},
        {"device node for a video",
         "mknod mynull c 1 3",
         {"--output", "mynull"},
         "",
         0,
         "",
         "test -c mynull"},
        {"standard output that is a file",
         "",
         {"--hashes", "/dev/stdout"},
         "",
         0,
         "",
         "test $(wc -l < stdout.txt) -eq 32 && test -s stderr.txt"},
        {"fifo",
         "mkfifo fifo",
         {"--hashes", "fifo"},
         "",
         2,
         "neither a regular file",
         "test -p fifo"},
        {"folder",
         "mkdir folder",
         {"--output", "folder"},
         "",
         2,
         "a folder",
         "test -d folder && test -z \"$(ls -A folder)\""},
        {"frames into a file",
         "echo x > notdir",
         {"--frames", "notdir"},
         "",
         2,
         "not a folder",
         "grep -q x notdir"},
        {"missing folder",
         "",
         {"--output", "nofolder/show.mp4"},
         "",
         2,
         "no folder",
         "test ! -e nofolder"},
        {"read-only folder",
         "mkdir ro && chmod 555 ro",
         {"--output", "ro/show.mp4"},
         "nobody",
         2,
         "cannot write",
         "test -z \"$(ls -A ro)\""},
        {"file size limit, hashes",
         "",
         {"--hashes", "big.txt", "--fps", "60", "--to", "22"},
         "limit",
         1,
         "failed writing",
         "test ! -e big.txt"},
        {"file size limit, video",
         "",
         {"--output", "big.mp4", "--size", "320x240", "--to", "21"},
         "limit",
         1,
         "failed writing",
         "test ! -e big.mp4"},
        {"full device", "", {"--hashes", "/dev/full"}, "", 1, "No space left", "test -c /dev/full"},
        {"new frames folder",
         "",
         {"--frames", "shots"},
         "",
         0,
         "",
         "test -e shots/frame003129.png && test $(ls shots | wc -l) -eq 32"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works in its own pathsN folder, so setups and leftovers never meet.
        std::string sub = "paths" + std::to_string(index++);
        std::string work = dir + "/" + sub;
        runCommand("mkdir -p '" + work + "' && chmod 755 '" + work + "'", "");
        // A failing setup is accepted only without root, where mknod cannot work; that case is
        // then skipped.
        if (*c.setup && runCommand("cd '" + work + "' && " + c.setup, "") != 0) {
            EXPECT_FALSE(root) << "setup failed";
            continue; // making device nodes needs root
        }
        std::vector<std::string> argv;
        if (std::string(c.wrapper) == "limit")
            argv = {"/bin/sh", "-c", "ulimit -f 4; exec \"$0\" \"$@\"", SIGNALRED_CAPTURE};
        else if (std::string(c.wrapper) == "nobody" && root)
            argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    SIGNALRED_CAPTURE};
        else
            argv = {SIGNALRED_CAPTURE};
        argv.insert(argv.end(), stretch.begin(), stretch.end());
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child child = startProgram(argv, work, {});
        int status = waitProgram(child, 300);
        std::string error = readFile(child.stderrPath);
        EXPECT_EQ(status, c.status) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The check runs in the case's folder after the program ends. No case may leave a file
        // whose name contains "partial".
        EXPECT_EQ(runCommand("cd '" + work + "' && " + c.check, ""), 0) << listing(sub);
        EXPECT_EQ(listing(sub).find("partial"), std::string::npos) << listing(sub);
    }
}

// demoTime of frame n at 5 frames a second, as the capture computes it.
float frameTimeAt5(long n) {
    // 184.1 is rounded to float before the division and the result is rounded to float again, as
    // the capture does. This puts a frame that falls right at a stretch's start on the same side
    // as the capture puts it.
    return float(double(n) / 5 * (double(184.1f) / 960.0));
}

TEST_F(Capture, FramesCapturedFromALaterStartEqualThoseOfAFullRun) {
    const std::vector<std::string> settings = {"--assets", assets, "--size", "80x60", "--fps", "5"};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--hashes", dir + "/full.txt"});
    ASSERT_EQ(capture(args, "full"), 0) << lastError;
    std::vector<std::string> full = lines(readFile(dir + "/full.txt"));
    // 887 frames at 5 fps is 177.4 s, about 34 units: the whole show.
    ASSERT_EQ(full.size(), 887u);
    // Starts in every stretch that draws random numbers, and just before a jump in them.
    const char* stretches[][2] = {
        {"7.9", "8.3"}, {"13.4", "14.6"}, {"22.5", "23"}, {"25.9", "26.6"}, {"31", "31.5"}};
    for (auto& stretch : stretches) {
        SCOPED_TRACE(stretch[0]);
        std::vector<std::string> part = settings;
        std::string out = dir + "/part-" + stretch[0] + ".txt";
        part.insert(part.end(), {"--from", stretch[0], "--to", stretch[1], "--hashes", out});
        ASSERT_EQ(capture(part, "part"), 0) << lastError;
        long first = 0;
        // The first frame at or after the start. For 7.9, frame 205 is at 7.8626 units and frame
        // 206 at 7.9010, so `first` is 206.
        while (frameTimeAt5(first) < std::stof(stretch[0]))
            first++;
        std::vector<std::string> got = lines(readFile(out));
        ASSERT_FALSE(got.empty());
        // The partial run must not run past the end of the full one, or indexing `full` would
        // fail.
        ASSERT_LE(first + long(got.size()), long(full.size()));
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i], full[size_t(first) + i]) << "frame " << first + long(i);
    }
}

// Each run works in its own optionN folder, numbered by its place in the list. Later checks depend
// on this: option1 is --help, option2 --version, option6 the PNG, option8 the plain bench,
// option10 the --part run whose p.txt --join reads, and option13 the comparison. With --fps
// 30000/1001 from 5 units (26.073 s), frame 781 at 26.059 s falls before the start, so the first
// is frame 782.
TEST_F(Capture, EveryOptionOfTheUsageTextWorks) {
    struct Run {
        std::vector<std::string> args;
        const char* made; // a file the run leaves, or ""
    } runs[] = {
        {{"-h"}, ""},
        {{"--help"}, ""},
        {{"--version"}, ""},
        {{"--assets", assets, "-o", "a.mp4", "--size", "64x48", "--fps", "10", "--to", "0.3",
          "--preset", "veryfast"},
         "a.mp4"},
        {{"--assets", assets, "--output", "b.mp4", "--size", "64x48", "--from", "33.95", "--to",
          "34"},
         "b.mp4"},
        {{"--assets", assets, "--frames", "f", "--size", "64x48", "--fps", "30000/1001", "--from",
          "5", "--to", "5.05"},
         "f/frame000782.png"},
        {{"--assets", assets, "--at", "25.5", "--output", "one.png", "--samples", "4"}, "one.png"},
        {{"--assets", assets, "--hashes", "h.txt", "--size", "64x48", "--fps", "2", "--to", "1"},
         "h.txt"},
        {{"--assets", assets, "--bench", "--size", "64x48", "--fps", "2"}, ""},
        {{"--assets", assets, "--hashes", "j.txt", "--size", "64x48", "--fps", "2", "--to", "1",
          "--jobs", "2"},
         "j.txt"},
        {{"--assets", assets, "--hashes", "p.txt", "--size", "64x48", "--fps", "2", "--to", "1",
          "--part", "1/1"},
         "p.txt"},
        {{"--join", dir + "/option10/p.txt", "--hashes", "joined.txt"}, "joined.txt"},
        {{"--assets", assets, "--calm", "--hashes", "c.txt", "--size", "64x48", "--fps", "2",
          "--to", "1"},
         "c.txt"},
        {{"--assets", assets, "--bench", "--size", "64x48", "--fps", "10", "--from", "33.5",
          "--compare", SIGNALRED_CAPTURE},
         ""},
    };
    // Collects every argument that starts with a dash and is longer than one character, for
    // matching against the usage text.
    std::set<std::string> used;
    int index = 0;
    for (const Run& run : runs) {
        std::string sub = "option" + std::to_string(index++);
        // args[0] only labels the failure message.
        EXPECT_EQ(capture(run.args, sub), 0) << run.args[0] << " " << lastError;
        std::string out = readFile(dir + "/" + sub + "/stdout.txt");
        if (run.args[0] == "-h" || run.args[0] == "--help") {
            EXPECT_NE(out.find("usage: signalred-capture"), std::string::npos);
        }
        if (*run.made) {
            struct stat st;
            EXPECT_EQ(stat((dir + "/" + sub + "/" + run.made).c_str(), &st), 0) << run.made;
        } else {
            // A run that should write no file must leave its folder empty apart from the logs.
            EXPECT_EQ(listing(sub), "") << run.args[0] << ": files left behind";
        }
        for (const std::string& arg : run.args)
            if (arg.size() > 1 && arg[0] == '-') used.insert(arg);
    }
    EXPECT_NE(readFile(dir + "/option8/stdout.txt").size(), 0u);
    // A stretch benchmarked beside a reference build (here the same program): the
    // segment's row, the reference's figures under it and their ratio.
    const std::string compared = readFile(dir + "/option13/stdout.txt");
    // --from 33.5 falls in the last segment, so the 32-34 row must appear and the 30-32 row must
    // not.
    EXPECT_NE(compared.find("32-34      orbit photo, noise, fade"), std::string::npos) << compared;
    EXPECT_NE(compared.find("  reference "), std::string::npos) << compared;
    EXPECT_NE(compared.find("CPU/ref"), std::string::npos) << compared;
    EXPECT_EQ(compared.find("30-32"), std::string::npos) << compared;
    EXPECT_EQ(readFile(dir + "/option2/stdout.txt").rfind("signalred-capture ", 0), 0u);
    std::string png = readFile(dir + "/option6/one.png");
    ASSERT_GE(png.size(), 24u);
    // A PNG file starts with an 8-byte signature, a 4-byte length and "IHDR", then the width as 4
    // big-endian bytes at 16 to 19. The last two bytes are enough for widths under 65536.
    EXPECT_EQ((uint8_t(png[18]) << 8) | uint8_t(png[19]), 640); // IHDR width
    // Every option the usage text names was run above (the text up to the note on
    // flashing lights, which names the show's options).
    std::string usage = readFile(dir + "/option1/stdout.txt");
    // Only the text before the first blank line is scanned for options.
    usage = usage.substr(0, usage.find("\n\n"));
    for (size_t at = usage.find('-'); at != std::string::npos; at = usage.find('-', at + 1)) {
        // Only a dash at the start of a word begins an option; a dash inside a word is skipped.
        if (at > 0 && usage[at - 1] != ' ' && usage[at - 1] != '\n') continue;
        size_t end = usage.find_first_of(" ,\n", at);
        std::string option = usage.substr(at, end - at);
        // A bare dash, or a word ending in anything but a letter, is not taken as an option.
        if (option.size() < 2 || !isalpha(uint8_t(option.back()))) continue;
        EXPECT_TRUE(used.count(option)) << option << " is in the usage text but was not run";
    }
}

// Calm mode changes the frames only where the light flashes: across the end of the
// silhouette's strobe into the figure in full light, the strobe's frames differ and
// those of the steady light after it (its damping reaches 1/32 unit past the strobe)
// are the default's. Its usage text warns of the flashing and names calm mode.
TEST_F(Capture, CalmModeChangesOnlyTheFlashingFrames) {
    const std::vector<std::string> settings = {"--assets", assets,   "--size", "80x60", "--fps",
                                               "10",       "--from", "19.5",   "--to",  "21"};
    std::vector<std::string> plainArgs = settings, calmArgs = settings;
    plainArgs.insert(plainArgs.end(), {"--hashes", dir + "/plain.txt"});
    calmArgs.insert(calmArgs.end(), {"--hashes", dir + "/calm.txt", "--calm"});
    ASSERT_EQ(capture(plainArgs, "plain"), 0) << lastError;
    ASSERT_EQ(capture(calmArgs, "calm"), 0) << lastError;
    std::vector<std::string> plain = lines(readFile(dir + "/plain.txt"));
    std::vector<std::string> calm = lines(readFile(dir + "/calm.txt"));
    ASSERT_EQ(plain.size(), calm.size());
    ASSERT_GE(plain.size(), 70u);
    long first = 0;
    // The first frame at or after 19.5 units: 19.5 × 5.2146 × 10 is about 1016.85, so `first` is
    // 1017.
    while (first / 10.0 / secondsPerUnit < 19.5)
        first++;
    int strobe = 0, differing = 0, steady = 0;
    for (size_t i = 0; i < plain.size(); i++) {
        double unit = double(first + long(i)) / 10.0 / secondsPerUnit;
        // Frames before 19.95 count as the strobe and frames from 20.05 on as steady, which is
        // past the 1/32 unit damping. Frames between the two are not judged.
        if (unit < 19.95) strobe++;
        if (unit < 19.95 && plain[i] != calm[i]) differing++;
        if (unit >= 20.05) {
            steady++;
            EXPECT_EQ(plain[i], calm[i]) << "frame at unit " << unit;
        }
    }
    // The strobe's darkest frames are black in both.
    EXPECT_GE(differing, strobe * 2 / 3) << "the strobe's frames were not damped";
    // From 20.05 to 21 units is about 4.95 s, or some 49 frames at 10 fps.
    EXPECT_GE(steady, 30);
    ASSERT_EQ(capture({"--help"}, "help"), 0);
    std::string usage = readFile(dir + "/help/stdout.txt");
    EXPECT_NE(usage.find("Warning: Signal Red contains flashing lights"), std::string::npos);
    // find gives npos for a missing text, so both words must be in the usage text for the order to
    // mean anything.
    EXPECT_LT(usage.find("Warning"), usage.find("--output")) << "the warning comes first";
}

} // namespace
