// SPDX-License-Identifier: MIT
// Process, X server and file helpers for the end-to-end tests.
// POSIX only; every wait is bounded so a hanging program fails its test.
#include "tests/support/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// Monotonic clock in seconds, so deadlines are unaffected by changes to the wall clock.
static double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Splits the delay into whole seconds and nanoseconds; for example, 0.05 gives {0, 50000000}.
static void pause(double seconds) {
    timespec ts = {time_t(seconds), long((seconds - time_t(seconds)) * 1e9)};
    nanosleep(&ts, nullptr);
}

XServer startXServer() {
    return startXServer(1024, 768);
}

// Xvfb's -displayfd makes it write its display number and a newline to the pipe; the parent reads
// that number byte by byte. The child sends its standard streams to /dev/null and exits with 127
// if Xvfb cannot be run. An 800 x 600 call yields the screen argument "800x600x24". If no number
// arrives, the server is stopped and the returned display is empty.
XServer startXServer(int width, int height, const std::vector<std::string>& extra) {
    XServer server;
    int fds[2];
    if (pipe(fds) != 0) return server;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                      screen, "-nolisten",  "tcp", "-noreset"};
    words.insert(words.end(), extra.begin(), extra.end());
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // Closing the parent's copy of the write end lets read() return 0 when Xvfb exits without
    // writing; otherwise the loop would keep waiting on its own open end.
    close(fds[1]);
    server.pid = pid;
    std::string number;
    char c;
    double deadline = now() + 20;
    while (now() < deadline && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        stopXServer(server);
        return server;
    }
    server.display = ":" + number;
    return server;
}

// Sends SIGTERM, then waits without a limit. The pid and display are reset, so a second call does
// nothing.
void stopXServer(XServer& server) {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server.pid = 0;
    server.display.clear();
}

Child startProgram(const std::vector<std::string>& argv, const std::string& workDir,
                   const std::vector<std::string>& env) {
    return startProgramAs(argv, workDir, env, -1, -1);
}

// Polls every 20 ms without blocking. An exit code passes through, and a signal gives 128 + its
// number (SIGKILL gives 137). Other states and a time-out give -1, and on time-out the child is
// killed and reaped. With 0 seconds it checks once and then kills, which is how startWindowManager
// clears a failed manager.
int waitProgram(Child& child, double seconds) {
    double deadline = now() + seconds;
    while (true) {
        int status = 0;
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            child.pid = 0;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
            child.pid = 0;
            return -1;
        }
        pause(0.02);
    }
}

// waitpid with WNOHANG returns 0 only while the child has not ended; pid 0 counts as not running.
bool programRunning(const Child& child) {
    return child.pid > 0 && waitpid(child.pid, nullptr, WNOHANG) == 0;
}

Child startWindowManager(const std::string& display, const std::string& workDir) {
    const std::string ready = workDir + "/window-manager-ready";
    // Removes a file left by an earlier run, which would otherwise signal readiness at once.
    unlink(ready.c_str());
    // openbox runs its start-up command once it has taken over the screen.
    Child manager = startProgram({"/usr/bin/openbox", "--startup", "touch '" + ready + "'"},
                                 workDir, {"DISPLAY=" + display});
    // Polls every 50 ms for the file. A manager that exits or misses the deadline is reaped, and a
    // default Child with pid 0 is returned.
    double deadline = now() + 20;
    while (access(ready.c_str(), F_OK) != 0) {
        if (now() > deadline || !programRunning(manager)) {
            waitProgram(manager, 0);
            return Child();
        }
        pause(0.05);
    }
    return manager;
}

// Reads a binary PPM (P6, maxval 255) from a command's standard output.
static bool readPpmFrom(const std::string& command, Picture* picture) {
    // The spaces in the format match any whitespace, and fgetc then eats the one byte separating
    // the header from the pixels. The pixel block must be complete (width * height * 3, e.g.
    // 921600 bytes for 640 x 480), and the command must exit with status 0.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    int width = 0, height = 0, maxval = 0;
    bool ok = fscanf(pipe, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 &&
              width > 0 && height > 0 && fgetc(pipe) != EOF;
    if (ok) {
        picture->width = width;
        picture->height = height;
        picture->pixels.resize(size_t(width) * height * 3);
        ok = fread(picture->pixels.data(), 1, picture->pixels.size(), pipe) ==
             picture->pixels.size();
    }
    return pclose(pipe) == 0 && ok;
}

// -depth 8 makes the PPM's maxval 255, the only one readPpmFrom accepts.
bool grabScreen(const std::string& display, Picture* picture) {
    return readPpmFrom("DISPLAY=" + display + " import -window root -depth 8 ppm:- 2>/dev/null",
                       picture);
}

bool readPicture(const std::string& path, Picture* picture) {
    // The path is wrapped in single quotes for the shell.
    return readPpmFrom("convert '" + path + "' -depth 8 ppm:- 2>/dev/null", picture);
}

std::string waitForShowWindow(const Child& show, const std::string& display, double seconds) {
    std::string id;
    // The number of tries is seconds * 10, about 0.1 s apart; for example, 5 s gives 50. The loop
    // stops early when an id is found or the show exits. xdotool prints matching ids one per line,
    // and head keeps the first.
    for (int i = 0; i < int(seconds * 10) && id.empty() && programRunning(show); i++) {
        runCommand("xdotool search --onlyvisible --class SignalRed 2>/dev/null | head -n 1",
                   display, &id);
        // Strips the trailing newline and spaces so the id can be passed on as a bare word.
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (id.empty()) usleep(100000);
    }
    return id;
}

// The whole output is read before pclose, so the command cannot block on a full pipe. Returns -1
// when popen fails or the shell did not exit normally. `output` is set even when the text is
// empty.
int runCommand(const std::string& command, const std::string& display, std::string* output) {
    std::string full = "DISPLAY=" + display + " " + command;
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline drops each '\n'. A final line without one still counts, and a trailing newline adds no
// empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// mkdtemp replaces the six X's in place, hence the writable copy. An empty TMPDIR counts as unset,
// and failure returns an empty string.
std::string makeTempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/signalred-e2e-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Writes a 220 Hz sine, stereo at 44.1 kHz and 64 kbit/s. -y overwrites an existing file, and
// -nostdin stops ffmpeg reading standard input. Returns true only when ffmpeg exits with 0.
bool makeTestMp3(const std::string& path, double seconds) {
    std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=220:duration=" +
        std::to_string(seconds) + " -ac 2 -ar 44100 -b:a 64k '" + path + "'";
    return system(command.c_str()) == 0;
}

void copyModels(const std::string& dir) {
    for (const char* name : {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"}) {
        std::string command = std::string("cp '") + SIGNALRED_SOURCE_DIR + "/assets/" + name +
                              "' '" + dir + "/' 2>/dev/null";
        if (system(command.c_str()) != 0) {
            // A missing model is the test's business: the program reports it.
        }
    }
}

// In the child the order is chdir, then the output files, then the id changes, so the files are
// created with the caller's ids. Supplementary groups are dropped and the group is set before
// setuid, because a process that has given up root can no longer change its group. Exit codes are
// 126 when chdir fails, 125 when an id change fails and 127 when execv fails. execv does no PATH
// search, so argv[0] must be a path.
Child startProgramAs(const std::vector<std::string>& argv, const std::string& workDir,
                     const std::vector<std::string>& env, int uid, int gid) {
    Child child;
    child.stdoutPath = workDir + "/stdout.txt";
    child.stderrPath = workDir + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        int out = open(child.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(child.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(gid_t(gid)) != 0)) _exit(125);
        if (uid >= 0 && setuid(uid_t(uid)) != 0) _exit(125);
        // An entry without '=' removes that variable instead of setting it.
        for (const std::string& setting : env) {
            size_t eq = setting.find('=');
            if (eq == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    child.pid = pid;
    return child;
}

// Uses the same clock as the deadlines here, so its value can be passed as `started` to
// waitProgramEnd.
double monotonicSeconds() {
    return now();
}

// Processor time of the calling thread only, so the spin in machineSlowdown measures what this
// thread was given.
static double threadCpuSeconds() {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Worked example: a load of 8 on 4 cores gives 2, and a 30 ms spin given 10 ms of processor time
// gives 3, so the result is 3. The volatile counter keeps the busy loop from being optimised away.
double machineSlowdown() {
    double slowdown = 1;
    double load = 0;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(&load, 1) == 1 && cores > 0) slowdown = std::max(slowdown, load / cores);
    double wallStart = now(), cpuStart = threadCpuSeconds();
    volatile unsigned spin = 0;
    while (now() - wallStart < 0.03)
        for (int i = 0; i < 10000; ++i)
            spin = spin + 1;
    double cpu = threadCpuSeconds() - cpuStart;
    if (cpu > 0) slowdown = std::max(slowdown, (now() - wallStart) / cpu);
    return std::min(slowdown, 20.0);
}

// For example, 2 s on a machine measured at slowdown 3 gives 6 s.
double timeLimit(double idleSeconds) {
    return idleSeconds * machineSlowdown();
}

// wait4 also returns the child's resource use, and on Linux ru_maxrss is in kilobytes. On time-out
// the child gets SIGKILL and a blocking wait4 reaps it, so the peak memory is still filled in
// while the status is -1. If wait4 fails, the loop ends with the defaults: status -1, 0 seconds
// and 0 kB.
ProgramEnd waitProgramEnd(Child& child, double seconds, double started) {
    ProgramEnd end;
    double deadline = now() + seconds;
    while (child.pid > 0) {
        int status = 0;
        rusage usage = {};
        pid_t done = wait4(child.pid, &status, WNOHANG, &usage);
        bool late = done == 0 && now() > deadline;
        if (late) {
            kill(child.pid, SIGKILL);
            done = wait4(child.pid, &status, 0, &usage);
        }
        if (done == child.pid) {
            end.seconds = now() - started;
            end.peakRssKb = usage.ru_maxrss;
            end.status = late                  ? -1
                         : WIFEXITED(status)   ? WEXITSTATUS(status)
                         : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                               : -1;
            child.pid = 0;
            break;
        }
        if (done < 0) break;
        pause(0.01);
    }
    return end;
}

// Writes a config for the dummy driver with a 1920 x 1080 virtual screen at depth 24 into the
// fresh temporary folder.
bool DummyXorg::start() {
    dir = makeTempDir();
    FILE* conf = fopen((dir + "/dummy.conf").c_str(), "w");
    if (!conf) return false;
    fputs("Section \"Device\"\n Identifier \"dummy\"\n Driver \"dummy\"\n VideoRam 64000\n"
          "EndSection\n"
          "Section \"Monitor\"\n Identifier \"monitor\"\n HorizSync 5.0-1000.0\n"
          " VertRefresh 5.0-200.0\nEndSection\n"
          "Section \"Screen\"\n Identifier \"screen\"\n Device \"dummy\"\n"
          " Monitor \"monitor\"\n DefaultDepth 24\n SubSection \"Display\"\n  Depth 24\n"
          "  Virtual 1920 1080\n EndSubSection\nEndSection\n",
          conf);
    fclose(conf);
    // sh redirects fd 3 to the file `display`, so -displayfd 3 writes the number there. exec gives
    // Xorg the shell's pid, so the destructor's SIGTERM reaches the server itself.
    server = startProgram({"/bin/sh", "-c",
                           "exec Xorg -displayfd 3 -config '" + dir +
                               "/dummy.conf' -noreset -nolisten tcp -logfile '" + dir +
                               "/xorg.log' 3>'" + dir + "/display'"},
                          dir, {});
    // Polls every 0.1 s, up to 200 times (20 s). The number is used only once the file ends in a
    // newline, which marks it complete.
    for (int i = 0; i < 200 && display.empty() && programRunning(server); i++) {
        std::string number = readFile(dir + "/display");
        if (!number.empty() && number.back() == '\n')
            display = ":" + number.substr(0, number.size() - 1);
        else
            usleep(100000);
    }
    return !display.empty();
}

// Sends SIGTERM, then gives up to 10 s before waitProgram sends SIGKILL. The folder with the
// config, log and display file is removed afterwards.
DummyXorg::~DummyXorg() {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitProgram(server, 10);
    }
    if (!dir.empty()) runCommand("rm -rf '" + dir + "'", "");
}
