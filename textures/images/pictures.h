// SPDX-License-Identifier: MIT
// The seven built-in pictures: complete baseline JPEG streams made into constant
// byte arrays at build time from the .jpg files next to this header.
#pragma once

extern const unsigned char logoImage[];
extern const unsigned long logoImageSize;
extern const unsigned char titleImage[];
extern const unsigned long titleImageSize;
extern const unsigned char panelImage[];
extern const unsigned long panelImageSize;
extern const unsigned char emblemImage[];
extern const unsigned long emblemImageSize;
extern const unsigned char photoImage[];
extern const unsigned long photoImageSize;
extern const unsigned char posterImage[];
extern const unsigned long posterImageSize;
extern const unsigned char silhouetteImage[];
extern const unsigned long silhouetteImageSize;
