// SPDX-License-Identifier: MIT
// Hands 8-bit RGB images to the GL as the image of the bound 2D texture, halving
// them when the GL refuses a size, and optionally building a whole mipmap chain.
#pragma once

// Bit 0 of uploadTexture's flags: stop after the first image the GL accepts.
const unsigned uploadSingleLevel = 1;

// Uploads `width` x `height` RGB texels (rows without gaps, first row to t = 0) as
// `level` of the texture bound to GL_TEXTURE_2D, internal format 3. When the GL
// reports an error the image is halved and tried again at the same level; after an
// accepted image with uploadSingleLevel clear, the half image becomes the next
// level, down to the last level with no zero dimension. Spends one creation-budget
// unit per entry (site 601), nested entries included. The caller must leave no GL
// error pending: any error found after an upload counts as a refusal. `pixels`
// stays the caller's.
void uploadTexture(int level, int width, int height, const unsigned char* pixels, unsigned flags);

// Uploads a `width` x `height` RGB image as level 0 of the bound texture with
// internal format 4: as RGB (alpha 1) when `luminanceAlpha` is null, otherwise
// converted into `luminanceAlpha` (width x height x 2 bytes) as luminance = green,
// alpha = red. Spends no creation-budget unit. When the GL refuses the size, the RGB
// image is halved and converted again until the GL accepts it or a dimension
// reaches 0; no GL error is left pending. `pixels` stays the caller's.
void uploadFourComponentTexture(int width, int height, const unsigned char* pixels,
                                unsigned char* luminanceAlpha);
