// SPDX-License-Identifier: MIT
// The script played for one frame, each scene and overlay as its row in effects/kinds
// says. The order of the calls within a frame fixes which random numbers each consumer
// gets; drawing and counting share it through playScript.
#include "runtime/timeline.h"

#include "core/random.h"
#include "core/render.h"
#include "core/state.h"
#include "effects/kinds.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>

static const double pi = 3.141592653589793;

bool scriptOver(float showTime) {
    return showTime >= scriptEnd;
}

// What calm mode makes of the brightness the script sets at `t` before the scene: the
// strobe held to 1 at most (above that it only burns the picture out), the shimmer,
// each scene's calm light (the jump-cut scenes dimmed so that their cuts swing the light by
// less than a tenth, also where they take their turn among four scenes); 1 elsewhere.
static double calmTarget(double t) {
    const int index = scriptStretchAt(float(t));
    if (index < 0) return 1.0;
    const ScriptStretch& stretch = scriptStretches[index];
    double value = (stretch.factors & factorStrobe) ? std::min(1.0, strobeEnvelope(float(t))) : 1.0;
    if (stretch.factors & factorShimmer)
        value = 1.0 + 0.1 * (t - 22.0) * (0.5 - std::fmod(32.0 * t, 1.0));
    return value * sceneKinds[scriptSceneAt(stretch, float(t))].calmLight;
}

// Calm mode's brightness: calmTarget averaged over the 1/16 unit (0.33 s, two periods
// of the shimmer) around `t`, so the strobe swells instead of flashing, the shimmer
// holds still and a change of light between stretches takes a third of a second.
static double calmBrightness(double t) {
    const int samples = 32;
    const double span = 1.0 / 16.0;
    double sum = 0.0;
    for (int i = 0; i < samples; i++)
        sum += calmTarget(t + span * ((i + 0.5) / samples - 0.5));
    return sum / samples;
}

// The zoom streaks' amount the script sets at `t`: the strobe while a stretch with
// streaks plays, else 0.
static double scriptStreaks(double t) {
    const int index = scriptStretchAt(float(t));
    if (index < 0) return 0.0;
    const ScriptStretch& stretch = scriptStretches[index];
    if ((stretch.factors & factorStreaks) ||
        ((stretch.factors & factorStreaksLate) && float(t) > stretch.start))
        return strobeEnvelope(float(t));
    return 0.0;
}

// `signal` averaged over a Hann window of a quarter unit (1.3 s) around `t`, from 64
// samples. The strobe's bursts and flickers within each half unit merge into one swell,
// so what follows it swells once every 2.6 s at most; the window is tied to the show's
// time, not to frames, so every frame rate samples the same smooth curve.
static double quarterUnitAverage(double (*signal)(double), double t) {
    const int samples = 64;
    const double span = 0.25;
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < samples; i++) {
        const double u = (i + 0.5) / samples;
        const double weight = 0.5 - 0.5 * std::cos(2.0 * pi * u);
        sum += weight * signal(t + span * (u - 0.5));
        weights += weight;
    }
    return sum / weights;
}

static double cappedStreaks(double t) {
    return std::min(1.0, scriptStreaks(t));
}

static double strobeAt(double t) {
    return strobeEnvelope(float(t));
}

// Calm mode's zoom streaks: the script's amount held to 1 at most, averaged over a
// quarter unit and halved, so they swell to at most half the light they add at the
// strobe's full strength (0.48 at the highest swell) instead of bursting to white.
static double calmStreaks(double t) {
    return 0.5 * quarterUnitAverage(cappedStreaks, t);
}

FrameValues timelineFactors(float showTime) {
    const float t = showTime;
    const double td = t;
    const int index = scriptStretchAt(t);
    const unsigned factors = index >= 0 ? scriptStretches[index].factors : 0;
    FrameValues frame;
    frame.showTime = t;
    frame.random = &showState.random;
    frame.brightness = (factors & factorStrobe) ? float(strobeEnvelope(t)) : 1.0f;
    if (factors & factorShimmer) {
        double frac32 = std::fmod(32.0 * td, 1.0);
        frame.brightness = float(1.0 + 0.1 * (td - 22.0) * (0.5 - frac32));
    }
    if (showState.calm) frame.brightness = float(calmBrightness(td));
    frame.sceneTime = t;
    if (factors & factorWidthWarp) {
        // 1 at the stretch's start, then narrowing (and flipping) with the strobe.
        // Calm mode follows the strobe averaged over a quarter unit: one smooth sweep
        // instead of a jump at each of its flickers.
        const double strobe = showState.calm ? quarterUnitAverage(strobeAt, td) : strobeEnvelope(t);
        float p = float(strobe * scriptProgress(scriptStretches[index], td));
        frame.widthFactor = float(1.0 - double(p));
    }
    if (factors & factorJitter) {
        int cell = int(std::trunc(4.0 * td));
        frame.sceneTime = float(td + 0.01 * noiseHash(cell, 1, 3));
    }
    return frame;
}

void playScript(float showTime, FramePainter& painter) {
    const float t = showTime;
    const int index = scriptStretchAt(t);
    if (index < 0) return;
    const ScriptStretch& stretch = scriptStretches[index];
    FrameValues frame = timelineFactors(t);
    if (stretch.factors & factorFadeOut)
        frame.brightness = float(frame.brightness * scriptRemaining(stretch, t));

    const ScriptScene scene = scriptSceneAt(stretch, t);
    // The scene would shuffle the table on its first lookup; no draw comes between.
    if (sceneKinds[scene].usesHash) noiseHash(0, 0, 0);
    float streaks = 0.0f;
    if ((stretch.factors & factorStreaks) ||
        ((stretch.factors & factorStreaksLate) && t > stretch.start))
        streaks = float(strobeEnvelope(t));
    if (showState.calm) streaks = float(calmStreaks(t));
    frame.sceneTime = painter.scene(scene, frame, streaks);

    for (ScriptOverlay overlay : stretch.overlays) {
        if (overlay == overlayNone) continue; // pads the stretch's list
        const OverlayKind& kind = overlayKinds[overlay];
        if (kind.flickers) {
            // A random step each frame; calm mode holds the brightness steady at the
            // scene's (a step drawn anew every frame would flicker more often the faster
            // frames come). The draws are made either way.
            int r1 = frame.random->next();
            int r2 = frame.random->next();
            double swing = strobeEnvelope(t) * (double(r1 - r2) * 0.00001);
            frame.brightness = showState.calm ? frame.brightness : float(1.0 + swing);
        }
        painter.overlay(overlay, frame, kind.strength(stretch, frame));
    }
}

namespace {

class DrawingPainter : public FramePainter {
  public:
    // sceneFourInTurn, which has no row (the script resolves it), draws nothing.
    float scene(ScriptScene scene, const FrameValues& frame, float streakAmount) override {
        if (scene >= sceneFourInTurn) return frame.sceneTime;
        return sceneKinds[scene].draw(frame, streakAmount);
    }

    void overlay(ScriptOverlay overlay, const FrameValues& frame, float strength) override {
        overlayKinds[overlay].draw(frame, strength);
    }
};

} // namespace

FramePainter& drawingPainter() {
    static DrawingPainter painter;
    return painter;
}

void runTimeline(float showTime) {
    pushAllAttributes();
    glEnable(GL_LIGHT0);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    playScript(showTime, drawingPainter());
    popAllAttributes();
}

// Four frames a stretch, an eighth of a unit apart from its start: every scene the
// four-in-turn stretch shows, and every overlay.
void warmUpTimeline() {
    const Random random = showState.random;
    const bool tableBuilt = showState.noiseTableBuilt;
    int table[4096];
    memcpy(table, showState.noiseTable, sizeof table);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 8, 8);
    for (int s = 0; s < scriptStretchCount; s++)
        for (int k = 0; k < 4; k++) {
            const float t = std::min(scriptStretches[s].start + (2 * k + 1) / 16.0f,
                                     (scriptStretches[s].start + scriptStretches[s].end) / 2);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            runTimeline(t);
        }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    showState.random = random;
    memcpy(showState.noiseTable, table, sizeof table);
    showState.noiseTableBuilt = tableBuilt;
}
