// ffmpeg behind a pipe. The audio is read by ffmpeg from the soundtrack file itself and
// trimmed to the stretch, so the music under each picture is the music of its time.
#include "tools/capture/encoder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static pid_t encoderPid = 0;
static int encoderFd = -1;
static FILE* hashFile = nullptr;
static std::string hashPath;

unsigned long long frameHash(const unsigned char* rgba, size_t pixels) {
    unsigned long long hash = 14695981039346656037ull;
    for (size_t i = 0; i < pixels; i++, rgba += 4)
        for (int c = 0; c < 3; c++)
            hash = (hash ^ rgba[c]) * 1099511628211ull;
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

bool knownPreset(const std::string& name) {
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
                               "slow", "slower", "veryslow", "placebo"})
        if (name == preset) return true;
    return false;
}

double soundLength(const std::string& path) {
    std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '";
    for (char c : path)
        command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' 2>/dev/null";
    FILE* probe = popen(command.c_str(), "r");
    if (!probe) return -1;
    double seconds = -1;
    if (fscanf(probe, "%lf", &seconds) != 1) seconds = -1;
    pclose(probe);
    return seconds;
}

static std::vector<std::string> ffmpegArguments(const EncoderSettings& s) {
    char size[32], rate[48], seconds[32], trim[96], first[32];
    snprintf(size, sizeof size, "%dx%d", s.width, s.height);
    snprintf(rate, sizeof rate, "%lld/%lld", (long long)s.rate.numerator,
             (long long)s.rate.denominator);
    snprintf(seconds, sizeof seconds, "%.6f", s.seconds);
    // Sample-exact cut from the decoded start of the file; silence after its end.
    snprintf(trim, sizeof trim, "atrim=start=%.9f,asetpts=PTS-STARTPTS,apad", s.audioStart);
    snprintf(first, sizeof first, "%lld", (long long)s.firstFrame);
    const std::string output =
        s.descriptor >= 0 ? "pipe:" + std::to_string(s.descriptor) : s.output;
    std::vector<std::string> args = {
        "ffmpeg",   "-nostdin", "-hide_banner", "-loglevel", "error",      "-y", "-f", "rawvideo",
        "-pix_fmt", "rgb0",     "-video_size",  size,        "-framerate", rate, "-i", "pipe:0"};
    switch (s.kind) {
    case encoderVideo:
        args.insert(args.end(),
                    {"-i",       s.soundtrack, "-map",    "0:v:0",     "-map",     "1:a:0", "-vf",
                     "vflip",    "-c:v",       "libx264", "-preset",   s.preset,   "-crf",  "18",
                     "-pix_fmt", "yuv420p",    "-af",     trim,        "-c:a",     "aac",   "-b:a",
                     "192k",     "-t",         seconds,   "-shortest", "-movflags"});
        // A device cannot be read back to move the index to the front.
        args.insert(args.end(),
                    {s.device ? "frag_keyframe+empty_moov" : "+faststart", "-f", "mp4", output});
        break;
    case encoderFrames:
        args.insert(args.end(),
                    {"-vf", "vflip", "-pix_fmt", "rgb24", "-f", "image2", "-atomic_writing", "1",
                     "-start_number", first, s.output + "/frame%06d.png"});
        break;
    case encoderImage:
        args.insert(args.end(), {"-vf", "vflip", "-pix_fmt", "rgb24", "-frames:v", "1", "-f",
                                 "image2", "-c:v", "png", "-update", "1", output});
        break;
    case encoderHashes:
        break;
    }
    return args;
}

bool encoderStart(const EncoderSettings& settings) {
    if (settings.kind == encoderHashes) {
        hashPath = settings.output;
        int fd = settings.descriptor >= 0 ? dup(settings.descriptor)
                                          : open(settings.output.c_str(), O_WRONLY | O_TRUNC);
        hashFile = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (!hashFile) return false;
        setvbuf(hashFile, nullptr, _IOLBF, 0); // a failed write shows at its frame
        return true;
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
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // A dead ffmpeg must turn writes into errors, not kill the capture.
    signal(SIGPIPE, SIG_IGN);
    encoderPid = pid;
    encoderFd = fds[1];
    return true;
}

bool encoderWrite(const unsigned char* rgba, size_t bytes) {
    if (hashFile) {
        if (fprintf(hashFile, "%016llx\n", frameHash(rgba, bytes / 4)) > 0) return true;
        fprintf(stderr, "signalred-capture: cannot write %s: %s\n", hashPath.c_str(),
                strerror(errno));
        return false;
    }
    while (bytes > 0) {
        ssize_t n = write(encoderFd, rgba, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rgba += n;
        bytes -= size_t(n);
    }
    return true;
}

bool encoderFinish() {
    if (hashFile) {
        bool flushed = fflush(hashFile) == 0;
        if (!flushed)
            fprintf(stderr, "signalred-capture: cannot write %s: %s\n", hashPath.c_str(),
                    strerror(errno));
        bool closed = fclose(hashFile) == 0;
        hashFile = nullptr;
        return flushed && closed;
    }
    if (encoderFd >= 0) close(encoderFd);
    encoderFd = -1;
    int status = 0;
    pid_t waited;
    do
        waited = encoderPid > 0 ? waitpid(encoderPid, &status, 0) : -1;
    while (waited < 0 && errno == EINTR);
    bool finished = waited == encoderPid && encoderPid > 0;
    encoderPid = 0;
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
