// SPDX-License-Identifier: MIT
// The version string comes from the build (SIGNALRED_VERSION); the note is shared so that
// every program warns alike.
#include "core/about.h"

#include <cstring>

#ifndef SIGNALRED_VERSION
#define SIGNALRED_VERSION "0.0.0"
#endif

static const char* projectVersion() {
    return SIGNALRED_VERSION;
}

static const char* const flashingLightsNote =
    "The show contains flashing lights and a strobe; viewers who are sensitive to\n"
    "flashing light should watch it in calm mode: signalred -calm on the desktop,\n"
    "signalred-capture --calm for a capture.\n";

// Scans left to right and returns at the first match, so "prog --version --help" gives
// infoVersion. Each argument is compared whole, so "-h" and "--help=x" match nothing.
InfoRequest infoRequested(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) return infoHelp;
        if (strcmp(argv[i], "--version") == 0) return infoVersion;
    }
    return infoNone;
}

std::string infoText(InfoRequest request, const char* program, const char* usage) {
    switch (request) {
    case infoHelp:
        // When `usage` ends with a line break, as usageText's text does, the added break leaves
        // one empty line before the note.
        return std::string(usage) + "\n" + flashingLightsNote;
    case infoVersion:
        return std::string(program) + " " + projectVersion() + "\n";
    case infoNone:
        break;
    }
    // infoNone, and any value outside the enum, gives the empty string.
    return "";
}
