// SPDX-License-Identifier: MIT
// The processes of --jobs: fork and exec of this very program, a queue bounded by the
// machine, a poll for their ends, and signals passed on so that an interrupted capture
// stops every part.
#include "tools/capture/jobs.h"

#include "platform/readrest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The last non-empty line of the file at `path`.
static std::string lastLineOf(const std::string& path) {
    std::string text;
    if (FILE* file = fopen(path.c_str(), "r")) {
        readRest(file, &text);
        fclose(file);
    }
    size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) return "";
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// MemAvailable of /proc/meminfo in bytes; -1 when it cannot be read.
static int64_t memoryAvailable() {
    FILE* file = fopen("/proc/meminfo", "r");
    if (!file) return -1;
    char line[256];
    long long kb = -1;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    fclose(file);
    return kb < 0 ? -1 : int64_t(kb) * 1024;
}

int64_t partMemory(int width, int height, bool encodes) {
    const int64_t pixels = int64_t(width) * height;
    // Private memory at its peak (Private_Clean + Private_Dirty of smaps_rollup; the
    // libraries' shared pages are counted once for all parts), measured at 32x24 and
    // 1440x1080 over units 20 to 21: the tool 33 MB plus 32 bytes a pixel (colour and depth
    // buffers, three read-back frames, llvmpipe's tiles), ffmpeg with x264 9 MB plus 57
    // bytes a pixel (its look-ahead frames); rounded up here.
    int64_t bytes = (int64_t(40) << 20) + 36 * pixels;
    if (encodes) bytes += (int64_t(12) << 20) + 64 * pixels;
    return bytes;
}

int jobsCeiling(int64_t partBytes, std::string* why) {
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    int ceiling = int(std::min(2 * cores, 1000L));
    char text[200];
    snprintf(text, sizeof text, "twice the %ld cores", cores);
    *why = text;
    const int64_t available = memoryAvailable();
    if (available > 0 && partBytes > 0) {
        const int64_t fit = std::max<int64_t>(1, available * 8 / 10 / partBytes);
        if (fit < ceiling) {
            ceiling = int(fit);
            snprintf(text, sizeof text, "%.1f GB of free memory at about %lld MB a part",
                     double(available) / 1e9, (long long)(partBytes >> 20));
            *why = text;
        }
    }
    return ceiling;
}

// Starts this program with `arguments`, its standard error in `log`; -1 when fork fails.
static pid_t startPart(const char* self, const std::vector<std::string>& arguments,
                       const std::string& log) {
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Dies with the capture that started it, even by SIGKILL; its own ffmpeg dies with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(137); // the parent ended before the line above
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) dup2(fd, 2);
    std::vector<char*> argv = {const_cast<char*>(self)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
}

bool runProcesses(const std::vector<std::vector<std::string>>& arguments,
                  const std::vector<std::string>& logs, int atOnce, volatile sig_atomic_t* stop,
                  std::string* why) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        *why = std::string("cannot find this program: ") + strerror(errno);
        return false;
    }
    self[length] = 0;
    const size_t count = arguments.size();
    const std::string ofCount = " of " + std::to_string(count);
    std::vector<pid_t> pids(count, 0); // 0 not started, -1 ended
    size_t next = 0, running = 0;
    bool ok = true;
    int passOn = 0;        // the signal passed on to every running part once it is set
    bool passedOn = false; // and sent
    for (;;) {
        if (*stop && !passOn) passOn = *stop;
        if (passOn && !passedOn) {
            for (pid_t pid : pids)
                if (pid > 0) kill(pid, passOn);
            passedOn = true;
        }
        while (!passOn && ok && next < count && running < size_t(std::max(1, atOnce))) {
            pid_t pid = startPart(self, arguments[next], logs[next]);
            if (pid < 0) {
                *why = std::string("cannot start a part: ") + strerror(errno);
                ok = false;
                passOn = SIGTERM; // a failed part makes the others of no use
                break;
            }
            pids[next++] = pid;
            running++;
        }
        if (running == 0 && (passOn || !ok || next == count)) break;
        int status = 0;
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended <= 0) {
            usleep(20000);
            continue;
        }
        for (size_t i = 0; i < count; i++) {
            if (pids[i] != ended) continue;
            pids[i] = -1;
            running--;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
            // Parts that end by the signal passed on to them only follow the first failure.
            const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            const bool followed =
                passOn &&
                (signal == passOn || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + passOn));
            if (ok && !followed) {
                *why = "part " + std::to_string(i + 1) + ofCount +
                       (signal ? " was killed by signal " + std::to_string(signal) + " (" +
                                     strsignal(signal) + ")"
                               : " failed: " + lastLineOf(logs[i]));
            }
            if (ok && !(followed && *stop)) ok = false;
            if (!passOn) passOn = SIGTERM;
            break;
        }
    }
    return ok && !passOn;
}
