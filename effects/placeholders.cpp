// PLACEHOLDER scenes and overlays until the effects land: each scene only clears to
// its background; the noise filter keeps its two random draws per call.
#include "effects/overlays.h"
#include "effects/scenes.h"
#include "runtime/random.h"
#include "runtime/render.h"

#include <GL/gl.h>

static void clearTo(float r, float g, float b) {
    glClearColor(r * brightness, g * brightness, b * brightness, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void drawBoxGridScene() { clearTo(0.05f, 0.02f, 0.01f); }
void drawOrbitScene(TextureBinder, int) { clearTo(0, 0, 0); }
void drawLitCutScene(ModelDrawer, float) { clearTo(0.05f, 0, 0); }
void drawGlowCutScene(ModelDrawer, TextureBinder) { clearTo(0.05f, 0, 0); }
void drawFinaleScene() {
    clearTo(0.05f, 0.02f, 0.01f);
    drawNoiseFilter(nullptr, 0);
}
void drawTexturedRect(float, float, float, float, TextureBinder, GLenum, GLenum) {}
void drawNoiseFilter(TextureBinder, float) {
    randomNext();
    randomNext();
}
