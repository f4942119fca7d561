// SPDX-License-Identifier: MIT
// make-soundtrack: renders the show's music and writes it as "tembrix2.mp3" (or checks
// that an existing file is exactly what this program makes).
#include "tools/soundtrack/encode.h"
#include "tools/soundtrack/mixdown.h"
#include "tools/soundtrack/score.h"

#include "core/about.h"

#include <cstdio>
#include <cstring>
#include <string>

static int usage() {
    std::fprintf(stderr, "usage: make-soundtrack OUTPUT.mp3 [--wav OUTPUT.wav]\n"
                         "       make-soundtrack --compare EXISTING.mp3\n");
    return 2;
}

// --help: the usage with the options and exit statuses.
static const char* const help =
    "usage: make-soundtrack OUTPUT.mp3 [--wav OUTPUT.wav]\n"
    "       make-soundtrack --compare EXISTING.mp3\n"
    "       make-soundtrack --help | --version\n"
    "Synthesises the show's music and encodes it as an MP3 (the show's tembrix2.mp3).\n"
    "  --wav FILE        also write the mix as a WAV file\n"
    "  --compare FILE    check that FILE is exactly what would be written\n"
    "  --help            this text;  --version  the version\n"
    "Exit status: 0 written (or the same); 1 encoding or writing failed, or the file\n"
    "differs; 2 bad arguments.\n";

// After handling argument errors, the program renders the score, mixes it and encodes the MP3. It
// then writes the optional WAV, and finally either compares the MP3 with an existing file or
// writes it.
int main(int argc, char** argv) {
    // Help and version requests are answered before the other arguments are parsed, so they
    // succeed whatever else is given.
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "make-soundtrack", help).c_str(), stdout);
        return 0;
    }
    std::string output, wav, compare;
    // --wav and --compare take the next argument. A single argument without a leading dash is the
    // output. A second output, an unknown option or an option missing its value exits with status
    // 2.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
            wav = argv[++i];
        } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
            compare = argv[++i];
        } else if (argv[i][0] != '-' && output.empty()) {
            output = argv[i];
        } else {
            return usage();
        }
    }
    // Exactly one of output and --compare is required; giving both or neither is a usage error.
    if (output.empty() == compare.empty()) return usage();

    Score score = composeScore();
    Stereo master = mixSoundtrack(score);
    // The MP3 is rendered in compare mode as well, since the existing file is checked against
    // these fresh bytes.
    std::vector<unsigned char> mp3 = encodeMp3(master);
    if (mp3.empty()) {
        std::fprintf(stderr, "make-soundtrack: MP3 encoding failed\n");
        return 1;
    }
    // The WAV is written before the compare or write step, so it is produced in either mode.
    if (!wav.empty() && !writeFileBytes(wav, encodeWav(master))) {
        std::fprintf(stderr, "make-soundtrack: cannot write %s\n", wav.c_str());
        return 1;
    }
    if (!compare.empty()) {
        std::vector<unsigned char> existing;
        if (!readFileBytes(compare, existing)) {
            std::fprintf(stderr, "make-soundtrack: cannot read %s\n", compare.c_str());
            return 1;
        }
        // The comparison is byte for byte, so it passes only when rendering and encoding produce
        // identical output each time.
        if (existing != mp3) {
            std::fprintf(stderr,
                         "make-soundtrack: %s differs from a fresh render (%zu vs %zu bytes)\n",
                         compare.c_str(), existing.size(), mp3.size());
            return 1;
        }
        std::printf("%s matches a fresh render\n", compare.c_str());
        return 0;
    }
    if (!writeFileBytes(output, mp3)) {
        std::fprintf(stderr, "make-soundtrack: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("wrote %s: %.2f s, %zu bytes, peak %.3f\n", output.c_str(),
                double(stereoFrames(master)) / sampleRate, mp3.size(), double(peakLevel(master)));
    return 0;
}
