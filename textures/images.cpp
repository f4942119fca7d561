// SPDX-License-Identifier: MIT
// The seven image textures, one table of their differences: each binder decodes its
// built-in picture once, makes the texture and then only binds it.
#include "textures/images.h"

#include "core/render.h"
#include "textures/images/pictures.h"
#include "textures/jpeg.h"
#include "textures/upload.h"

#include <GL/gl.h>
#include <cstdlib>

// How a picture becomes a texture.
enum PictureForm {
    formLuminanceAlpha, // internal format 4 from luminance = green, alpha = red
    formFourComponent,  // internal format 4, alpha 1
    formRgb,            // internal format 3, one level (uploadTexture)
};

struct Picture {
    const unsigned char* stream;
    unsigned long size;
    int site;      // its creation-budget unit
    int width;     // texels (its height is the same)
    bool modulate; // sets GL_MODULATE as the texture environment
    GLint filter;  // minification and magnification
    PictureForm form;
};

enum PictureIndex { silhouette, panel, emblem, logo, title, photo, poster, pictureCount };

// clang-format off
static const Picture pictures[pictureCount] = {
    {silhouetteImage, silhouetteImageSize, 753, 512, true, GL_NEAREST, formLuminanceAlpha},
    {panelImage, panelImageSize, 778, 512, false, GL_LINEAR, formLuminanceAlpha},
    {emblemImage, emblemImageSize, 799, 128, false, GL_LINEAR, formFourComponent},
    {logoImage, logoImageSize, 910, 128, false, GL_LINEAR, formRgb},
    {titleImage, titleImageSize, 930, 256, false, GL_LINEAR, formRgb},
    {photoImage, photoImageSize, 639, 256, true, GL_LINEAR, formRgb},
    {posterImage, posterImageSize, 655, 512, true, GL_LINEAR, formRgb},
};
// clang-format on

static GLuint names[pictureCount] = {};

// Luminance-alpha texels of a 512 x 512 mask, used only during creation.
static unsigned char luminanceAlphaBuffer[512 * 512 * 2];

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

void bindSilhouetteMask() {
    bindPicture(silhouette);
}

void bindPanelOverlay() {
    bindPicture(panel);
}

void bindEmblemTexture() {
    bindPicture(emblem);
}

void bindLogoTexture() {
    bindPicture(logo);
}

void bindTitleTexture() {
    bindPicture(title);
}

void bindPhotoTexture() {
    bindPicture(photo);
}

void bindPosterTexture() {
    bindPicture(poster);
}
