// SPDX-License-Identifier: MIT
// Texture upload with a size fallback: a refused image is halved and retried at
// the same level, an accepted one can continue as the next mipmap level.
#include "textures/upload.h"

#include "core/render.h"
#include "textures/pixels.h"

#include <GL/gl.h>
#include <cstdlib>

// One glTexImage2D of `bytesPerTexel`-byte texels; true when the GL accepted it.
// Rows are packed without gaps, so a row whose byte count the current unpack
// alignment does not divide (levels narrower than 4 texels) goes up with alignment
// 1, restored afterwards.
static bool sendImage(int level, GLint internalFormat, int width, int height, GLenum format,
                      int bytesPerTexel, const void* texels) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    bool packed = alignment > 1 && (width * bytesPerTexel) % alignment != 0;
    if (packed) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 texels);
    GLenum error = glGetError();
    if (packed) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return error == GL_NO_ERROR;
}

void uploadTexture(int level, int width, int height, const unsigned char* pixels, unsigned flags) {
    if (!realityCheck(601)) return;
    if (width <= 0 || height <= 0) return;
    int accepted = sendImage(level, 3, width, height, GL_RGB, 3, pixels) ? 1 : 0;
    if (accepted && (flags & uploadSingleLevel)) return;
    unsigned char* half = halveImage(pixels, width, height);
    // No half image: a zero dimension (the nested entry only spends its unit) or no
    // memory left, which ends the chain with the levels made so far.
    if (!half && width / 2 > 0 && height / 2 > 0) return;
    uploadTexture(level + accepted, width / 2, height / 2, half, flags);
    free(half);
}

void uploadFourComponentTexture(int width, int height, const unsigned char* pixels,
                                unsigned char* luminanceAlpha) {
    const unsigned char* image = pixels;
    unsigned char* half = nullptr;
    while (width > 0 && height > 0 && image) {
        bool accepted;
        if (luminanceAlpha) {
            convertToLuminanceAlpha(image, width * height, luminanceAlpha);
            accepted = sendImage(0, 4, width, height, GL_LUMINANCE_ALPHA, 2, luminanceAlpha);
        } else {
            accepted = sendImage(0, 4, width, height, GL_RGB, 3, image);
        }
        if (accepted) break;
        unsigned char* smaller = halveImage(image, width, height);
        free(half);
        half = smaller;
        image = half;
        width /= 2;
        height /= 2;
    }
    free(half);
}
