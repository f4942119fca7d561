// SPDX-License-Identifier: MIT
// ffmpeg behind a pipe for pictures (or a hash file). Its messages are kept aside and the
// last one told when it fails.
#include "tools/capture/encoder.h"

#include "tools/capture/mux.h"
#include "tools/capture/outputs.h"
#include "tools/capture/parts.h"

#include "platform/readrest.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// This state is shared by encoderStart, encoderWrite and encoderFinish, so only one encoder or
// hash output runs at a time.
static pid_t encoderPid = 0;
static int encoderFd = -1;
// Hashes: written line by line with write(2), so a failed write shows at its frame.
static int hashFd = -1;
static bool hashTrailer = false;                         // a part: ends in "# digest HEX"
static unsigned long long hashDigest = linesDigestStart; // of the frame lines so far
static FILE* encoderLog = nullptr;                       // ffmpeg's messages
// The first reason kept stays. encoderFinish fills it from ffmpeg's log only while it is still
// empty.
static std::string failure;

// This is 64-bit FNV-1a over the R, G and B bytes of each pixel. Alpha is skipped, so frames that
// differ only in alpha hash alike.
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
    // The loop uses <= so that an empty last entry (a trailing colon) is also tried. "/a:" tries
    // "/a/ffmpeg" and then "/ffmpeg".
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
    // The path goes inside single quotes, with each quote turned into '\'' so the shell reads it
    // literally. The result is -1 when ffprobe can't start or prints no number.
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

double soundHeldLength(const std::string& path) {
    std::string command = "ffmpeg -nostdin -v quiet -i '";
    for (char c : path)
        command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // Only the first audio stream is copied to the null muxer. The last out_time_us of the
    // progress lines is the length the stream actually holds, and none or zero gives -1.
    command += "' -map 0:a:0 -c copy -f null -progress pipe:1 - 2>/dev/null";
    FILE* demuxer = popen(command.c_str(), "r");
    if (!demuxer) return -1;
    char line[256];
    long long micros = -1, value;
    while (fgets(line, sizeof line, demuxer))
        if (sscanf(line, "out_time_us=%lld", &value) == 1) micros = value;
    pclose(demuxer);
    return micros > 0 ? double(micros) / 1e6 : -1;
}

static std::vector<std::string> ffmpegArguments(const EncoderSettings& s) {
    char size[32], rate[48];
    snprintf(size, sizeof size, "%dx%d", s.width, s.height);
    snprintf(rate, sizeof rate, "%lld/%lld", (long long)s.rate.numerator,
             (long long)s.rate.denominator);
    // A descriptor of 0 or more sends output to that inherited descriptor as pipe:N; otherwise it
    // goes to the output path.
    const std::string output =
        s.descriptor >= 0 ? "pipe:" + std::to_string(s.descriptor) : s.output;
    // rgb0 reads four bytes per pixel and ignores the fourth, so the RGBA buffers can be piped as
    // they are.
    std::vector<std::string> args = {
        "ffmpeg",   "-nostdin", "-hide_banner", "-loglevel", "error",      "-y", "-f", "rawvideo",
        "-pix_fmt", "rgb0",     "-video_size",  size,        "-framerate", rate, "-i", "pipe:0"};
    const std::vector<std::string> format = outputFormat(s.kind).encoderArguments(s, output);
    args.insert(args.end(), format.begin(), format.end());
    return args;
}

static bool brokenPipe = false;

// Writes one line of the hash output whole; false with the reason kept on failure.
static bool hashLine(const std::string& line) {
    // Partial writes are continued and EINTR is retried. A write of 0 bytes counts as failure so
    // the loop cannot spin.
    for (size_t done = 0; done < line.size();) {
        ssize_t n = write(hashFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? strerror(errno) : "nothing written";
            brokenPipe = n < 0 && errno == EPIPE;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool encoderStart(const EncoderSettings& settings) {
    if (!outputFormat(settings.kind).needsEncoder()) {
        // Duplicating the descriptor lets encoderFinish close its own copy without closing the
        // caller's. There is no O_CREAT, so an output path must already exist.
        hashFd = settings.descriptor >= 0
                     ? fcntl(settings.descriptor, F_DUPFD_CLOEXEC, 0)
                     : open(settings.output.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (hashFd < 0) {
            failure = strerror(errno);
            return false;
        }
        hashTrailer = !settings.comment.empty();
        hashDigest = linesDigestStart;
        // A non-empty comment marks a part: it starts with a "# comment" line and gets a digest
        // trailer at the end.
        return !hashTrailer || hashLine("# " + settings.comment + "\n");
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = ffmpegArguments(settings);
    if (encoderLog) fclose(encoderLog);
    encoderLog = tmpfile();
    // The parent's pid is taken before the fork. If the capture dies before prctl takes effect,
    // the child sees a different parent and exits at once.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // ffmpeg gets its own process group, so signals sent to the capture's group do not reach
        // it. The parent sets the same group too, so it holds whichever side runs first.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL); // its file is of no use once the capture is gone
        if (getppid() != parent) _exit(137);
        dup2(fds[0], 0);
        if (encoderLog) dup2(fileno(encoderLog), 2);
        close(fds[0]);
        // The child must close the write end, or ffmpeg's stdin would never see end of file.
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
    // Later children, such as popen's shells, must not inherit the write end, or they would keep
    // ffmpeg's input open.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // A dead ffmpeg must turn writes into errors, not kill the capture.
    signal(SIGPIPE, SIG_IGN);
    encoderPid = pid;
    encoderFd = fds[1];
    return true;
}

std::string encoderFailure() {
    return failure;
}

bool encoderBrokenPipe() {
    return brokenPipe;
}

bool encoderWrite(const unsigned char* rgba, size_t bytes) {
    if (hashFd >= 0) {
        char line[24];
        // Each frame becomes 16 hex digits and a newline. Those same bytes feed the digest and are
        // written out.
        int length = snprintf(line, sizeof line, "%016llx\n", frameHash(rgba, bytes / 4));
        linesDigest(line, size_t(length), &hashDigest);
        return hashLine(std::string(line, size_t(length)));
    }
    while (bytes > 0) {
        ssize_t n = write(encoderFd, rgba, bytes);
        if (n < 0 && errno == EINTR) continue;
        // Pipe failures leave failure empty, so encoderFinish takes the reason from ffmpeg's log
        // instead.
        if (n <= 0) return false;
        rgba += n;
        bytes -= size_t(n);
    }
    return true;
}

bool encoderFinish() {
    if (hashFd >= 0) {
        bool ok = failure.empty();
        // An earlier failure skips the trailer, but the descriptor is still closed. linesDigest
        // with no input returns the digest of the lines so far as text.
        if (ok && hashTrailer) ok = hashLine("# digest " + linesDigest("", 0, &hashDigest) + "\n");
        bool closed = close(hashFd) == 0;
        if (!closed && ok) failure = strerror(errno);
        hashFd = -1;
        return ok && closed;
    }
    // Closing the write end gives ffmpeg end of file. This must come before waitpid, or both
    // processes would wait forever.
    if (encoderFd >= 0) close(encoderFd);
    encoderFd = -1;
    int status = 0;
    pid_t waited;
    // Without a started encoder (pid 0) the wait is skipped, so the result is false.
    do
        waited = encoderPid > 0 ? waitpid(encoderPid, &status, 0) : -1;
    while (waited < 0 && errno == EINTR);
    bool finished = waited == encoderPid && encoderPid > 0;
    encoderPid = 0;
    finished = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Only the last message of ffmpeg's log is kept. brokenPipe is then set from the log's text.
    if (!finished && failure.empty() && encoderLog) {
        std::string text;
        rewind(encoderLog);
        readRest(encoderLog, &text);
        std::string message = lastMessage(text);
        if (!message.empty()) failure = "ffmpeg: " + message;
        brokenPipe = text.find("Broken pipe") != std::string::npos;
    }
    if (encoderLog) fclose(encoderLog);
    encoderLog = nullptr;
    return finished;
}
