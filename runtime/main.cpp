// SPDX-License-Identifier: MIT
// Entry point of the signalred program; the show itself lives in the library.
// Usage: signalred [-window] [-native] [-calm] | --help | --version
#include "core/about.h"
#include "core/options.h"
#include "runtime/demo.h"

#include <cstdio>
#include <string>

// Composed from the declaration its manual page is checked against.
static const std::string usage = usageText(showCommandLine);

int main(int argc, char** argv) {
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "signalred", usage.c_str()).c_str(), stdout);
        return 0;
    }
    return demoMain(argc, argv);
}
