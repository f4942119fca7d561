// SPDX-License-Identifier: MIT
// The sphere map and the noise texture: their exact texels from the shared
// generator's sequence, the number of draws, and create-once binding.
#include "core/state.h"
#include "core/random.h"
#include "core/render.h"
#include "tests/support/gl_context.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct ProceduralTest : ::testing::Test {
    void SetUp() override {
        requireGlContext();
        showState.random.state = 1;
        showState.creationBudget = 500;
        noiseHashReset();
        proceduralTexturesReset();
        glBindTexture(GL_TEXTURE_2D, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// The generator's state after `count` draws from state 1.
uint32_t stateAfter(int count) {
    uint32_t saved = showState.random.state;
    showState.random.state = 1;
    for (int i = 0; i < count; i++)
        randomNext();
    uint32_t state = showState.random.state;
    showState.random.state = saved;
    return state;
}

GLint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint textureParameter(GLenum which) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// The bound texture's level 0 as RGB rows without padding.
std::vector<unsigned char> readTexture(int width, int height) {
    std::vector<unsigned char> texels(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

TEST_F(ProceduralTest, SphereMapTakesNinetySixDrawsAndHasItsCentreTexel) {
    bindSphereMap();
    EXPECT_EQ(showState.random.state, stateAfter(96));
    EXPECT_EQ(showState.creationBudget, 500 - 2); // creation (689) and one upload entry (601)
    GLint name = boundTexture();
    ASSERT_NE(name, 0);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);

    std::vector<unsigned char> texels = readTexture(128, 128);
    const unsigned char* centre = &texels[(64 * 128 + 64) * 3];
    EXPECT_EQ(centre[0], 32);
    EXPECT_EQ(centre[1], 20);
    EXPECT_EQ(centre[2], 7);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), textureScratch));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProceduralTest, SphereMapGroundOutsideTheBallIsGreyPlusDiffuseTint) {
    // Outside radius 58 every channel is 150 S + 40 D W_ch with W = 0.13, 0.08, 0.03:
    // red - green and green - blue are both 2 D and so agree up to truncation.
    bindSphereMap();
    const unsigned char* corner = &textureScratch[0];
    int redMinusGreen = corner[0] - corner[1];
    int greenMinusBlue = corner[1] - corner[2];
    EXPECT_LE(abs(redMinusGreen - greenMinusBlue), 1);
    // Texel (6, 64) is exactly 58 texels from the centre: nz = 0, so also flat.
    const unsigned char* edge = &textureScratch[(64 * 128 + 6) * 3];
    EXPECT_LE(abs((edge[0] - edge[1]) - (edge[1] - edge[2])), 1);
}

TEST_F(ProceduralTest, NoiseTextureIsGreenFromDraws97On) {
    bindSphereMap();
    bindNoiseTexture();
    EXPECT_EQ(showState.random.state, stateAfter(96 + 262144));
    EXPECT_EQ(showState.creationBudget, 500 - 4);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);

    std::vector<unsigned char> texels = readTexture(512, 512);
    const unsigned char first[] = {0, 246, 0, 0, 34, 0};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(texels[k], first[k]) << k;
    // Every texel: no red, no blue, green the low byte of its own draw.
    showState.random.state = stateAfter(96);
    for (size_t k = 0; k < texels.size(); k += 3) {
        ASSERT_EQ(texels[k], 0) << k;
        ASSERT_EQ(texels[k + 1], randomNext() & 0xFF) << k;
        ASSERT_EQ(texels[k + 2], 0) << k;
    }
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), textureScratch));
}

TEST_F(ProceduralTest, SecondCallsOnlyBind) {
    struct Case {
        const char* name;
        void (*bind)();
    } cases[] = {{"sphere map", bindSphereMap}, {"noise", bindNoiseTexture}};
    for (const Case& c : cases) {
        c.bind();
        GLint created = boundTexture();
        ASSERT_NE(created, 0) << c.name;
        glBindTexture(GL_TEXTURE_2D, 0);
        uint32_t state = showState.random.state;
        int budget = showState.creationBudget;
        c.bind();
        EXPECT_EQ(boundTexture(), created) << c.name;
        EXPECT_EQ(showState.random.state, state) << c.name;
        EXPECT_EQ(showState.creationBudget, budget) << c.name;
    }
}

} // namespace
