// The zoom streak overlay: a stack of zoomed and shifted full-screen copies of one
// texture, added together so that they smear along a direction in depth.
#include "effects/streaks.h"

#include "core/render.h"
#include "effects/overlays.h"
#include "effects/sceneframe.h"

#include <GL/gl.h>

// The divisor i kz + 5 stays positive while half |kz| < 5, which every caller keeps.
std::vector<StreakCopy> streakCopies(int layers, float spread, float dirX, float dirY, float dirZ) {
    std::vector<StreakCopy> copies;
    const int half = layers / 2;
    const float kx = float(dirX * (spread * 0.005));
    const float ky = float(dirY * (spread * 0.005));
    const float kz = float(dirZ * (spread * 0.03));
    for (int i = -half; i < half; i++) {
        StreakCopy copy;
        copy.index = i;
        copy.scale = float(2.5 / (i * double(kz) + 5.0));
        const double scale = copy.scale;
        copy.sLeft = float(0.5 + (i * double(kx) - 1.0) * scale);
        copy.sRight = float(0.5 + (i * double(kx) + 1.0) * scale);
        copy.tBottom = float(0.5 + (1.0 - i * double(ky)) * scale);
        copy.tTop = float(0.5 - (1.0 + i * double(ky)) * scale);
        copies.push_back(copy);
    }
    return copies;
}

void drawZoomStreaks(TextureBinder binder, int layers, float spread, float intensity, float dirX,
                     float dirY, float dirZ) {
    const std::vector<StreakCopy> copies = streakCopies(layers, spread, dirX, dirY, dirZ);
    overlayBegin(binder);
    glBlendFunc(GL_ONE, GL_ONE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    brightColor(intensity, intensity, intensity, intensity);
    for (const StreakCopy& copy : copies) {
        glBegin(GL_POLYGON);
        glTexCoord2f(copy.sLeft, copy.tBottom);
        glVertex2f(-1, -1);
        glTexCoord2f(copy.sRight, copy.tBottom);
        glVertex2f(1, -1);
        glTexCoord2f(copy.sRight, copy.tTop);
        glVertex2f(1, 1);
        glTexCoord2f(copy.sLeft, copy.tTop);
        glVertex2f(-1, 1);
        glEnd();
    }
    popAllAttributes();
}
