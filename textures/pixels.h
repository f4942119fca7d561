// SPDX-License-Identifier: MIT
// Pixel operations of the texture code that need no GL: the halving filter of the
// upload fallback and the luminance-alpha conversion of the mask pictures.
#pragma once

// New malloc block of (width / 2) x (height / 2) RGB texels (integer halving, so an
// odd last column or row is dropped); the caller releases it with free. Border
// texels of the half image are box averages of their 2 x 2 source block, interior
// ones a 4 x 4 sharpening kernel clamped to 0..255. Null when the half image is
// empty or no memory is left.
unsigned char* halveImage(const unsigned char* pixels, int width, int height);

// Two bytes per texel from three: luminance = green, alpha = red; blue is dropped.
// `out` holds `texels` x 2 bytes.
void convertToLuminanceAlpha(const unsigned char* rgb, int texels, unsigned char* out);
