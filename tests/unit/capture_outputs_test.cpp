// SPDX-License-Identifier: MIT
// The capture's output formats: the name each output must bear, what ffmpeg is told,
// how a capture of each splits and joins, the room it asks for and what an interrupt
// leaves.
#include "tools/capture/outputs.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Argument lists compare element by element, so their order is part of each expectation.
typedef std::vector<std::string> Args;

// An empty refusal means the name is accepted. The cases expect the extension to match regardless
// of case (SHOW.MP4, frame.Png) and a dot in a folder name not to count. A bare "mp4" is refused,
// and hash and frame outputs accept names of any ending.
TEST(CaptureOutputs, NameRules) {
    struct Case {
        EncoderKind kind;
        const char* given;
        std::string refusal;
    } cases[] = {
        {encoderVideo, "show.mp4", ""},
        {encoderVideo, "SHOW.MP4", ""},
        {encoderVideo, "/tmp/a.b/show.mp4", ""},
        {encoderVideo, "x.png",
         "--output x.png: an MP4 is written to a name ending in .mp4 (a PNG of one frame needs "
         "--at)"},
        {encoderVideo, "mp4",
         "--output mp4: an MP4 is written to a name ending in .mp4 (a PNG of "
         "one frame needs --at)"},
        {encoderImage, "frame.png", ""},
        {encoderImage, "frame.Png", ""},
        {encoderImage, "x.mp4", "--output x.mp4: --at writes a PNG, to a name ending in .png"},
        {encoderHashes, "anything.mp4", ""},
        {encoderFrames, "folder.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputFormat(c.kind).nameRefusal(c.given), c.refusal) << c.given;
}

// One row per kind: the option that names its output, and whether it writes a folder, needs an
// encoder and is a video.
TEST(CaptureOutputs, EachKindIsItsOwnFormat) {
    struct Case {
        EncoderKind kind;
        const char* option;
        bool folder, encoder, video;
    } cases[] = {
        {encoderVideo, "--output", false, true, true},
        {encoderFrames, "--frames", true, true, false},
        {encoderImage, "--output", false, true, false},
        {encoderHashes, "--hashes", false, false, false},
    };
    for (const Case& c : cases) {
        const OutputFormat& format = outputFormat(c.kind);
        EXPECT_EQ(format.kind(), c.kind);
        EXPECT_STREQ(format.option(), c.option);
        EXPECT_EQ(format.isFolder(), c.folder) << c.option;
        EXPECT_EQ(format.needsEncoder(), c.encoder) << c.option;
        EXPECT_EQ(format.isVideo(), c.video) << c.option;
    }
}

// The output argument comes last. Frames ignore the one given and write into s.output with a
// six-digit pattern numbered from firstFrame. A hash capture needs no encoder and so gets no
// arguments.
TEST(CaptureOutputs, EncoderArguments) {
    EncoderSettings s;
    s.preset = "slow";
    s.firstFrame = 1721;
    s.output = "/out/frames";
    EXPECT_EQ(outputFormat(encoderVideo).encoderArguments(s, "pipe:5"),
              (Args{"-vf", "vflip", "-c:v", "libx264", "-preset", "slow", "-crf", "18", "-pix_fmt",
                    "yuv420p", "-an", "-f", "mp4", "pipe:5"}));
    s.comment = "part 1 of 2";
    const Args tagged = outputFormat(encoderVideo).encoderArguments(s, "v.mp4");
    // Only the last five are checked, since a comment inserts a -metadata pair just before -f.
    EXPECT_EQ(Args(tagged.end() - 5, tagged.end()),
              (Args{"-metadata", "comment=part 1 of 2", "-f", "mp4", "v.mp4"}));
    // Frames are numbered by the show's frame, written where each is finished.
    EXPECT_EQ(outputFormat(encoderFrames).encoderArguments(s, "ignored"),
              (Args{"-vf", "vflip", "-pix_fmt", "rgb24", "-f", "image2", "-atomic_writing", "1",
                    "-start_number", "1721", "/out/frames/frame%06d.png"}));
    EXPECT_EQ(outputFormat(encoderImage).encoderArguments(s, "a.png"),
              (Args{"-vf", "vflip", "-pix_fmt", "rgb24", "-frames:v", "1", "-f", "image2", "-c:v",
                    "png", "-update", "1", "a.png"}));
    EXPECT_TRUE(outputFormat(encoderHashes).encoderArguments(s, "h.txt").empty());
}

// For the scratch name S, a video part gets .mp4, a hash part keeps the name, and frames have no
// part file. An image does not split, so its part file is not checked.
TEST(CaptureOutputs, HowEachSplitsAndJoins) {
    struct Case {
        EncoderKind kind;
        bool splits, joins;
        std::string partFile; // of the scratch name "S"
        bool describedAfterPictures;
    } cases[] = {
        {encoderVideo, true, true, "S.mp4", true},
        {encoderHashes, true, true, "S", false},
        {encoderFrames, true, false, "", false}, // the parts write into the one folder
        {encoderImage, false, false, "S", false},
    };
    for (const Case& c : cases) {
        const OutputFormat& format = outputFormat(c.kind);
        EXPECT_EQ(format.splits(), c.splits) << format.option();
        EXPECT_EQ(format.joins(), c.joins) << format.option();
        if (c.splits) {
            EXPECT_EQ(format.partFile("S"), c.partFile) << format.option();
        }
        EXPECT_EQ(format.describedAfterPictures(), c.describedAfterPictures) << format.option();
    }
}

// A missing file reads as empty, which makes a failed join show as a mismatch rather than an
// exception.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hash parts join into their frame lines, in the order given, without their descriptions.
TEST(CaptureOutputs, HashPartsJoinIntoTheirFrameLines) {
    // gtest's TempDir ends with a separator, so file names are appended directly.
    const std::string folder = testing::TempDir();
    const std::string one = folder + "capture_outputs_1.txt",
                      two = folder + "capture_outputs_2.txt";
    // Each part has description lines before and after its frame lines; only the frame lines may
    // appear in the joined output.
    std::ofstream(one) << "# part 1 of 2\n0000000000000001\n0000000000000002\n# digest 1\n";
    std::ofstream(two) << "# part 2 of 2\n0000000000000003\n# digest 2\n";
    OutputTarget target;
    target.place = placeDevice;
    target.path = folder + "capture_outputs_joined.txt";
    // The target starts longer than the joined text, so a join that overwrote it without
    // truncating would leave a tail behind.
    std::ofstream(target.path) << "old contents, longer than the join\n";
    std::string why;
    bool brokenPipe = false;
    ASSERT_TRUE(
        outputFormat(encoderHashes).join({one, two}, PartInfo(), "", target, &why, &brokenPipe))
        << why;
    EXPECT_EQ(readFile(target.path), "0000000000000001\n0000000000000002\n0000000000000003\n");
    // A missing part fails the join, and `why` names that file; it is not reported as a broken
    // pipe.
    EXPECT_FALSE(outputFormat(encoderHashes)
                     .join({one, folder + "capture_outputs_none.txt"}, PartInfo(), "", target, &why,
                           &brokenPipe));
    EXPECT_EQ(why, "cannot read " + folder + "capture_outputs_none.txt");
    EXPECT_FALSE(brokenPipe);
    // Frames write every part into one folder, so a join of them is refused with its own reason.
    EXPECT_FALSE(
        outputFormat(encoderFrames).join({one, two}, PartInfo(), "", target, &why, &brokenPipe));
    EXPECT_EQ(why, "a capture with --frames is not joined from parts");
    for (const std::string& path : {one, two, target.path})
        unlink(path.c_str());
}

// The expected sizes follow from 640 x 480 = 307200 pixels over 600 frames, 10 s at 60 fps. Video
// is 0.16 bytes a pixel a frame (29491200) plus 240000 of sound, and the slow preset's figure is
// 0.1 bytes a pixel plus the same sound. Frames are 0.5 bytes a pixel (92160000) and one image is
// 153600. Hashes are 17 bytes a frame (10200), doubled with four jobs.
TEST(CaptureOutputs, RoomOnDiskAndWhatAnInterruptLeaves) {
    FrameRate rate; // 60 fps
    struct Case {
        EncoderKind kind;
        const char* preset;
        int jobs;
        int64_t bytes; // of 600 frames of 640 x 480
        bool checksOnADevice;
        InterruptKeeps keeps;
    } cases[] = {
        // Twice 0.08 bytes a pixel a frame, and 24 kB a second of sound.
        {encoderVideo, "", 1, 29731200, true, keepsFinishedFile},
        {encoderVideo, "slow", 1, 18672000, true, keepsFinishedFile},
        {encoderFrames, "", 1, 92160000, false, keepsFramesWritten},
        {encoderImage, "", 1, 153600, false, keepsNothing},
        {encoderHashes, "", 1, 10200, false, keepsNothing},
        {encoderHashes, "", 4, 20400, false, keepsNothing}, // the parts beside the output
    };
    for (const Case& c : cases) {
        const OutputFormat& format = outputFormat(c.kind);
        EXPECT_EQ(format.estimateBytes(640, 480, 600, rate, c.preset, c.jobs), c.bytes)
            << format.option() << " " << c.preset;
        EXPECT_EQ(format.checksFreeSpace(placeDevice), c.checksOnADevice) << format.option();
        // A plain file is checked for space for every kind; on a device only video is.
        EXPECT_TRUE(format.checksFreeSpace(placeFile));
        EXPECT_EQ(format.interruptKeeps(), c.keeps) << format.option();
    }
}

// Frames of a folder are counted on disk; half-written ones are removed.
TEST(CaptureOutputs, FramesKeptAreTheFilesOnDisk) {
    // The folder holds finished frames 10 and 11 and a half-written 12. Frames report 2 and the
    // .tmp file is deleted, while a hash capture reports 3 for the same folder.
    const std::string folder = testing::TempDir() + "capture_outputs_frames";
    mkdir(folder.c_str(), 0755);
    for (const char* name : {"/frame000010.png", "/frame000011.png", "/frame000012.png.tmp"})
        std::ofstream(folder + name) << "x";
    EXPECT_EQ(outputFormat(encoderFrames).framesKept(folder, 10, 3), 2);
    EXPECT_NE(access((folder + "/frame000012.png.tmp").c_str(), F_OK), 0);
    EXPECT_EQ(outputFormat(encoderHashes).framesKept(folder, 10, 3), 3);
    for (const char* name : {"/frame000010.png", "/frame000011.png"})
        unlink((folder + name).c_str());
    rmdir(folder.c_str());
}

} // namespace
