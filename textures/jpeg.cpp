// SPDX-License-Identifier: MIT
// In-memory JPEG decoding through the libjpeg 62 interface: the library's own memory
// source, with overrides for a skip past the end and a damaged restart sequence, and
// its errors and warnings returned rather than printed.
#include "textures/jpeg.h"

#include "core/render.h"
#include "core/state.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

namespace {

// The library's error record followed by where a fatal error returns to and where its
// messages go.
struct ErrorReturn {
    jpeg_error_mgr pub; // first, so the library's pointer to it is also ours
    jmp_buf back;
    JpegDecode* result;
};

} // namespace

// The library's output of a message (what its standard manager writes to standard
// error, a line each): kept in the result's warnings. Its emit_message still decides
// which messages are output (the first warning of a decode).
static void keepMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    reinterpret_cast<ErrorReturn*>(cinfo->err)->result->warnings += std::string(text) + "\n";
}

// A fatal library error: its message is the result's error, and the decode returns.
[[noreturn]] static void returnOnError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    ErrorReturn* errors = reinterpret_cast<ErrorReturn*>(cinfo->err);
    errors->result->error = std::string(text) + "\n";
    longjmp(errors->back, 1);
}

// A restart marker is missing or out of order: the picture is damaged. The library's
// own warning text is kept (unless an earlier warning of this decode was already kept)
// and the decode fails without a further message.
[[noreturn]] static boolean failOnResync(j_decompress_ptr cinfo, int desired) {
    WARNMS2(cinfo, JWRN_MUST_RESYNC, cinfo->unread_marker, desired);
    longjmp(reinterpret_cast<ErrorReturn*>(cinfo->err)->back, 1);
}

// Passes over `count` bytes (marker segments the library does not interpret). A count
// that runs past the end stops at the end and meets the memory source's fake EOI once
// (the library's own skip would step into the fake marker).
static void skipWithinStream(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
        return;
    }
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    (*source->fill_input_buffer)(cinfo);
}

JpegDecode decodeJpegStream(const unsigned char* stream, unsigned long size) {
    JpegDecode result;
    jpeg_decompress_struct cinfo;
    ErrorReturn errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = returnOnError;
    errors.pub.output_message = keepMessage;
    errors.result = &result;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        free(pixels);
        return result;
    }
    jpeg_create_decompress(&cinfo);
    // The memory source refuses an empty buffer; handed one byte it never reads, an
    // empty stream meets the end at once like any stream that ends early: a fake EOI
    // marker and the library's "Premature end of JPEG file" warning.
    static const unsigned char none = 0;
    jpeg_mem_src(&cinfo, size > 0 ? stream : &none, size > 0 ? size : 1);
    cinfo.src->bytes_in_buffer = size;
    cinfo.src->skip_input_data = skipWithinStream;
    cinfo.src->resync_to_restart = failOnResync;
    jpeg_read_header(&cinfo, TRUE);
    // Already the default for the three-component YCbCr pictures; for any other
    // stream it keeps the output at three samples a pixel or fails in the library.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);

    size_t rowBytes = size_t(cinfo.output_width) * 3;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    pixels = static_cast<unsigned char*>(malloc(rowBytes * cinfo.output_height));
    // The library's own fatal-error path: its message, status 1.
    if (!pixels) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 246);

    unsigned char* write = pixels;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        memcpy(write, row[0], rowBytes);
        write += rowBytes;
    }
    result.width = int(cinfo.output_width);
    result.height = int(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    result.pixels = pixels;
    return result;
}

unsigned char* decodeJpeg(const unsigned char* stream, unsigned long size, int* width,
                          int* height) {
    if (!realityCheck(246)) return nullptr;
    const JpegDecode decoded = decodeJpegStream(stream, size);
    if (!decoded.warnings.empty()) showNotice(decoded.warnings);
    if (!decoded.pixels) {
        showFail(false, decoded.error);
        return nullptr;
    }
    if (width) *width = decoded.width;
    if (height) *height = decoded.height;
    return decoded.pixels;
}
