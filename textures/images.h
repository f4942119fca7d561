// SPDX-License-Identifier: MIT
// The built-in pictures (textures/images/pictures.h), each behind a texture binder that
// decodes and creates its texture on the first call and only binds it afterwards.
#pragma once
#include "textures/binder.h"
#include "textures/images/pictures.h"

// The binders, one a picture (bindSilhouetteMask, bindPanelOverlay, ...).
#define SIGNALRED_PICTURE_BINDER(name, binder, ...) void binder();
SIGNALRED_PICTURES(SIGNALRED_PICTURE_BINDER)
#undef SIGNALRED_PICTURE_BINDER

#define SIGNALRED_PICTURE_ONE(...) +1
constexpr int pictureCount = 0 SIGNALRED_PICTURES(SIGNALRED_PICTURE_ONE);
#undef SIGNALRED_PICTURE_ONE

// Creation-budget units the pictures' textures spend when the GL takes them at full size:
// each decode one (textures/jpeg), each picture its own, each RGB upload one.
#define SIGNALRED_PICTURE_UNITS(name, binder, site, width, modulate, filter, form, made)           \
    +((form) == formRgb ? 3 : 2)
constexpr int pictureTextureUnits = 0 SIGNALRED_PICTURES(SIGNALRED_PICTURE_UNITS);
#undef SIGNALRED_PICTURE_UNITS

// Picture `index` (0 .. pictureCount - 1, the rows' order): its name and its binder.
const char* pictureName(int index);
TextureBinder pictureBinder(int index);

// Calls the binder of every picture made at start-up, in the rows' order.
void bindStartUpPictures();

// Forgets the texture names (without deleting the GL objects), so that the next binder
// calls create anew (tests and tools).
void imageTexturesReset();
