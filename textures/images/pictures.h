// SPDX-License-Identifier: MIT
// The built-in pictures, one row each. The build embeds textures/images/NAME.jpg for every
// row (embed.cmake reads the rows' names from this file); images.cpp makes the textures.
#pragma once

// How a picture becomes a texture.
enum PictureForm {
    formLuminanceAlpha, // internal format 4 from luminance = green, alpha = red
    formFourComponent,  // internal format 4, alpha 1
    formRgb,            // internal format 3, one level (uploadTexture)
};

// When its texture is first made: by the start-up (bindStartUpPictures), or by the first
// frame that draws it (at start-up too, in the timeline's warm-up).
enum PictureMade { madeAtStartUp, madeOnFirstUse };

// PICTURE(name, binder, site, width, modulate, filter, form, made), one line a row, in
// the order the start-up makes them:
//   name      the file NAME.jpg, whose stream is NAMEImage, NAMEImageSize bytes
//   binder    the TextureBinder that makes the texture on its first call, then binds it
//   site      its creation-budget unit
//   width     texels (its height is the same)
//   modulate  sets GL_MODULATE as the texture environment
//   filter    minification and magnification
// clang-format off
#define SIGNALRED_PICTURES(PICTURE) \
    PICTURE(silhouette, bindSilhouetteMask, 753, 512, true,  GL_NEAREST, formLuminanceAlpha, madeAtStartUp) \
    PICTURE(panel,      bindPanelOverlay,   778, 512, false, GL_LINEAR,  formLuminanceAlpha, madeAtStartUp) \
    PICTURE(emblem,     bindEmblemTexture,  799, 128, false, GL_LINEAR,  formFourComponent,  madeAtStartUp) \
    PICTURE(logo,       bindLogoTexture,    910, 128, false, GL_LINEAR,  formRgb,            madeAtStartUp) \
    PICTURE(title,      bindTitleTexture,   930, 256, false, GL_LINEAR,  formRgb,            madeAtStartUp) \
    PICTURE(photo,      bindPhotoTexture,   639, 256, true,  GL_LINEAR,  formRgb,            madeOnFirstUse) \
    PICTURE(poster,     bindPosterTexture,  655, 512, true,  GL_LINEAR,  formRgb,            madeOnFirstUse)
// clang-format on

// The complete baseline JPEG streams, made into constant byte arrays at build time.
#define SIGNALRED_PICTURE_STREAM(name, ...)                                                        \
    extern const unsigned char name##Image[];                                                      \
    extern const unsigned long name##ImageSize;
SIGNALRED_PICTURES(SIGNALRED_PICTURE_STREAM)
#undef SIGNALRED_PICTURE_STREAM
