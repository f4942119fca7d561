// The script of the show, decided every frame from demoTime alone. The order of the
// calls within a frame fixes which random numbers each consumer gets.
#include "runtime/timeline.h"

#include "core/frame.h"
#include "core/random.h"
#include "core/render.h"
#include "effects/overlays.h"
#include "effects/scenes.h"
#include "geometry/models.h"
#include "runtime/clock.h"
#include "runtime/shutdown.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cmath>

static const double pi = 3.141592653589793;
static const double warpDepth = 1.1140846016432675; // 7 / (2 pi)

bool inSegment(float start, float end) {
    return demoTime >= start && demoTime < end;
}

double strobeEnvelope(float x) {
    double t0 = std::fmod(2.0 * double(x), 4.0);
    double t1 = t0 - warpDepth * std::sin(2.0 * pi * double(float(t0)));
    double t2 = t1 - warpDepth * std::sin(2.0 * pi * double(float(t1)));
    return std::exp(t2 - 4.0);
}

TimelineBranch timelineBranch(float t) {
    if (t >= 0.0f && t < 6.0f) return branchOpening;
    if (t >= 6.0f && t < 18.0f) return branchCuts;
    if (t >= 18.0f && t < 22.0f) return branchOrbit;
    if (t >= 22.0f && t < 25.0f) return branchMiniMe;
    if (t >= 25.0f && t < 26.0f) return branchFinale;
    if (t >= 26.0f && t < 30.0f) return branchRotating;
    if (t >= 30.0f && t < 34.0f) return branchPhoto;
    if (t >= 34.0f) return branchEnd;
    return branchNone;
}

int rotatingScene(float t) {
    return int(std::trunc(8.0 * double(t))) & 3;
}

void timelineUpdateFactors() {
    const float t = demoTime;
    const double td = t;
    if (inSegment(0, 2) || inSegment(18, 20))
        brightness = float(strobeEnvelope(t));
    else
        brightness = 1.0f;
    if (inSegment(22, 100)) {
        double frac32 = std::fmod(32.0 * td, 1.0);
        brightness = float(1.0 + 0.1 * (td - 22.0) * (0.5 - frac32));
    }
    sceneTime = t;
    if (t > 5.5f && t <= 6.0f) {
        float p = float(strobeEnvelope(t) * ((td - 5.5) * 2.0));
        widthFactor = float(1.0 - double(p));
    } else {
        widthFactor = 1.0f;
    }
    if (timelineBranch(t) == branchOpening) {
        int cell = int(std::trunc(4.0 * td));
        sceneTime = float(td + 0.01 * noiseHash(cell, 1, 3));
    }
}

static void drawCuts(float t) {
    const double td = t;
    if (inSegment(6, 14)) {
        float streaks = t > 10.0f ? float(strobeEnvelope(t)) : 0.0f;
        drawLitCutScene(drawT80Model, streaks);
        if (inSegment(13.5f, 14)) drawNoiseFilter(bindNoiseTexture, float((td - 13.5) * 2.0));
    } else {
        drawGlowCutScene(drawLugerModel, bindSphereMap);
        if (inSegment(14, 14.5f)) drawNoiseFilter(bindNoiseTexture, float((14.5 - td) * 2.0));
    }
    if (inSegment(6, 10)) {
        drawNoiseFilter(bindNoiseTexture, 0.9f);
        int r1 = randomNext();
        int r2 = randomNext();
        brightness = float(1.0 + strobeEnvelope(t) * (double(r1 - r2) * 0.00001));
        brightColor(1, 1, 1, 1);
        drawTexturedRect(-1, -1, 1, 1, bindPanelOverlay, GL_ONE, GL_SRC_ALPHA);
    }
}

static void drawRotating(float t) {
    switch (rotatingScene(t)) {
    case 0:
        drawBoxGridScene();
        break;
    case 1:
        drawLitCutScene(drawT80Model, 0.0f);
        break;
    case 2:
        drawGlowCutScene(drawLugerModel, bindPhotoTexture);
        break;
    default:
        drawOrbitScene(bindPhotoTexture, 0);
        break;
    }
    drawNoiseFilter(bindNoiseTexture, 0.9f);
}

void runTimeline() {
    pushAllAttributes();
    glEnable(GL_LIGHT0);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    timelineUpdateFactors();

    const float t = demoTime;
    switch (timelineBranch(t)) {
    case branchOpening:
        drawBoxGridScene();
        if (inSegment(2, 3)) drawTexturedRect(-1, 0.5f, -0.5f, 1, bindLogoTexture, GL_ONE, GL_ONE);
        if (inSegment(4, 5)) drawTexturedRect(0.5f, -1, 1, -0.5f, bindTitleTexture, GL_ONE, GL_ONE);
        break;
    case branchCuts:
        drawCuts(t);
        break;
    case branchOrbit:
        drawOrbitScene(bindSphereMap, 1);
        drawTexturedRect(-1, -1, 1, 1, bindSilhouetteMask, GL_ZERO, GL_SRC_COLOR);
        drawTexturedRect(-1, 0.5f, -0.6f, 1, bindEmblemTexture, GL_ONE, GL_ONE);
        break;
    case branchMiniMe:
        drawLitCutScene(drawMiniMeModel, 0.0f);
        drawNoiseFilter(bindNoiseTexture, float((std::sin(15.0 * sceneTime) + 1.0) * 0.5));
        break;
    case branchFinale:
        drawFinaleScene();
        break;
    case branchRotating:
        drawRotating(t);
        break;
    case branchPhoto:
        if (inSegment(32, 34)) brightness = float(brightness * ((34.0 - t) * 0.5));
        drawOrbitScene(bindPhotoTexture, 1);
        drawNoiseFilter(bindNoiseTexture, float((std::sin(5.0 * sceneTime) + 1.0) * 0.5));
        break;
    case branchEnd:
        endShow();
        break;
    case branchNone:
        break;
    }
    popAllAttributes();
}
