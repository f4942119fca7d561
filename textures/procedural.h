// The two computed textures: a 128 x 128 lit-sphere reflection map and a 512 x 512
// noise texture (green only), both drawn from the shared random generator.
#pragma once

// Creates the sphere map on the first call (96 random draws), binds it afterwards.
void bindSphereMap();
// Creates the noise texture on the first call (262,144 random draws), binds it afterwards.
void bindNoiseTexture();
