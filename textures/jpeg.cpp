// In-memory JPEG decoding through the libjpeg 62 interface, with a source manager
// that hands the decoder a stream straight from the program's constant data.
#include "textures/jpeg.h"

#include "core/render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

// The memory source: the library's source record followed by the end of the stream,
// so that no read ever goes past the `size` bytes the caller handed in. It lives in
// the decompressor's permanent pool and goes away with jpeg_destroy_decompress.
struct MemorySource {
    jpeg_source_mgr pub; // first, so the library's pointer to it is also ours
    const JOCTET* end;   // one past the stream's last byte
};

// Handed to the decoder when it asks for bytes beyond the end of the stream.
static const JOCTET fakeEoi[2] = {0xFF, JPEG_EOI};

static void initSource(j_decompress_ptr cinfo) {
    MemorySource* source = reinterpret_cast<MemorySource*>(cinfo->src);
    source->pub.bytes_in_buffer = size_t(source->end - source->pub.next_input_byte);
}

// Reached only when the whole stream is used up: the stream lacks its end, so the
// decoder gets an EOI marker of ours and the library's warning, as from a file.
static boolean fillInputBuffer(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = fakeEoi;
    cinfo->src->bytes_in_buffer = sizeof fakeEoi;
    return TRUE;
}

// Passes over `count` bytes (marker segments the library does not interpret). A
// count that runs past the end stops at the end and meets the fake EOI.
static void skipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) <= source->bytes_in_buffer) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
        return;
    }
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    fillInputBuffer(cinfo);
}

// A restart marker is missing or out of order: the picture is damaged, and the
// process ends with status 1 after the library's own warning text (shown unless an
// earlier warning of this decode was already shown).
[[noreturn]] static boolean resyncToRestart(j_decompress_ptr cinfo, int desired) {
    WARNMS2(cinfo, JWRN_MUST_RESYNC, cinfo->unread_marker, desired);
    exit(1);
}

static void termSource(j_decompress_ptr) {}

static void installMemorySource(j_decompress_ptr cinfo, const unsigned char* stream,
                                unsigned long size) {
    void* record = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                              JPOOL_PERMANENT, sizeof(MemorySource));
    MemorySource* source = static_cast<MemorySource*>(record);
    source->pub.next_input_byte = stream;
    source->pub.bytes_in_buffer = 0;
    source->pub.init_source = initSource;
    source->pub.fill_input_buffer = fillInputBuffer;
    source->pub.skip_input_data = skipInputData;
    source->pub.resync_to_restart = resyncToRestart;
    source->pub.term_source = termSource;
    source->end = stream + size;
    cinfo->src = &source->pub;
}

unsigned char* decodeJpeg(const unsigned char* stream, unsigned long size, int* width,
                          int* height) {
    realityCheck(246);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorManager;
    cinfo.err = jpeg_std_error(&errorManager);
    jpeg_create_decompress(&cinfo);
    installMemorySource(&cinfo, stream, size);
    jpeg_read_header(&cinfo, TRUE);
    // Already the default for the three-component YCbCr pictures; for any other
    // stream it keeps the output at three samples a pixel or fails in the library.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);

    size_t rowBytes = size_t(cinfo.output_width) * 3;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    unsigned char* pixels = static_cast<unsigned char*>(malloc(rowBytes * cinfo.output_height));
    // The library's own fatal-error path: its message, status 1.
    if (!pixels) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 246);

    unsigned char* write = pixels;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        memcpy(write, row[0], rowBytes);
        write += rowBytes;
    }
    if (width) *width = int(cinfo.output_width);
    if (height) *height = int(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}
