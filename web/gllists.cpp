// SPDX-License-Identifier: MIT
// Display lists of indexed triangles for the compatibility layer: each glDrawElements
// is kept as plain triangles in an interleaved vertex buffer, lit with one normal per
// triangle under GL_FLAT and given sphere-map coordinates per vertex.
#define GL_GLEXT_PROTOTYPES
#include "web/glstate.h"

#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Floats per drawn vertex: position xyz, normal xyz, texture st.
static const int vertexFloats = 8;
// Vertices per glDrawArrays from client memory; the emulation copies each such call
// into a 2 MB buffer.
static const int drawChunk = 3 * 20000;

// One recorded glDrawElements of triangles, expanded to three vertices per triangle.
struct ListDraw {
    std::vector<float> smooth;  // the vertices with their own normals
    std::vector<float> flat;    // the same with the normal of each triangle's last vertex
    GLuint buffers[2] = {0, 0}; // GL buffers of smooth and flat, made when first drawn
};

static std::map<GLuint, std::vector<ListDraw>> lists;
static GLuint nextList = 1;
static GLuint compiling = 0; // the list between glNewList and glEndList, or 0
static std::vector<float> scratch;

void compatListsReset() {
    lists.clear();
    nextList = 1;
    compiling = 0;
}

void compatEnableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) compatClient.vertex.enabled = true;
    if (array == GL_NORMAL_ARRAY) compatClient.normal.enabled = true;
    if (array == GL_TEXTURE_COORD_ARRAY) compatClient.texCoord.enabled = true;
    if (!compatFilling(gapDisplayLists)) glEnableClientState(array);
}

void compatDisableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) compatClient.vertex.enabled = false;
    if (array == GL_NORMAL_ARRAY) compatClient.normal.enabled = false;
    if (array == GL_TEXTURE_COORD_ARRAY) compatClient.texCoord.enabled = false;
    if (!compatFilling(gapDisplayLists)) glDisableClientState(array);
}

static void pointArray(CompatArray* array, GLint size, GLenum type, GLsizei stride,
                       const void* pointer) {
    array->size = size;
    array->type = type;
    array->stride = stride;
    array->pointer = pointer;
}

void compatVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    pointArray(&compatClient.vertex, size, type, stride, pointer);
    if (!compatFilling(gapDisplayLists)) glVertexPointer(size, type, stride, pointer);
}

void compatNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    pointArray(&compatClient.normal, 3, type, stride, pointer);
    if (!compatFilling(gapDisplayLists)) glNormalPointer(type, stride, pointer);
}

void compatTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    pointArray(&compatClient.texCoord, size, type, stride, pointer);
    if (!compatFilling(gapDisplayLists)) glTexCoordPointer(size, type, stride, pointer);
}

// Element `index` of a float array, `count` components (missing ones 0, w 1).
static void readArray(const CompatArray& array, GLuint index, int count, float* out) {
    const int stride = array.stride != 0 ? array.stride : array.size * int(sizeof(float));
    const float* element = reinterpret_cast<const float*>(
        static_cast<const unsigned char*>(array.pointer) + size_t(index) * size_t(stride));
    for (int c = 0; c < count; c++)
        out[c] = c < array.size ? element[c] : (c == 3 ? 1.0f : 0.0f);
}

static GLuint readIndex(GLenum type, const void* indices, GLsizei i) {
    if (type == GL_UNSIGNED_INT) return static_cast<const uint32_t*>(indices)[i];
    if (type == GL_UNSIGNED_SHORT) return static_cast<const uint16_t*>(indices)[i];
    return static_cast<const uint8_t*>(indices)[i];
}

// The triangles of one glDrawElements, read from the client arrays now.
static ListDraw recordTriangles(GLsizei count, GLenum type, const void* indices) {
    ListDraw draw;
    const GLsizei corners = count / 3 * 3;
    draw.smooth.resize(size_t(corners) * vertexFloats);
    for (GLsizei i = 0; i < corners; i++) {
        const GLuint index = readIndex(type, indices, i);
        float* v = &draw.smooth[size_t(i) * vertexFloats];
        float position[4];
        readArray(compatClient.vertex, index, 4, position);
        const float w = position[3] != 0 ? position[3] : 1.0f;
        v[0] = position[0] / w;
        v[1] = position[1] / w;
        v[2] = position[2] / w;
        if (compatClient.normal.enabled) {
            readArray(compatClient.normal, index, 3, v + 3);
        } else {
            v[3] = v[4] = 0;
            v[5] = 1;
        }
        if (compatClient.texCoord.enabled)
            readArray(compatClient.texCoord, index, 2, v + 6);
        else
            v[6] = v[7] = 0;
    }
    draw.flat = draw.smooth;
    for (GLsizei t = 0; t + 2 < corners; t += 3) {
        const float* last = &draw.smooth[size_t(t + 2) * vertexFloats + 3];
        for (int k = 0; k < 2; k++)
            for (int c = 0; c < 3; c++)
                draw.flat[size_t(t + k) * vertexFloats + 3 + c] = last[c];
    }
    return draw;
}

// Sphere-map coordinates as OpenGL defines them, from the eye-space position and the
// eye-space normal (normalized, as GL_NORMALIZE asks), into the st slots of `out`.
static void sphereMap(const std::vector<float>& smooth, std::vector<float>* out) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Inverse transpose of the upper 3 x 3 for the normals: cofactors over the determinant.
    const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                 i = m[10];
    const double cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g,
                           c * h - b * i, a * i - c * g, b * g - a * h,
                           b * f - c * e, c * d - a * f, a * e - b * d};
    const double det = a * cof[0] + b * cof[1] + c * cof[2];
    const double inv = det != 0 ? 1.0 / det : 1.0;
    const size_t vertices = smooth.size() / vertexFloats;
    for (size_t k = 0; k < vertices; k++) {
        const float* v = &smooth[k * vertexFloats];
        double u[3];
        for (int r = 0; r < 3; r++)
            u[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
        double n[3];
        for (int r = 0; r < 3; r++)
            n[r] = inv * (cof[3 * r] * v[3] + cof[3 * r + 1] * v[4] + cof[3 * r + 2] * v[5]);
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int r = 0; r < 3; r++) {
            if (ul > 0) u[r] /= ul;
            if (nl > 0) n[r] /= nl;
        }
        const double dot = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
        const double rx = u[0] - 2 * n[0] * dot;
        const double ry = u[1] - 2 * n[1] * dot;
        const double rz = u[2] - 2 * n[2] * dot;
        double scale = 2 * std::sqrt(rx * rx + ry * ry + (rz + 1) * (rz + 1));
        if (scale == 0) scale = 1;
        float* st = &(*out)[k * vertexFloats + 6];
        st[0] = float(rx / scale + 0.5);
        st[1] = float(ry / scale + 0.5);
    }
}

static bool sphereMapOn() {
    return compatFilling(gapSphereMap) && compatEnabled(GL_TEXTURE_GEN_S) &&
           compatEnabled(GL_TEXTURE_GEN_T) && compatServer.texGenMode[0] == GL_SPHERE_MAP &&
           compatServer.texGenMode[1] == GL_SPHERE_MAP;
}

static void pointArrays(const float* base) {
    const GLsizei stride = vertexFloats * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, base);
    glNormalPointer(GL_FLOAT, stride, base + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, base + 6);
}

// Draws one recorded call with the state in force now: from its buffer, or from client
// memory when the texture coordinates are computed for this draw.
static void drawRecorded(ListDraw& draw, bool keep) {
    const int variant = compatFilling(gapFlatShading) && compatServer.shadeModel == GL_FLAT;
    const std::vector<float>& source = variant ? draw.flat : draw.smooth;
    const GLsizei vertices = GLsizei(source.size() / vertexFloats);
    // Without texturing the coordinates reach no pixel; left out, the emulation's program
    // neither fetches nor interpolates them.
    const bool textured = compatEnabled(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (textured) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (keep && !sphereMapOn()) {
        GLuint& buffer = draw.buffers[variant];
        if (buffer == 0) {
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(source.size() * sizeof(float)), source.data(),
                         GL_STATIC_DRAW);
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
        }
        pointArrays(nullptr);
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        const std::vector<float>* client = &source;
        if (sphereMapOn()) {
            scratch = source;
            sphereMap(draw.smooth, &scratch);
            client = &scratch;
        }
        for (GLsizei first = 0; first < vertices; first += drawChunk) {
            pointArrays(client->data() + size_t(first) * vertexFloats);
            const GLsizei count = vertices - first < drawChunk ? vertices - first : drawChunk;
            glDrawArrays(GL_TRIANGLES, 0, count);
        }
    }
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void compatDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (!compatFilling(gapDisplayLists)) {
        glDrawElements(mode, count, type, indices);
        return;
    }
    // The show draws only triangles this way.
    if (mode != GL_TRIANGLES || count < 3 || !compatClient.vertex.enabled) return;
    ListDraw draw = recordTriangles(count, type, indices);
    if (compiling != 0)
        lists[compiling].push_back(std::move(draw));
    else
        drawRecorded(draw, false);
}

GLuint compatGenLists(GLsizei range) {
    if (!compatFilling(gapDisplayLists) || range <= 0) return 0;
    const GLuint first = nextList;
    nextList += GLuint(range);
    for (GLsizei k = 0; k < range; k++)
        lists[first + GLuint(k)];
    return first;
}

// Only GL_COMPILE: the show never compiles and executes at once.
void compatNewList(GLuint list, GLenum) {
    if (!compatFilling(gapDisplayLists) || lists.find(list) == lists.end()) return;
    lists[list].clear();
    compiling = list;
}

void compatEndList() {
    compiling = 0;
}

void compatCallList(GLuint list) {
    auto found = lists.find(list);
    if (found == lists.end()) return;
    for (ListDraw& draw : found->second)
        drawRecorded(draw, true);
}

void compatDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei k = 0; k < range; k++) {
        auto found = lists.find(list + GLuint(k));
        if (found == lists.end()) continue;
        for (ListDraw& draw : found->second)
            for (GLuint buffer : draw.buffers)
                if (buffer != 0) glDeleteBuffers(1, &buffer);
        lists.erase(found);
    }
}
