// SPDX-License-Identifier: MIT
// The seven image binders on a real GL: what each creates from its picture, that
// later calls only bind, and that the decoded picture is released.
#include "core/state.h"
#include "core/render.h"
#include "tests/support/gl_context.h"
#include "textures/images.h"
#include "textures/images/pictures.h"
#include "textures/jpeg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <malloc.h>
#include <vector>

// Under AddressSanitizer the heap is the sanitizer's, which malloc statistics do
// not see (GCC says so with __SANITIZE_ADDRESS__, Clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_OF_THE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang's test sits in a nested #if so that a compiler without __has_feature never has to parse
// the function-like call.
#define HEAP_OF_THE_SANITIZER 1
#endif
#endif
#if defined(HEAP_OF_THE_SANITIZER)
// Declared here because not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// How a binder fills its texture, as the tests read it back: viaUploadTexture gives a
// three-component texture and spends one more unit of creation budget than the other two;
// luminanceAlpha stores green as luminance and red as alpha; rgbIntoFour keeps the three colors
// and makes every texel opaque.
enum Upload { viaUploadTexture, luminanceAlpha, rgbIntoFour };

// One row of expectations per binder: the picture stream it decodes, the level-0 size it must
// create, whether it leaves the texture environment in GL_MODULATE, and the filter expected for
// both minification and magnification.
struct Binder {
    const char* name;
    void (*bind)();
    const unsigned char* stream;
    unsigned long size;
    int width, height;
    Upload upload;
    bool modulate;
    GLint filter;
};

const Binder binders[] = {
    {"silhouette", bindSilhouetteMask, silhouetteImage, silhouetteImageSize, 512, 512,
     luminanceAlpha, true, GL_NEAREST},
    {"panel", bindPanelOverlay, panelImage, panelImageSize, 512, 512, luminanceAlpha, false,
     GL_LINEAR},
    {"emblem", bindEmblemTexture, emblemImage, emblemImageSize, 128, 128, rgbIntoFour, false,
     GL_LINEAR},
    {"logo", bindLogoTexture, logoImage, logoImageSize, 128, 128, viaUploadTexture, false,
     GL_LINEAR},
    {"title", bindTitleTexture, titleImage, titleImageSize, 256, 256, viaUploadTexture, false,
     GL_LINEAR},
    {"photo", bindPhotoTexture, photoImage, photoImageSize, 256, 256, viaUploadTexture, true,
     GL_LINEAR},
    {"poster", bindPosterTexture, posterImage, posterImageSize, 512, 512, viaUploadTexture, true,
     GL_LINEAR},
};

// Each test starts with no image texture created, nothing bound, a budget of 500 and an empty GL
// error queue; glGetError hands back one recorded error per call, so it is drained until it
// reports none, and later GL_NO_ERROR checks see only errors raised by the test.
struct ImageBinderTest : ::testing::Test {
    void SetUp() override {
        requireGlContext();
        showState.creationBudget = 500;
        imageTexturesReset();
        glBindTexture(GL_TEXTURE_2D, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

GLint textureParameter(GLenum which) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

GLint levelParameter(int level, GLenum which) {
    // Starts at -1 so that a query that writes nothing cannot pass for the width 0 that a missing
    // level 1 reports.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

GLint environmentMode() {
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

TEST_F(ImageBinderTest, FirstCallCreatesLaterCallsOnlyBind) {
    for (const Binder& b : binders) {
        SCOPED_TRACE(b.name);
        showState.creationBudget = 500;
        // GL_REPLACE is set first so that the mode read afterwards is the one the binder chose:
        // GL_MODULATE for rows with modulate set, unchanged otherwise.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        b.bind();
        // Decoding (246), the binder's own unit, and uploadTexture's entry (601).
        EXPECT_EQ(showState.creationBudget, b.upload == viaUploadTexture ? 497 : 498);
        GLint name = integer(GL_TEXTURE_BINDING_2D);
        ASSERT_NE(name, 0);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), b.width);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), b.height);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT),
                  b.upload == viaUploadTexture ? 3 : 4);
        // A zero width at level 1 means no mipmap levels were uploaded, which fits filters that
        // never sample mipmaps.
        EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), b.filter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), b.filter);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(environmentMode(), b.modulate ? GL_MODULATE : GL_REPLACE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Second phase: with the texture unbound and the environment reset, two further calls must
        // rebind the same name, spend no budget and leave GL_REPLACE in place, even for binders
        // that set GL_MODULATE on creation.
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        b.bind();
        b.bind();
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), name);
        EXPECT_EQ(showState.creationBudget, b.upload == viaUploadTexture ? 497 : 498);
        EXPECT_EQ(environmentMode(), GL_REPLACE);
    }
}

TEST_F(ImageBinderTest, TexelsComeFromThePictureTopRowFirst) {
    for (const Binder& b : binders) {
        SCOPED_TRACE(b.name);
        // Decoded independently of the binder; both the decoded array and the read-back texels run
        // from index 0, so a match at every k means the picture's top row is the texture's first
        // row.
        unsigned char* rgb = decodeJpeg(b.stream, b.size);
        b.bind();
        std::vector<unsigned char> rgba(size_t(b.width) * b.height * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        size_t mismatches = 0;
        for (size_t k = 0; k < size_t(b.width) * b.height; k++) {
            const unsigned char* in = rgb + 3 * k;
            const unsigned char* out = &rgba[4 * k];
            unsigned char expected[4] = {in[0], in[1], in[2], 255};
            if (b.upload == luminanceAlpha) {
                // Green becomes luminance, red becomes alpha, blue is dropped.
                expected[0] = expected[1] = expected[2] = in[1];
                expected[3] = in[0];
            }
            if (memcmp(out, expected, 4) != 0) mismatches++;
        }
        EXPECT_EQ(mismatches, 0u);
        free(rgb);
    }
}

TEST_F(ImageBinderTest, PanelTurnsRedIntoOpaqueBlackAndCyanIntoClearWhite) {
    unsigned char* rgb = decodeJpeg(panelImage, panelImageSize);
    bindPanelOverlay();
    std::vector<unsigned char> rgba(512 * 512 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The picture's most saturated red and cyan texels.
    size_t red = 0, cyan = 0;
    // Any texel scores between -255 and 255, so starting at -1000 makes the first texel the
    // initial pick; a pure red (255, 0, 0) scores r = 255 and c = -255.
    int redScore = -1000, cyanScore = -1000;
    for (size_t k = 0; k < 512 * 512; k++) {
        const unsigned char* p = rgb + 3 * k;
        int r = p[0] - (p[1] + p[2]) / 2, c = (p[1] + p[2]) / 2 - p[0];
        if (r > redScore) redScore = r, red = k;
        if (c > cyanScore) cyanScore = c, cyan = k;
    }
    ASSERT_GT(redScore, 150) << "the panel has no clearly red texel";
    ASSERT_GT(cyanScore, 150) << "the panel has no clearly cyan texel";
    // Through the luminanceAlpha mapping the red texel's low green reads as dark and its high red
    // as opaque; the cyan texel traces the other way, to light and clear.
    EXPECT_LT(rgba[4 * red], 100);      // dark
    EXPECT_GT(rgba[4 * red + 3], 200);  // opaque
    EXPECT_GT(rgba[4 * cyan], 150);     // light
    EXPECT_LT(rgba[4 * cyan + 3], 100); // clear
    free(rgb);
}

TEST_F(ImageBinderTest, EmblemIsOpaqueEverywhere) {
    bindEmblemTexture();
    std::vector<unsigned char> rgba(128 * 128 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t k = 0; k < 128 * 128; k++)
        ASSERT_EQ(rgba[4 * k + 3], 255) << k;
}

// Bytes the heap allocator has handed out and not yet taken back.
size_t heapInUse() {
#if defined(HEAP_OF_THE_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Bytes in use from the arena plus bytes in blocks mapped separately, so a decoded block
    // counts wherever the allocator placed it.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST_F(ImageBinderTest, DecodedPictureIsReleasedAfterCreation) {
    // Creating and deleting a texture repeatedly leaves the heap where it was when
    // each decoded block is released; a kept block would grow it by its size each time.
    const int rounds = 4;
    for (const Binder& b : binders) {
        SCOPED_TRACE(b.name);
        // The size of one decoded picture; for the poster, 512 x 512 x 3 = 786,432 bytes.
        size_t block = size_t(b.width) * b.height * 3;
        size_t before = 0;
        // Round -1 only warms up; the baseline is taken at the start of round 0, so four measured
        // rounds follow, and a kept block would leave the heap at least four blocks higher where
        // the test allows less than one.
        for (int round = -1; round < rounds; round++) {
            if (round == 0) before = heapInUse(); // after one round that warms caches
            // The reset makes each bind create and decode afresh; without it every round after the
            // first would only bind.
            imageTexturesReset();
            showState.creationBudget = 500;
            b.bind();
            GLuint name = GLuint(integer(GL_TEXTURE_BINDING_2D));
            glBindTexture(GL_TEXTURE_2D, 0);
            // Deleting the texture keeps the GL storage of earlier rounds from staying alive
            // across rounds.
            glDeleteTextures(1, &name);
        }
        size_t after = heapInUse();
        EXPECT_LT(after, before + block) << "heap grew by " << after - before;
    }
}

} // namespace
