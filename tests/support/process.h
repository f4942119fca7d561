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

// Runs a shell command with DISPLAY set; returns its exit status and standard output.
int runCommand(const std::string& command, const std::string& display,
               std::string* output = nullptr);

std::string readFile(const std::string& path);
// A new empty folder under the system's temporary folder.
std::string makeTempDir();
// Creates a short silent-ish MP3 (a sine tone) at `path` with ffmpeg.
bool makeTestMp3(const std::string& path, double seconds);
// Copies the four model files from the source tree's assets folder into `dir`.
void copyModels(const std::string& dir);
