// SPDX-License-Identifier: MIT
// The seven built-in pictures, each behind a texture binder that decodes and
// creates its texture on the first call and only binds it afterwards.
#pragma once

void bindSilhouetteMask(); // 512 x 512 luminance-alpha mask
void bindPanelOverlay();   // 512 x 512 luminance-alpha instrument panel
void bindEmblemTexture();  // 128 x 128 emblem, alpha 1
void bindLogoTexture();    // 128 x 128 logo caption
void bindTitleTexture();   // 256 x 256 title caption
void bindPhotoTexture();   // 256 x 256 photograph, created on first use in the show
void bindPosterTexture();  // 512 x 512 poster, created on first use in the show

// Forgets the seven texture names (without deleting the GL objects), so that the
// next binder calls create anew (tests and tools).
void imageTexturesReset();
