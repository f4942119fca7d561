// SPDX-License-Identifier: MIT
// Four-float vector operations: double-precision arithmetic, results stored as float.
// vecNormalize guards the zero vector so no division by zero reaches its callers.
#include "geometry/vec4.h"

#include <cmath>

Vec4* vecCopy(const Vec4* v) {
    return new Vec4{v->x, v->y, v->z, v->w};
}

Vec4* vecNew(float x, float y, float z, float w) {
    return new Vec4{x, y, z, w};
}

Vec4* vecAdd(Vec4* a, const Vec4* b) {
    a->x = float(double(a->x) + b->x);
    a->y = float(double(a->y) + b->y);
    a->z = float(double(a->z) + b->z);
    a->w = float(double(a->w) + b->w);
    return a;
}

Vec4* vecSub(Vec4* a, const Vec4* b) {
    a->x = float(double(a->x) - b->x);
    a->y = float(double(a->y) - b->y);
    a->z = float(double(a->z) - b->z);
    a->w = float(double(a->w) - b->w);
    return a;
}

Vec4* vecScale(Vec4* a, float s) {
    a->x = float(double(a->x) * s);
    a->y = float(double(a->y) * s);
    a->z = float(double(a->z) * s);
    a->w = float(double(a->w) * s);
    return a;
}

Vec4* vecCross(Vec4* out, const Vec4* a, const Vec4* b) {
    out->x = float(double(a->y) * b->z - double(a->z) * b->y);
    out->y = float(double(a->z) * b->x - double(a->x) * b->z);
    out->z = float(double(a->x) * b->y - double(a->y) * b->x);
    out->w = a->w;
    return out;
}

double vecDot(const Vec4* a, const Vec4* b) {
    return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z + double(a->w) * b->w;
}

Vec4* vecNormalize(Vec4* a) {
    double lengthSquared = vecDot(a, a);
    if (!(lengthSquared > 0) || std::isinf(lengthSquared)) return a;
    double inverse = 1.0 / sqrt(lengthSquared);
    float f = float(inverse);
    if (std::isfinite(f)) return vecScale(a, f);
    // A length so small that its inverse overflows float: scale in double instead.
    a->x = float(a->x * inverse);
    a->y = float(a->y * inverse);
    a->z = float(a->z * inverse);
    a->w = float(a->w * inverse);
    return a;
}
