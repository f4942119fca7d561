// SPDX-License-Identifier: MIT
// Parts of a capture: the split by frame index, the description each part carries, and the
// check of a set of part files before they are joined.
#include "tools/capture/parts.h"

#include "platform/inputfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Splits the frames from first up to last into n adjoining stretches by integer division, so part
// k ends where part k+1 begins and no frame is lost or repeated: for first 0, last 10 and n 3,
// part 1 is 0-3, part 2 is 3-6 (20/3) and part 3 is 6-10.
void partRange(int64_t first, int64_t last, int k, int n, int64_t* from, int64_t* to) {
    const int64_t frames = last - first;
    *from = first + frames * (k - 1) / n;
    *to = first + frames * k / n;
}

// A whole number of one to four digits and nothing else (no sign, space or leading zero
// that would hide a larger number's overflow).
static bool parseSmallNumber(const std::string& text, int* value) {
    // At most four digits keeps atoi within 9999, far inside an int.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = atoi(text.c_str());
    return true;
}

// Reads "K/N" such as "2/5" (index 2, count 5); "0/3", "4/3", "1/0", "2/1001" and anything without
// a slash are refused.
bool parsePart(const std::string& text, int* index, int* count) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || !parseSmallNumber(text.substr(0, slash), index) ||
        !parseSmallNumber(text.substr(slash + 1), count))
        return false;
    return *count >= 1 && *count <= 1000 && *index >= 1 && *index <= *count;
}

// A byte-wise xor-then-multiply hash. With `state` it starts from and updates *state, so one
// digest can run across several calls; without it each call starts from linesDigestStart.
std::string linesDigest(const char* text, size_t length, unsigned long long* state) {
    unsigned long long hash = state ? *state : linesDigestStart;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ (unsigned char)text[i]) * 1099511628211ull;
    if (state) *state = hash;
    // 16 hex digits and the terminator fit with room to spare.
    char hex[24];
    snprintf(hex, sizeof hex, "%016llx", hash);
    return hex;
}

// The text partParse reads back; the digest is appended only when one is known, so a part
// described before its pictures are finished carries none.
std::string partDescribe(const PartInfo& p) {
    char text[256];
    snprintf(text, sizeof text,
             "signalred-capture part %d/%d frames %lld-%lld of %lld-%lld size %dx%d fps "
             "%lld/%lld samples %d preset %s mode %s",
             p.index, p.count, (long long)p.partFirst, (long long)p.partLast, (long long)p.first,
             (long long)p.last, p.width, p.height, (long long)p.rate.numerator,
             (long long)p.rate.denominator, p.samples, p.preset.c_str(),
             p.calm ? "calm" : "default");
    return p.digest.empty() ? std::string(text) : std::string(text) + " digest " + p.digest;
}

// %n records how far the fixed fields reached and is not counted, so all 13 real fields must
// match; preset and mode are bounded to their buffers.
bool partParse(const std::string& text, PartInfo* p) {
    long long a, b, c, d, num, den;
    char preset[32], mode[16];
    int used = 0;
    if (sscanf(text.c_str(),
               "signalred-capture part %d/%d frames %lld-%lld of %lld-%lld size %dx%d fps "
               "%lld/%lld samples %d preset %31s mode %15s%n",
               &p->index, &p->count, &a, &b, &c, &d, &p->width, &p->height, &num, &den, &p->samples,
               preset, mode, &used) != 13)
        return false;
    p->partFirst = a, p->partLast = b, p->first = c, p->last = d;
    p->rate.numerator = num, p->rate.denominator = den;
    p->preset = preset;
    // The mode must be exactly one of the two words partDescribe writes.
    if (strcmp(mode, "calm") != 0 && strcmp(mode, "default") != 0) return false;
    p->calm = strcmp(mode, "calm") == 0;
    p->digest.clear();
    char digest[80];
    // Whatever follows the mode must be " digest " and lower-case hex and nothing more; any other
    // tail refuses the whole description.
    if (text[size_t(used)] != 0) {
        int more = 0;
        if (sscanf(text.c_str() + used, " digest %79[0-9a-f]%n", digest, &more) != 1 ||
            text[size_t(used + more)] != 0)
            return false;
        p->digest = digest;
    }
    // The rate's numerator and denominator must both be positive.
    return p->count >= 1 && p->index >= 1 && p->index <= p->count && num > 0 && den > 0;
}

// Reads the whole of a small regular file (at most `limit` bytes).
static bool readSmall(const std::string& path, size_t limit, std::string* text, std::string* why) {
    InputFile input = openInputFile(path.c_str());
    if (input.status != inputFileOpen) {
        *why = input.status == inputFileMissing      ? "missing"
               : input.status == inputFileNotRegular ? "not a regular file"
                                                     : strerror(input.error);
        return false;
    }
    // A file over the limit is refused before anything is read.
    if (input.size > int64_t(limit)) {
        close(input.fd);
        *why = "too large for a part";
        return false;
    }
    text->resize(size_t(input.size));
    size_t got = 0;
    // Stops at end of file or a failed read; the text is then cut to the bytes actually read.
    while (got < text->size()) {
        ssize_t n = read(input.fd, &(*text)[got], text->size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(input.fd);
    text->resize(got);
    return true;
}

// Single-quotes a path for the shell; each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
static std::string quoted(const std::string& path) {
    std::string out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ffmpeg copies the first video stream without re-encoding and prints "SHA256=" and its hex
// digest. The line is cut after its last hex digit, dropping the newline. Empty when ffmpeg cannot
// start, prints no such line, or exits non-zero.
std::string videoStreamDigest(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -i " + quoted(path) +
                                " -map 0:v:0 -c copy -f hash -hash sha256 - 2>/dev/null";
    FILE* probe = popen(command.c_str(), "r");
    if (!probe) return "";
    char line[160] = "";
    std::string digest;
    if (fgets(line, sizeof line, probe) && strncmp(line, "SHA256=", 7) == 0) {
        digest = line + 7;
        digest.resize(digest.find_last_of("0123456789abcdef") + 1);
    }
    return pclose(probe) == 0 ? digest : "";
}

// The description, frame count and digest of the pictures of one part file: for an MP4
// its video stream as stored, for hashes its frame lines.
static bool readPart(const std::string& path, bool video, PartInfo* part, int64_t* frames,
                     std::string* actual, std::string* why) {
    std::string description;
    *frames = -1;
    std::string trailer;
    if (video) {
        InputFile input = openInputFile(path.c_str());
        if (input.status != inputFileOpen) {
            *why = input.status == inputFileMissing      ? "missing"
                   : input.status == inputFileNotRegular ? "not a regular file"
                                                         : strerror(input.error);
            return false;
        }
        // The file is only checked to exist and be regular; ffprobe opens it again by path.
        close(input.fd);
        std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                              "stream=nb_read_packets:format_tags=comment -of default=nw=1 " +
                              quoted(path) + " 2>/dev/null";
        FILE* probe = popen(command.c_str(), "r");
        char line[512];
        while (probe && fgets(line, sizeof line, probe)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            // The video stream's packet count stands for its frame count, and the comment tag for
            // the description. When ffprobe fails, frames stays -1 and the empty description is
            // refused below.
            if (text.rfind("nb_read_packets=", 0) == 0) *frames = atoll(text.c_str() + 16);
            if (text.rfind("TAG:comment=", 0) == 0) description = text.substr(12);
        }
        if (probe) pclose(probe);
    } else {
        std::string text;
        if (!readSmall(path, size_t(64) << 20, &text, why)) return false;
        size_t end = text.find('\n');
        // A hashes part opens with "# " and its description on one line; without it the
        // description stays empty and the part is refused.
        if (text.rfind("# ", 0) == 0 && end != std::string::npos) {
            description = text.substr(2, end - 2);
            // Frame lines up to the closing "# digest HEX" line (none in an unfinished file).
            size_t at = end + 1, linesEnd = text.size();
            *frames = 0;
            while (at < text.size()) {
                size_t next = text.find('\n', at);
                // A last line with no newline is counted like the others and ends the loop.
                if (next == std::string::npos) next = text.size() - 1;
                if (text.compare(at, 9, "# digest ") == 0) {
                    trailer = text.substr(at + 9, next - at - 9);
                    linesEnd = at;
                    // Lines after the digest line replace the trailer with text that can never
                    // equal a digest, so the later comparison fails.
                    if (next + 1 < text.size()) trailer = "(more lines after the digest)";
                    break;
                }
                ++*frames;
                at = next + 1;
            }
            *actual = linesDigest(text.data() + end + 1, linesEnd - end - 1, nullptr);
        }
    }
    if (!partParse(description, part)) {
        *why = "not a part of a capture";
        return false;
    }
    // For hashes the digest to check is the trailer line, not any digest in the description.
    if (!video) part->digest = trailer;
    return true;
}

// Everything but the index and stretch: what all parts of one capture share.
static bool sameCapture(const PartInfo& a, const PartInfo& b) {
    // Index and stretch differ between parts and the digest is checked per file, so neither takes
    // part here.
    return a.count == b.count && a.first == b.first && a.last == b.last && a.width == b.width &&
           a.height == b.height && a.samples == b.samples && a.rate.numerator == b.rate.numerator &&
           a.rate.denominator == b.rate.denominator && a.preset == b.preset && a.calm == b.calm;
}

// Each file in turn must have a description, the stretch its index and count give, that many
// frames, a digest, pictures matching that digest, and the same capture as the first file. Only
// then are the files placed in order by index.
bool partsCheck(const std::vector<std::string>& paths, bool video,
                std::vector<std::string>* ordered, PartInfo* whole, std::string* why) {
    std::vector<PartInfo> parts(paths.size());
    for (size_t i = 0; i < paths.size(); i++) {
        int64_t frames = 0;
        std::string reason, actual;
        if (!readPart(paths[i], video, &parts[i], &frames, &actual, &reason)) {
            *why = "part " + paths[i] + ": " + reason;
            return false;
        }
        const PartInfo& p = parts[i];
        int64_t from, to;
        partRange(p.first, p.last, p.index, p.count, &from, &to);
        if (from != p.partFirst || to != p.partLast) {
            *why = "part " + paths[i] + ": its frames are not those of part " +
                   std::to_string(p.index) + "/" + std::to_string(p.count);
            return false;
        }
        // A failed count (-1) fails here too.
        if (frames != to - from) {
            *why = "part " + paths[i] + " holds " + std::to_string(frames) + " frames of " +
                   std::to_string(to - from) + ": it is unfinished or damaged";
            return false;
        }
        if (p.digest.empty()) {
            *why = "part " + paths[i] +
                   " carries no digest of its pictures: unfinished, or not made by this version "
                   "of signalred-capture";
            return false;
        }
        // For an MP4 the actual digest comes from ffmpeg; for hashes readPart already computed it.
        if (video) actual = videoStreamDigest(paths[i]);
        if (actual != p.digest) {
            *why = "part " + paths[i] +
                   ": its pictures do not match the digest it carries: damaged, or not the part "
                   "its description names";
            return false;
        }
        if (!sameCapture(p, parts[0])) {
            *why = "part " + paths[i] + " is of another capture than " + paths[0] + " (" +
                   partDescribe(p) + " against " + partDescribe(parts[0]) + ")";
            return false;
        }
    }
    // Reached only when paths is empty, since the loop above then never ran.
    if (parts.empty()) {
        *why = "no parts given";
        return false;
    }
    const int count = parts[0].count;
    ordered->assign(size_t(count), "");
    for (size_t i = 0; i < parts.size(); i++) {
        // partParse keeps every index within 1..count, and sameCapture gives every part the first
        // one's count, so the slot is in range.
        std::string& slot = (*ordered)[size_t(parts[i].index - 1)];
        if (!slot.empty()) {
            *why = "parts " + slot + " and " + paths[i] + " are both part " +
                   std::to_string(parts[i].index) + "/" + std::to_string(count);
            return false;
        }
        slot = paths[i];
    }
    std::string missing;
    for (int k = 1; k <= count; k++)
        if ((*ordered)[size_t(k - 1)].empty())
            missing +=
                (missing.empty() ? "" : ", ") + std::to_string(k) + "/" + std::to_string(count);
    if (!missing.empty()) {
        *why = "missing part " + missing;
        return false;
    }
    *whole = parts[0];
    return true;
}

// Appends the frame lines between the description line and the last "# digest " line, so calling
// it over the ordered parts builds the joined list. A file lacking either line adds nothing and
// fails.
bool partHashes(const std::string& path, std::string* out) {
    std::string text, why;
    if (!readSmall(path, size_t(64) << 20, &text, &why)) return false;
    size_t end = text.find('\n');
    size_t trailer = text.rfind("# digest ");
    if (end == std::string::npos || trailer == std::string::npos || trailer <= end) return false;
    out->append(text, end + 1, trailer - end - 1);
    return true;
}
