// SPDX-License-Identifier: MIT
// What every program of the project says about itself: its version and the note on
// flashing lights that each --help ends with.
#pragma once
#include <string>

// What the command line asks besides the program's own work.
enum InfoRequest {
    infoNone,    // neither option: the program does what it does
    infoHelp,    // "--help" is among the arguments: print the usage and end with 0
    infoVersion, // "--version" is among the arguments, and no --help before it
};

// Looks at argv[1] to argv[argc - 1] for "--help" and "--version", spelled exactly;
// the first one found decides.
InfoRequest infoRequested(int argc, char** argv);

// What a program prints for `request`: for infoHelp its `usage`, an empty line and the
// note on flashing lights (signalred -calm, signalred-capture --calm); for infoVersion
// "<program> MAJOR.MINOR.PATCH" (the build's project VERSION) and a line break; empty
// for infoNone.
std::string infoText(InfoRequest request, const char* program, const char* usage);
