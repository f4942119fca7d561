// SPDX-License-Identifier: MIT
// A capture cut into N parts on frame boundaries: part K of N holds its share of the frames
// and says so in its file (an MP4's comment tag, a first "# " line of hashes), so that a
// join can take the parts in any order and refuse a set that does not make one capture.
#pragma once
#include "offline/frameclock.h"

#include <cstdint>
#include <string>
#include <vector>

struct PartInfo {
    int index = 0;                       // K, 1 to count
    int count = 0;                       // N, 1 to 1000
    int64_t first = 0, last = 0;         // the frames of the whole capture, [first, last)
    int64_t partFirst = 0, partLast = 0; // the frames of this part
    int width = 0, height = 0, samples = 0;
    FrameRate rate;
    std::string preset; // x264 preset of an MP4 part, "-" for hashes
    bool calm = false;  // drawn in calm mode
    std::string digest; // of the part's pictures: the SHA-256 of an MP4's video stream as
                        // stored (videoStreamDigest), linesDigest of a hash part's frame lines
};

// Frames [*from, *to) of part k (1 to n) of [first, last): the k-th of n stretches as
// equal as whole frames allow, the later ones the longer.
void partRange(int64_t first, int64_t last, int k, int n, int64_t* from, int64_t* to);
// Parses "K/N" with 1 <= K <= N <= 1000: digits only, no sign, space or leading text.
bool parsePart(const std::string& text, int* index, int* count);
// The 64-bit FNV-1a hash of `length` bytes as 16 hex digits; with `state`, carried on from
// *state (start it at linesDigestStart) and stored back, so text can be hashed in pieces.
constexpr unsigned long long linesDigestStart = 14695981039346656037ull;
std::string linesDigest(const char* text, size_t length, unsigned long long* state);
// The SHA-256 of the packets of the first video stream of the MP4 at `path` (ffmpeg's hash
// muxer over a stream copy, so it is the same in every file holding those packets); empty
// when it cannot be read.
std::string videoStreamDigest(const std::string& path);
// The one-line description a part carries (an MP4's ends in " digest HEX"; a hash part
// carries its digest on a last "# digest HEX" line instead), and its reading (false when
// it is none).
std::string partDescribe(const PartInfo& part);
bool partParse(const std::string& text, PartInfo* part);

// Checks the part files `paths` (MP4 files when `video`, else hash files) as one capture:
// each carries a description, all of the same capture, every index 1 to N once, as
// many frames as its stretch holds, and pictures that match the digest it carries. On success
// `ordered` holds the paths by index and `whole` the first part's description; otherwise false with
// the reason in `why`.
bool partsCheck(const std::vector<std::string>& paths, bool video,
                std::vector<std::string>* ordered, PartInfo* whole, std::string* why);
// Appends the frame lines of the hash part at `path` (its description left out) to `out`.
bool partHashes(const std::string& path, std::string* out);
