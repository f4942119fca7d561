// What every program of the project says about itself: its version and the note on
// flashing lights that each --help ends with.
#pragma once

// The release, "MAJOR.MINOR.PATCH" as the build names it (CMake's project VERSION).
const char* projectVersion();

// The note every --help text carries, a paragraph ending in a line break.
extern const char* const flashingLightsNote;

// What the command line asks besides the program's own work.
enum InfoRequest {
    infoNone,    // neither option: the program does what it does
    infoHelp,    // "--help" is among the arguments: print the usage and end with 0
    infoVersion, // "--version" is among the arguments, and no --help before it
};

// Looks at argv[1] to argv[argc - 1] for "--help" and "--version", spelled exactly;
// the first one found decides.
InfoRequest infoRequested(int argc, char** argv);
