// SPDX-License-Identifier: MIT
// Decoding through ffmpeg and the cross-correlation the capture tests measure the
// music's place with.
#include "tests/support/decoded_sound.h"

#include "tests/support/process.h"

#include <cmath>

// `text` as one single-quoted shell word.
static std::string shellWord(const std::string& text) {
    // Closes the quote, writes an escaped quote and reopens it for each single quote in the text,
    // so "it's" becomes 'it'\''s' and the shell still sees one word.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<int16_t> decodeSound(const std::string& path, const std::string& pcm) {
    runCommand("ffmpeg -nostdin -v error -y -i " + shellWord(path) +
                   " -map 0:a:0 -ac 1 -ar 44100 -f s16le " + shellWord(pcm),
               "");
    std::string bytes = readFile(pcm);
    // The samples are little-endian, low byte first: bytes 0x34 then 0x12 give 0x1234. Halving the
    // size drops an odd last byte.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] =
            int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return samples;
}

// `a` must hold `length` samples and `b` at least `at + length`, since neither index is checked.
double correlationAt(const std::vector<int16_t>& a, const std::vector<int16_t>& b, long at,
                     long length) {
    double ab = 0, aa = 0, bb = 0;
    for (long i = 0; i < length; i++) {
        double x = a[size_t(i)], y = b[size_t(at + i)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // Dividing by the root of both energies keeps the result between -1 and 1.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}
