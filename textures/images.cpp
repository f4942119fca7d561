// SPDX-License-Identifier: MIT
// The image textures, made as the rows of textures/images/pictures.h say: each binder
// decodes its built-in picture once, makes the texture and then only binds it.
#include "textures/images.h"

#include "core/render.h"
#include "textures/jpeg.h"
#include "textures/upload.h"

#include <GL/gl.h>
#include <cstdlib>

struct Picture {
    const char* name;
    TextureBinder binder;
    const unsigned char* stream;
    unsigned long size;
    int site;      // its creation-budget unit
    int width;     // texels (its height is the same)
    bool modulate; // sets GL_MODULATE as the texture environment
    GLint filter;  // minification and magnification
    PictureForm form;
    PictureMade made;
};

#define SIGNALRED_PICTURE_INDEX(name, ...) name##Picture,
enum PictureIndex { SIGNALRED_PICTURES(SIGNALRED_PICTURE_INDEX) };
#undef SIGNALRED_PICTURE_INDEX

#define SIGNALRED_PICTURE_ROW(name, binder, site, width, modulate, filter, form, made)             \
    {#name, binder, name##Image, name##ImageSize, site, width, modulate, filter, form, made},
static const Picture pictures[pictureCount] = {SIGNALRED_PICTURES(SIGNALRED_PICTURE_ROW)};
#undef SIGNALRED_PICTURE_ROW

static GLuint names[pictureCount] = {};

// Luminance-alpha texels of a 512 x 512 mask, used only during creation.
static unsigned char luminanceAlphaBuffer[512 * 512 * 2];
#define SIGNALRED_PICTURE_FITS(name, binder, site, width, ...)                                     \
    static_assert(width <= 512, #name ": wider than the luminance-alpha buffer");
SIGNALRED_PICTURES(SIGNALRED_PICTURE_FITS)
#undef SIGNALRED_PICTURE_FITS

void imageTexturesReset() {
    for (GLuint& name : names)
        name = 0;
}

// Binds the picture's texture, creating it first: decode, spend the picture's unit,
// make and bind the texture, environment and filters, upload. A failed decode or a
// spent budget makes no texture (the run fails, core/state).
static void bindPicture(PictureIndex index) {
    if (names[index]) {
        glBindTexture(GL_TEXTURE_2D, names[index]);
        return;
    }
    const Picture& picture = pictures[index];
    unsigned char* pixels = decodeJpeg(picture.stream, picture.size);
    if (!pixels) return;
    if (!realityCheck(picture.site)) {
        free(pixels);
        return;
    }
    glGenTextures(1, &names[index]);
    glBindTexture(GL_TEXTURE_2D, names[index]);
    if (picture.modulate) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, picture.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, picture.filter);
    const int size = picture.width;
    switch (picture.form) {
    case formLuminanceAlpha:
        uploadFourComponentTexture(size, size, pixels, luminanceAlphaBuffer);
        break;
    case formFourComponent:
        uploadFourComponentTexture(size, size, pixels, nullptr);
        break;
    case formRgb:
        uploadTexture(0, size, size, pixels, uploadSingleLevel);
        break;
    }
    free(pixels);
}

#define SIGNALRED_PICTURE_BINDER(name, binder, ...)                                                \
    void binder() {                                                                                \
        bindPicture(name##Picture);                                                                \
    }
SIGNALRED_PICTURES(SIGNALRED_PICTURE_BINDER)
#undef SIGNALRED_PICTURE_BINDER

const char* pictureName(int index) {
    return pictures[index].name;
}

TextureBinder pictureBinder(int index) {
    return pictures[index].binder;
}

void bindStartUpPictures() {
    for (const Picture& picture : pictures)
        if (picture.made == madeAtStartUp) picture.binder();
}
