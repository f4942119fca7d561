// SPDX-License-Identifier: MIT
// The sphere map (eight random lights on a hemisphere, specular plus diffuse) and
// the green noise texture, computed once and uploaded through uploadTexture.
#include "textures/procedural.h"

#include "core/random.h"
#include "core/render.h"
#include "geometry/vec4.h"
#include "textures/upload.h"

#include <GL/gl.h>
#include <cmath>

// Sized for the noise texture's 512 x 512 x 3 = 786,432 bytes; the sphere map fills only the first
// 128 x 128 x 3 = 49,152.
unsigned char textureScratch[1048576];

// Zero means not created yet: the binders test it, and proceduralTexturesReset sets it back to
// zero.
static GLuint sphereMapName = 0;
static GLuint noiseTextureName = 0;

void proceduralTexturesReset() {
    sphereMapName = 0;
    noiseTextureName = 0;
}

// Generates a name into *name and binds it, so the environment, the filters and the caller's
// following upload all go to this new texture.
static void createTexture(GLuint* name, GLint filter) {
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Values above 255 give 255 and values below 0 give 0; the rest are truncated toward zero, so
// 254.9 gives 254.
static unsigned char clampToByte(double value) {
    if (value > 255) return 255;
    if (value < 0) return 0;
    return (unsigned char)value;
}

// The 128 x 128 texels into textureScratch: sixteen random light directions tilted
// towards +z with their half vectors (eight of each shade), over a hemisphere of
// radius 58 texels that is lit, and a flat, unlit ground around it.
static void computeSphereMap() {
    // Each of the 16 rounds draws six numbers (x, y and z, each the difference of two draws),
    // which makes the 96 draws the header names; z also gets 10000 added, so every direction leans
    // towards +z.
    Vec4* lights[16];
    Vec4* halves[16];
    const Vec4 view = {0, 0, 1, 0};
    for (int i = 0; i < 16; i++) {
        int z = randomNext();
        z = z - randomNext() + 10000;
        int y = randomNext();
        y = y - randomNext();
        int x = randomNext();
        x = x - randomNext();
        lights[i] = vecNormalize(vecNew(float(x), float(y), float(z), 0));
        halves[i] = vecNormalize(vecAdd(vecCopy(lights[i]), &view));
    }

    for (int row = 0; row < 128; row++) {
        for (int column = 0; column < 128; column++) {
            Vec4 n;
            // 0.017241379310344827 is 1 / 58: column 6 gives x = -1 and column 122 gives x = +1,
            // so the unit circle spans 116 texels around the centre 64.
            n.x = float((column - 64) * 0.017241379310344827);
            n.y = float((row - 64) * 0.017241379310344827);
            double t = 1 - double(n.x) * n.x - double(n.y) * n.y;
            // Outside the circle t is not positive and n.z stays 0, which also makes ball below 0.
            n.z = t > 0 ? float(sqrt(t)) : 0.0f;
            n.w = 0;

            float specular = 0.5f;
            float diffuse = 0.1f;
            // Each light adds half the eighth power of its half vector's dot product with the
            // normal (three squarings) to the specular term, and its plain dot product, which can
            // be negative, to the diffuse term.
            for (int i = 0; i < 8; i++) {
                double d = vecDot(halves[i], &n);
                d = d * d;
                d = d * d;
                d = d * d;
                specular = float(specular + 0.5 * d);
                diffuse = float(diffuse + vecDot(lights[i], &n));
            }
            // ball is 1 at the centre (n.z = 1) and 0 where n.z = 0, rising fast: n.z = 0.5 gives
            // 1 - 0.125 = 0.875.
            double ball = 1 - pow(1 - double(n.z), 3);

            for (int ch = 0; ch < 3; ch++) {
                // Red (ch 0) gets tint 0.87 and weight 0.13, green 0.92 and 0.08, and blue 0.97
                // and 0.03, so blue loses the most specular towards the centre and gets the least
                // diffuse.
                double tint = 0.97 - 0.05 * (2 - ch);
                double weight = 0.05 * (2 - ch) + 0.03;
                double value =
                    150 * double(specular) * (1 - tint * ball) + 4 * double(diffuse) * weight * 10;
                textureScratch[(row * 128 + column) * 3 + ch] = clampToByte(value);
            }
        }
    }

    for (int i = 0; i < 16; i++) {
        delete lights[i];
        delete halves[i];
    }
}

void bindSphereMap() {
    if (sphereMapName) {
        glBindTexture(GL_TEXTURE_2D, sphereMapName);
        return;
    }
    // A refused budget check returns before a name exists and binds nothing, so a later call tries
    // the creation again.
    if (!realityCheck(689)) return;
    createTexture(&sphereMapName, GL_LINEAR);
    computeSphereMap();
    // The upload is level 0 only; when the GL refuses 128 x 128, uploadTexture halves the image
    // and retries at level 0.
    uploadTexture(0, 128, 128, textureScratch, uploadSingleLevel);
}

void bindNoiseTexture() {
    if (noiseTextureName) {
        glBindTexture(GL_TEXTURE_2D, noiseTextureName);
        return;
    }
    if (!realityCheck(731)) return;
    createTexture(&noiseTextureName, GL_NEAREST);
    // Red and blue are zero, and green is the low byte of one draw per texel, row 0 first.
    for (int k = 0; k < 512 * 512; k++) {
        textureScratch[3 * k] = 0;
        textureScratch[3 * k + 1] = (unsigned char)(randomNext() & 0xFF);
        textureScratch[3 * k + 2] = 0;
    }
    uploadTexture(0, 512, 512, textureScratch, uploadSingleLevel);
}
