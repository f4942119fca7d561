// SPDX-License-Identifier: MIT
// The declarations are constant data (constant-initialised, so a program may compose its
// usage text during its own static initialisation); usageText lays them out.
#include "core/options.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// The show's flags first, in ShowFlagRow's order.
enum ShowFlagRow { rowWindow, rowNative, rowCalm };
// readShowFlags reads the first three rows by their ShowFlagRow index, so those rows must keep
// that order and hold a single name without an alias. readShowFlags never reads the --help and
// --version rows; they are here for the usage text.
static const OptionDeclaration showOptions[] = {
    {"-window", "",
     "play in a 640 x 480 window (default: full screen, the 640 x 480 picture scaled into the "
     "largest centred 4:3 box)"},
    {"-native", "",
     "full screen drawn at the screen's resolution in the same 4:3 box (sharp on a GPU, slow "
     "on a software renderer)"},
    {"-calm", "",
     "calm mode, for viewers sensitive to flashing light: the strobe and the flicker damped "
     "to at most three flashes a second; the same scenes, length and music"},
    {"--help", "", "print this text and exit, opening no window"},
    {"--version", "", "print the version and exit"},
};

// Each argument is tested against all three names, so order and repeats do not matter:
// {"signalred", "-calm", "-window", "-calm"} gives window and calm true and native false.
ShowFlags readShowFlags(int argc, const char* const* argv) {
    ShowFlags flags;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], showOptions[rowWindow].names) == 0) flags.window = true;
        if (strcmp(argv[i], showOptions[rowNative].names) == 0) flags.native = true;
        if (strcmp(argv[i], showOptions[rowCalm].names) == 0) flags.calm = true;
    }
    return flags;
}

// The entries are listed in this order in the usage text. One code string may group several codes
// that share a meaning.
static const ExitStatusDeclaration showStatuses[] = {
    {"0", "the show ended: at its end, by ESC, or its window was closed"},
    {"1", "a model or the soundtrack could not be read, the sound could not start, or the program "
          "lost the connection to the X server; a message says which"},
    {"129, 130, 143", "ended by SIGHUP, SIGINT (Ctrl-C) or SIGTERM, within a frame"},
};

// Fields follow ProgramDeclaration's order: name, synopsis, preamble, options heading, options and
// count, notes, statuses and count. std::size keeps each count equal to its array's length when
// rows are added or removed.
const ProgramDeclaration showCommandLine = {
    "signalred",
    "signalred [-window] [-native] [-calm]\n"
    "signalred --help | --version\n",
    "Plays Signal Red, a real-time 3D show with its soundtrack, for about three minutes;\n"
    "then it ends by itself.\n",
    "Options (anywhere on the command line, spelled exactly; others are ignored):\n",
    showOptions,
    std::size(showOptions),
    "Keys:\n"
    "  ESC        end the show\n"
    "  +          the pictures jump about 5.2 s ahead while the music plays on\n"
    "Files: the models t80.3ds, box2.3ds, p08luger.3ds and mini_me4.3ds and the\n"
    "soundtrack tembrix2.mp3, each from the working directory when it is there, else\n"
    "from the program's folder, else from the installed PREFIX/share/signalred.\n"
    "Environment: SIGNALRED_STATS=1 prints frame statistics on standard error at exit.\n",
    showStatuses,
    std::size(showStatuses),
};

// Where an option has a short alias, it comes first and is followed by ", ". declaredOption
// matches either name, and longName returns the part after the last comma.
static const OptionDeclaration captureOptions[] = {
    {"-o, --output", "FILE.mp4",
     "capture the show to an MP4: H.264, and as AAC the music that plays under the captured "
     "pictures"},
    {"--frames", "DIR",
     "write every frame as DIR/frame000000.png ..., numbered by the show's frame (frame n is "
     "drawn at n / fps seconds)"},
    {"--at", "TIME",
     "with --output FILE.png: one frame at demoTime TIME (timeline units, 0 to 34)"},
    {"--hashes", "FILE", "write one line per frame: a hash of its pixels"},
    {"--bench", "", "render the show without writing and print frame times"},
    {"--compare", "BUILD",
     "with --bench: run BUILD's capture tool (a build folder or the program) at the same time "
     "and print its figures beside these (--from and --to apply to --bench too)"},
    {"--size", "WxH",
     "frame size, 4:3, 16 to 8192 (default 640x480); even width and height for an MP4"},
    {"--fps", "RATE", "frames a second, whole or a fraction such as 30000/1001 (default 60)"},
    {"--samples", "N",
     "multisampling with N samples, 0 (off, the default) to the most the headless context "
     "offers"},
    {"--preset", "NAME",
     "x264 speed preset of an MP4 (default ultrafast; slower presets make smaller files and "
     "take longer)"},
    {"--from", "T",
     "capture only frames with demoTime T or later (default 0); the frames before are not "
     "drawn, but their random numbers are, so every frame equals a full run's"},
    {"--to", "T", "capture only frames with demoTime before T (default 34)"},
    {"--calm", "",
     "calm mode: the strobe and the flicker damped to at most three flashes a second (for "
     "viewers sensitive to flashing light); the same scenes, length and music"},
    {"--assets", "DIR",
     "folder with the four models and tembrix2.mp3 (default: the working directory, else the "
     "installed data folder)"},
    {"--jobs", "N",
     "render in N processes, each a stretch of the frames, joined into one output (1 to 1000; "
     "default 1); at most twice the cores, or what free memory holds, run at once, the others "
     "wait"},
    {"--part", "K/N",
     "render only the K-th of N equal stretches of the frames: to a part file with --output "
     "FILE.mp4 or --hashes FILE; with --frames DIR, the part's frames themselves"},
    {"--join", "PART...",
     "join part files, in any order, into --output FILE.mp4 or --hashes FILE; every part 1/N "
     "to N/N of one capture, each checked against the digest of its pictures"},
    {"-h, --help", "", "print this text and exit"},
    {"--version", "", "print the version and exit"},
};

static const ExitStatusDeclaration captureStatuses[] = {
    {"0", "done"},
    {"1", "writing failed, with what failed and why; nothing partial is left"},
    {"2", "request refused with its reason (nothing drawn or written): a bad option or value, a "
          "missing or damaged model, an unplayable soundtrack, missing ffmpeg, an output that "
          "cannot be written"},
    {"130, 143",
     "interrupted by SIGINT (Ctrl-C) or SIGTERM: an MP4 holding frames is finished and kept, "
     "frames written to DIR stay, anything else is removed"},
};

// Here the preamble carries the flashing-light warning itself, ahead of the options.
const ProgramDeclaration captureCommandLine = {
    "signalred-capture",
    "signalred-capture [options]\n",
    "Warning: Signal Red contains flashing lights and a strobe. For viewers sensitive to\n"
    "flashing light, capture it in calm mode (--calm) and share that video.\n",
    "Options:\n",
    captureOptions,
    std::size(captureOptions),
    "Needs ffmpeg (apt-get install ffmpeg) for pictures and video: --output (an MP4, or a\n"
    "PNG with --at) and --frames. --hashes and --bench work without it.\n"
    "Outputs: a new file, a regular file (replaced only when the capture is complete),\n"
    "a symbolic link to one (followed), a character device such as /dev/null, or - for\n"
    "standard output; never a file the capture reads.\n",
    captureStatuses,
    std::size(captureStatuses),
};

static const OptionDeclaration renderFrameOptions[] = {
    {"--assets", "DIR",
     "folder holding the four model files (default: as for the show, the working directory, "
     "else the installed data folder)"},
    {"--fps", "RATE",
     "draw every frame of a run at RATE frames a second (e.g. 60 or 30000/1001) before TIME, "
     "so the noise comes out as in such a run; without it the frame is drawn alone right "
     "after start-up"},
    {"--update-golden", "FOLDER",
     "render every frame listed in FOLDER/frames.txt (lines 'TIME NAME') into "
     "FOLDER/NAME.png, each drawn alone"},
    {"-h, --help", "", "print this text and exit"},
    {"--version", "", "print the version and exit"},
};

static const ExitStatusDeclaration renderFrameStatuses[] = {
    {"0", "written"},
    {"1", "the picture could not be drawn or written"},
    {"2", "request refused: a bad option, time or rate, or an unreadable frame list"},
};

// The notes are "", so usageText goes straight from the options to "Exit status:".
const ProgramDeclaration renderFrameCommandLine = {
    "signalred-render-frame",
    "signalred-render-frame [--assets DIR] [--fps RATE] TIME OUTPUT.png\n"
    "signalred-render-frame [--assets DIR] --update-golden FOLDER\n"
    "signalred-render-frame --help | --version\n",
    "Draws one frame of the show at TIME (demoTime in timeline units, 0 <= TIME < 34)\n"
    "off screen into OUTPUT.png.\n",
    "Options:\n",
    renderFrameOptions,
    std::size(renderFrameOptions),
    "",
    renderFrameStatuses,
    std::size(renderFrameStatuses),
};

// Searches the table in declaration order and returns the first entry with a matching name. Each
// name is compared whole, so "--out" does not match "--output".
const OptionDeclaration* declaredOption(const ProgramDeclaration& program, const std::string& arg) {
    for (size_t k = 0; k < program.optionCount; k++) {
        const OptionDeclaration& option = program.options[k];
        // Splits names at each ", ". For "-o, --output" the first piece is "-o" (end points at the
        // comma, length 2), then "--output" (no separator is left, so the length is strlen, 8).
        for (const char* name = option.names; *name;) {
            const char* end = strstr(name, ", ");
            const size_t length = end ? size_t(end - name) : strlen(name);
            // Comparing the size first makes arg equal to the piece exactly: it may not be a
            // prefix of the piece, nor longer than it.
            if (arg.size() == length && arg.compare(0, length, name, length) == 0) return &option;
            // After the last piece, name points at the terminating zero, which ends the loop.
            name = end ? end + 2 : name + length;
        }
    }
    return nullptr;
}

// Returns the text two characters past the last comma, so it relies on the ", " separator. A
// single name such as "--fps" has no comma and is returned whole.
std::string longName(const OptionDeclaration& option) {
    const char* comma = strrchr(option.names, ',');
    return comma ? comma + 2 : option.names;
}

static const size_t lineWidth = 80;
// At column 28, any tag longer than 28 - 4 = 24 characters gets its meaning on the next line.
static const size_t widestColumn = 28; // an entry's meaning starts here at the latest

// `text` wrapped at lineWidth; every line but the first starts with `column` spaces and
// the first continues `out`, whose last line is `column` long.
static void appendWrapped(std::string& out, const std::string& text, size_t column) {
    // used counts the columns of the current output line. It starts at column because the caller
    // has already padded the line up to there.
    size_t used = column;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        // Words are split at single spaces. Two spaces in a row give an empty word, which is still
        // written after one space.
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // Wraps when the word would pass column 80; for example, used 75 plus a space plus a
        // 5-letter word is 81. The first word of a line never wraps, so a word wider than the room
        // overflows the line instead.
        if (!first && used + 1 + word.size() > lineWidth) {
            out += "\n" + std::string(column, ' ');
            used = column;
            // Setting first again keeps the new indented line from starting with a space.
            first = true;
        }
        if (!first) {
            out += ' ';
            used++;
        }
        out += word;
        used += word.size();
        first = false;
        // Steps past the space. After the last word, at becomes size + 1, which ends the loop.
        at = end + 1;
    }
    // Each entry ends with exactly one line break; an empty meaning gives only this break.
    out += '\n';
}

// "  TAG  meaning" entries with the meanings beside one column; a tag too wide for it
// stands on a line of its own.
static void appendEntries(std::string& out, const std::string* tags, const char* const* meanings,
                          size_t count) {
    // The column is the widest tag with two spaces before and two after, capped at widestColumn.
    // For the show, "--version" (9 characters) gives 2 + 9 + 2 = 13, so every meaning starts at
    // column 13.
    size_t column = 0;
    for (size_t i = 0; i < count; i++)
        column = std::max(column, 2 + tags[i].size() + 2);
    column = std::min(column, widestColumn);
    for (size_t i = 0; i < count; i++) {
        out += "  " + tags[i];
        // For example, the render tool's "    --update-golden FOLDER" is 26 characters; 2 + 26 + 2
        // = 30 exceeds the column of 28, so its meaning starts on the next line at column 28.
        if (2 + tags[i].size() + 2 > column)
            out += "\n" + std::string(column, ' ');
        else
            out += std::string(column - 2 - tags[i].size(), ' ');
        appendWrapped(out, meanings[i], column);
    }
}

// Each synopsis line is prefixed with "usage: " if it is the first and with seven spaces
// otherwise, so all usage lines align.
std::string usageText(const ProgramDeclaration& program) {
    std::string out;
    const char* line = program.synopsis;
    // Every synopsis line gets its own break, including a last line written without one.
    for (bool first = true; *line; first = false) {
        const char* end = strchr(line, '\n');
        out += first ? "usage: " : "       ";
        out.append(line, end ? size_t(end - line) : strlen(line));
        out += '\n';
        line = end ? end + 1 : line + strlen(line);
    }
    out += program.preamble;
    out += program.optionsHeading;
    // Long names line up after a short alias ("-o, ") where the program has one.
    bool aliases = false;
    for (size_t i = 0; i < program.optionCount; i++)
        aliases = aliases || strstr(program.options[i].names, ", ") != nullptr;
    // Fixed room for 64 entries, reused for both tables. A table with more entries than that is
    // cut to its first 64.
    std::string tags[64];
    const char* meanings[64];
    size_t count = std::min(program.optionCount, std::size(tags));
    for (size_t i = 0; i < count; i++) {
        const OptionDeclaration& option = program.options[i];
        bool aliased = strstr(option.names, ", ") != nullptr;
        tags[i] = std::string(aliases && !aliased ? "    " : "") + option.names;
        // A flag's argument is "", so only options with a placeholder get one, as in "-o, --output
        // FILE.mp4".
        if (*option.argument) tags[i] += std::string(" ") + option.argument;
        meanings[i] = option.meaning;
    }
    appendEntries(out, tags, meanings, count);
    out += program.notes;
    out += "Exit status:\n";
    // Status tags are the code strings as they stand, without the alias indent. appendEntries
    // computes a separate column for this table.
    count = std::min(program.statusCount, std::size(tags));
    for (size_t i = 0; i < count; i++) {
        tags[i] = program.statuses[i].codes;
        meanings[i] = program.statuses[i].meaning;
    }
    appendEntries(out, tags, meanings, count);
    return out;
}
