// SPDX-License-Identifier: MIT
// The capture tool refusing what would give a wrong or lost result: joins of no, damaged or
// foreign parts, bad part numbers, a cut soundtrack, a full disk; and --jobs bounded by the
// machine, its parts ending with it, and what a killed run left removed by the next.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string assets = std::string(SIGNALRED_SOURCE_DIR) + "/assets";

// Wraps `text` in single quotes for the shell and turns each single quote inside into '\'' (close,
// an escaped quote, reopen), so it's becomes 'it'\''s' and any path reaches a command as one word.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Only the command's output is kept, its status is dropped, and trailing newlines are cut, so an
// ffprobe answer can be spliced into the next command or compared with a literal.
std::string shell(const std::string& command) {
    std::string out;
    runCommand(command, "", &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The 26 frames of units 33 to 33.5 at 10 fps, small: a capture that takes seconds.
const std::vector<std::string> stretch = {"--size", "32x24", "--fps", "10",
                                          "--from", "33",    "--to",  "33.5"};

// Flips 32 bytes in the middle of the first `mdat` box of the MP4 at `path`: the packets
// keep their count and sizes, their contents change.
bool damageInside(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The four bytes before the box's type hold the box's size, big-endian, counting its header.
    size_t box = bytes.find("mdat");
    if (box < 4) return false;
    // For example, the bytes 00 00 12 34 give 0x1234, a box of 4660 bytes.
    const size_t length = (size_t((unsigned char)bytes[box - 4]) << 24) |
                          (size_t((unsigned char)bytes[box - 3]) << 16) |
                          (size_t((unsigned char)bytes[box - 2]) << 8) |
                          size_t((unsigned char)bytes[box - 1]);
    // A box under 200 bytes, or one that runs past the end of the file, is refused, so the 32
    // flipped bytes always lie inside it: with 4660 bytes they start 2330 bytes after the type.
    if (length < 200 || box + length > bytes.size()) return false;
    // An XOR with a nonzero byte changes every byte and keeps the file's length, so the container
    // still parses and only the pictures differ.
    for (size_t i = box + length / 2; i < box + length / 2 + 32; i++)
        bytes[i] = char(bytes[i] ^ 0x5a);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // False when the rewrite failed, so the caller's assertion stops the test before any case
    // relies on a damaged copy.
    return bool(out);
}

// Each test gets its own new temporary folder, made readable and searchable by everyone, and
// removes it with everything in it afterwards.
struct CaptureGuard : ::testing::Test {
    std::string dir;
    std::string lastError;
    void SetUp() override {
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        runCommand("chmod 755 " + quote(dir), "");
    }
    void TearDown() override { runCommand("rm -rf " + quote(dir), ""); }

    // Runs the capture in `work` (made when new); its status, its messages in lastError.
    int capture(const std::vector<std::string>& args, const std::string& work) {
        // With -p the folder may already exist, so a test can run several captures in one folder.
        runCommand("mkdir -p " + quote(work), "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE};
        argv.insert(argv.end(), args.begin(), args.end());
        // The capture runs with `work` as its directory, so relative outputs such as x.mp4 land
        // there, where listing looks.
        Child child = startProgram(argv, work, {});
        const int status = waitProgram(child, 600);
        // Standard error is kept both for the message of a failed assertion and for the fragments
        // the cases look for.
        lastError = readFile(child.stderrPath);
        return status;
    }
    // The names in `work`, the captured program's own logs left out, one a line.
    std::string listing(const std::string& work) {
        // With ls -A hidden files are listed too, so a leftover temporary whose name starts with a
        // dot shows up; grep -x drops only lines that are exactly stdout.txt or stderr.txt. An
        // empty folder gives "".
        return shell("cd " + quote(work) + " && ls -A | grep -v -x -e stdout.txt -e stderr.txt");
    }
};

TEST_F(CaptureGuard, RequestsThatWouldGiveAWrongResultAreRefusedOrToldPlainly) {
    // The parts of one capture, MP4 and hashes, made without calm mode.
    const std::string parts = dir + "/parts";
    // Every part is captured twice, once as MP4 and once as hashes, so both kinds of join have
    // parts to check.
    for (const char* k : {"1", "2", "3"}) {
        std::vector<std::string> args = {"--assets", assets};
        args.insert(args.end(), stretch.begin(), stretch.end());
        std::vector<std::string> mp4 = args, txt = args;
        mp4.insert(mp4.end(),
                   {"--part", std::string(k) + "/3", "--output", parts + "/p" + k + ".mp4"});
        txt.insert(txt.end(),
                   {"--part", std::string(k) + "/3", "--hashes", parts + "/p" + k + ".txt"});
        ASSERT_EQ(capture(mp4, parts), 0) << lastError;
        ASSERT_EQ(capture(txt, parts), 0) << lastError;
    }
    // The parts join as they are.
    ASSERT_EQ(capture({"--assets", assets, "--join", parts + "/p1.mp4", parts + "/p2.mp4",
                       parts + "/p3.mp4", "--output", parts + "/joined.mp4"},
                      parts),
              0)
        << lastError;
    ASSERT_EQ(capture({"--join", parts + "/p1.txt", parts + "/p2.txt", parts + "/p3.txt",
                       "--hashes", parts + "/joined.txt"},
                      parts),
              0)
        << lastError;
    // One hash line a frame: the joined file must hold all 26 frames of the stretch, none lost or
    // doubled at the seams.
    ASSERT_EQ(lines(readFile(parts + "/joined.txt")).size(), 26u);
    // Damaged copies: bytes changed inside part 2 (same packets, same count); a test pattern
    // of as many frames carrying part 2's tag; a hash part with one line changed.
    ASSERT_EQ(runCommand("cd " + quote(parts) + " && cp p2.mp4 bad2.mp4 && cp p2.txt bad2.txt && " +
                             "sed -i '3s/^./X/' bad2.txt",
                         ""),
              0);
    // Asserted here, so that a file with no usable mdat box fails at once instead of letting the
    // damaged-part case test an undamaged copy.
    ASSERT_TRUE(damageInside(parts + "/bad2.mp4"));
    const std::string tag =
        shell("ffprobe -v error -show_entries format_tags=comment -of csv=p=0 " +
              quote(parts + "/p2.mp4"));
    const std::string frames2 =
        shell("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " +
              quote(parts + "/p2.mp4"));
    // Part 2's comment tag must carry its digest; the copied tag below is what the pattern file
    // presents to the join.
    ASSERT_NE(tag.find("digest "), std::string::npos) << tag;
    // The test pattern gets part 2's frame count, size, rate and tag, so only its pictures differ
    // and the join can reject it only by checking them against the digest.
    ASSERT_EQ(runCommand("ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=10 -frames:v " +
                             frames2 + " -c:v libx264 -pix_fmt yuv420p -metadata comment=" +
                             quote(tag) + " " + quote(parts + "/pattern2.mp4"),
                         ""),
              0);
    // A soundtrack cut to its first 100 KB (its header still claims the whole length).
    const std::string cut = dir + "/cut";
    // The models are copied whole and only the soundtrack is cut, so the capture fails for no
    // other reason.
    runCommand("mkdir -p " + quote(cut) + " && cp " + quote(assets) + "/*.3ds " + quote(cut) +
                   " && head -c 100000 " + quote(assets + "/tembrix2.mp3") + " > " +
                   quote(cut + "/tembrix2.mp3"),
               "");

    const bool root = geteuid() == 0;
    const std::string full = dir + "/full";
    runCommand("mkdir -p " + quote(full), "");
    // A 600 KB tmpfs can only be mounted as root; without it the cases that need it are reported
    // as skipped, not failed.
    const bool tmpfs =
        root && runCommand("mount -t tmpfs -o size=600k tmpfs " + quote(full), "") == 0;

    const std::string p1 = parts + "/p1.mp4", p2 = parts + "/p2.mp4", p3 = parts + "/p3.mp4";
    // `status` is the expected exit status, `message` a fragment standard error must hold, `left`
    // the expected listing of the case's folder.
    struct Case {
        const char* name;
        std::vector<std::string> args; // after --assets, in a new folder of its own
        int status;
        std::string message; // a fragment of standard error
        const char* left;    // the files left in the folder, one a line
        bool needsTmpfs = false;
        const char* absent = nullptr; // a fragment standard error must not hold
        std::string assetsDir = assets;
    } cases[] = {
        {"a join of no parts, the next word an option",
         {"--join", "--output", "x.mp4", "--fps", "10", "--from", "33", "--to", "33.5"},
         2,
         "no parts given",
         ""},
        {"a join of no parts to hashes", {"--join", "--hashes", "x.txt"}, 2, "no parts given", ""},
        {"a join asked for calm mode",
         {"--join", p1, p2, p3, "--calm", "--output", "c.mp4"},
         2,
         "--calm",
         ""},
        {"a part damaged inside",
         {"--join", p1, parts + "/bad2.mp4", p3, "--output", "j.mp4"},
         2,
         "bad2.mp4: its pictures do not match the digest",
         ""},
        {"a test pattern with a copied tag",
         {"--join", p1, parts + "/pattern2.mp4", p3, "--output", "j.mp4"},
         2,
         "pattern2.mp4: its pictures do not match the digest",
         ""},
        {"a hash part with a line changed",
         {"--join", parts + "/p1.txt", parts + "/bad2.txt", parts + "/p3.txt", "--hashes", "j.txt"},
         2,
         "bad2.txt: its pictures do not match the digest",
         ""},
        {"a part of more parts than frames, a late one",
         {"--size", "32x24", "--fps", "10", "--from", "33", "--to", "33.5", "--part", "2/30",
          "--output", "p.mp4"},
         2,
         "the 26 frames of the capture cannot be split into 30 parts",
         ""},
        {"a part of more parts than frames, the first",
         {"--size", "32x24", "--fps", "10", "--from", "33", "--to", "33.5", "--part", "1/30",
          "--hashes", "p.txt"},
         2,
         "cannot be split into 30 parts",
         ""},
        {"a part number after a space", {"--part", " 1/3", "--hashes", "p.txt"}, 2, "bad part", ""},
        {"a part number with a sign", {"--part", "+1/3", "--hashes", "p.txt"}, 2, "bad part", ""},
        {"a part number past 32 bits",
         {"--part", "4294967297/3", "--hashes", "p.txt"},
         2,
         "bad part",
         ""},
        {"a soundtrack cut short",
         {"--size", "32x24", "--fps", "10", "--from", "33", "--to", "33.5", "--output", "s.mp4"},
         0,
         "(the file is cut short or damaged)\nsignalred-capture: the soundtrack ends at 4.",
         "s.mp4",
         false,
         nullptr,
         cut},
        {"hashes to a full device",
         {"--size", "32x24", "--fps", "10", "--hashes", "/dev/full"},
         1,
         "failed writing /dev/full: No space left on device",
         "",
         false,
         "(5.0%)"},
        {"an MP4 larger than the free space",
         {"--size", "64x48", "--output", full + "/show.mp4"},
         2,
         "not enough free space for " + full + "/show.mp4: about ",
         "",
         true,
         "frame 1 of"},
    };
    // The index counts only the cases that run, and each gets its own folder, case0, case1 and so
    // on, so one case's files cannot pass for another's.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsTmpfs && !tmpfs) {
            std::cout << "[  SKIPPED ] " << c.name << ": mounting a small tmpfs needs root\n";
            continue;
        }
        const std::string work = dir + "/case" + std::to_string(index++);
        std::vector<std::string> args = {"--assets", c.assetsDir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(capture(args, work), c.status) << lastError;
        EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
        // "(5.0%)" absent means the write to /dev/full stopped the capture before it reported 5%
        // progress; "frame 1 of" absent means the free-space refusal came before the first frame
        // was drawn.
        if (c.absent) {
            EXPECT_EQ(lastError.find(c.absent), std::string::npos) << lastError;
        }
        EXPECT_EQ(listing(work), c.left);
        // The refused MP4 must leave nothing, not even a hidden temporary, on the small tmpfs.
        if (c.needsTmpfs) {
            EXPECT_EQ(listing(full), "");
        }
    }
    // Unmounted before TearDown, which can only remove the folder once nothing is mounted on it.
    if (tmpfs) runCommand("umount " + quote(full), "");
}

TEST_F(CaptureGuard, AWriteThatFailsMidwayStopsTheCaptureAndNamesTheOutput) {
    // A file size limit of 200 kB (SIGXFSZ is ignored, so writes fail with EFBIG): the
    // pictures of units 20 to 24 at 160x120 pass it about a quarter of the way in.
    const std::string work = dir + "/limit";
    runCommand("mkdir -p " + quote(work), "");
    // With bash, ulimit -f counts 1024-byte blocks; exec makes the status the capture's own, and
    // err.txt is written in `work`, which is why it is the only name the listing expects.
    const int status = runCommand(
        "cd " + quote(work) + " && bash -c " +
            quote("ulimit -f 200; exec " + std::string(SIGNALRED_CAPTURE) + " --assets " +
                  quote(assets) +
                  " --size 160x120 --fps 30 --from 20 --to 24 --output show.mp4 2>err.txt"),
        "");
    const std::string error = readFile(work + "/err.txt");
    EXPECT_EQ(status, 1) << error;
    EXPECT_NE(error.find("failed writing " + work + "/show.mp4: "), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    // The message must name the output the user asked for, not the hidden temporary the capture
    // writes into.
    EXPECT_EQ(error.find("/.show.mp4."), std::string::npos) << "names a hidden file: " << error;
    EXPECT_EQ(error.find("(95.0%)"), std::string::npos) << "drew on past the failure: " << error;
    EXPECT_EQ(listing(work), "err.txt");
}

// The process ids of the children of `pid`, one a line.
std::vector<int> childrenOf(int pid) {
    std::vector<int> pids;
    for (const std::string& line : lines(shell("pgrep -P " + std::to_string(pid) + " || true")))
        if (!line.empty()) pids.push_back(std::stoi(line));
    return pids;
}

// Signal 0 sends nothing and only checks the process exists; a dead child not yet reaped still
// counts as alive.
bool alive(int pid) {
    return kill(pid, 0) == 0;
}

// Waits up to `seconds` until none of `pids` runs; true when none does.
bool allEnd(const std::vector<int>& pids, double seconds) {
    // Polls every 50 ms until the deadline; false means at least one process outlived it.
    const double until = monotonicSeconds() + seconds;
    while (monotonicSeconds() < until) {
        if (std::none_of(pids.begin(), pids.end(), alive)) return true;
        usleep(50000);
    }
    return false;
}

// Waits up to 60 s until `parent` has at least `count` children; their ids.
std::vector<int> waitForChildren(int parent, size_t count) {
    // 1200 polls 50 ms apart make the 60 s limit; an empty list means the children never all
    // appeared.
    for (int i = 0; i < 1200; i++) {
        std::vector<int> pids = childrenOf(parent);
        if (pids.size() >= count) return pids;
        usleep(50000);
    }
    return {};
}

TEST_F(CaptureGuard, JobsRunNoMoreAtOnceThanTheMachineHoldsAndQueueTheRest) {
    const std::string work = dir + "/many";
    std::vector<std::string> args = {"--assets", assets};
    args.insert(args.end(), stretch.begin(), stretch.end());
    std::vector<std::string> one = args;
    one.insert(one.end(), {"--hashes", dir + "/one.txt"});
    // The same stretch hashed in one job is the reference the twelve-part result must equal.
    ASSERT_EQ(capture(one, dir), 0) << lastError;

    runCommand("mkdir -p " + quote(work), "");
    std::vector<std::string> argv = {SIGNALRED_CAPTURE};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--jobs", "12", "--hashes", "many.txt"});
    Child child = startProgram(argv, work, {});
    size_t most = 0;
    int status = -1;
    const double until = monotonicSeconds() + 300;
    // Polls every 20 ms for up to 300 s and keeps the most children seen at once; the loop also
    // stops when waitpid reaps the capture.
    while (waitpid(child.pid, &status, WNOHANG) == 0 && monotonicSeconds() < until) {
        most = std::max(most, childrenOf(child.pid).size());
        usleep(20000);
    }
    ASSERT_TRUE(WIFEXITED(status)) << readFile(child.stderrPath);
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(child.stderrPath);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_GE(most, 1u);
    // The bound is two parts for each online processor.
    EXPECT_LE(long(most), 2 * cores) << "parts running at once";
    // Only when 12 parts exceed that bound must the capture say it queued some: with 4 processors
    // the message reads "rendered 8 at once".
    if (12 > 2 * cores) {
        EXPECT_NE(
            readFile(child.stderrPath)
                .find("26 frames in 12 parts rendered " + std::to_string(2 * cores) + " at once"),
            std::string::npos)
            << readFile(child.stderrPath);
    }
    // Splitting into 12 parts must change no frame's hash.
    EXPECT_EQ(readFile(work + "/many.txt"), readFile(dir + "/one.txt"));
    EXPECT_EQ(listing(work), "many.txt");
}

TEST_F(CaptureGuard, APartKilledByASignalIsToldSoAndLeavesNothing) {
    const std::string work = dir + "/killed";
    runCommand("mkdir -p " + quote(work), "");
    Child parent =
        startProgram({SIGNALRED_CAPTURE, "--assets", assets, "--size", "160x120", "--from", "20",
                      "--to", "24", "--jobs", "2", "--output", "show.mp4"},
                     work, {});
    std::vector<int> parts = waitForChildren(parent.pid, 2);
    ASSERT_EQ(parts.size(), 2u) << readFile(parent.stderrPath);
    // Gives the parts time to be well into their frames, so the kill lands mid-render rather than
    // at start-up.
    sleep(2);
    ASSERT_TRUE(alive(parts[0]));
    kill(parts[0], SIGKILL);
    EXPECT_EQ(waitProgram(parent, 120), 1) << readFile(parent.stderrPath);
    const std::string error = readFile(parent.stderrPath);
    // The part's number is left open, as either of the two may be the one killed.
    EXPECT_NE(error.find(" of 2 was killed by signal 9 (Killed)"), std::string::npos) << error;
    EXPECT_NE(error.find("failed writing " + work + "/show.mp4"), std::string::npos) << error;
    EXPECT_EQ(listing(work), "") << "files of the parts left";
    // The surviving part must end too, not run on with no capture to collect its result.
    EXPECT_TRUE(allEnd(parts, 10)) << "the other part still runs";
}

TEST_F(CaptureGuard, KilledCapturesTakeTheirProcessesWithThemAndTheNextRunClearsTheirFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"--jobs 2", {"--jobs", "2", "--output", "show.mp4"}, "show.mp4"},
        {"one MP4", {"--output", "one.mp4"}, "one.mp4"},
        {"hashes in two jobs", {"--jobs", "2", "--hashes", "h.txt"}, "h.txt"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = dir + "/k" + std::to_string(index++);
        runCommand("mkdir -p " + quote(work), "");
        std::vector<std::string> argv = {SIGNALRED_CAPTURE, "--assets", assets, "--size",
                                         "160x120"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Two killed runs in a row, so the next run must clear what more than one run left.
        for (int retry = 0; retry < 2; retry++) {
            Child parent = startProgram(argv, work, {});
            std::vector<int> children = waitForChildren(parent.pid, 1);
            ASSERT_FALSE(children.empty()) << readFile(parent.stderrPath);
            sleep(2);
            // Children and grandchildren are collected before the kill, because afterwards they no
            // longer have the capture as their parent and pgrep -P cannot find them.
            std::vector<int> all = childrenOf(parent.pid);
            for (int pid : childrenOf(parent.pid))
                for (int grandchild : childrenOf(pid))
                    all.push_back(grandchild); // a part's ffmpeg
            kill(parent.pid, SIGKILL);
            // A process killed by SIGKILL reports 128 + 9 = 137.
            EXPECT_EQ(waitProgram(parent, 10), 128 + SIGKILL);
            EXPECT_TRUE(allEnd(all, 10)) << "processes of the killed capture still run";
            EXPECT_NE(listing(work), "") << "a killed run leaves its hidden files";
        }
        // The next run on the same output removes them, whatever it writes.
        ASSERT_EQ(capture({"--assets", assets, "--size", "32x24", "--fps", "10", "--from", "33",
                           "--to", "33.5", c.args[c.args.size() - 2], c.output},
                          work),
                  0)
            << lastError;
        // Only the finished output may remain: the hidden files of both killed runs are gone.
        EXPECT_EQ(listing(work), c.output);
    }
}

} // namespace
