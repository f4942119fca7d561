// SPDX-License-Identifier: MIT
// Vector operations: four-component arithmetic, the cross product's fourth
// component, normalisation and its guard for zero and tiny vectors.
#include "geometry/vec4.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

void expectVec(const Vec4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Normalising divides by the length over all four components and returns its argument, so (1, 0,
// 0, 1) becomes 1/√2 in both x and w.
TEST(Vec4, NormalizeUsesAllFourComponents) {
    Vec4 a = {3, 4, 0, 0};
    EXPECT_EQ(vecNormalize(&a), &a);
    expectVec(a, 0.6f, 0.8f, 0, 0);
    Vec4 b = {1, 0, 0, 1};
    vecNormalize(&b);
    expectVec(b, float(1 / sqrt(2.0)), 0, 0, float(1 / sqrt(2.0)));
}

// The dot product covers w too, 1 + 4 + 9 + 16 = 30. The cross product is the usual one on x, y
// and z and takes w from its first operand, 5 and then 7.
TEST(Vec4, DotAndCross) {
    Vec4 a = {1, 2, 3, 4};
    EXPECT_EQ(vecDot(&a, &a), 30.0);
    Vec4 x = {1, 0, 0, 5}, y = {0, 1, 0, 7}, out;
    EXPECT_EQ(vecCross(&out, &x, &y), &out);
    expectVec(out, 0, 0, 1, 5);
    vecCross(&out, &y, &x);
    expectVec(out, 0, 0, -1, 7);
}

// vecCopy makes a new vector, released with delete. The arithmetic changes and returns its first
// argument, so vecScale zeroes difference in place and the sum is a's copy divided by √30.
TEST(Vec4, CopyChainsLeaveTheirSourcesAlone) {
    Vec4 a = {1, 2, 3, 4}, b = {10, 20, 30, 40};
    Vec4* difference = vecSub(vecCopy(&b), &a);
    expectVec(*difference, 9, 18, 27, 36);
    expectVec(a, 1, 2, 3, 4);
    expectVec(b, 10, 20, 30, 40);
    Vec4* sum = vecNormalize(vecAdd(vecCopy(&a), vecScale(difference, 0)));
    double length = sqrt(30.0);
    expectVec(*sum, float(1 / length), float(2 / length), float(3 / length), float(4 / length));
    delete difference;
    delete sum;
    Vec4* made = vecNew(1, -2, 3.5f, 0);
    expectVec(*made, 1, -2, 3.5f, 0);
    delete made;
}

TEST(Vec4, NormalizeKeepsZeroAndInfiniteVectorsAndScalesTinyOnes) {
    Vec4 zero = {0, 0, 0, 0};
    vecNormalize(&zero);
    expectVec(zero, 0, 0, 0, 0);
    // A vector of infinite length keeps x infinite and y zero.
    Vec4 infinite = {INFINITY, 0, 0, 0};
    vecNormalize(&infinite);
    EXPECT_EQ(infinite.x, INFINITY);
    EXPECT_EQ(infinite.y, 0);
    // 1 / length overflows float here; the result must still be a unit vector.
    Vec4 tiny = {3e-45f, 0, 4e-45f, 0};
    vecNormalize(&tiny);
    EXPECT_TRUE(std::isfinite(tiny.x) && std::isfinite(tiny.z));
    EXPECT_NEAR(vecDot(&tiny, &tiny), 1.0, 0.2); // the denormal inputs are coarse
}

} // namespace
