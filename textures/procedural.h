// SPDX-License-Identifier: MIT
// The two computed textures: a 128 x 128 lit-sphere reflection map and a 512 x 512
// noise texture (green only), both drawn from the shared random generator.
#pragma once

// Creation-budget units the two spend when the GL takes them at full size: each its own
// and one for its upload.
constexpr int proceduralTextureUnits = 4;

// Creates the sphere map on the first call (96 random draws), binds it afterwards.
void bindSphereMap();
// Creates the noise texture on the first call (262,144 random draws), binds it afterwards.
void bindNoiseTexture();

// Work area of both creations (1 MiB): RGB rows, row 0 first. After a creation it
// holds that texture's texels (128 x 128 or 512 x 512) until the next creation.
extern unsigned char textureScratch[1048576];

// Forgets both texture names (without deleting the GL objects), so that the next
// binder calls create anew (tests and tools).
void proceduralTexturesReset();
