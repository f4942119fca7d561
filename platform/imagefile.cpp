// PNG writing and reading over zlib for 8-bit pictures, enough for the frames the
// show renders off-screen and for comparing them with stored references.
#include "platform/imagefile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

// The eight bytes every PNG file starts with: written first by encodePng, compared by decodePng.
static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Big-endian, as PNG stores its numbers: 13 becomes 00 00 00 0D.
static void putWord(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(value >> shift));
}

static uint32_t getWord(const unsigned char* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Length, type, data and the CRC of type and data.
static void putChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data) {
    // The length counts the data only; the CRC, taken from `start`, covers the four type bytes and
    // the data but not the length.
    putWord(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    putWord(out, uint32_t(crc));
}

// The byte count must match exactly: a 2 x 2 picture needs 12 bytes.
static bool wellFormed(const RgbImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == size_t(image.width) * image.height * 3;
}

// Predicts the neighbour nearest to left + up - upLeft, ties going to left, then up. Example: left
// 10, up 20, upLeft 15 give p 15 and distances 5, 5, 0, so upLeft.
static int paeth(int left, int up, int upLeft) {
    int p = left + up - upLeft;
    int pa = abs(p - left), pb = abs(p - up), pc = abs(p - upLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? up : upLeft;
}

// The filtered byte of filter `type` for raw byte x with neighbours a (left), b (up)
// and c (up-left).
static unsigned char filterByte(int type, int x, int a, int b, int c) {
    // Types 0 to 4 are none, sub, up, average and Paeth; the cast wraps mod 256, so x 5 under sub
    // with a 10 gives 251.
    switch (type) {
    case 1:
        return (unsigned char)(x - a);
    case 2:
        return (unsigned char)(x - b);
    case 3:
        return (unsigned char)(x - (a + b) / 2);
    case 4:
        return (unsigned char)(x - paeth(a, b, c));
    default:
        return (unsigned char)x;
    }
}

// Each row takes the filter whose output has the smallest sum of signed magnitudes,
// the usual heuristic for good compression.
std::vector<unsigned char> encodePng(const RgbImage& image) {
    std::vector<unsigned char> png;
    if (!wellFormed(image)) return png;
    const size_t stride = size_t(image.width) * 3;
    std::vector<unsigned char> filtered;
    // Each row is one filter-type byte followed by its stride bytes.
    filtered.reserve((stride + 1) * image.height);
    std::vector<unsigned char> candidate(stride), best(stride);
    for (int y = 0; y < image.height; y++) {
        const unsigned char* row = &image.pixels[y * stride];
        // The top row has no row above; up and up-left count as 0 there, as the decoder assumes.
        const unsigned char* up = y > 0 ? row - stride : nullptr;
        long bestCost = -1;
        int bestType = 0;
        for (int type = 0; type < 5; type++) {
            long cost = 0;
            for (size_t n = 0; n < stride; n++) {
                // The left neighbour is the same channel one pixel back, three bytes; the first
                // pixel has 0.
                int a = n >= 3 ? row[n - 3] : 0;
                int b = up ? up[n] : 0;
                int c = up && n >= 3 ? up[n - 3] : 0;
                candidate[n] = filterByte(type, row[n], a, b, c);
                // Bytes count as signed values: 251 costs 5 and 3 costs 3, so small changes either
                // way are cheap.
                cost += candidate[n] < 128 ? candidate[n] : 256 - candidate[n];
            }
            // Strict less keeps the lower type on a tie; swap keeps the winner without a copy, and
            // the old best becomes the next scratch row.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = type;
                best.swap(candidate);
            }
        }
        filtered.push_back((unsigned char)bestType);
        filtered.insert(filtered.end(), best.begin(), best.end());
    }
    // compressBound is the largest size the compressor can produce; packed is cut to the real size
    // afterwards.
    uLongf packedSize = compressBound(uLong(filtered.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 9) != Z_OK)
        return png;
    packed.resize(packedSize);

    png.assign(pngSignature, pngSignature + 8);
    std::vector<unsigned char> header;
    putWord(header, uint32_t(image.width));
    putWord(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

bool writePng(const std::string& path, const RgbImage& image) {
    std::vector<unsigned char> png = encodePng(image);
    if (png.empty()) {
        fprintf(stderr, "%s: no picture to write\n", path.c_str());
        return false;
    }
    // Opened only after encoding succeeded, so a malformed image leaves no empty file behind.
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "%s: cannot be written: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose can flush buffered bytes and fail there, so its result counts as part of the write.
    if (fclose(file) != 0) written = false;
    if (!written) fprintf(stderr, "%s: write failed\n", path.c_str());
    return written;
}

// Prints the message and gives false, so each failure below is a single return.
static bool refuse(const std::string& what, const char* why) {
    fprintf(stderr, "%s: %s\n", what.c_str(), why);
    return false;
}

// Undoes the row filters in place; `bpp` bytes per pixel, `stride` bytes per row.
static bool unfilter(std::vector<unsigned char>& data, int height, size_t stride, int bpp) {
    // Starts as zeros, so the first row sees an up row of 0 as the encoder assumed.
    std::vector<unsigned char> previous(stride, 0);
    for (int y = 0; y < height; y++) {
        unsigned char* line = &data[y * (stride + 1)];
        const int type = line[0];
        unsigned char* row = line + 1;
        if (type > 4) return false;
        for (size_t n = 0; n < stride; n++) {
            int a = n >= size_t(bpp) ? row[n - bpp] : 0;
            int b = previous[n];
            int c = n >= size_t(bpp) ? previous[n - bpp] : 0;
            int predicted = type == 1   ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                            : type == 4 ? paeth(a, b, c)
                                        : 0;
            // Adding wraps mod 256, undoing the encoder's subtraction; a and c come from bytes
            // already decoded on this row, which is why the row is rebuilt in place left to right.
            row[n] = (unsigned char)(row[n] + predicted);
        }
        // The decoded row becomes the up row of the next.
        memcpy(previous.data(), row, stride);
    }
    return true;
}

bool decodePng(const std::vector<unsigned char>& bytes, RgbImage* image, const std::string& what) {
    if (bytes.size() < 8 || memcmp(bytes.data(), pngSignature, 8) != 0)
        return refuse(what, "not a PNG file");
    uint32_t width = 0, height = 0;
    int colourType = -1;
    std::vector<unsigned char> packed;
    size_t at = 8;
    bool ended = false;
    while (!ended) {
        // Every chunk needs 12 bytes besides its data: length, type and CRC. `at` never passes the
        // end, so the subtraction does not wrap.
        if (bytes.size() - at < 12) return refuse(what, "truncated PNG file");
        const uint32_t length = getWord(&bytes[at]);
        // Comparing with the remaining size instead of adding to `at` keeps a huge length from
        // overflowing.
        if (length > bytes.size() - at - 12) return refuse(what, "truncated PNG chunk");
        const unsigned char* type = &bytes[at + 4];
        const unsigned char* data = type + 4;
        if (uint32_t(crc32(0L, type, length + 4)) != getWord(data + length))
            return refuse(what, "damaged PNG chunk (CRC)");
        if (memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) return refuse(what, "bad PNG header");
            width = getWord(data);
            height = getWord(data + 4);
            // Bytes 8 to 12 are bit depth, colour type, compression, filter and interlace.
            colourType = data[9];
            if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return refuse(what, "only 8-bit, non-interlaced PNG files are read");
            if (colourType != 0 && colourType != 2 && colourType != 6)
                return refuse(what, "only grey, RGB and RGBA PNG files are read");
            // The cap bounds the buffer below to at most (16384 x 4 + 1) x 16384 bytes, about 1
            // GiB.
            if (width == 0 || height == 0 || width > 16384 || height > 16384)
                return refuse(what, "PNG size out of range");
        } else if (memcmp(type, "IDAT", 4) == 0) {
            // The picture data may be split over several IDAT chunks that join into one zlib
            // stream; other chunk types are CRC-checked and skipped.
            packed.insert(packed.end(), data, data + length);
        } else if (memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + size_t(length);
    }
    if (colourType < 0) return refuse(what, "PNG file without header");
    // Grey has 1 byte a pixel, RGB 3, RGBA 4.
    const int bpp = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    const size_t stride = size_t(width) * bpp;
    std::vector<unsigned char> data((stride + 1) * height);
    uLongf size = uLongf(data.size());
    // The stream must fill the buffer exactly; a shorter picture is refused, not padded.
    if (uncompress(data.data(), &size, packed.data(), uLong(packed.size())) != Z_OK ||
        size != data.size())
        return refuse(what, "damaged PNG picture data");
    if (!unfilter(data, int(height), stride, bpp)) return refuse(what, "bad PNG row filter");

    image->width = int(width);
    image->height = int(height);
    image->pixels.resize(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; y++) {
        const unsigned char* row = &data[y * (stride + 1) + 1];
        unsigned char* out = &image->pixels[size_t(y) * width * 3];
        for (uint32_t x = 0; x < width; x++)
            for (int c = 0; c < 3; c++)
                out[x * 3 + c] = row[x * bpp + (bpp == 1 ? 0 : c)];
    }
    return true;
}

bool readPng(const std::string& path, RgbImage* image) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return refuse(path, "cannot be opened");
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return decodePng(bytes, image, path);
}

long imagePixelsBeyond(const RgbImage& a, const RgbImage& b, int tolerance) {
    // The size check comes first, so -1 only ever means different sizes.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    long count = 0;
    for (size_t n = 0; n + 2 < a.pixels.size(); n += 3) {
        for (int c = 0; c < 3; c++) {
            // The break counts a pixel once however many channels differ. With tolerance 2,
            // (10,10,10) against (13,10,10) counts; against (12,10,10) it does not.
            if (abs(int(a.pixels[n + c]) - int(b.pixels[n + c])) > tolerance) {
                count++;
                break;
            }
        }
    }
    return count;
}
