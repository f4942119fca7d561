// SPDX-License-Identifier: MIT
// The capture's output formats, one implementation of one interface each: the name its
// output must bear, what ffmpeg is told, how a capture splits into parts and joins again,
// the room it takes on disk and what an interrupted capture leaves.
#pragma once
#include "tools/capture/encoder.h"
#include "tools/capture/outputpath.h"
#include "tools/capture/parts.h"

#include <cstdint>
#include <string>
#include <vector>

// What an interrupted capture leaves of the frames written before the interrupt.
enum InterruptKeeps {
    keepsNothing,       // the output is removed
    keepsFramesWritten, // the files of the frames written stay where they are
    keepsFinishedFile,  // the frames written are finished into the named file
};

class OutputFormat {
  public:
    virtual ~OutputFormat() = default;
    virtual EncoderKind kind() const = 0;
    // The option naming the output on the command line ("--output", "--frames", ...).
    virtual const char* option() const = 0;
    // The output is a folder of files rather than one file.
    virtual bool isFolder() const { return false; }
    // Written through ffmpeg (every format but hashes).
    virtual bool needsEncoder() const { return true; }
    // Takes --preset (x264's speed), even frame sizes (4:2:0) and the soundtrack.
    virtual bool isVideo() const { return false; }
    // Empty when a regular file named `given` suits this format, else the refusal.
    virtual std::string nameRefusal(const std::string& given) const;
    // ffmpeg's arguments after its raw-video input ("-i pipe:0"), writing to `output`
    // (a file, "pipe:N" for an inherited descriptor, or the folder); none for hashes.
    virtual std::vector<std::string> encoderArguments(const EncoderSettings& settings,
                                                      const std::string& output) const = 0;
    // Rendered in parts by --jobs and --part; joined from part files by --join.
    virtual bool splits() const { return true; }
    virtual bool joins() const { return true; }
    // The file part K of --jobs writes, made from its scratch name; empty when the parts
    // write into the output itself (a folder of frames).
    virtual std::string partFile(const std::string& scratch) const { return scratch; }
    // A part's description goes in once its pictures are known (an MP4's tag), rather
    // than at the start of the file by the encoder (hashes).
    virtual bool describedAfterPictures() const { return false; }
    // Joins the part files `ordered`, as partsCheck gives them, into `target`. False with
    // the reason in `why`; *brokenPipe when the reader of a pipe had gone.
    virtual bool join(const std::vector<std::string>& ordered, const PartInfo& whole,
                      const std::string& soundtrack, const OutputTarget& target, std::string* why,
                      bool* brokenPipe) const;
    // The bytes `frames` frames of width x height take on disk at their largest (an
    // estimate from captures of the show); `preset` as given ("" for the default),
    // `jobs` the processes of --jobs.
    virtual int64_t estimateBytes(int width, int height, int64_t frames, FrameRate rate,
                                  const std::string& preset, int jobs) const = 0;
    // The free space of the output's file system is checked before drawing (for a
    // device, only where scratch files are written on the way).
    virtual bool checksFreeSpace(OutputPlace place) const { return place != placeDevice; }
    virtual InterruptKeeps interruptKeeps() const { return keepsNothing; }
    // How many of the `handed` frames from show frame `first` are on disk at `path` once
    // the encoder has ended (a failed write may leave fewer); what is left half-written
    // is removed.
    virtual int64_t framesKept(const std::string& path, int64_t first, int64_t handed) const {
        (void)path, (void)first;
        return handed;
    }
};

// The format of each kind; every EncoderKind has one.
const OutputFormat& outputFormat(EncoderKind kind);
