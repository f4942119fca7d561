// make-soundtrack: renders the show's music and writes it as "tembrix2.mp3" (or checks
// that an existing file is exactly what this program makes).
#include "tools/soundtrack/encode.h"
#include "tools/soundtrack/mixdown.h"
#include "tools/soundtrack/score.h"

#include <cstdio>
#include <cstring>
#include <string>

static int usage() {
    std::fprintf(stderr, "usage: make-soundtrack OUTPUT.mp3 [--wav OUTPUT.wav]\n"
                         "       make-soundtrack --compare EXISTING.mp3\n");
    return 2;
}

int main(int argc, char** argv) {
    std::string output, wav, compare;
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
    if (output.empty() == compare.empty()) return usage();

    Score score = composeScore();
    Stereo master = mixSoundtrack(score);
    std::vector<unsigned char> mp3 = encodeMp3(master);
    if (mp3.empty()) {
        std::fprintf(stderr, "make-soundtrack: MP3 encoding failed\n");
        return 1;
    }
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
