// SPDX-License-Identifier: MIT
// Running the real program in end-to-end tests: a private Xvfb display, the program
// started in a working folder with its output captured, keys typed with xdotool.
#pragma once
#include <string>
#include <vector>

// A private X server for one test; display is ":N", empty when it could not start.
struct XServer {
    int pid = 0;
    std::string display;
};

// Starts Xvfb with one 1024 x 768 x 24 screen; waits until it accepts clients.
XServer startXServer();
// The same with a width x height x 24 screen and `extra` arguments for Xvfb (for example
// "-extension", "MIT-SHM").
XServer startXServer(int width, int height, const std::vector<std::string>& extra = {});
void stopXServer(XServer& server);

// A started program.
struct Child {
    int pid = 0;
    std::string stdoutPath;
    std::string stderrPath;
};

// Starts `argv` in `workDir` with `env` added to (or replacing in) the environment;
// standard output and error go to files in workDir.
Child startProgram(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::vector<std::string>& env);
// Waits up to `seconds` for the child; returns its exit status, 128 + signal when it
// died of a signal, or -1 on time-out (the child is then killed).
int waitProgram(Child& child, double seconds);
// True while the child runs.
bool programRunning(const Child& child);

// Starts the openbox window manager on `display` (its files in `workDir`) and waits up
// to 20 s until it manages windows; pid 0 when it did not get that far.
Child startWindowManager(const std::string& display, const std::string& workDir);

// An RGB picture, 8 bits a channel, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 3]; }
};
// The whole screen of `display` (ImageMagick's import of the root window).
bool grabScreen(const std::string& display, Picture* picture);
// A picture file of any format ImageMagick reads.
bool readPicture(const std::string& path, Picture* picture);

// The X window id of the show's visible window once it is shown on `display`, polled
// every 0.1 s for up to `seconds`; empty when the child ends or the time runs out first.
std::string waitForShowWindow(const Child& show, const std::string& display, double seconds);

// Runs a shell command with DISPLAY set; returns its exit status and standard output.
int runCommand(const std::string& command, const std::string& display,
               std::string* output = nullptr);

std::string readFile(const std::string& path);
// The lines of `text`, without their line breaks (one per frame of a --hashes file).
std::vector<std::string> lines(const std::string& text);
// A new empty folder under the system's temporary folder.
std::string makeTempDir();
// Creates a short silent-ish MP3 (a sine tone) at `path` with ffmpeg.
bool makeTestMp3(const std::string& path, double seconds);
// Copies the four model files from the source tree's assets folder into `dir`.
void copyModels(const std::string& dir);

// How a child ended: the status as waitProgram gives it, the seconds from start to end
// as seen by the caller, and the child's peak resident set size (getrusage's ru_maxrss
// of the child, read through wait4).
struct ProgramEnd {
    int status = -1;
    double seconds = 0;
    long peakRssKb = 0;
};

// startProgram, but the child runs with user and group id `uid`/`gid` (the caller must be
// root to change them; -1 keeps its own); the output files are made before the change.
Child startProgramAs(const std::vector<std::string>& argv, const std::string& workDir,
                     const std::vector<std::string>& env, int uid, int gid);
// waitProgram with the end's time and peak memory; `started` is the monotonic time in
// seconds taken just before the child was started (monotonicSeconds).
ProgramEnd waitProgramEnd(Child& child, double seconds, double started);
double monotonicSeconds();

// How many times slower than when idle this machine runs now: at least 1, at most 20;
// the larger of the one-minute load average per core and the wall time a 30 ms busy loop
// takes against the processor time it was given.
double machineSlowdown();
// A time limit for something that takes at most `idleSeconds` on an idle machine,
// stretched by machineSlowdown() measured now: a machine shared with ten busy processes
// stretches it, an idle one keeps it tight (call it after the timed event, so that the
// load average covers the event).
double timeLimit(double idleSeconds);

// An Xorg server with the dummy video driver (a 1920 x 1080 virtual screen whose modes
// xrandr can change; root only), its files in a temporary folder that goes with it.
struct DummyXorg {
    Child server;
    std::string display, dir;
    // Starts the server and waits up to 20 s for its display; false when it did not start.
    bool start();
    ~DummyXorg();
};
