// ffmpeg behind a pipe. The audio is read by ffmpeg from the soundtrack file itself,
// so video and audio both start at the show's time 0.
#include "tools/capture/encoder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static pid_t encoderPid = 0;
static int encoderFd = -1;
static FILE* hashFile = nullptr;

unsigned long long frameHash(const unsigned char* bytes, size_t count) {
    unsigned long long hash = 14695981039346656037ull;
    for (size_t i = 0; i < count; i++)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

bool encoderAvailable() {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

static std::vector<std::string> ffmpegArguments(const EncoderSettings& s) {
    char size[32], rate[48], seconds[32];
    snprintf(size, sizeof size, "%dx%d", s.width, s.height);
    snprintf(rate, sizeof rate, "%lld/%lld", (long long)s.rate.numerator,
             (long long)s.rate.denominator);
    snprintf(seconds, sizeof seconds, "%.6f", s.seconds);
    std::vector<std::string> args = {
        "ffmpeg",   "-nostdin", "-hide_banner", "-loglevel", "error",      "-y", "-f", "rawvideo",
        "-pix_fmt", "rgb24",    "-video_size",  size,        "-framerate", rate, "-i", "pipe:0"};
    switch (s.kind) {
    case encoderVideo:
        args.insert(args.end(),
                    {"-i",       s.soundtrack, "-map",      "0:v:0",      "-map",   "1:a:0", "-vf",
                     "vflip",    "-c:v",       "libx264",   "-preset",    s.preset, "-crf",  "18",
                     "-pix_fmt", "yuv420p",    "-c:a",      "aac",        "-b:a",   "192k",  "-t",
                     seconds,    "-shortest",  "-movflags", "+faststart", s.output});
        break;
    case encoderFrames:
        args.insert(args.end(), {"-vf", "vflip", s.output + "/frame%06d.png"});
        break;
    case encoderImage:
        args.insert(args.end(), {"-vf", "vflip", "-frames:v", "1", "-update", "1", s.output});
        break;
    case encoderHashes:
        break;
    }
    return args;
}

bool encoderStart(const EncoderSettings& settings) {
    if (settings.kind == encoderHashes) {
        hashFile = fopen(settings.output.c_str(), "w");
        return hashFile != nullptr;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = ffmpegArguments(settings);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    close(fds[0]);
    // A dead ffmpeg must turn writes into errors, not kill the capture.
    signal(SIGPIPE, SIG_IGN);
    encoderPid = pid;
    encoderFd = fds[1];
    return true;
}

bool encoderWrite(const unsigned char* rgb, size_t bytes) {
    if (hashFile) return fprintf(hashFile, "%016llx\n", frameHash(rgb, bytes)) > 0;
    while (bytes > 0) {
        ssize_t n = write(encoderFd, rgb, bytes);
        if (n <= 0) return false;
        rgb += n;
        bytes -= size_t(n);
    }
    return true;
}

bool encoderFinish() {
    if (hashFile) {
        bool closed = fclose(hashFile) == 0;
        hashFile = nullptr;
        return closed;
    }
    if (encoderFd >= 0) close(encoderFd);
    encoderFd = -1;
    int status = 0;
    bool finished = encoderPid > 0 && waitpid(encoderPid, &status, 0) == encoderPid;
    encoderPid = 0;
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
