// SPDX-License-Identifier: MIT
// The finished outputs of the capture: an MP4 made of encoded pictures and the sound muxed
// once, and the join of part files into the file the user named.
#pragma once
#include "tools/capture/encoder.h"
#include "tools/capture/outputpath.h"
#include "tools/capture/parts.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the MP4 of `target` from the video-only files `videos` (in order) holding
// `frames` pictures from show frame `firstFrame` at `rate`, and the soundtrack under
// them. A file target gets its temporary file filled (outputCommit moves it in); a device
// or descriptor gets a finished file copied to it, so a pipe carries the same exact file.
// False with the reason in `why`; *brokenPipe when the reader of a pipe had gone.
bool writeVideo(const std::vector<std::string>& videos, const std::string& soundtrack,
                int64_t firstFrame, int64_t frames, FrameRate rate, const OutputTarget& target,
                std::string* why, bool* brokenPipe);

// Writes the MP4 part of `target` from the video-only file `pictures`: its packets copied
// as they are, with `description` and the digest of those packets as its comment tag
// (tools/capture/parts). Failures as writeVideo's.
bool writePart(const std::string& pictures, const std::string& description,
               const OutputTarget& target, std::string* why, bool* brokenPipe);

// Frames of a --frames capture on disk: removes the temporary file ffmpeg leaves of a frame
// it could not finish and returns how many of the `handed` frames from `first` exist.
int64_t settleFrameFiles(const std::string& folder, int64_t first, int64_t handed);
