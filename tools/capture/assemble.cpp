// SPDX-License-Identifier: MIT
// Final MP4s and joins. Every path here ends in the target prepared by outputpath, so what
// the user named is replaced only when it is complete.
#include "tools/capture/assemble.h"

#include "tools/capture/mux.h"
#include "tools/capture/parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Writes `bytes` to the target's device or descriptor.
static bool writeToDevice(const OutputTarget& target, const std::string& file, std::string* why,
                          bool* brokenPipe) {
    // A given descriptor is used as it is and left open. Otherwise the path is opened for writing
    // without O_CREAT, so it must already exist, and it is closed again here.
    int fd = target.descriptor >= 0 ? target.descriptor
                                    : open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool ok = fd >= 0 && copyToDescriptor(file, fd);
    // errno is taken before close can change it; when open failed, it is open's error.
    int error = errno;
    if (fd >= 0 && target.descriptor < 0) close(fd);
    if (!ok) {
        *why = strerror(error);
        *brokenPipe = error == EPIPE;
    }
    return ok;
}

bool writeVideo(const std::vector<std::string>& videos, const std::string& soundtrack,
                int64_t firstFrame, int64_t frames, FrameRate rate, const OutputTarget& target,
                std::string* why, bool* brokenPipe) {
    MuxSettings mux;
    mux.videos = videos;
    mux.soundtrack = soundtrack;
    mux.firstFrame = firstFrame;
    mux.frames = frames;
    mux.rate = rate;
    std::string list;
    // Only a join of several video files needs a list file, and it is removed again at the end
    // whatever the outcome.
    if (videos.size() > 1) {
        if (!outputScratch(target, "list", &list, why)) return false;
        mux.list = list;
    }
    bool ok;
    // A file target is muxed straight into its temporary file. Other targets get a scratch MP4
    // that is copied out and then removed, whether or not the copy succeeded.
    if (target.place == placeFile) {
        mux.output = target.temp;
        ok = muxVideo(mux, why);
    } else {
        std::string file;
        ok = outputScratch(target, "mp4", &file, why);
        if (ok) {
            mux.output = file;
            ok = muxVideo(mux, why) && writeToDevice(target, file, why, brokenPipe);
            outputScratchRemove(file);
        }
    }
    if (!list.empty()) outputScratchRemove(list);
    return ok;
}

bool writePart(const std::string& pictures, const std::string& description,
               const OutputTarget& target, std::string* why, bool* brokenPipe) {
    // An empty digest means the pictures could not be read back, and nothing is written.
    const std::string digest = videoStreamDigest(pictures);
    if (digest.empty()) {
        *why = "cannot read back the pictures just encoded";
        return false;
    }
    std::string file = target.temp;
    // file starts as the temporary file; only targets that are not files switch to a scratch MP4.
    if (target.place != placeFile && !outputScratch(target, "mp4", &file, why)) return false;
    // -map 0:v:0 takes the first video stream, and -c copy keeps its packets unchanged, so the
    // digest in the comment still describes them; -y overwrites an existing file.
    bool ok = runFfmpeg({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                         pictures, "-map", "0:v:0", "-c", "copy", "-metadata",
                         "comment=" + description + " digest " + digest, "-f", "mp4", file},
                        why);
    if (target.place != placeFile) {
        ok = ok && writeToDevice(target, file, why, brokenPipe);
        outputScratchRemove(file);
    }
    return ok;
}

int64_t settleFrameFiles(const std::string& folder, int64_t first, int64_t handed) {
    int64_t count = 0;
    char name[64];
    // The loop goes one frame past the handed ones only to remove that frame's leftover .tmp;
    // counting stops before it. With first 10 and handed 3, frames 10 to 13 are cleaned and frames
    // 10, 11 and 12 are counted.
    for (int64_t n = first; n <= first + handed; n++) {
        snprintf(name, sizeof name, "/frame%06lld.png", (long long)n);
        std::string path = folder + name;
        unlink((path + ".tmp").c_str()); // ffmpeg's own, of a frame it could not finish
        if (n < first + handed && access(path.c_str(), F_OK) == 0) count++;
    }
    return count;
}
