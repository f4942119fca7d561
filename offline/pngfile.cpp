// SPDX-License-Identifier: MIT
// PNG writing and reading through libpng for 8-bit pictures, enough for the frames the
// show renders off-screen and for comparing them with stored references.
#include "offline/pngfile.h"

#include "platform/readrest.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

// A pixel array of exactly width * height * 3 bytes means that every row handed to libpng lies
// inside it.
static bool wellFormed(const RgbImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == size_t(image.width) * image.height * 3;
}

// It always returns false, so that callers can end with `return failed(...)`.
static bool failed(std::string* error, const std::string& what, const std::string& why) {
    *error = what + ": " + why;
    return false;
}

// libpng reports through these: an error unwinds to the setjmp of the call that
// started the work, with the library's message kept for the caller to print.
struct PngErrors {
    // snprintf cuts a longer library message at 255 characters.
    char message[256] = "";
};

// This must not return to libpng. png_longjmp jumps to the setjmp of the encodePng or decodePng
// call in progress, with the message already copied for that caller.
static void pngError(png_structp png, png_const_charp message) {
    PngErrors* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the work.
static void pngWarning(png_structp, png_const_charp) {}

// Encoded bytes collect in the vector that encodePng registered as the I/O pointer, so no file is
// involved.
static void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

static void flushNothing(png_structp) {}

std::vector<unsigned char> encodePng(const RgbImage& image) {
    std::vector<unsigned char> out;
    if (!wellFormed(image)) return out;
    PngErrors errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // Control arrives here a second time with a nonzero value after pngError jumps. Any partial
    // output is cleared, so an empty result always means failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go top row first, three bytes per pixel without padding, matching the RgbImage layout.
    const size_t stride = size_t(image.width) * 3;
    for (int y = 0; y < image.height; y++)
        png_write_row(png, &image.pixels[y * stride]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writePng(const std::string& path, const RgbImage& image, std::string* error) {
    std::vector<unsigned char> png = encodePng(image);
    // An empty encoding covers both an ill-formed image and a libpng error, which is why the
    // message is the same for both.
    if (png.empty()) return failed(error, path, "no picture to write");
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return failed(error, path, std::string("cannot be written: ") + strerror(errno));
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    // A failed close is treated as a failed write, since the last buffered bytes are written then.
    if (fclose(file) != 0) written = false;
    if (!written) return failed(error, path, "write failed");
    return true;
}

// The bytes still to be handed to libpng.
struct PngSource {
    const unsigned char* at;
    size_t left;
};

static void readBytes(png_structp png, png_bytep data, png_size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Reading past the buffer's end raises a libpng error. This goes through pngError back to
    // decodePng's setjmp, with "truncated PNG file" as the message.
    if (length > source->left) png_error(png, "truncated PNG file");
    memcpy(data, source->at, length);
    source->at += length;
    source->left -= length;
}

// Only what the show writes and its references use is read: 8-bit, non-interlaced
// grey, RGB or RGBA, up to 16384 pixels a side; alpha is dropped and grey spread to RGB.
bool decodePng(const std::vector<unsigned char>& bytes, RgbImage* image, const std::string& what,
               std::string* error) {
    // The 8-byte signature is checked before libpng is involved, so a non-PNG input gets its own
    // message.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return failed(error, what, "not a PNG file");
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed(error, what, "out of memory");
    }
    std::vector<unsigned char> pixels;
    // On a jump from any png_error below, from readBytes or from libpng itself, the structures are
    // destroyed, the library's message is reported, and *image stays as it was.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return failed(error, what, errors.message);
    }
    PngSource source{bytes.data(), bytes.size()};
    png_set_read_fn(png, &source, readBytes);
    // A picture wider or taller than 16384 is refused by libpng while reading the header, before
    // any row buffer is sized.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    // Depth and interlacing are checked before any transform is set, against the file's own header
    // values.
    if (png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_error(png, "only 8-bit, non-interlaced PNG files are read");
    }
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB &&
        colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_error(png, "only grey, RGB and RGBA PNG files are read");
    }
    if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_strip_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY) png_set_gray_to_rgb(png);
    // This applies the alpha stripping or grey expansion asked for above, so each row becomes 3
    // bytes per pixel. A grey picture 100 wide then reads as 300-byte rows.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t stride = size_t(width) * 3;
    pixels.resize(stride * height);
    for (png_uint_32 y = 0; y < height; y++)
        png_read_row(png, &pixels[y * stride], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // *image is only written after the whole picture has been read, and swap moves the pixel bytes
    // in without copying them.
    image->width = int(width);
    image->height = int(height);
    image->pixels.swap(pixels);
    return true;
}

bool readPng(const std::string& path, RgbImage* image, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return failed(error, path, "cannot be opened");
    std::vector<unsigned char> bytes;
    readRest(file, &bytes);
    fclose(file);
    // Errors from decoding name the file's path, since that is what decodePng receives as `what`.
    return decodePng(bytes, image, path, error);
}
