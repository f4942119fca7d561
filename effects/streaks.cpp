// SPDX-License-Identifier: MIT
// The zoom streak overlay: a stack of zoomed and shifted full-screen copies of one
// texture, added together so that they smear along a direction in depth.
#include "effects/streaks.h"

#include "core/render.h"
#include "core/state.h"
#include "effects/overlays.h"
#include "effects/sceneframe.h"
#include "platform/glprocs.h"

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Most copies one shader pass takes; every caller stays well below.
static const int shaderCopiesMost = 12;

// Each copy's texture window is chosen per vertex from the corner's side, so the
// coordinates are interpolated from the very values the copies' vertices carry. The
// fragment repeats what blending does to each copy in an 8-bit buffer: the modulated
// texel is clamped, rounded to 8 bits (halves to even) and added, the sum saturating
// at full.
static const char* const streakVertexSource = R"(
uniform vec4 windows[COPIES]; // per copy: s at x = -1, s at x = 1, t at y = -1, t at y = 1
varying vec2 coord[COPIES];
void main() {
    gl_Position = ftransform();
    gl_FrontColor = gl_Color;
    for (int i = 0; i < COPIES; i++) {
        coord[i] = vec2(gl_Vertex.x < 0.0 ? windows[i].x : windows[i].y,
                        gl_Vertex.y < 0.0 ? windows[i].z : windows[i].w);
    }
}
)";

static const char* const streakFragmentSource = R"(
uniform sampler2D picture;
varying vec2 coord[COPIES];
// Levels of 0 to 1 to whole steps of 0 to 255, halves to the even step, as the colour
// buffer stores them.
vec4 toSteps(vec4 level) {
    vec4 scaled = level * 255.0;
    vec4 steps = floor(scaled + 0.5);
    vec4 odd = mod(steps, 2.0);
    return steps - odd * vec4(equal(steps - scaled, vec4(0.5)));
}
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < COPIES; i++)
        sum += toSteps(clamp(texture2D(picture, coord[i]) * gl_Color, 0.0, 1.0));
    gl_FragColor = min(sum, 255.0) / 255.0;
}
)";

struct StreakProgram {
    GLuint program;
    GLint windows;
    GLint picture;
    bool tried;
};

// One program per copy count, built on first use; program 0 when it cannot be built.
static StreakProgram streakProgram(int copies) {
    static StreakProgram programs[shaderCopiesMost + 1];
    StreakProgram& entry = programs[copies];
    if (entry.tried) return entry;
    entry.tried = true;
    const std::string header = "#version 110\n#define COPIES " + std::to_string(copies) + "\n";
    const GlslProgram built = glslBuildProgram((header + streakVertexSource).c_str(),
                                               (header + streakFragmentSource).c_str());
    // Drawn by copies instead; the compiler's words go to the entry point.
    if (!built.failure.empty()) showNotice(built.failure);
    entry.program = built.program;
    if (entry.program) {
        entry.windows = glslUniformLocation(entry.program, "windows");
        entry.picture = glslUniformLocation(entry.program, "picture");
    }
    return entry;
}

StreakPath streakPathChosen() {
    static int chosen = -1;
    if (chosen < 0) {
        const char* forced = getenv("SIGNALRED_STREAKS");
        bool copies = (forced && strcmp(forced, "copies") == 0) || !glslAvailable();
        chosen = copies ? streakPathCopies : streakPathShader;
    }
    return StreakPath(chosen);
}

static void drawCopies(const std::vector<StreakCopy>& copies) {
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
}

// The whole stack in one pass; false when no program serves this many copies.
static bool drawInOnePass(const std::vector<StreakCopy>& copies) {
    const int count = int(copies.size());
    if (count < 1 || count > shaderCopiesMost) return false;
    const StreakProgram program = streakProgram(count);
    if (!program.program) return false;
    std::vector<float> windows;
    for (const StreakCopy& copy : copies)
        windows.insert(windows.end(), {copy.sLeft, copy.sRight, copy.tBottom, copy.tTop});
    glslUse(program.program);
    glslUniform4fv(program.windows, count, windows.data());
    glslUniform1i(program.picture, 0);
    glBegin(GL_POLYGON);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    return true;
}

void drawZoomStreaksBy(StreakPath path, float brightness, TextureBinder binder, int layers,
                       float spread, float intensity, float dirX, float dirY, float dirZ) {
    const std::vector<StreakCopy> copies = streakCopies(layers, spread, dirX, dirY, dirZ);
    overlayBegin(binder);
    glBlendFunc(GL_ONE, GL_ONE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    brightColor(brightness, intensity, intensity, intensity, intensity);
    const bool onePass = path == streakPathShader && drawInOnePass(copies);
    if (!onePass) drawCopies(copies);
    // The program stays current until the attributes are popped, which leave it alone,
    // so a watcher of the passes sees it.
    overlayEnd();
    if (onePass) glslUse(0);
}

void drawZoomStreaks(float brightness, TextureBinder binder, int layers, float spread,
                     float intensity, float dirX, float dirY, float dirZ) {
    drawZoomStreaksBy(streakPathChosen(), brightness, binder, layers, spread, intensity, dirX, dirY,
                      dirZ);
}
