// SPDX-License-Identifier: MIT
// The shared generator, the creation budget, the lattice hash and the
// brightness-scaled colour and material.
#include "core/state.h"
#include "core/frame.h"
#include "core/random.h"
#include "core/render.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The sphere map's first light comes from these: z = 41 - 18467 + 10000, y = 6334 - 26500,
// x = 19169 - 15724, so its direction is (3445, -20166, -8426) before normalising.
TEST(Random, SequenceFromStateOne) {
    // Setting the state to 1 fixes where the sequence starts; each randomNext call returns the
    // next value and advances the state.
    showState.random.state = 1;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int value : expected)
        EXPECT_EQ(randomNext(), value);
}

TEST(NoiseHash, TableAndValuesAfterTheStartUpDraws) {
    // The first noiseHash call builds the table, so the table contents can only be checked after
    // it. x = 4096 hashes differently from x = 0, although the table has 4096 entries.
    startAsTheShow();
    EXPECT_EQ(noiseHash(0, 0, 0), 2895);
    const int head[] = {1381, 1464, 478, 3972, 2515};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(showState.noiseTable[i], head[i]) << i;
    EXPECT_EQ(showState.noiseTable[4095], 1278);

    struct Case {
        int x, y, z, hash;
    } cases[] = {
        {0, 0, 0, 2895}, {1, 0, 0, 1916}, {-1, 0, 0, 774}, {4096, 0, 0, 2799}, {0, 1, 3, 781}};
    for (const Case& c : cases)
        EXPECT_EQ(noiseHash(c.x, c.y, c.z), c.hash) << c.x;
}

// Replaying 8192 draws from the saved state shows that building the table costs exactly that many.
// A second call, even with large or negative coordinates, draws nothing, and the table holds each
// value from 0 to 4095 exactly once.
TEST(NoiseHash, TableIsAPermutationBuiltOnceWith8192Draws) {
    startAsTheShow();
    uint32_t before = showState.random.state;
    noiseHash(5, 6, 7);
    uint32_t after = showState.random.state;
    showState.random.state = before;
    for (int i = 0; i < 8192; i++)
        randomNext();
    EXPECT_EQ(after, showState.random.state);
    noiseHash(-70000, 123456, -9);
    EXPECT_EQ(showState.random.state, after);
    std::vector<int> seen(4096, 0);
    for (int v : showState.noiseTable)
        seen[v]++;
    for (int count : seen)
        ASSERT_EQ(count, 1);
}

// The first 499 checks pass and the 500th fails. Later checks also fail, but the message keeps the
// first failing site code. Resetting afterwards keeps the recorded fault from reaching other
// tests.
TEST(RealityCheck, FiveHundredthCallFailsTheRunWithTheSiteCode) {
    showStateReset();
    for (int i = 0; i < 499; i++)
        ASSERT_TRUE(realityCheck(129)) << i;
    EXPECT_FALSE(showState.fault.failed);
    EXPECT_FALSE(realityCheck(164));
    EXPECT_FALSE(realityCheck(601)); // the first failure is the one reported
    EXPECT_TRUE(showState.fault.failed);
    EXPECT_TRUE(showState.fault.toStdout);
    EXPECT_EQ(showState.fault.message, "reality check failed (164)\n");
    showStateReset();
}

TEST(BrightHelpers, ColourAndMaterialAreScaledButNotAlpha) {
    requireGlContext();
    float colour[4], ambient[4], diffuse[4], back[4];
    // The back face is read first, to show that brightMaterial changes only the front.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, back);
    struct Case {
        float brightness, expected;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        // Brightness scales red, green and blue; alpha is passed through unchanged.
        brightColor(c.brightness, 1, 1, 1, 1);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], c.expected);
        EXPECT_FLOAT_EQ(colour[2], c.expected);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
        // Ambient and diffuse are both scaled by brightness, and the 0.75 alpha is left unscaled.
        brightMaterial(c.brightness, 0.5f, 0.25f, 1.0f, 0.75f);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        EXPECT_FLOAT_EQ(ambient[0], 0.5f * c.expected);
        EXPECT_FLOAT_EQ(ambient[1], 0.25f * c.expected);
        EXPECT_FLOAT_EQ(diffuse[2], 1.0f * c.expected);
        EXPECT_FLOAT_EQ(diffuse[3], 0.75f);
    }
    float backAfter[4];
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, backAfter);
    EXPECT_FLOAT_EQ(backAfter[0], back[0]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every call returns the same buffer, so the second call overwrites the first call's values. A
// caller must use the pointer before calling again.
TEST(BrightHelpers, StaticFloat4IsOneSharedArray) {
    float* first = staticFloat4(1, 2, 3, 4);
    float* second = staticFloat4(5, 6, 7, 8);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 5.0f);
    EXPECT_EQ(first[3], 8.0f);
}

} // namespace
