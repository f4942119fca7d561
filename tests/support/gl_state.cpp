// Capture and comparison of the GL state that the scenes and overlays must restore.
// Equality is exact: a restored state comes back bit for bit from the attribute stack.
#include "tests/support/gl_state.h"

#include <GL/gl.h>
#include <cstring>
#include <sstream>

static const GLenum enableNames[16] = {
    GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_DEPTH_TEST,
    GL_BLEND,      GL_LIGHTING,      GL_LIGHT0,        GL_LIGHT1,
    GL_NORMALIZE,  GL_CULL_FACE,     GL_ALPHA_TEST,    GL_COLOR_MATERIAL,
    GL_FOG,        GL_SCISSOR_TEST,  GL_STENCIL_TEST,  GL_TEXTURE_1D};
static const char* const enableLabels[16] = {
    "GL_TEXTURE_2D", "GL_TEXTURE_GEN_S", "GL_TEXTURE_GEN_T", "GL_DEPTH_TEST",
    "GL_BLEND",      "GL_LIGHTING",      "GL_LIGHT0",        "GL_LIGHT1",
    "GL_NORMALIZE",  "GL_CULL_FACE",     "GL_ALPHA_TEST",    "GL_COLOR_MATERIAL",
    "GL_FOG",        "GL_SCISSOR_TEST",  "GL_STENCIL_TEST",  "GL_TEXTURE_1D"};

static int getInt(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GlStateSnapshot glStateCapture() {
    GlStateSnapshot s;
    memset(&s, 0, sizeof s);
    s.error = int(glGetError());
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int n = 0; n < 16; n++)
        s.enables[n] = glIsEnabled(enableNames[n]);
    s.blendSrc = getInt(GL_BLEND_SRC);
    s.blendDst = getInt(GL_BLEND_DST);
    glGetFloatv(GL_CURRENT_COLOR, s.color);
    s.textureBinding = getInt(GL_TEXTURE_BINDING_2D);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    s.matrixMode = getInt(GL_MATRIX_MODE);
    s.projectionDepth = getInt(GL_PROJECTION_STACK_DEPTH);
    s.modelviewDepth = getInt(GL_MODELVIEW_STACK_DEPTH);
    s.attribDepth = getInt(GL_ATTRIB_STACK_DEPTH);
    s.shadeModel = getInt(GL_SHADE_MODEL);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, s.materialAmbient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, s.materialDiffuse);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.textureEnvMode);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &s.texGenModeS);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &s.texGenModeT);
    s.depthFunc = getInt(GL_DEPTH_FUNC);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.depthMask = mask;
    s.localViewer = getInt(GL_LIGHT_MODEL_LOCAL_VIEWER);
    return s;
}

static void compareFloats(std::ostringstream& out, const char* name, const float* a, const float* b,
                          int count) {
    if (memcmp(a, b, sizeof(float) * count) == 0) return;
    out << name << ":";
    for (int n = 0; n < count; n++)
        out << " " << a[n] << "->" << b[n];
    out << "\n";
}

static void compareInt(std::ostringstream& out, const char* name, int a, int b) {
    if (a != b) out << name << ": 0x" << std::hex << a << " -> 0x" << b << std::dec << "\n";
}

std::string glStateDiff(const GlStateSnapshot& a, const GlStateSnapshot& b) {
    std::ostringstream out;
    for (int n = 0; n < 16; n++)
        compareInt(out, enableLabels[n], a.enables[n], b.enables[n]);
    compareInt(out, "blend source", a.blendSrc, b.blendSrc);
    compareInt(out, "blend destination", a.blendDst, b.blendDst);
    compareFloats(out, "current colour", a.color, b.color, 4);
    compareInt(out, "texture binding", a.textureBinding, b.textureBinding);
    compareFloats(out, "projection", a.projection, b.projection, 16);
    compareFloats(out, "modelview", a.modelview, b.modelview, 16);
    compareInt(out, "matrix mode", a.matrixMode, b.matrixMode);
    compareInt(out, "projection stack depth", a.projectionDepth, b.projectionDepth);
    compareInt(out, "modelview stack depth", a.modelviewDepth, b.modelviewDepth);
    compareInt(out, "attribute stack depth", a.attribDepth, b.attribDepth);
    compareInt(out, "shade model", a.shadeModel, b.shadeModel);
    compareFloats(out, "clear colour", a.clearColor, b.clearColor, 4);
    compareFloats(out, "front ambient", a.materialAmbient, b.materialAmbient, 4);
    compareFloats(out, "front diffuse", a.materialDiffuse, b.materialDiffuse, 4);
    compareInt(out, "texture env mode", a.textureEnvMode, b.textureEnvMode);
    compareInt(out, "texgen mode s", a.texGenModeS, b.texGenModeS);
    compareInt(out, "texgen mode t", a.texGenModeT, b.texGenModeT);
    compareInt(out, "depth func", a.depthFunc, b.depthFunc);
    compareInt(out, "depth mask", a.depthMask, b.depthMask);
    compareInt(out, "local viewer", a.localViewer, b.localViewer);
    compareInt(out, "GL error", a.error, b.error);
    return out.str();
}

void glStateSetDistinct() {
    for (GLenum name : enableNames)
        glDisable(name);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    const float ambient[4] = {0.3f, 0.1f, 0.2f, 1.0f};
    const float diffuse[4] = {0.6f, 0.7f, 0.1f, 0.5f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDepthFunc(GL_LESS);
}
