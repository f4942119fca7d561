// SPDX-License-Identifier: MIT
// The compatibility layer's state calls: the shadow of the attribute state with its two
// stacks, and the single calls the emulation lacks or answers wrongly.
#include "web/glstate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The shadow of the server-side state that each compat setter below writes before it calls the
// emulation, so pushes can copy it and pops can compare against it; compatClient does the same for
// the client side.
CompatServerState compatServer;
CompatClientState compatClient;

// Starts with every gap filled; compatSetFilledGaps keeps only the bits inside gapAll.
static unsigned filledGaps = gapAll;

// A push keeps its mask with a full copy of the shadow; the pop restores only the groups that the
// mask names.
struct SavedServerState {
    GLbitfield mask;
    CompatServerState state;
};
struct SavedClientState {
    GLbitfield mask;
    CompatClientState state;
};
// A pop on an empty stack does nothing.
static std::vector<SavedServerState> serverStack;
static std::vector<SavedClientState> clientStack;

unsigned compatFilledGaps() {
    return filledGaps;
}

void compatSetFilledGaps(unsigned mask) {
    // Bits outside gapAll are dropped: a mask of 0xFFFF becomes 0xFFF. The shadow, both stacks and
    // the lists are reset, so the shadow reflects only calls made after this one.
    filledGaps = mask & gapAll;
    compatServer = CompatServerState();
    compatClient = CompatClientState();
    serverStack.clear();
    clientStack.clear();
    compatListsReset();
}

bool compatFilling(CompatGap gap) {
    return (filledGaps & gap) != 0;
}

bool compatEnabled(GLenum cap) {
    // A capability that was never set reads as disabled, just like one that was disabled
    // explicitly.
    auto found = compatServer.enabled.find(cap);
    return found != compatServer.enabled.end() && found->second;
}

void compatBegin(GLenum mode) {
    // The show's polygons are convex quads; a fan draws them with the same triangles.
    if (mode == GL_POLYGON && compatFilling(gapPolygon)) mode = GL_TRIANGLE_FAN;
    glBegin(mode);
}

void compatEnable(GLenum cap) {
    // The flag is recorded whatever the gaps, and the call is always forwarded.
    compatServer.enabled[cap] = true;
    glEnable(cap);
}

void compatDisable(GLenum cap) {
    compatServer.enabled[cap] = false;
    glDisable(cap);
}

void compatColor3f(GLfloat r, GLfloat g, GLfloat b) {
    compatColor4f(r, g, b, 1);
}

void compatColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    const float color[4] = {r, g, b, a};
    // The colour is shadowed even when gapCurrentColor is open, because compatPopAttrib restores
    // from it.
    memcpy(compatServer.color, color, sizeof color);
    glColor4f(r, g, b, a);
}

void compatClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    const float color[4] = {r, g, b, a};
    memcpy(compatServer.clearColor, color, sizeof color);
    glClearColor(r, g, b, a);
}

void compatBlendFunc(GLenum source, GLenum destination) {
    compatServer.blendSource = source;
    compatServer.blendDestination = destination;
    glBlendFunc(source, destination);
}

void compatDepthFunc(GLenum func) {
    compatServer.depthFunc = func;
    glDepthFunc(func);
}

void compatMatrixMode(GLenum mode) {
    compatServer.matrixMode = mode;
    glMatrixMode(mode);
}

void compatViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint viewport[4] = {x, y, width, height};
    memcpy(compatServer.viewport, viewport, sizeof viewport);
    // Marks that a viewport was ever set; a pop skips the viewport when the saved copy never had
    // one.
    compatServer.viewportSet = true;
    glViewport(x, y, width, height);
}

void compatBindTexture(GLenum target, GLuint texture) {
    // Only the GL_TEXTURE_2D binding is shadowed; other targets pass straight through.
    if (target == GL_TEXTURE_2D) compatServer.texture = texture;
    glBindTexture(target, texture);
}

void compatTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
        compatServer.textureEnvMode = param;
    glTexEnvi(target, pname, param);
}

// The emulation only warns; the list drawing reads the mode.
void compatShadeModel(GLenum mode) {
    // The shadow is updated in both cases; only the forwarding depends on the gap.
    compatServer.shadeModel = mode;
    if (!compatFilling(gapFlatShading)) glShadeModel(mode);
}

// The emulation throws on every glTexGeni; the list drawing reads the modes.
void compatTexGeni(GLenum coord, GLenum pname, GLint param) {
    if (!compatFilling(gapSphereMap)) {
        glTexGeni(coord, pname, param);
        return;
    }
    // When filling, nothing reaches the emulation: only GL_TEXTURE_GEN_MODE for S (index 0) and T
    // (index 1) is recorded, and other coordinates and names are dropped.
    if (pname != GL_TEXTURE_GEN_MODE) return;
    if (coord == GL_S) compatServer.texGenMode[0] = param;
    if (coord == GL_T) compatServer.texGenMode[1] = param;
}

// The emulation has no glLightModeli. The local viewer only moves specular highlights,
// which the show's materials (no specular colour) never have, so it is only kept.
void compatLightModeli(GLenum pname, GLint param) {
    // With the gap open the call is swallowed, not forwarded. Two-side goes on as glLightModelf,
    // the integer converted to a float.
    if (!compatFilling(gapLightModel)) return;
    if (pname == GL_LIGHT_MODEL_LOCAL_VIEWER) compatServer.localViewer = param;
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) {
        compatServer.twoSide = param;
        glLightModelf(pname, GLfloat(param));
    }
}

void compatMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    // Reads four floats from `params`; GL_AMBIENT_AND_DIFFUSE updates both shadow copies.
    if (pname == GL_AMBIENT || pname == GL_AMBIENT_AND_DIFFUSE)
        memcpy(compatServer.materialAmbient, params, 4 * sizeof(float));
    if (pname == GL_DIFFUSE || pname == GL_AMBIENT_AND_DIFFUSE)
        memcpy(compatServer.materialDiffuse, params, 4 * sizeof(float));
    // When filling, the combined name is split into two separate calls, one for ambient and one
    // for diffuse.
    if (pname == GL_AMBIENT_AND_DIFFUSE && compatFilling(gapAmbientDiffuse)) {
        glMaterialfv(face, GL_AMBIENT, params);
        glMaterialfv(face, GL_DIFFUSE, params);
        return;
    }
    glMaterialfv(face, pname, params);
}

// WebGL knows none of the hints the show gives; its error would stay pending until the
// next glGetError, which is the texture upload's test of acceptance.
void compatHint(GLenum target, GLenum mode) {
    if (!compatFilling(gapHint)) glHint(target, mode);
}

// WebGL takes only an internal format equal to the pixel format; the old component
// counts 1 to 4 and the unsized names ask for what the pixel format holds anyway.
void compatTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                      GLsizei height, GLint border, GLenum format, GLenum type,
                      const void* pixels) {
    if (compatFilling(gapTextureFormat)) {
        // For example internalFormat 3 with format GL_RGB becomes GL_RGB; sized formats are left
        // unchanged.
        bool unsized = (internalFormat >= 1 && internalFormat <= 4) || internalFormat == GL_RGB ||
                       internalFormat == GL_RGBA || internalFormat == GL_LUMINANCE ||
                       internalFormat == GL_LUMINANCE_ALPHA || internalFormat == GL_ALPHA;
        if (unsized) internalFormat = GLint(format);
    }
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void compatGetFloatv(GLenum pname, GLfloat* params) {
    // Only GL_CURRENT_COLOR is answered from the shadow, and only with the gap filled; every other
    // name is forwarded.
    if (pname == GL_CURRENT_COLOR && compatFilling(gapCurrentColor)) {
        memcpy(params, compatServer.color, 4 * sizeof(float));
        return;
    }
    glGetFloatv(pname, params);
}

// The attribute group a capability's flag belongs to besides GL_ENABLE_BIT.
static GLbitfield capabilityGroup(GLenum cap) {
    switch (cap) {
    case GL_BLEND:
        return GL_COLOR_BUFFER_BIT;
    case GL_DEPTH_TEST:
        return GL_DEPTH_BUFFER_BIT;
    case GL_LIGHTING:
        return GL_LIGHTING_BIT;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_GEN_S:
    case GL_TEXTURE_GEN_T:
        return GL_TEXTURE_BIT;
    case GL_NORMALIZE:
        return GL_TRANSFORM_BIT;
    default:
        // Capabilities not listed return 0 and are restored only under GL_ENABLE_BIT; the light
        // range relies on GL_LIGHT0 to GL_LIGHT7 being consecutive values.
        return cap >= GL_LIGHT0 && cap <= GL_LIGHT7 ? GL_LIGHTING_BIT : 0;
    }
}

// Puts back the capabilities of the groups in `mask` as `saved` had them.
static void restoreCapabilities(GLbitfield mask, const CompatServerState& saved) {
    // emplace never overwrites, so the saved flags win; a capability that the shadow knows but the
    // saved copy lacks is added as false. For example, GL_BLEND first enabled after a push with
    // GL_ENABLE_BIT is disabled by the pop.
    std::map<GLenum, bool> wanted = saved.enabled;
    for (const auto& entry : compatServer.enabled)
        wanted.emplace(entry.first, false);
    for (const auto& entry : wanted) {
        if (!(mask & (GL_ENABLE_BIT | capabilityGroup(entry.first)))) continue;
        // Unchanged flags are skipped; compatEnable and compatDisable update the shadow as they
        // forward.
        if (compatEnabled(entry.first) == entry.second) continue;
        if (entry.second)
            compatEnable(entry.first);
        else
            compatDisable(entry.first);
    }
}

void compatPushAttrib(GLbitfield mask) {
    // With the gap open, the push and the pop do nothing and forward nothing.
    if (!compatFilling(gapAttributes)) return;
    serverStack.push_back(SavedServerState{mask, compatServer});
}

void compatPopAttrib() {
    if (!compatFilling(gapAttributes) || serverStack.empty()) return;
    // Copied by value because pop_back destroys the element that a reference would point to.
    const SavedServerState top = serverStack.back();
    serverStack.pop_back();
    const GLbitfield mask = top.mask;
    const CompatServerState& saved = top.state;
    // Capabilities first, then the values, through the compat setters so that the shadow and the
    // emulation change together.
    restoreCapabilities(mask, saved);
    if (mask & GL_CURRENT_BIT)
        compatColor4f(saved.color[0], saved.color[1], saved.color[2], saved.color[3]);
    if (mask & GL_COLOR_BUFFER_BIT) {
        compatClearColor(saved.clearColor[0], saved.clearColor[1], saved.clearColor[2],
                         saved.clearColor[3]);
        compatBlendFunc(saved.blendSource, saved.blendDestination);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) compatDepthFunc(saved.depthFunc);
    if (mask & GL_TRANSFORM_BIT) compatMatrixMode(saved.matrixMode);
    if ((mask & GL_VIEWPORT_BIT) && saved.viewportSet)
        compatViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    if (mask & GL_TEXTURE_BIT) {
        compatBindTexture(GL_TEXTURE_2D, saved.texture);
        compatTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.textureEnvMode);
        // The texgen modes are restored only in the shadow, with no GL call.
        compatServer.texGenMode[0] = saved.texGenMode[0];
        compatServer.texGenMode[1] = saved.texGenMode[1];
    }
    if (mask & GL_LIGHTING_BIT) {
        // Shade model, local viewer and two-side are restored only in the shadow; the materials go
        // to GL_FRONT directly and are then copied into the shadow.
        compatServer.shadeModel = saved.shadeModel;
        compatServer.localViewer = saved.localViewer;
        compatServer.twoSide = saved.twoSide;
        glMaterialfv(GL_FRONT, GL_AMBIENT, saved.materialAmbient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, saved.materialDiffuse);
        memcpy(compatServer.materialAmbient, saved.materialAmbient, sizeof saved.materialAmbient);
        memcpy(compatServer.materialDiffuse, saved.materialDiffuse, sizeof saved.materialDiffuse);
    }
}

void compatPushClientAttrib(GLbitfield mask) {
    if (!compatFilling(gapAttributes)) return;
    clientStack.push_back(SavedClientState{mask, compatClient});
}

void compatPopClientAttrib() {
    if (!compatFilling(gapAttributes) || clientStack.empty()) return;
    const SavedClientState top = clientStack.back();
    clientStack.pop_back();
    if (top.mask & GL_CLIENT_PIXEL_STORE_BIT) {
        // compatPixelStorei updates the shadow as well as forwarding.
        compatPixelStorei(GL_PACK_ALIGNMENT, top.state.packAlignment);
        compatPixelStorei(GL_UNPACK_ALIGNMENT, top.state.unpackAlignment);
    }
    if (top.mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        // The array records are copied back into the shadow only; no GL call is made.
        compatClient.vertex = top.state.vertex;
        compatClient.normal = top.state.normal;
        compatClient.texCoord = top.state.texCoord;
    }
}

void compatPixelStorei(GLenum pname, GLint param) {
    // Both alignments are shadowed so that client pops and compatReadPixels can use them.
    if (pname == GL_PACK_ALIGNMENT) compatClient.packAlignment = param;
    if (pname == GL_UNPACK_ALIGNMENT) compatClient.unpackAlignment = param;
    glPixelStorei(pname, param);
}

// WebGL reads only RGBA bytes; the rows are repacked to RGB at the pack alignment.
void compatReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                      void* pixels) {
    // Anything but RGB bytes, an open gap or an empty rectangle goes to the emulation unchanged.
    if (format != GL_RGB || type != GL_UNSIGNED_BYTE || !compatFilling(gapReadRgb) || width <= 0 ||
        height <= 0) {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    // At alignment 4, RGBA rows have no padding (width x 4 is a multiple of 4), so the source row
    // offset below is simply row x width x 4; the caller's alignment is then put back.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, compatClient.packAlignment);
    const size_t alignment =
        size_t(compatClient.packAlignment > 0 ? compatClient.packAlignment : 1);
    // The row length rounded up to the alignment: width 5 at alignment 4 gives 15 bytes rounded to
    // 16. The padding bytes are not written.
    const size_t stride = (size_t(width) * 3 + alignment - 1) / alignment * alignment;
    unsigned char* out = static_cast<unsigned char*>(pixels);
    // Each pixel copies its first three bytes and drops the alpha.
    for (GLsizei row = 0; row < height; row++)
        for (GLsizei column = 0; column < width; column++)
            memcpy(out + size_t(row) * stride + size_t(column) * 3,
                   &rgba[(size_t(row) * size_t(width) + size_t(column)) * 4], 3);
}

// gluLookAt as GLU defines it: the rotation onto the eye's frame, then the translation.
void compatLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                  GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    if (!compatFilling(gapLookAt)) {
        gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
        return;
    }
    // f is the unit vector from the eye to the centre; when the two coincide it stays at zero.
    double f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (length > 0)
        for (double& c : f)
            c /= length;
    // s = f x up, normalised; with up parallel to f it stays zero. u = s x f completes the frame.
    double s[3] = {f[1] * upZ - f[2] * upY, f[2] * upX - f[0] * upZ, f[0] * upY - f[1] * upX};
    length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (length > 0)
        for (double& c : s)
            c /= length;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    // clang-format off: the matrix column by column.
    const GLfloat m[16] = {GLfloat(s[0]),
                           GLfloat(u[0]),
                           GLfloat(-f[0]),
                           0,
                           GLfloat(s[1]),
                           GLfloat(u[1]),
                           GLfloat(-f[1]),
                           0,
                           GLfloat(s[2]),
                           GLfloat(u[2]),
                           GLfloat(-f[2]),
                           0,
                           0,
                           0,
                           0,
                           1};
    // clang-format on
    glMultMatrixf(m);
    // Multiplied after the rotation, the translation applies to vertices first, moving the eye to
    // the origin as gluLookAt does.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
