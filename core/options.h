// SPDX-License-Identifier: MIT
// The command line of each installed program, declared once: its options (name, argument,
// one-line meaning) and its exit statuses, from which its --help text is composed.
#pragma once
#include <cstddef>
#include <string>

struct OptionDeclaration {
    const char* names;    // as typed, a short alias first: "-o, --output"
    const char* argument; // the value's placeholder ("FILE.mp4"), "" for a flag
    const char* meaning;  // one sentence without line breaks; the usage text wraps it
};

struct ExitStatusDeclaration {
    const char* codes; // "0", or several sharing one meaning: "129, 130, 143"
    const char* meaning;
};

// Each text but `synopsis` may be "" for none; every text that is not empty ends with a
// line break.
struct ProgramDeclaration {
    const char* name;
    const char* synopsis;       // the usage lines, each after "usage: " or its indent
    const char* preamble;       // before the options: what the program does, warnings
    const char* optionsHeading; // "Options:" or a longer line
    const OptionDeclaration* options;
    size_t optionCount;
    const char* notes; // after the options: keys, files, environment, outputs
    const ExitStatusDeclaration* statuses;
    size_t statusCount;
};

// The show (signalred), the capture tool (signalred-capture) and the single-frame
// renderer (signalred-render-frame), as their manual pages describe them too.
extern const ProgramDeclaration showCommandLine;
extern const ProgramDeclaration captureCommandLine;
extern const ProgramDeclaration renderFrameCommandLine;

// The entry of `program`'s table that `arg` names, spelled exactly as one of its names;
// nullptr for none.
const OptionDeclaration* declaredOption(const ProgramDeclaration& program, const std::string& arg);
// An entry's last (long) name: "--output" of "-o, --output".
std::string longName(const OptionDeclaration& option);

// The show's flags as its command line sets them.
struct ShowFlags {
    bool window = false; // -window: a 640 x 480 window instead of full screen
    bool native = false; // -native: full screen at the screen's resolution
    bool calm = false;   // -calm: calm mode
};
// Reads the show's flags from `argv` (argv[0] the program's name): each spelled exactly
// as showCommandLine declares it, anywhere after the name; other words are ignored, as
// GLUT's own may stand among them.
ShowFlags readShowFlags(int argc, const char* const* argv);

// The usage text: "usage: " and the synopsis, the preamble, the heading and one entry an
// option ("  NAMES ARGUMENT  meaning", the meaning wrapped at 80 columns beside a common
// column), the notes, then "Exit status:" and one entry a status laid out alike. No line
// is empty, so the text reads as one block before infoText's note.
std::string usageText(const ProgramDeclaration& program);
