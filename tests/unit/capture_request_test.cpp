// SPDX-License-Identifier: MIT
// The capture's command line read into a request without running the program: every
// refusal with its exact message and status, the values read, and the frames asked for.
#include "core/options.h"
#include "tools/capture/outputs.h"
#include "tools/capture/request.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The argument list as parseRequest reads it: it holds no program name, so the first word is
// already read as an option.
typedef std::vector<std::string> Args;

// A machine whose context offers at most 8 samples and where only "build" names a
// capture tool to compare with.
RequestFacts facts() {
    // The facts are the only things the parser learns from the machine, so each refusal and value
    // below is decided by these two callbacks and the arguments.
    RequestFacts f;
    // Resolves a --compare word to the tool's full path; an empty string means nothing was found,
    // which is why '/nonexistent' is refused and 'build' resolves.
    f.compareTool = [](const std::string& path) {
        return path == "build" ? std::string("/abs/build/tools/capture/signalred-capture") : "";
    };
    // With 8 as the ceiling, '--samples 999' is read as a whole number but still refused against
    // this context, while '4' is accepted.
    f.largestSampleCount = [] { return 8; };
    return f;
}

// When no request is given, a local one takes the result, so refusal-only cases need not declare
// one. Success converts to false, as the ASSERT_FALSE calls below rely on.
RequestError parsed(const Args& args, Request* request = nullptr) {
    Request own;
    // The facts are built again on each call, so no parse can see another's state.
    return parseRequest(args, facts(), request ? request : &own);
}

TEST(CaptureRequest, RefusalsCarryTheirExactMessageAndStatus) {
    // Refusals of an argument's form (unknown words, missing values, conflicting outputs) append
    // this usage after a newline. Refusals of a value's content carry only their message.
    const std::string usage = captureUsage();
    struct Case {
        Args args;
        std::string message;
    } cases[] = {
        // Values that are not values.
        {{"--size", "640x360", "--bench"}, "bad size '640x360': give WxH of 4:3 shape, 16 to 8192"},
        {{"--fps", "0", "--bench"}, "bad frame rate '0': give e.g. 60 or 30000/1001"},
        {{"--at", "40", "--output", "x.png"}, "bad time '40': give demoTime from 0 to 34"},
        {{"--from", "-1", "--hashes", "h.txt"}, "bad time '-1': give demoTime from 0 to 34"},
        {{"--at", "34", "--output", "x.png"}, "bad time '34': give demoTime from 0 to 34"},
        {{"--samples", "abc", "--bench"}, "bad sample count 'abc': give a whole number"},
        {{"--samples", "12345", "--bench"}, "bad sample count '12345': give a whole number"},
        {{"--jobs", "0", "--hashes", "h.txt"}, "bad job count '0': give 1 to 1000"},
        {{"--jobs", "1001", "--hashes", "h.txt"}, "bad job count '1001': give 1 to 1000"},
        {{"--part", " 1/3", "--hashes", "p.txt"}, "bad part ' 1/3': give K/N, 1 <= K <= N <= 1000"},
        {{"--part", "+1/3", "--hashes", "p.txt"}, "bad part '+1/3': give K/N, 1 <= K <= N <= 1000"},
        {{"--part", "4294967297/3", "--hashes", "p.txt"},
         "bad part '4294967297/3': give K/N, 1 <= K <= N <= 1000"},
        {{"--preset", "quick", "--bench"},
         "unknown preset 'quick': give ultrafast, superfast, veryfast, faster, fast, medium, "
         "slow, slower, veryslow or placebo"},
        {{"--bench", "--compare", "/nonexistent"},
         "--compare /nonexistent: no build folder with tools/capture/signalred-capture, nor that "
         "program"},
        // Words that are no option, and options without their value.
        {{"--bogus"}, "unknown argument '--bogus'\n" + usage},
        {{"-window", "--bench"}, "unknown argument '-window'\n" + usage},
        {{"--bench", "stray"}, "unknown argument 'stray'\n" + usage},
        {{"--bench", "--fps"}, "option --fps needs a value\n" + usage},
        {{"--hashes", "h.txt", "-o"}, "option -o needs a value\n" + usage},
        {{"--join"}, "option --join needs a value\n" + usage},
        // Options that contradict each other or that the output would ignore.
        {{"--assets", "a"},
         "choose one of --output, --frames, --hashes, --at or --bench\n" + usage},
        {{"--bench", "--hashes", "h.txt"},
         "choose one of --output, --frames, --hashes, --at or --bench\n" + usage},
        {{"--at", "3", "--bench"},
         "choose one of --output, --frames, --hashes, --at or --bench\n" + usage},
        {{"--at", "3"}, "--at needs --output FILE.png"},
        {{"--assets", "a", "--size", "644x483", "--output", "odd.mp4"},
         "bad size '644x483': an MP4 (H.264, 4:2:0) needs even width and height"},
        {{"--samples", "999", "--bench"},
         "bad sample count '999': give 0 to 8, the most this context offers"},
        {{"--at", "3", "--from", "2", "--output", "x.png"},
         "--at draws one frame alone: --from, --to and --fps do not apply"},
        {{"--at", "3", "--fps", "30", "--output", "x.png"},
         "--at draws one frame alone: --from, --to and --fps do not apply"},
        {{"--preset", "slow", "--hashes", "h.txt"},
         "--preset applies to an MP4 (--output FILE.mp4) only"},
        {{"--preset", "slow", "--bench"}, "--preset applies to an MP4 (--output FILE.mp4) only"},
        {{"--hashes", "h.txt", "--compare", "build"}, "--compare applies to --bench only"},
        {{"--from", "5", "--to", "5", "--hashes", "h.txt"}, "--from must lie before --to"},
        {{"--at", "33.999999", "--output", "a.png"},
         "--at 33.999999: no frame, the show ends at demoTime 34 (times are kept to single "
         "precision)"},
        {{"--join", "--output", "x.mp4", "--fps", "10", "--from", "33", "--to", "33.5"},
         "--join: no parts given (the word after --join is an option, or a pattern matched no "
         "file)"},
        {{"--join", "--hashes", "x.txt"},
         "--join: no parts given (the word after --join is an option, or a pattern matched no "
         "file)"},
        {{"--jobs", "2", "--bench"},
         "--jobs, --part and --join apply to --output FILE.mp4, --hashes or --frames"},
        {{"--part", "1/2", "--at", "3", "--output", "x.png"},
         "--jobs, --part and --join apply to --output FILE.mp4, --hashes or --frames"},
        {{"--jobs", "2", "--part", "1/2", "--hashes", "h.txt"},
         "--jobs and --part exclude each other"},
        {{"--join", "a", "b", "--frames", "dir"},
         "--join makes --output FILE.mp4 or --hashes FILE of parts; no --jobs, --part or "
         "--frames"},
        {{"--join", "p1.mp4", "p2.mp4", "--calm", "--output", "c.mp4"},
         "--join takes the frames and settings from its parts: no --from, --to, --fps, --size, "
         "--samples, --preset or --calm (a calm capture is joined from calm parts)"},
        {{"--join", "p1.txt", "--size", "64x48", "--hashes", "j.txt"},
         "--join takes the frames and settings from its parts: no --from, --to, --fps, --size, "
         "--samples, --preset or --calm (a calm capture is joined from calm parts)"},
        // The first refusal in the order of the arguments wins.
        {{"--fps", "0", "--size", "1x1", "--bench"},
         "bad frame rate '0': give e.g. 60 or 30000/1001"},
        {{"--fps", "0", "--help"}, "bad frame rate '0': give e.g. 60 or 30000/1001"},
    };
    // Each case is parsed alone into a fresh request, so no refusal depends on an earlier case.
    for (const Case& c : cases) {
        const RequestError error = parsed(c.args);
        // The joined arguments label the failure, since the table's cases have no names of their
        // own.
        std::string line;
        for (const std::string& arg : c.args)
            line += " " + arg;
        // Every refusal, of whatever kind, exits with status 2.
        EXPECT_EQ(error.status, 2) << line;
        EXPECT_EQ(error.message, c.message) << line;
    }
}

// Frame bounds are half-open: first is included and last is not. For 1721 to 1747 that is 26
// frames, matching the refusal's '26 frames'. '--at' gives 0 to 1, one frame, and 3130 to 3130
// gives none.
TEST(CaptureRequest, FramesOfTheStretchAndOfItsParts) {
    struct Case {
        Args args;
        // The whole* pair bounds the stretch from --from to --to; first and last bound this
        // process's part of it. Part 1/3 of 26 frames is 1721 to 1729 (8 frames), and part 3/3 is
        // 1738 to 1747 (9 frames).
        int64_t wholeFirst, wholeLast, first, last;
        // The refusal comes only from checkFrames: every case here parses successfully, and its
        // frames are computed even when they are then refused.
        std::string refusal; // of checkFrames, or empty
    } cases[] = {
        // The whole show at 60 fps: 177.3 s; demoTime 34 falls between frames.
        {{"--hashes", "h.txt"}, 0, 10638, 0, 10638, ""},
        {{"--at", "3", "--output", "a.png"}, 0, 1, 0, 1, ""},
        {{"--fps", "10", "--from", "33", "--to", "33.5", "--hashes", "h.txt"},
         1721,
         1747,
         1721,
         1747,
         ""},
        // The parts: equal stretches, the later ones the longer.
        {{"--fps", "10", "--from", "33", "--to", "33.5", "--part", "1/3", "--hashes", "p.txt"},
         1721,
         1747,
         1721,
         1729,
         ""},
        {{"--fps", "10", "--from", "33", "--to", "33.5", "--part", "3/3", "--hashes", "p.txt"},
         1721,
         1747,
         1738,
         1747,
         ""},
        {{"--from", "10.001", "--to", "10.003", "--output", "a.mp4"},
         3130,
         3130,
         3130,
         3130,
         "no frame of the show at 60/1 frames a second has its demoTime in [10.001, 10.003): "
         "nothing to capture"},
        {{"--fps", "30", "--from", "10.001", "--to", "10.003", "--hashes", "h.txt"},
         1565,
         1565,
         1565,
         1565,
         "no frame of the show at 30/1 frames a second has its demoTime in [10.001, 10.003): "
         "nothing to capture"},
        {{"--from", "10", "--to", "10.01", "--jobs", "8", "--hashes", "h.txt"},
         3129,
         3132,
         3129,
         3132,
         "the 3 frames of the capture cannot be split into 8 parts"},
        {{"--size", "32x24", "--fps", "10", "--from", "33", "--to", "33.5", "--part", "2/30",
          "--output", "p.mp4"},
         1721,
         1747,
         1721,
         1722,
         "the 26 frames of the capture cannot be split into 30 parts"},
    };
    for (const Case& c : cases) {
        Request request;
        // Parsing must succeed first; frame counts are judged in a separate step, after
        // requestFrames.
        ASSERT_FALSE(parsed(c.args, &request)) << c.args.back();
        const RequestFrames frames = requestFrames(request);
        const RequestError refusal = checkFrames(request, frames);
        EXPECT_EQ(refusal.message, c.refusal) << c.args.back();
        // An accepted frame range gives status 0, and a refused one gives status 2, as argument
        // refusals do.
        EXPECT_EQ(refusal.status, c.refusal.empty() ? 0 : 2);
        EXPECT_EQ(frames.wholeFirst, c.wholeFirst) << c.args.back();
        EXPECT_EQ(frames.wholeLast, c.wholeLast) << c.args.back();
        EXPECT_EQ(frames.first, c.first) << c.args.back();
        EXPECT_EQ(frames.last, c.last) << c.args.back();
    }
}

TEST(CaptureRequest, ValuesAreReadIntoTheRequest) {
    Request r;
    // '-o' is read as --output, and the .mp4 name selects the video encoder. Every other setting
    // given here differs from its default, so each check below proves it was read.
    ASSERT_FALSE(parsed({"-o", "show.mp4", "--size", "320x240", "--fps", "30000/1001", "--from",
                         "2.5", "--to", "20", "--preset", "slow", "--samples", "4", "--calm",
                         "--assets", "dir", "--jobs", "3"},
                        &r));
    EXPECT_EQ(r.kind, encoderVideo);
    EXPECT_EQ(r.output, "show.mp4");
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(r.rate.numerator, 30000);
    EXPECT_EQ(r.rate.denominator, 1001);
    // Times are compared as floats because the request keeps them in single precision.
    EXPECT_FLOAT_EQ(r.from, 2.5f);
    EXPECT_FLOAT_EQ(r.to, 20);
    EXPECT_EQ(r.preset, "slow");
    EXPECT_EQ(r.samples, 4);
    EXPECT_TRUE(r.calm);
    EXPECT_EQ(r.assets, "dir");
    EXPECT_EQ(r.jobs, 3);

    // Defaults: the whole show at 60 fps and 640 x 480.
    ASSERT_FALSE(parsed({"--hashes", "-"}, &r));
    EXPECT_EQ(r.kind, encoderHashes);
    EXPECT_EQ(r.hashes, "-");
    EXPECT_FLOAT_EQ(r.from, 0);
    EXPECT_FLOAT_EQ(r.to, 34);
    EXPECT_EQ(r.rate.numerator, 60);
    EXPECT_EQ(r.width, 640);

    // --join takes every word up to the next option; --compare its tool's full path.
    ASSERT_FALSE(parsed({"--join", "a.mp4", "b.mp4", "c.mp4", "--output", "j.mp4"}, &r));
    EXPECT_EQ(r.join, (Args{"a.mp4", "b.mp4", "c.mp4"}));
    // The stored compare path is the one returned by facts().compareTool, not the word given.
    ASSERT_FALSE(parsed({"--bench", "--compare", "build", "--to", "34"}, &r));
    EXPECT_EQ(r.compare, "/abs/build/tools/capture/signalred-capture");
    EXPECT_FLOAT_EQ(r.to, 34);
    // Part indices count from 1: '2/5' gives partIndex 2.
    ASSERT_FALSE(parsed({"--frames", "dir", "--part", "2/5"}, &r));
    EXPECT_EQ(r.kind, encoderFrames);
    EXPECT_EQ(r.partIndex, 2);
    EXPECT_EQ(r.partCount, 5);
    ASSERT_FALSE(parsed({"--at", "12.5", "--output", "a.png"}, &r));
    EXPECT_EQ(r.kind, encoderImage);
    EXPECT_FLOAT_EQ(r.at, 12.5f);
    // requestOutput picks the field that names the output for the request's kind: output for an
    // image, the directory for frames, the file for hashes.
    EXPECT_EQ(requestOutput(r), "a.png");
    ASSERT_FALSE(parsed({"--frames", "dir"}, &r));
    EXPECT_EQ(requestOutput(r), "dir");
    ASSERT_FALSE(parsed({"--hashes", "h.txt", "--calm"}, &r));
    EXPECT_EQ(requestOutput(r), "h.txt");
}

// An info request counts as success: parsed returns no error and records the request in r.info.
// Whichever of --help and --version comes first decides, even when an unknown argument or another
// request follows.
TEST(CaptureRequest, HelpAndVersionAnswerAtOnce) {
    struct Case {
        Args args;
        InfoRequest info;
    } cases[] = {
        {{"--help"}, infoHelp},
        {{"-h", "--bogus"}, infoHelp},
        {{"--version"}, infoVersion},
        {{"--bench", "--version", "--help"}, infoVersion},
        {{"--output", "--help", "--help"}, infoHelp}, // the first --help is --output's value
    };
    for (const Case& c : cases) {
        Request r;
        // Only the first word labels the case, which is enough to tell these cases apart.
        EXPECT_FALSE(parsed(c.args, &r)) << c.args[0];
        EXPECT_EQ(r.info, c.info) << c.args[0];
    }
}

// Every option the table declares (and so --help and the manual page) is read, by each of
// its names; the table is the parser's only list of names.
TEST(CaptureRequest, EveryDeclaredOptionIsRead) {
    // The declaration table is walked entry by entry, so adding an option there without teaching
    // the parser its name makes this test fail.
    for (size_t k = 0; k < captureCommandLine.optionCount; k++) {
        const OptionDeclaration& option = captureCommandLine.options[k];
        // names holds every spelling joined by ', ', for example '-o, --output'. The loop cuts out
        // one spelling at a time.
        std::string names = option.names;
        for (size_t at = 0; at < names.size();) {
            size_t end = names.find(", ", at);
            // When no separator is left, npos as the length takes the rest of the string;
            // otherwise end - at is the spelling's length.
            const std::string name = names.substr(at, end == std::string::npos ? end : end - at);
            // The cursor skips the two characters of ', ', or moves to the end after the last
            // spelling, which ends the loop.
            at = end == std::string::npos ? names.size() : end + 2;
            Args args = {name};
            // A non-empty argument text marks an option that takes a value. '1' is supplied only
            // so the word is not refused as needing one; whether '1' itself is valid does not
            // matter here.
            if (*option.argument) args.push_back("1");
            Request r;
            const RequestError error = parsed(args, &r);
            // The option may still be refused for other reasons, such as no output being chosen;
            // only 'unknown argument' would show that its name is not read.
            EXPECT_EQ(error.message.find("unknown argument"), std::string::npos) << name;
            // Options without a value have nothing further to check.
            if (!*option.argument) continue;
            // Its value is its own: without one it is refused as needing one.
            EXPECT_EQ(parsed({name}).message,
                      "option " + name + " needs a value\n" + captureUsage());
        }
    }
}

// The parts of --jobs are given the request's own settings, and read back as the request
// with that part.
TEST(CaptureRequest, PartArgumentsReadBackAsThePart) {
    // Every setting that partArguments passes on is given a value differing from its default.
    Request whole;
    ASSERT_FALSE(
        parsed({"--size", "64x48", "--fps", "30", "--from", "20", "--to", "21", "--samples", "2",
                "--preset", "fast", "--calm", "--jobs", "4", "--output", "show.mp4"},
               &whole));
    // The assets path is set after parsing, and partArguments emits it first, as the expected list
    // shows.
    whole.assets = "/abs/assets";
    // Part 3 of 4 writes to the given path. --jobs is dropped and --part is added, so the child
    // process captures one part instead of spawning more.
    const Args args = partArguments(whole, 3, 4, "/tmp/.show.mp4.part-1-x.mp4");
    EXPECT_EQ(args, (Args{"--assets", "/abs/assets", "--part", "3/4", "--size", "64x48", "--fps",
                          "30", "--from", "20", "--to", "21", "--samples", "2", "--preset", "fast",
                          "--calm", "--output", "/tmp/.show.mp4.part-1-x.mp4"}));
    Request part;
    ASSERT_FALSE(parsed(args, &part));
    EXPECT_EQ(part.partIndex, 3);
    EXPECT_EQ(part.partCount, 4);
    // A part carries no --jobs, so its job count reads back as 1.
    EXPECT_EQ(part.jobs, 1);
    // The part keeps the whole stretch's bounds, so every part splits the same frames and the
    // parts fit together when joined.
    EXPECT_EQ(requestFrames(part).wholeFirst, requestFrames(whole).wholeFirst);
    EXPECT_EQ(requestFrames(part).wholeLast, requestFrames(whole).wholeLast);

    for (const char* option : {"--hashes", "--frames"}) {
        Request r;
        ASSERT_FALSE(parsed({"--jobs", "2", option, "out"}, &r));
        // The second-to-last argument is the output option and the last is the path 'x'. Hashes
        // and frames parts keep their own option rather than being turned into --output.
        EXPECT_EQ(partArguments(r, 1, 2, "x").end()[-2], option);
    }
}

} // namespace
