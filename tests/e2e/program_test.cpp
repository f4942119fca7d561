// SPDX-License-Identifier: MIT
// Every way the real signalred program ends, run on a private Xvfb display with the
// dummy audio driver and a short generated soundtrack: its message, stream, status,
// time and peak memory, also with any kind of file put in place of a model or the music.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fnmatch.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A run may not take more memory than this: an input read without bound far exceeds it.
// AddressSanitizer's shadow and quarantine add a few hundred megabytes to every run.
#if defined(__SANITIZE_ADDRESS__)
const long peakMemoryLimitKb = 800 * 1024;
#else
const long peakMemoryLimitKb = 200 * 1024;
#endif
// A show that plays maps the renderer's and the X libraries' code, some 200 MB, of which
// the resident share counted grows with the other processes using the same libraries.
const long playingMemoryLimitKb = peakMemoryLimitKb + 100 * 1024;

enum Stream { toStdout, toStderr };

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env; // added to SDL_AUDIODRIVER=dummy and DISPLAY
    std::string prepare;          // shell command run in the show's folder first
    std::string keys;             // typed into the window once it is shown
    int status;
    Stream stream;
    std::string message; // the whole text of that stream
    bool exact = true;   // false: the stream only contains the message
    // The program runs as the user nobody (when the test runs as root), so that a file
    // with no permissions cannot be read: root may read any file.
    bool asOtherUser = false;
    // When non-zero: the sound is recorded by SDL's disk driver and must be a tone of
    // this frequency, played for `playing` seconds before the keys.
    double toneHz = 0;
};

const std::string damaged = "head -c 200 p08luger.3ds > cut && mv cut p08luger.3ds";

// A soundtrack in another container under the show's file name: a 440 Hz tone.
std::string soundtrackAs(const char* format) {
    return std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:"
                       "duration=4 -ac 2 -ar 44100 -f ") +
           format + " tembrix2.mp3";
}

// A sparse model file of `size` whose first six bytes are `head` (printf escapes).
std::string sparseModel(const char* name, const char* size, const char* head) {
    return std::string("rm -f ") + name + " && truncate -s " + size + " " + name + " && printf '" +
           head + "' | dd of=" + name + " conv=notrunc status=none";
}

// t80.3ds made of `count` objects of one triangle each (chunks 4D4D > 3D3D > 4000 with
// its name > 4100 > 4110, 4120), and with `othersToo` the other three of one object.
std::string manyObjects(int count, bool othersToo) {
    std::string script =
        "import struct\n"
        "def chunk(i, data): return struct.pack('<HI', i, 6 + len(data)) + data\n"
        "def model(path, n):\n"
        "    objects = b''\n"
        "    for k in range(n):\n"
        "        v = chunk(0x4110, struct.pack('<H9f', 3, 0, 0, 0, 1, 0, 0, 0, 1, k / 100))\n"
        "        f = chunk(0x4120, struct.pack('<H4H', 1, 0, 1, 2, 0))\n"
        "        objects += chunk(0x4000, b'o%d\\0' % k + chunk(0x4100, v + f))\n"
        "    open(path, 'wb').write(chunk(0x4D4D, chunk(0x3D3D, objects)))\n"
        "model('t80.3ds', " +
        std::to_string(count) + ")\n";
    if (othersToo)
        script += "for name in ['box2.3ds', 'p08luger.3ds', 'mini_me4.3ds']: model(name, 1)\n";
    return "python3 - <<'EOF'\n" + script + "EOF\n";
}

// Every way out, with what the user would put beside the show in place of a file. The
// largest model set of one-triangle meshes the budget can draw holds 157 meshes: three
// units each (two to read, one display list), 500 less the run's last unit, the 962 and
// four opening units and the 22 of the textures.
const ExitCase exitCases[] = {
    {"EscapeInAWindow", {"-window"}, {}, "", "Escape", 0, toStdout, ""},
    {"EscapeInFullScreen", {}, {}, "", "Escape", 0, toStdout, ""},
    {"PlusKeepsPlayingUntilEscape", {"-window"}, {}, "", "plus plus Escape", 0, toStdout, ""},
    {"EndOfTheShowAfterThirtyFourSkips",
     {"-window"},
     {},
     "",
     "plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus "
     "plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus plus",
     0,
     toStdout,
     ""},
    {"AudioLibraryOfAnotherVersion",
     {"-window"},
     {"LD_PRELOAD=" SIGNALRED_FAKE_MIXER},
     "",
     "",
     1,
     toStdout,
     "bassv.8 not loaded\n"},
    {"WavNamedMp3PlaysAsWav",
     {"-window"},
     {},
     soundtrackAs("wav"),
     "Escape",
     0,
     toStdout,
     "",
     true,
     false,
     440},
    {"OggNamedMp3PlaysAsOgg",
     {"-window"},
     {},
     soundtrackAs("ogg"),
     "Escape",
     0,
     toStdout,
     "",
     true,
     false,
     440},
    {"FlacNamedMp3PlaysAsFlac",
     {"-window"},
     {},
     soundtrackAs("flac"),
     "Escape",
     0,
     toStdout,
     "",
     true,
     false,
     440},
    {"Mp3PlaysAsMp3",
     {"-window"},
     {},
     soundtrackAs("mp3"),
     "Escape",
     0,
     toStdout,
     "",
     true,
     false,
     440},
    {"MissingModel", {"-window"}, {}, "rm t80.3ds", "", 1, toStderr, "file not found: t80.3ds\n"},
    {"ForeignModel",
     {"-window"},
     {},
     "echo not a model > box2.3ds",
     "",
     1,
     toStderr,
     "not a 3ds file: box2.3ds\n"},
    {"DamagedModel", {"-window"}, {}, damaged, "", 1, toStderr, "damaged 3ds file: p08luger.3ds\n"},
    {"ModelIsADirectory",
     {"-window"},
     {},
     "rm t80.3ds && mkdir t80.3ds",
     "",
     1,
     toStderr,
     "not a regular file: t80.3ds\n"},
    {"ModelIsAFifo",
     {"-window"},
     {},
     "rm t80.3ds && mkfifo t80.3ds",
     "",
     1,
     toStderr,
     "not a regular file: t80.3ds\n"},
    {"ModelLinksToDevZero",
     {"-window"},
     {},
     "ln -sf /dev/zero box2.3ds",
     "",
     1,
     toStderr,
     "not a regular file: box2.3ds\n"},
    {"SparseModelOfThreeGigabytes",
     {"-window"},
     {},
     sparseModel("t80.3ds", "3G", "MM\\377\\377\\377\\377"),
     "",
     1,
     toStderr,
     "file too large (3221225472 bytes): t80.3ds\n"},
    {"SparseModelLongerThanItsFileByHeader",
     {"-window"},
     {},
     sparseModel("t80.3ds", "60M", "MM\\377\\377\\377\\377"),
     "",
     1,
     toStderr,
     "damaged 3ds file: t80.3ds\n"},
    {"SparseModelWithoutTheMainChunk",
     {"-window"},
     {},
     sparseModel("mini_me4.3ds", "60M", "\\0\\0\\0\\0\\0\\0"),
     "",
     1,
     toStderr,
     "not a 3ds file: mini_me4.3ds\n"},
    {"UnreadableModel",
     {"-window"},
     {},
     "chmod 000 t80.3ds",
     "",
     1,
     toStderr,
     "cannot read file (Permission denied): t80.3ds\n",
     true,
     true},
    {"ModelIsASymlinkLoop",
     {"-window"},
     {},
     "rm t80.3ds && ln -s t80.3ds t80.3ds",
     "",
     1,
     toStderr,
     "cannot read file (Too many levels of symbolic links): t80.3ds\n"},
    // With the committed models beside it; refused while p08luger.3ds (8 meshes, after
    // box2.3ds with 1) is read.
    {"ModelOf150Objects",
     {"-window"},
     {},
     manyObjects(150, false),
     "",
     1,
     toStderr,
     "too many meshes (150 of 159): t80.3ds\n"},
    {"ModelSetOneMeshOverTheBudget",
     {"-window"},
     {},
     manyObjects(155, true),
     "",
     1,
     toStderr,
     "too many meshes (155 of 158): t80.3ds\n"},
    {"ModelSetAtTheBudget", {"-window"}, {}, manyObjects(154, true), "Escape", 0, toStdout, ""},
    {"NoDisplay", {"-window"}, {"DISPLAY"}, "", "", 1, toStderr, "failed to open display", false},
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

// A private Xvfb display and a folder with the models and a 4 s soundtrack.
struct ShowFolder : ::testing::Test {
    XServer server;
    std::string dir;

    void SetUp() override {
        server = startXServer();
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        copyModels(dir);
        ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 4.0));
    }
    void TearDown() override {
        stopXServer(server);
        if (!dir.empty()) runCommand("rm -rf '" + dir + "'", "");
    }

    // The show's window id once it is shown; empty when it never is.
    std::string waitForWindow(const Child& show) {
        return waitForShowWindow(show, server.display, 10);
    }
};

struct ProgramExit : ShowFolder, ::testing::WithParamInterface<ExitCase> {};

// The frequency of the tone in the sound SDL's disk driver wrote (signed 16-bit stereo
// at 44100 Hz), from the left channel's zero crossings; *rms gets its loudness while it
// sounds (from its first sample to its last crossing: the silence before the music
// starts lasts as long as the start-up, longer on a busy machine).
double toneOf(const std::string& raw, double* rms) {
    size_t frames = raw.size() / 4;
    std::vector<int16_t> left(frames);
    int crossings = 0;
    size_t first = frames, last = 0;
    for (size_t i = 0; i < frames; i++) {
        memcpy(&left[i], raw.data() + 4 * i, 2);
        if (left[i] != 0 && first == frames) first = i;
        if (i > 0 && (left[i] < 0) != (left[i - 1] < 0)) {
            crossings++;
            last = i;
        }
    }
    double sum = 0;
    for (size_t i = first; i < last; i++)
        sum += double(left[i]) * left[i];
    *rms = last > first ? std::sqrt(sum / double(last - first)) : 0;
    if (crossings < 2 || last <= first) return 0;
    return (crossings - 1) / 2.0 / (double(last - first) / 44100);
}

// Removes the disk driver's notices ("CRITICAL: ...") from a stream's text.
std::string withoutDiskNotices(const std::string& text) {
    std::string kept, line;
    std::istringstream lines(text);
    while (std::getline(lines, line))
        if (line.rfind("CRITICAL: ", 0) != 0) kept += line + "\n";
    return kept;
}

TEST_P(ProgramExit, EndsWithItsMessageAndStatus) {
    const ExitCase& c = GetParam();
    int uid = -1, gid = -1;
    if (c.asOtherUser && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid = int(nobody->pw_uid);
        gid = int(nobody->pw_gid);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    if (!c.prepare.empty()) {
        ASSERT_EQ(runCommand("cd '" + dir + "' && " + c.prepare, ""), 0);
    }
    std::vector<std::string> argv = {SIGNALRED_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // In a sanitizer build the program ends through exit() with Mesa's driver and the X
    // libraries holding blocks whose allocating frames (in the driver, built without frame
    // pointers) cannot be named for a suppression; the project's own blocks are all still
    // reachable then, by design. Leaks are checked by the unit, GL and capture tests.
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display,
                                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    std::string sound = dir + "/sound.raw";
    if (c.toneHz > 0) {
        env.push_back("SDL_AUDIODRIVER=disk");
        env.push_back("SDL_DISKAUDIOFILE=" + sound);
    }
    env.insert(env.end(), c.env.begin(), c.env.end());
    if (uid >= 0) env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    double started = monotonicSeconds();
    Child show = startProgramAs(argv, dir, env, uid, gid);
    if (!c.keys.empty()) {
        std::string window = waitForWindow(show);
        ASSERT_FALSE(window.empty()) << readFile(show.stderrPath);
        // A tone plays for a second or so before the key, however long the start-up takes.
        usleep(useconds_t((c.toneHz > 0 ? timeLimit(1.0) : 0.3) * 1e6));
        EXPECT_TRUE(programRunning(show)) << "ended before any key";
        runCommand("xdotool windowfocus --sync " + window + " key --delay 30 " + c.keys,
                   server.display);
    }
    // A case that hangs is stopped after 60 s so that the others still run.
    ProgramEnd end = waitProgramEnd(show, 60, started);
    EXPECT_EQ(end.status, c.status) << readFile(show.stderrPath);
    EXPECT_LT(end.seconds, timeLimit(5.0));
    EXPECT_LT(end.peakRssKb, c.keys.empty() ? peakMemoryLimitKb : playingMemoryLimitKb);
    std::string text = readFile(c.stream == toStdout ? show.stdoutPath : show.stderrPath);
    std::string other = readFile(c.stream == toStdout ? show.stderrPath : show.stdoutPath);
    if (c.exact) {
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(withoutDiskNotices(other), "");
    } else {
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    if (c.toneHz > 0) {
        double rms = 0;
        double hz = toneOf(readFile(sound), &rms);
        EXPECT_NEAR(hz, c.toneHz, c.toneHz * 0.02);
        // ffmpeg's sine comes out of the mixer at an RMS of about 2050; a stream misread
        // as another format is near-silence with bursts at other frequencies.
        EXPECT_GT(rms, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ProgramExit, ::testing::ValuesIn(exitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.name);
                         });

// The sound's failures, told before any window opens: the documented line on standard
// output as it always was (callers may rely on it), then one line on standard error that
// names the file or the device, the reason and what to do. The expected line is an
// fnmatch pattern ("*" for any text) in which {dir} stands for the show's folder, {bin}
// for the program's and {program} for the program as started.
struct SoundFailureCase {
    const char* name;
    std::vector<std::string> env; // added to DISPLAY and SDL_AUDIODRIVER=dummy
    std::string prepare;          // shell command run in the show's folder first
    std::string stdoutText;       // exactly
    std::string stderrLine;       // the pattern of the whole of standard error
    bool asOtherUser = false;     // as ExitCase::asOtherUser
};

void PrintTo(const SoundFailureCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string soundtrackFault = "signalred: cannot play the soundtrack tembrix2.mp3: ";
const std::string noSoundDevice = "signalred: the sound device could not be opened (";
const std::string withoutSound = "); to watch without sound: SDL_AUDIODRIVER=dummy {program}\n";

const SoundFailureCase soundFailureCases[] = {
    {"NoSoundDriver",
     {"SDL_AUDIODRIVER=no-such-driver"},
     "",
     "Error(3): can't initialize sound device\n",
     noSoundDevice + "Audio target 'no-such-driver' not available" + withoutSound},
    // ALSA with no such card, as on a machine without sound: the library's own dozen lines
    // stay off the terminal.
    {"NoSoundCard",
     {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH={dir}/asound.conf"},
     "echo 'pcm.!default { type hw card { @func card_inum card 99 } }' > asound.conf",
     "Error(3): can't initialize sound device\n",
     noSoundDevice + "ALSA: *" + withoutSound},
    {"MissingSoundtrack",
     {},
     "rm tembrix2.mp3",
     "Error(2): can't play the file\n",
     soundtrackFault + "no such file in the working directory ({dir}), {bin} or {bin}/*\n"},
    {"SoundtrackLinksToNothing",
     {},
     "rm tembrix2.mp3 && ln -s nowhere.mp3 tembrix2.mp3",
     "Error(2): can't play the file\n",
     soundtrackFault + "No such file or directory\n"},
    {"UnreadableSoundtrack",
     {},
     "chmod 000 tembrix2.mp3",
     "Error(2): can't play the file\n",
     soundtrackFault + "Permission denied\n",
     true},
    {"ForeignSoundtrack",
     {},
     "echo not music > tembrix2.mp3",
     "Error(41): can't play the file\n",
     soundtrackFault +
         "not music of a format the mixer decodes (MP3, OGG, Opus, FLAC, WAV, tracker modules)\n"},
    {"SoundtrackIsADirectory",
     {},
     "rm tembrix2.mp3 && mkdir tembrix2.mp3",
     "Error(27): can't play the file\n",
     soundtrackFault + "not a regular file\n"},
    {"SoundtrackIsAFifo",
     {},
     "rm tembrix2.mp3 && mkfifo tembrix2.mp3",
     "Error(27): can't play the file\n",
     soundtrackFault + "not a regular file\n"},
    {"SoundtrackLinksToDevZero",
     {},
     "ln -sf /dev/zero tembrix2.mp3",
     "Error(27): can't play the file\n",
     soundtrackFault + "not a regular file\n"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Watches the windows made on `display` (xev on the root window's substructure, line
// buffered so that nothing is lost when it is stopped). The window of a second xev, the
// probe, shows that the watch has begun; what it reports until then is left out.
struct WindowWatch {
    Child xev;
    size_t from = 0;
    ~WindowWatch() { stop(); }
    void stop() {
        if (xev.pid <= 0) return;
        kill(xev.pid, SIGTERM);
        waitProgram(xev, 5);
    }
    bool start(const std::string& display, const std::string& dir) {
        runCommand("mkdir -p '" + dir + "/watch' '" + dir + "/probe'", "");
        xev = startProgram(
            {"/usr/bin/stdbuf", "-oL", "/usr/bin/xev", "-root", "-event", "substructure"},
            dir + "/watch", {"DISPLAY=" + display});
        // The watch may begin after a probe's window came: a new probe until one is seen.
        bool seen = false;
        for (int probes = 0; probes < 20 && !seen; probes++) {
            Child probe = startProgram({"/usr/bin/xev", "-geometry", "1x1"}, dir + "/probe",
                                       {"DISPLAY=" + display});
            for (int i = 0; i < 20 && !seen; i++) {
                usleep(50000);
                seen = readFile(xev.stdoutPath).find("CreateNotify") != std::string::npos;
            }
            waitProgram(probe, 0); // ends it
        }
        from = readFile(xev.stdoutPath).size();
        return seen;
    }
    // Every window created from the start of the watch on; ends the watch.
    int windowsCreated() {
        usleep(300000);
        stop();
        std::string text = readFile(xev.stdoutPath);
        int count = 0;
        for (size_t at = text.find("CreateNotify", from); at != std::string::npos;
             at = text.find("CreateNotify", at + 1))
            count++;
        return count;
    }
};

struct SoundFailure : ShowFolder, ::testing::WithParamInterface<SoundFailureCase> {};

TEST_P(SoundFailure, SaysWhatFailedAndWhatToDoBeforeAnyWindow) {
    const SoundFailureCase& c = GetParam();
    int uid = -1, gid = -1;
    if (c.asOtherUser && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid = int(nobody->pw_uid);
        gid = int(nobody->pw_gid);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    if (!c.prepare.empty()) {
        ASSERT_EQ(runCommand("cd '" + dir + "' && " + c.prepare, ""), 0);
    }
    const std::string program = SIGNALRED_PROGRAM;
    const std::string bin = program.substr(0, program.rfind('/'));
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display,
                                    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    for (const std::string& setting : c.env)
        env.push_back(replaced(setting, "{dir}", dir));
    if (uid >= 0) env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    WindowWatch watch;
    ASSERT_TRUE(watch.start(server.display, dir)) << "xev saw no window";
    // Full screen, so that a window opened first would also have changed the screen.
    double started = monotonicSeconds();
    Child show = startProgramAs({program}, dir, env, uid, gid);
    ProgramEnd end = waitProgramEnd(show, 60, started);
    EXPECT_EQ(end.status, 1);
    EXPECT_LT(end.seconds, timeLimit(5.0));
    EXPECT_LT(end.peakRssKb, peakMemoryLimitKb);
    EXPECT_EQ(watch.windowsCreated(), 0) << "a window opened before the message";
    EXPECT_EQ(readFile(show.stdoutPath), c.stdoutText);
    std::string error = readFile(show.stderrPath);
    std::string pattern = replaced(replaced(replaced(c.stderrLine, "{dir}", dir), "{bin}", bin),
                                   "{program}", program);
    EXPECT_EQ(fnmatch(pattern.c_str(), error.c_str(), 0), 0) << error << "is not\n" << pattern;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundFailure, ::testing::ValuesIn(soundFailureCases),
                         [](const ::testing::TestParamInfo<SoundFailureCase>& info) {
                             return std::string(info.param.name);
                         });

// The watch of the test above sees the windows of a show that plays.
TEST(WindowWatch, SeesTheWindowOfAShowThatPlays) {
    XServer server = startXServer();
    ASSERT_FALSE(server.display.empty());
    std::string dir = makeTempDir();
    copyModels(dir);
    ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 4.0));
    WindowWatch watch;
    ASSERT_TRUE(watch.start(server.display, dir)) << "xev saw no window";
    Child show = startProgram({SIGNALRED_PROGRAM, "-window"}, dir,
                              {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display});
    std::string window = waitForShowWindow(show, server.display, 20);
    EXPECT_FALSE(window.empty()) << readFile(show.stderrPath);
    waitProgram(show, 0); // ends it
    EXPECT_GE(watch.windowsCreated(), 1);
    stopXServer(server);
    runCommand("rm -rf '" + dir + "'", "");
}

TEST(FullScreen, WithoutArgumentsTheWindowCoversTheScreen) {
    XServer server = startXServer();
    ASSERT_FALSE(server.display.empty());
    std::string dir = makeTempDir();
    copyModels(dir);
    ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 4.0));
    Child show = startProgram({SIGNALRED_PROGRAM}, dir,
                              {"SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.display});
    std::string geometry;
    for (int i = 0; i < 100; i++) {
        runCommand("xdotool search --onlyvisible --class SignalRed getwindowgeometry --shell",
                   server.display, &geometry);
        if (geometry.find("WIDTH=1024") != std::string::npos) break;
        usleep(100000);
    }
    EXPECT_NE(geometry.find("WIDTH=1024"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=768"), std::string::npos) << geometry;
    usleep(500000);
    EXPECT_TRUE(programRunning(show)) << readFile(show.stderrPath);
    waitProgram(show, 0); // ends it
    stopXServer(server);
    runCommand("rm -rf '" + dir + "'", "");
}

// The largest model set the budget can draw (157 meshes) lasts the whole show: the
// capture tool draws every frame of it at two frames a second, the lazily created
// textures and every mesh's first display list included, without running out.
TEST(ModelBudget, TheLargestModelSetLastsTheWholeShow) {
    std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(makeTestMp3(dir + "/tembrix2.mp3", 2.0));
    ASSERT_EQ(runCommand("cd '" + dir + "' && " + manyObjects(154, true), ""), 0);
    std::string hashes = dir + "/hashes.txt";
    Child capture =
        startProgram({SIGNALRED_CAPTURE, "--assets", dir, "--fps", "2", "--hashes", hashes}, dir,
                     {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(waitProgram(capture, 300), 0)
        << readFile(capture.stdoutPath) << readFile(capture.stderrPath);
    std::string lines = readFile(hashes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 355); // 177.3 s at 2 a second
    EXPECT_EQ(readFile(capture.stdoutPath).find("reality check"), std::string::npos);
    runCommand("rm -rf '" + dir + "'", "");
}

} // namespace
