// SPDX-License-Identifier: MIT
// The single-frame renderer's command line: what each argument sets, and each refusal
// with its exact message and status, before any GL.
#include "tools/render-frame/request.h"

#include "core/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the program name in front as the first argument, so each test lists only the words after
// it; the returned status is 0 when the request is accepted.
RenderRequestError parse(std::vector<const char*> args, RenderRequest* request) {
    args.insert(args.begin(), "signalred-render-frame");
    return parseRenderRequest(int(args.size()), args.data(), request);
}

} // namespace

// A plain TIME OUTPUT pair leaves run false and assets empty, while the second request, with
// --assets and --fps, is expected to have run set; the rate keeps numerator and denominator apart,
// here 30000 and 1001.
TEST(RenderFrameRequest, EachOptionSetsItsPart) {
    RenderRequest r;
    ASSERT_EQ(parse({"12.5", "out.png"}, &r).status, 0);
    EXPECT_FLOAT_EQ(r.time, 12.5f);
    EXPECT_EQ(r.output, "out.png");
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.assets, "");

    // Each request starts from a fresh RenderRequest, so no field set by the previous parse can
    // satisfy the next expectations.
    r = RenderRequest();
    ASSERT_EQ(parse({"--assets", "a dir", "--fps", "30000/1001", "0", "-"}, &r).status, 0);
    EXPECT_EQ(r.assets, "a dir");
    EXPECT_TRUE(r.run);
    EXPECT_EQ(r.rate.numerator, 30000);
    EXPECT_EQ(r.rate.denominator, 1001);
    EXPECT_EQ(r.output, "-"); // a lone dash is a word, not an option

    r = RenderRequest();
    // With --update-golden and its directory, no TIME or OUTPUT is required.
    ASSERT_EQ(parse({"--update-golden", "tests/golden"}, &r).status, 0);
    EXPECT_EQ(r.golden, "tests/golden");

    for (const char* help : {"-h", "--help"}) {
        r = RenderRequest();
        // The first --help or --version ends the reading: what follows is not looked at.
        ASSERT_EQ(parse({help, "--bogus"}, &r).status, 0);
        EXPECT_EQ(r.info, infoHelp);
    }
    r = RenderRequest();
    // --version comes first here, so info is infoVersion, and neither the missing OUTPUT nor the
    // later --help is refused.
    ASSERT_EQ(parse({"1", "--version", "--help"}, &r).status, 0);
    EXPECT_EQ(r.info, infoVersion);
}

// Every refusal has status 2. Messages about the shape of the command line end with the usage
// text; the bad frame rate and bad time messages do not. The time must lie in [0, 34): 34 is
// refused, "-5" is read as a time rather than an option, and trailing letters as in "1s" are
// refused. Option names are case-sensitive, and an unknown option ahead of --help is still
// reported.
TEST(RenderFrameRequest, RefusalsSayWhatIsWrongWithStatus2) {
    const std::string usage = renderFrameUsage();
    struct Case {
        std::vector<const char*> args;
        std::string message;
    } cases[] = {
        {{}, "give TIME and OUTPUT.png\n" + usage},
        {{"1"}, "give TIME and OUTPUT.png\n" + usage},
        {{"1", "a.png", "b.png"}, "give TIME and OUTPUT.png\n" + usage},
        {{"--bogus", "--help"}, "unknown option '--bogus'\n" + usage},
        {{"--Fps", "60", "1", "a.png"}, "unknown option '--Fps'\n" + usage},
        {{"1", "a.png", "--fps"}, "option --fps needs a value\n" + usage},
        {{"--assets"}, "option --assets needs a value\n" + usage},
        {{"--fps", "sixty", "1", "a.png"}, "bad frame rate 'sixty'"},
        {{"-5", "a.png"}, "bad time '-5': give demoTime from 0 up to 34"},
        {{"34", "a.png"}, "bad time '34': give demoTime from 0 up to 34"},
        {{"1s", "a.png"}, "bad time '1s': give demoTime from 0 up to 34"},
        {{"--update-golden", "g", "1"}, "--update-golden takes no TIME, OUTPUT or --fps\n" + usage},
        {{"--update-golden", "g", "--fps", "60"},
         "--update-golden takes no TIME, OUTPUT or --fps\n" + usage},
    };
    // The words joined with spaces become the trace, so a failing case shows its whole command
    // line.
    for (const Case& c : cases) {
        std::string line;
        for (const char* word : c.args)
            line += std::string(word) + " ";
        SCOPED_TRACE(line);
        RenderRequest r;
        const RenderRequestError error = parse(c.args, &r);
        EXPECT_EQ(error.status, 2);
        EXPECT_EQ(error.message, c.message);
    }
}

// Every option the usage text declares is read: none of them is refused as unknown.
TEST(RenderFrameRequest, EveryDeclaredOptionIsRead) {
    // Each declared option gets "60 1 a.png" after it, so one that takes a value has one. Only
    // "unknown option" counts as a failure here, because some options refuse the rest of the line
    // for other reasons, as --update-golden does with a TIME.
    for (size_t k = 0; k < renderFrameCommandLine.optionCount; k++) {
        const std::string name = longName(renderFrameCommandLine.options[k]);
        SCOPED_TRACE(name);
        RenderRequest r;
        const RenderRequestError error = parse({name.c_str(), "60", "1", "a.png"}, &r);
        EXPECT_EQ(error.message.find("unknown option"), std::string::npos) << error.message;
    }
}
