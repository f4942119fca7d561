// SPDX-License-Identifier: MIT
// Four-float vectors for normals, bounds and lighting directions. Every operation but
// the cross product treats all four components alike.
#pragma once

// x, y, z, w in this order; the same layout as one entry of a mesh's vertex or normal
// array, so such entries are passed in place.
struct Vec4 {
    float x, y, z, w;
};

// New heap vectors; the caller owns them and releases them with delete.
Vec4* vecCopy(const Vec4* v);
Vec4* vecNew(float x, float y, float z, float w);

// The following change and return their first argument so that calls chain. Each
// component is computed in double precision and stored rounded to float.
Vec4* vecAdd(Vec4* a, const Vec4* b);
Vec4* vecSub(Vec4* a, const Vec4* b);
Vec4* vecScale(Vec4* a, float s);
// out = a x b in x, y, z; out.w = a.w. out must be neither a nor b.
Vec4* vecCross(Vec4* out, const Vec4* a, const Vec4* b);
// Four-component dot product, in double precision.
double vecDot(const Vec4* a, const Vec4* b);
// Divides all four components by the four-component length. A vector whose length is
// zero, infinite or not a number is left as it is, so a zero vector stays zero.
Vec4* vecNormalize(Vec4* a);
