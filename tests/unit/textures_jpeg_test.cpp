// SPDX-License-Identifier: MIT
// Decoding of the built-in pictures from memory: output layout against the
// library's own memory decoder, streams that end early, and damaged streams.
#include "core/state.h"
#include "core/render.h"
#include "textures/images/pictures.h"
#include "textures/jpeg.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// One built-in stream with the size it must decode to.
struct Picture {
    const char* name;
    const unsigned char* stream;
    unsigned long size;
    int width, height;
};

const Picture pictures[] = {
    {"logo", logoImage, logoImageSize, 128, 128},
    {"title", titleImage, titleImageSize, 256, 256},
    {"panel", panelImage, panelImageSize, 512, 512},
    {"emblem", emblemImage, emblemImageSize, 128, 128},
    {"photo", photoImage, photoImageSize, 256, 256},
    {"poster", posterImage, posterImageSize, 512, 512},
    {"silhouette", silhouetteImage, silhouetteImageSize, 512, 512},
};

// Looks a picture up by name; an unknown name aborts the test program instead of returning a
// reference to nothing.
const Picture& picture(const char* name) {
    for (const Picture& p : pictures)
        if (!strcmp(p.name, name)) return p;
    abort();
}

// The same stream through the library's stock memory source, as the reference.
Bytes referenceDecode(const unsigned char* stream, unsigned long size) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // jpeg_std_error's handlers print the library's messages and end the process on a fatal error,
    // so this reference is only given intact streams.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream, size);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // Bytes per output row: the photo's 256 columns of three components give 768.
    size_t rowBytes = size_t(cinfo.output_width) * cinfo.output_components;
    Bytes pixels(rowBytes * cinfo.output_height);
    // One scanline per call, each written at its row's offset, so rows come out top first with no
    // gaps.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &pixels[rowBytes * cinfo.output_scanline];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// A copy of `bytes` that ends right before an inaccessible page, so a read past its
// end faults at once (the library itself is not instrumented by the sanitizers).
struct GuardedBytes {
    unsigned char* base = nullptr;
    size_t mapped = 0;
    const unsigned char* data = nullptr;
    unsigned long size = 0;

    // The data is placed to end exactly where the guard page begins: with 4,096-byte pages and
    // 5,000 bytes, two data pages and one guard page are mapped (12,288 bytes), the guard starts
    // at 8,192 and the copy at 3,192. An empty copy maps a single page, all of it guarded, so any
    // read faults.
    GuardedBytes(const unsigned char* bytes, size_t count) {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_t dataPages = (count + page - 1) / page;
        mapped = (dataPages + 1) * page;
        void* memory =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) abort();
        base = static_cast<unsigned char*>(memory);
        mprotect(base + dataPages * page, page, PROT_NONE);
        unsigned char* start = base + dataPages * page - count;
        if (count) memcpy(start, bytes, count);
        data = start;
        size = count;
    }
    GuardedBytes(const Bytes& bytes) : GuardedBytes(bytes.data(), bytes.size()) {}
    ~GuardedBytes() { munmap(base, mapped); }
    // Copies are deleted because each would unmap the same mapping in its destructor.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
};

Bytes copyOf(const Picture& p) {
    return Bytes(p.stream, p.stream + p.size);
}

// Offset of the first restart marker (FF D0) in the entropy-coded data.
size_t firstRestartMarker(const Bytes& stream) {
    // The first loop finds the start-of-scan marker FF DA, searching from offset 2 past SOI; the
    // second searches from there for FF D0. A result of 0 means either was not found, since offset
    // 0 holds SOI and cannot be a hit.
    size_t scan = 0;
    for (size_t i = 2; i + 1 < stream.size(); i++)
        if (stream[i] == 0xFF && stream[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    for (size_t i = scan; scan && i + 1 < stream.size(); i++)
        if (stream[i] == 0xFF && stream[i + 1] == 0xD0) return i;
    return 0;
}

// Offset of the APP13 marker.
size_t app13Marker(const Bytes& stream) {
    // Walks the segment headers: each is FF, a marker byte and a big-endian length that counts
    // itself but not the marker, so an APP0 at offset 2 with length 16 puts the next marker at 20.
    // The walk stops at the first byte that is not FF or at a header that does not fit, returning
    // 0.
    size_t i = 2;
    while (i + 4 <= stream.size() && stream[i] == 0xFF) {
        if (stream[i + 1] == 0xED) return i;
        i += 2 + (size_t(stream[i + 2]) << 8 | stream[i + 3]);
    }
    return 0;
}

TEST(DecodeJpeg, EveryPictureMatchesTheLibrarysOwnMemoryDecoder) {
    for (const Picture& p : pictures) {
        showState.creationBudget = 500;
        // The decoder reads a guarded copy, so a read past the stream's end faults; the reference
        // reads the original.
        GuardedBytes stream(p.stream, p.size);
        int width = 0, height = 0;
        unsigned char* pixels = decodeJpeg(stream.data, stream.size, &width, &height);
        // decodeJpeg spends one unit of creation budget per decode: 500 becomes 499.
        EXPECT_EQ(showState.creationBudget, 499) << p.name;
        EXPECT_EQ(width, p.width) << p.name;
        EXPECT_EQ(height, p.height) << p.name;
        Bytes reference = referenceDecode(p.stream, p.size);
        ASSERT_EQ(reference.size(), size_t(p.width) * p.height * 3) << p.name;
        // Top row first, rows without gaps, red, green, blue.
        EXPECT_EQ(memcmp(pixels, reference.data(), reference.size()), 0) << p.name;
        free(pixels);
    }
}

TEST(DecodeJpeg, PanelBlockSizeAndTwoDecodesAreSeparateAndEqual) {
    const Picture& panel = picture("panel");
    unsigned char* first = decodeJpeg(panel.stream, panel.size);
    unsigned char* second = decodeJpeg(panel.stream, panel.size);
    ASSERT_NE(first, second);
    // 512 x 512 x 3 = 786,432 bytes each; the last byte is readable in both.
    EXPECT_EQ(memcmp(first, second, 786432), 0);
    Bytes reference = referenceDecode(panel.stream, panel.size);
    EXPECT_EQ(first[786431], reference[786431]);
    EXPECT_EQ(first[0], reference[0]);
    free(first);
    free(second);
}

TEST(DecodeJpeg, StreamWithoutItsEndMarkerGetsAFakeOneAndAWarning) {
    const Picture& photo = picture("photo");
    ASSERT_EQ(photo.stream[photo.size - 2], 0xFF);
    ASSERT_EQ(photo.stream[photo.size - 1], 0xD9);
    // The copy ends two bytes early, without FF D9, and sits against the guard page.
    GuardedBytes stream(photo.stream, photo.size - 2);
    // Cleared first so that the exact comparison below sees only this decode's warning.
    showState.notices.clear();
    ::testing::internal::CaptureStderr();
    unsigned char* pixels = decodeJpeg(stream.data, stream.size);
    // The warning is the entry point's to print, as the library words it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(showState.notices, "Premature end of JPEG file\n");
    // A missing end marker is only a warning: the fault stays unset and the pixels equal a decode
    // of the whole stream.
    EXPECT_FALSE(showState.fault.failed);
    showState.notices.clear();
    Bytes reference = referenceDecode(photo.stream, photo.size);
    EXPECT_EQ(memcmp(pixels, reference.data(), reference.size()), 0);
    free(pixels);
}

TEST(DecodeJpegDeathTest, DamagedStreamsEndTheProcessWithTheLibrarysMessage) {
    const Bytes photo = copyOf(picture("photo"));
    const Bytes panel = copyOf(picture("panel"));

    Bytes wrongRestart = photo;
    size_t restart = firstRestartMarker(wrongRestart);
    ASSERT_NE(restart, 0u);
    wrongRestart[restart + 1] = 0xD5; // RST5 where RST0 belongs

    Bytes lostRestart = panel;
    restart = firstRestartMarker(lostRestart);
    ASSERT_NE(restart, 0u);
    lostRestart[restart] = 0x00; // the marker is gone from the entropy data
    lostRestart[restart + 1] = 0x00;

    // The preview segment's offset; a case below cuts the stream 40 bytes into it, and the library
    // then reports that the stream holds no image.
    size_t app13 = app13Marker(photo);
    ASSERT_NE(app13, 0u);
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

    // Each damaged stream with the text its messages must contain. The empty stream is expected to
    // be read as starting with FF D9, the end-marker bytes supplied in place of missing data.
    struct Case {
        const char* what;
        Bytes stream;
        const char* message;
    } cases[] = {
        {"cut in the middle of the scan", Bytes(photo.begin(), photo.begin() + photo.size() / 2),
         "Premature end of JPEG file"},
        {"cut inside the preview segment", Bytes(photo.begin(), photo.begin() + app13 + 40),
         "JPEG datastream contains no image"},
        {"cut after the start marker", Bytes(photo.begin(), photo.begin() + 2),
         "JPEG datastream contains no image"},
        {"restart marker out of order", wrongRestart,
         "Corrupt JPEG data: found marker 0xd5 instead of RST0"},
        {"restart marker missing", lostRestart, "Corrupt JPEG data"},
        {"not a JPEG stream", text, "Not a JPEG file: starts with 0x6e 0x6f"},
        {"empty stream", Bytes(), "Not a JPEG file: starts with 0xff 0xd9"},
    };
    // Each damaged stream must come back as a null result with showState.fault set, and with
    // nothing printed to stderr.
    for (const Case& c : cases) {
        GuardedBytes stream(c.stream);
        // Fault and notices are reset before each case so the checks see only this case's
        // messages, and again after it so later tests start clean.
        showState.fault = ShowFault();
        showState.notices.clear();
        testing::internal::CaptureStderr();
        unsigned char* pixels = decodeJpeg(stream.data, stream.size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        // What the entry point prints: the notices, then the failure.
        const std::string shown = showState.notices + showState.fault.message;
        EXPECT_EQ(pixels, nullptr) << c.what;
        EXPECT_TRUE(showState.fault.failed) << c.what;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
        free(pixels);
        showState.fault = ShowFault();
        showState.notices.clear();
    }
}

// The decoder's own result, before the show's bookkeeping: the library's words come back
// as values (warnings and the fatal error apart) and nothing is printed.
TEST(DecodeJpegStream, ReturnsTheLibrarysMessagesAsValues) {
    const Bytes photo = copyOf(picture("photo"));
    Bytes wrongRestart = photo;
    const size_t restart = firstRestartMarker(wrongRestart);
    ASSERT_NE(restart, 0u);
    wrongRestart[restart + 1] = 0xD5;
    // Each case gives whether pixels come back and the exact warning and error text; the
    // out-of-order restart yields no pixels, with its message among the warnings and an empty
    // error.
    struct Case {
        const char* what;
        Bytes stream;
        bool decoded;
        const char* warnings;
        const char* error;
    } cases[] = {
        {"whole", photo, true, "", ""},
        {"without its end marker", Bytes(photo.begin(), photo.end() - 2), true,
         "Premature end of JPEG file\n", ""},
        {"thirteen bytes of text",
         {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
         false,
         "",
         "Not a JPEG file: starts with 0x6e 0x6f\n"},
        {"restart marker out of order", wrongRestart, false,
         "Corrupt JPEG data: found marker 0xd5 instead of RST0\n", ""},
    };
    for (const Case& c : cases) {
        GuardedBytes stream(c.stream);
        // The budget is read before the call, not reset, and must be unchanged after it: unlike
        // decodeJpeg, decodeJpegStream spends nothing.
        const int budget = showState.creationBudget;
        testing::internal::CaptureStderr();
        JpegDecode decoded = decodeJpegStream(stream.data, stream.size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(decoded.pixels != nullptr, c.decoded) << c.what;
        EXPECT_EQ(decoded.warnings, c.warnings) << c.what;
        EXPECT_EQ(decoded.error, c.error) << c.what;
        EXPECT_EQ(showState.creationBudget, budget) << c.what << ": spends no budget";
        if (c.decoded) {
            EXPECT_EQ(decoded.width, 256);
            EXPECT_EQ(decoded.height, 256);
        }
        // Freed in every case; free does nothing with a null pointer.
        free(decoded.pixels);
    }
}

} // namespace
