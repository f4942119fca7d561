// SPDX-License-Identifier: MIT
// Muxing by ffmpeg, in a child whose messages go to an unnamed temporary file, so that a
// failure is told in one line and a success says nothing.
#include "tools/capture/mux.h"

#include "tools/capture/parts.h"

#include "platform/readrest.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

int64_t frameSample(int64_t frame, FrameRate rate) {
    // frame x den x 44100 / num, rounded half up; exact in 64 bits for any show length.
    __int128 scaled = __int128(frame) * rate.denominator * muxSampleRate;
    return int64_t((2 * scaled + rate.numerator) / (2 * rate.numerator));
}

std::string lastMessage(const std::string& text) {
    std::string last;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line.find("Last message repeated") == std::string::npos)
            last = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        at = end + 1;
    }
    return last;
}

bool runFfmpeg(const std::vector<std::string>& args, std::string* why) {
    FILE* log = tmpfile();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        if (log) fclose(log);
        *why = std::string("cannot start ffmpeg: ") + strerror(errno);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);                    // a Ctrl-C is the capture's to handle, not ffmpeg's
        prctl(PR_SET_PDEATHSIG, SIGKILL); // its file is of no use once the capture is gone
        if (getppid() != parent) _exit(137);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        if (log) dup2(fileno(log), 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        std::string text;
        if (log) {
            rewind(log);
            readRest(log, &text);
        }
        *why = lastMessage(text);
        if (why->empty())
            *why = WIFSIGNALED(status)
                       ? "ffmpeg ended by signal " + std::to_string(WTERMSIG(status))
                       : "ffmpeg failed";
    }
    if (log) fclose(log);
    return ok;
}

bool muxVideo(const MuxSettings& s, std::string* why) {
    const int64_t start = frameSample(s.firstFrame, s.rate);
    const int64_t length = frameSample(s.firstFrame + s.frames, s.rate) - start;
    std::vector<std::string> args = {"ffmpeg",    "-nostdin", "-hide_banner",
                                     "-loglevel", "error",    "-y"};
    if (s.videos.size() == 1) {
        args.insert(args.end(), {"-i", s.videos[0]});
    } else {
        const std::string& list = s.list;
        FILE* file = fopen(list.c_str(), "w");
        if (!file) {
            *why = "cannot write " + list + ": " + strerror(errno);
            return false;
        }
        const int count = int(s.videos.size());
        for (int k = 1; k <= count; k++) {
            std::string quoted;
            for (char c : s.videos[size_t(k - 1)])
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            // Each part's length told in frames, not taken from its file (whose length is
            // kept in milliseconds, a fraction of a frame off).
            int64_t from, to;
            partRange(s.firstFrame, s.firstFrame + s.frames, k, count, &from, &to);
            fprintf(file, "file '%s'\nduration %.9f\n", quoted.c_str(),
                    double(to - from) * double(s.rate.denominator) / double(s.rate.numerator));
        }
        if (fclose(file) != 0) {
            *why = "cannot write " + list + ": " + strerror(errno);
            return false;
        }
        args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", list});
    }
    // Samples are counted from the first decoded one (the timestamps of a stream may start
    // later), cut to the pictures' length and padded with silence past the music's end.
    std::string filter = "aresample=" + std::to_string(muxSampleRate) +
                         ",asetpts=N/SR/TB,atrim=start_sample=" + std::to_string(start) +
                         ":end_sample=" + std::to_string(start + length) +
                         ",asetpts=PTS-STARTPTS,apad=whole_len=" + std::to_string(length) +
                         ",atrim=end_sample=" + std::to_string(length);
    args.insert(args.end(),
                {"-i", s.soundtrack, "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-af",
                 filter, "-c:a", "aac", "-b:a", "192k", "-ar", std::to_string(muxSampleRate),
                 // Edit lists in the audio's own time units: the length is exact to the sample.
                 "-movie_timescale", std::to_string(muxSampleRate), "-movflags", "+faststart", "-f",
                 "mp4", s.output});
    return runFfmpeg(args, why);
}

bool copyToDescriptor(const std::string& path, int fd) {
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char block[1 << 16];
    ssize_t n;
    bool ok = true;
    while (ok && (n = read(in, block, sizeof block)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, block + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    int error = errno;
    close(in);
    errno = error;
    return ok;
}
