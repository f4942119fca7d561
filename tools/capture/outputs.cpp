// SPDX-License-Identifier: MIT
// The four output formats: an MP4, numbered PNG frames in a folder, one PNG of a single
// frame, and a list of frame hashes.
#include "tools/capture/outputs.h"

#include "tools/capture/assemble.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// True when `text` ends in `suffix` (lower case), whatever the case of `text`.
static bool endsWith(std::string text, const std::string& suffix) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string OutputFormat::nameRefusal(const std::string&) const {
    return "";
}

bool OutputFormat::join(const std::vector<std::string>&, const PartInfo&, const std::string&,
                        const OutputTarget&, std::string* why, bool*) const {
    *why = std::string("a capture with ") + option() + " is not joined from parts";
    return false;
}

namespace {

// One MP4: H.264 pictures encoded first, the sound muxed once they are known
// (tools/capture/assemble); an interrupted capture finishes the frames written.
class VideoFormat : public OutputFormat {
  public:
    EncoderKind kind() const override { return encoderVideo; }
    const char* option() const override { return "--output"; }
    bool isVideo() const override { return true; }
    std::string nameRefusal(const std::string& given) const override {
        if (endsWith(given, ".mp4")) return "";
        return "--output " + given +
               ": an MP4 is written to a name ending in .mp4 (a PNG of one frame needs --at)";
    }
    std::vector<std::string> encoderArguments(const EncoderSettings& s,
                                              const std::string& output) const override {
        // The pictures alone: the sound is added once all of them are known.
        std::vector<std::string> args = {"-vf",      "vflip",   "-c:v", "libx264",
                                         "-preset",  s.preset,  "-crf", "18",
                                         "-pix_fmt", "yuv420p", "-an"};
        if (!s.comment.empty()) args.insert(args.end(), {"-metadata", "comment=" + s.comment});
        args.insert(args.end(), {"-f", "mp4", output});
        return args;
    }
    // A part's own name check wants the extension.
    std::string partFile(const std::string& scratch) const override { return scratch + ".mp4"; }
    bool describedAfterPictures() const override { return true; }
    bool join(const std::vector<std::string>& ordered, const PartInfo& whole,
              const std::string& soundtrack, const OutputTarget& target, std::string* why,
              bool* brokenPipe) const override {
        return writeVideo(ordered, soundtrack, whole.first, whole.last - whole.first, whole.rate,
                          target, why, brokenPipe);
    }
    // The pictures are held twice while the sound is added (the pictures alone, then the
    // finished file), at about 0.08 bytes a pixel a frame with x264's ultrafast preset
    // (0.05 with a slower one), and 24 kB a second of AAC.
    int64_t estimateBytes(int width, int height, int64_t frames, FrameRate rate,
                          const std::string& preset, int) const override {
        const double pixels = double(width) * height;
        const double perPixel = preset.empty() || preset == "ultrafast" ? 0.08 : 0.05;
        return int64_t(2 * perPixel * pixels * double(frames) + 24000.0 * double(frames) *
                                                                    double(rate.denominator) /
                                                                    double(rate.numerator));
    }
    // Scratch files beside the output, or in TMPDIR for a device.
    bool checksFreeSpace(OutputPlace) const override { return true; }
    InterruptKeeps interruptKeeps() const override { return keepsFinishedFile; }
};

// Numbered PNG files in a folder; the parts of --jobs write into the same folder.
class FramesFormat : public OutputFormat {
  public:
    EncoderKind kind() const override { return encoderFrames; }
    const char* option() const override { return "--frames"; }
    bool isFolder() const override { return true; }
    std::vector<std::string> encoderArguments(const EncoderSettings& s,
                                              const std::string&) const override {
        return {"-vf",
                "vflip",
                "-pix_fmt",
                "rgb24",
                "-f",
                "image2",
                "-atomic_writing",
                "1",
                "-start_number",
                std::to_string(s.firstFrame),
                s.output + "/frame%06d.png"};
    }
    bool joins() const override { return false; }
    std::string partFile(const std::string&) const override { return ""; }
    // About 0.5 bytes a pixel a frame; the frames themselves are the output.
    int64_t estimateBytes(int width, int height, int64_t frames, FrameRate, const std::string&,
                          int) const override {
        return int64_t(0.5 * double(width) * height * double(frames));
    }
    InterruptKeeps interruptKeeps() const override { return keepsFramesWritten; }
    int64_t framesKept(const std::string& path, int64_t first, int64_t handed) const override {
        return settleFrameFiles(path, first, handed);
    }
};

// One PNG of the single frame --at asks for.
class ImageFormat : public OutputFormat {
  public:
    EncoderKind kind() const override { return encoderImage; }
    const char* option() const override { return "--output"; }
    std::string nameRefusal(const std::string& given) const override {
        if (endsWith(given, ".png")) return "";
        return "--output " + given + ": --at writes a PNG, to a name ending in .png";
    }
    std::vector<std::string> encoderArguments(const EncoderSettings&,
                                              const std::string& output) const override {
        return {"-vf",    "vflip", "-pix_fmt", "rgb24",   "-frames:v", "1",   "-f",
                "image2", "-c:v",  "png",      "-update", "1",         output};
    }
    bool splits() const override { return false; }
    bool joins() const override { return false; }
    int64_t estimateBytes(int width, int height, int64_t, FrameRate, const std::string&,
                          int) const override {
        return int64_t(0.5 * double(width) * height);
    }
};

// One line a frame, written without ffmpeg; a part carries its description in "# " lines.
class HashesFormat : public OutputFormat {
  public:
    EncoderKind kind() const override { return encoderHashes; }
    const char* option() const override { return "--hashes"; }
    bool needsEncoder() const override { return false; }
    std::vector<std::string> encoderArguments(const EncoderSettings&,
                                              const std::string&) const override {
        return {};
    }
    bool join(const std::vector<std::string>& ordered, const PartInfo&, const std::string&,
              const OutputTarget& target, std::string* why, bool* brokenPipe) const override {
        std::string lines;
        for (const std::string& part : ordered)
            if (!partHashes(part, &lines)) {
                *why = "cannot read " + part;
                return false;
            }
        const std::string& file = target.place == placeFile ? target.temp : target.path;
        int fd = target.descriptor >= 0
                     ? target.descriptor
                     : open(file.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        bool ok = fd >= 0;
        for (size_t done = 0; ok && done < lines.size();) {
            ssize_t n = write(fd, lines.data() + done, lines.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += size_t(n);
        }
        int error = errno;
        if (fd >= 0 && target.descriptor < 0 && close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            *why = strerror(error);
            *brokenPipe = error == EPIPE;
        }
        return ok;
    }
    // 17 bytes a line; --jobs holds its parts beside the output.
    int64_t estimateBytes(int, int, int64_t frames, FrameRate, const std::string&,
                          int jobs) const override {
        return int64_t(17.0 * double(frames) * (jobs > 1 ? 2 : 1));
    }
};

} // namespace

const OutputFormat& outputFormat(EncoderKind kind) {
    static const VideoFormat video;
    static const FramesFormat frames;
    static const ImageFormat image;
    static const HashesFormat hashes;
    switch (kind) {
    case encoderFrames:
        return frames;
    case encoderImage:
        return image;
    case encoderHashes:
        return hashes;
    case encoderVideo:
        break;
    }
    return video;
}
