// SPDX-License-Identifier: MIT
// The show's flags read from its command line by the names its usage text declares.
#include "core/options.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ShowFlags, ReadByTheDeclaredNamesAnywhereAfterTheProgramName) {
    struct Case {
        std::vector<const char*> argv;
        bool window, native, calm;
    } cases[] = {
        {{"signalred"}, false, false, false},
        {{"signalred", "-window"}, true, false, false},
        {{"signalred", "-calm", "-native"}, false, true, true},
        // GLUT's own words and unknown ones stand among the flags and are ignored.
        {{"signalred", "-display", ":1", "-window", "extra", "-calm"}, true, false, true},
        // Spelled exactly: no other case, no double dash, no value attached.
        {{"signalred", "-Window", "--calm", "-native=1", "window"}, false, false, false},
        // The program's own name is not an option, whatever it is called.
        {{"-window"}, false, false, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* word : c.argv)
            line += std::string(word) + " ";
        SCOPED_TRACE(line);
        const ShowFlags flags = readShowFlags(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(flags.window, c.window);
        EXPECT_EQ(flags.native, c.native);
        EXPECT_EQ(flags.calm, c.calm);
    }
}

TEST(ShowFlags, TheUsageTextNamesEveryFlagItReads) {
    const std::string usage = usageText(showCommandLine);
    for (const char* flag : {"-window", "-native", "-calm"}) {
        SCOPED_TRACE(flag);
        const char* argv[] = {"signalred", flag};
        const ShowFlags flags = readShowFlags(2, argv);
        EXPECT_TRUE(flags.window || flags.native || flags.calm);
        EXPECT_NE(usage.find(std::string("  ") + flag + " "), std::string::npos) << usage;
        EXPECT_NE(usage.find(std::string("[") + flag + "]"), std::string::npos) << usage;
    }
}
