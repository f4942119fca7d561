// SPDX-License-Identifier: MIT
// Capture and comparison of the GL state a drawing pass must restore, as a table of
// queries. Equality is exact: a restored state comes back bit for bit from the stacks.
#include "tests/support/gl_state.h"

#include "platform/glprocs.h"

#include <GL/gl.h>
#include <sstream>

namespace {

// Each kind picks the GL getter that read() calls and the target it passes beside `name`. The
// isEnabled, integers, textureEnv, texGen and currentProgram kinds read into the GLint buffer; the
// others read into the GLfloat one.
enum QueryKind {
    isEnabled,      // glIsEnabled(name)
    integers,       // glGetIntegerv(name), `count` values
    floats,         // glGetFloatv(name), `count` values
    frontMaterial,  // glGetMaterialfv(GL_FRONT, name)
    backMaterial,   // glGetMaterialfv(GL_BACK, name)
    lightZero,      // glGetLightfv(GL_LIGHT0, name)
    textureEnv,     // glGetTexEnviv(GL_TEXTURE_ENV, name)
    texGenS,        // glGetTexGeniv(GL_S, name)
    texGenT,        // glGetTexGeniv(GL_T, name)
    currentProgram, // GL_CURRENT_PROGRAM, where the context runs GLSL
};

// One row of the table. `label` heads the line glStateDiff prints, `name` is the enum handed to
// the getter, and `count` is how many values the row adds to a snapshot. The count is at most 16,
// because read() fills fixed arrays of that size.
struct Query {
    const char* label;
    QueryKind kind;
    GLenum name;
    int count;
};

// clang-format off
const Query queries[] = {
    {"GL_TEXTURE_2D", isEnabled, GL_TEXTURE_2D, 1},
    {"GL_TEXTURE_1D", isEnabled, GL_TEXTURE_1D, 1},
    {"GL_TEXTURE_GEN_S", isEnabled, GL_TEXTURE_GEN_S, 1},
    {"GL_TEXTURE_GEN_T", isEnabled, GL_TEXTURE_GEN_T, 1},
    {"GL_TEXTURE_GEN_R", isEnabled, GL_TEXTURE_GEN_R, 1},
    {"GL_TEXTURE_GEN_Q", isEnabled, GL_TEXTURE_GEN_Q, 1},
    {"GL_DEPTH_TEST", isEnabled, GL_DEPTH_TEST, 1},
    {"GL_BLEND", isEnabled, GL_BLEND, 1},
    {"GL_LIGHTING", isEnabled, GL_LIGHTING, 1},
    {"GL_LIGHT0", isEnabled, GL_LIGHT0, 1},
    {"GL_LIGHT1", isEnabled, GL_LIGHT1, 1},
    {"GL_NORMALIZE", isEnabled, GL_NORMALIZE, 1},
    {"GL_CULL_FACE", isEnabled, GL_CULL_FACE, 1},
    {"GL_ALPHA_TEST", isEnabled, GL_ALPHA_TEST, 1},
    {"GL_COLOR_MATERIAL", isEnabled, GL_COLOR_MATERIAL, 1},
    {"GL_FOG", isEnabled, GL_FOG, 1},
    {"GL_SCISSOR_TEST", isEnabled, GL_SCISSOR_TEST, 1},
    {"GL_STENCIL_TEST", isEnabled, GL_STENCIL_TEST, 1},
    {"GL_DITHER", isEnabled, GL_DITHER, 1},
    {"GL_COLOR_LOGIC_OP", isEnabled, GL_COLOR_LOGIC_OP, 1},
    {"GL_POLYGON_OFFSET_FILL", isEnabled, GL_POLYGON_OFFSET_FILL, 1},
    {"GL_LINE_SMOOTH", isEnabled, GL_LINE_SMOOTH, 1},
    {"GL_POLYGON_SMOOTH", isEnabled, GL_POLYGON_SMOOTH, 1},
    {"GL_VERTEX_ARRAY", isEnabled, GL_VERTEX_ARRAY, 1},
    {"GL_NORMAL_ARRAY", isEnabled, GL_NORMAL_ARRAY, 1},
    {"GL_COLOR_ARRAY", isEnabled, GL_COLOR_ARRAY, 1},
    {"GL_TEXTURE_COORD_ARRAY", isEnabled, GL_TEXTURE_COORD_ARRAY, 1},
    {"blend source", integers, GL_BLEND_SRC, 1},
    {"blend destination", integers, GL_BLEND_DST, 1},
    {"alpha function", integers, GL_ALPHA_TEST_FUNC, 1},
    {"alpha reference", floats, GL_ALPHA_TEST_REF, 1},
    {"current colour", floats, GL_CURRENT_COLOR, 4},
    {"current normal", floats, GL_CURRENT_NORMAL, 3},
    {"current texture coordinates", floats, GL_CURRENT_TEXTURE_COORDS, 4},
    {"clear colour", floats, GL_COLOR_CLEAR_VALUE, 4},
    {"clear depth", floats, GL_DEPTH_CLEAR_VALUE, 1},
    {"colour mask", integers, GL_COLOR_WRITEMASK, 4},
    {"shade model", integers, GL_SHADE_MODEL, 1},
    {"front face", integers, GL_FRONT_FACE, 1},
    {"cull face", integers, GL_CULL_FACE_MODE, 1},
    {"polygon mode", integers, GL_POLYGON_MODE, 2},
    {"line width", floats, GL_LINE_WIDTH, 1},
    {"point size", floats, GL_POINT_SIZE, 1},
    {"matrix mode", integers, GL_MATRIX_MODE, 1},
    {"projection", floats, GL_PROJECTION_MATRIX, 16},
    {"modelview", floats, GL_MODELVIEW_MATRIX, 16},
    {"texture matrix", floats, GL_TEXTURE_MATRIX, 16},
    {"projection stack depth", integers, GL_PROJECTION_STACK_DEPTH, 1},
    {"modelview stack depth", integers, GL_MODELVIEW_STACK_DEPTH, 1},
    {"texture stack depth", integers, GL_TEXTURE_STACK_DEPTH, 1},
    {"attribute stack depth", integers, GL_ATTRIB_STACK_DEPTH, 1},
    {"client attribute stack depth", integers, GL_CLIENT_ATTRIB_STACK_DEPTH, 1},
    {"viewport", integers, GL_VIEWPORT, 4},
    {"scissor box", integers, GL_SCISSOR_BOX, 4},
    {"depth range", floats, GL_DEPTH_RANGE, 2},
    {"depth function", integers, GL_DEPTH_FUNC, 1},
    {"depth mask", integers, GL_DEPTH_WRITEMASK, 1},
    {"light model ambient", floats, GL_LIGHT_MODEL_AMBIENT, 4},
    {"local viewer", integers, GL_LIGHT_MODEL_LOCAL_VIEWER, 1},
    {"two-sided lighting", integers, GL_LIGHT_MODEL_TWO_SIDE, 1},
    {"colour material face", integers, GL_COLOR_MATERIAL_FACE, 1},
    {"colour material parameter", integers, GL_COLOR_MATERIAL_PARAMETER, 1},
    {"front ambient", frontMaterial, GL_AMBIENT, 4},
    {"front diffuse", frontMaterial, GL_DIFFUSE, 4},
    {"front specular", frontMaterial, GL_SPECULAR, 4},
    {"front emission", frontMaterial, GL_EMISSION, 4},
    {"front shininess", frontMaterial, GL_SHININESS, 1},
    {"back ambient", backMaterial, GL_AMBIENT, 4},
    {"back diffuse", backMaterial, GL_DIFFUSE, 4},
    {"light 0 ambient", lightZero, GL_AMBIENT, 4},
    {"light 0 diffuse", lightZero, GL_DIFFUSE, 4},
    {"light 0 specular", lightZero, GL_SPECULAR, 4},
    {"light 0 position", lightZero, GL_POSITION, 4},
    {"texture binding", integers, GL_TEXTURE_BINDING_2D, 1},
    {"texture env mode", textureEnv, GL_TEXTURE_ENV_MODE, 1},
    {"texgen mode s", texGenS, GL_TEXTURE_GEN_MODE, 1},
    {"texgen mode t", texGenT, GL_TEXTURE_GEN_MODE, 1},
    {"fog mode", integers, GL_FOG_MODE, 1},
    {"unpack alignment", integers, GL_UNPACK_ALIGNMENT, 1},
    {"pack alignment", integers, GL_PACK_ALIGNMENT, 1},
    {"unpack row length", integers, GL_UNPACK_ROW_LENGTH, 1},
    {"list base", integers, GL_LIST_BASE, 1},
    {"current program", currentProgram, 0x8B8D /* GL_CURRENT_PROGRAM */, 1},
};
// clang-format on

// The capabilities glStateSetDistinct turns off before it sets its own values.
const GLenum offAtStart[] = {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_DEPTH_TEST,
                             GL_BLEND,      GL_LIGHTING,      GL_LIGHT0,        GL_LIGHT1,
                             GL_NORMALIZE,  GL_CULL_FACE,     GL_ALPHA_TEST,    GL_COLOR_MATERIAL,
                             GL_FOG,        GL_SCISSOR_TEST,  GL_STENCIL_TEST,  GL_TEXTURE_1D};

// Appends exactly `count` values for one row, widened to double so integer and float state share
// one vector. The buffers start zeroed, so a slot the getter does not write reads as 0. For
// example, the colour mask row reads four 0/1 flags through glGetIntegerv, and the projection row
// reads sixteen floats.
void read(const Query& query, std::vector<double>& values) {
    GLint ints[16] = {0};
    GLfloat numbers[16] = {0};
    bool isFloat = false;
    switch (query.kind) {
    case isEnabled:
        // glIsEnabled yields GL_TRUE or GL_FALSE, stored as 1 or 0 in the first slot.
        ints[0] = glIsEnabled(query.name);
        break;
    case integers:
        glGetIntegerv(query.name, ints);
        break;
    case floats:
        glGetFloatv(query.name, numbers);
        isFloat = true;
        break;
    case frontMaterial:
    case backMaterial:
        glGetMaterialfv(query.kind == frontMaterial ? GL_FRONT : GL_BACK, query.name, numbers);
        isFloat = true;
        break;
    case lightZero:
        glGetLightfv(GL_LIGHT0, query.name, numbers);
        isFloat = true;
        break;
    case textureEnv:
        glGetTexEnviv(GL_TEXTURE_ENV, query.name, ints);
        break;
    case texGenS:
    case texGenT:
        glGetTexGeniv(query.kind == texGenS ? GL_S : GL_T, query.name, ints);
        break;
    case currentProgram:
        // Without GLSL the enum is not queried at all, because an unknown enum would raise
        // GL_INVALID_ENUM and show up in the error check. The value then stays 0 in both snapshots
        // and compares equal.
        if (glslAvailable()) glGetIntegerv(query.name, ints);
        break;
    }
    // Takes values from the buffer the getter wrote: `numbers` for the float getters, `ints`
    // otherwise.
    for (int n = 0; n < query.count; n++)
        values.push_back(isFloat ? double(numbers[n]) : double(ints[n]));
}

} // namespace

// Keeps the pending error first, then drains every remaining error flag, since GL may hold
// several. That way any error seen after the queries was raised by the queries themselves. A query
// error is recorded only when nothing was pending before, so an earlier error takes the slot.
GlStateSnapshot glStateCapture() {
    GlStateSnapshot s;
    s.error = int(glGetError());
    while (glGetError() != GL_NO_ERROR) {
    }
    for (const Query& query : queries)
        read(query, s.values);
    // A query this context does not know would leave its own error; it must show.
    if (GLenum late = glGetError(); late != GL_NO_ERROR && s.error == 0) s.error = int(late);
    return s;
}

// Walks the table in the same order read() appended, so `at` is the offset of each row's first
// value; both snapshots must come from glStateCapture. Comparison is exact double equality. A
// differing row prints all its values, as before->after pairs. For example, after
// glStateSetDistinct, a pass that left white as the current colour prints "current colour: 0.25->1
// 0.5->1 0.75->1 0.125->1".
std::string glStateDiff(const GlStateSnapshot& a, const GlStateSnapshot& b) {
    std::ostringstream out;
    size_t at = 0;
    for (const Query& query : queries) {
        bool same = true;
        for (int n = 0; n < query.count; n++)
            same = same && a.values[at + n] == b.values[at + n];
        if (!same) {
            out << query.label << ":";
            for (int n = 0; n < query.count; n++)
                out << " " << a.values[at + n] << "->" << b.values[at + n];
            out << "\n";
        }
        // Advances past the row whether or not it differed, keeping `at` aligned with the next
        // row.
        at += size_t(query.count);
    }
    // A differing pending error adds one more line with both codes in hex; the stream is then set
    // back to decimal.
    if (a.error != b.error)
        out << "GL error: 0x" << std::hex << a.error << " -> 0x" << b.error << std::dec << "\n";
    return out.str();
}

// Turns off each capability in offAtStart, then sets the listed values. glLoadIdentity acts on the
// current mode, so projection is reset first and modelview second, which leaves modelview as the
// current mode. Texture 0 is bound to GL_TEXTURE_2D. The colour, clear colour and material values
// differ from GL's initial values, so a pass that resets rather than restores them shows in
// glStateDiff.
void glStateSetDistinct() {
    for (GLenum name : offAtStart)
        glDisable(name);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Enabled after the loop, which turned GL_LIGHT0 and GL_NORMALIZE off along with the rest.
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    // Sphere-map generation mode for both S and T, while generation itself stays disabled.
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
