// SPDX-License-Identifier: MIT
// Display lists of indexed triangles for the compatibility layer: each glDrawElements
// is kept as indexed triangles in interleaved vertex buffers, lit with one normal per
// triangle under GL_FLAT and given sphere-map coordinates per vertex.
#define GL_GLEXT_PROTOTYPES
#include "web/glstate.h"
#include "web/vertexshare.h"

#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

static const int vertexFloats = sharedVertexFloats;

// A shared vertex table and its GL buffers, made when first drawn.
struct VertexChunk {
    SharedVertices table;
    GLuint buffers[3] = {0, 0, 0}; // vertices, indices, vertices with this frame's st
};

// One recorded glDrawElements of triangles: the elements it uses, and the tables that
// draw it with their own normals (smooth) or the normal of each triangle's last (flat).
struct ListDraw {
    std::vector<float> elements;          // vertexFloats each, their own normals
    std::vector<VertexChunk> variants[2]; // smooth, flat
};

static std::map<GLuint, std::vector<ListDraw>> lists;
static GLuint nextList = 1;
static GLuint compiling = 0;        // the list between glNewList and glEndList, or 0
static std::vector<float> scratch;  // a table's vertices with this frame's st
static std::vector<float> mappedSt; // this frame's s and t of each recorded element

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

// One element of the client arrays as a drawn vertex: position divided by w, normal
// (0, 0, 1 without the array), texture st (0 without the array).
static void readElement(GLuint index, float* v) {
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

// The drawing tables of `corners` over `elements`, under `flat` or not.
static std::vector<VertexChunk> tablesOf(const std::vector<float>& elements,
                                         const std::vector<uint32_t>& corners, bool flat) {
    std::vector<VertexChunk> chunks;
    for (SharedVertices& table : shareVertices(elements, corners, flat))
        chunks.push_back(VertexChunk{std::move(table), {0, 0, 0}});
    return chunks;
}

// The triangles of one glDrawElements, read from the client arrays now.
static ListDraw recordTriangles(GLsizei count, GLenum type, const void* indices) {
    ListDraw draw;
    const GLsizei cornerCount = count / 3 * 3;
    std::unordered_map<GLuint, GLuint> recorded; // client index to element
    std::vector<uint32_t> corners(static_cast<size_t>(cornerCount));
    for (GLsizei i = 0; i < cornerCount; i++) {
        const GLuint index = readIndex(type, indices, i);
        auto found = recorded.find(index);
        if (found == recorded.end()) {
            found = recorded.emplace(index, GLuint(recorded.size())).first;
            draw.elements.resize(draw.elements.size() + vertexFloats);
            readElement(index, &draw.elements[draw.elements.size() - vertexFloats]);
        }
        corners[size_t(i)] = found->second;
    }
    draw.variants[0] = tablesOf(draw.elements, corners, false);
    draw.variants[1] = tablesOf(draw.elements, corners, true);
    return draw;
}

// Sphere-map coordinates as OpenGL defines them, from the eye-space position and the
// eye-space normal (normalized, as GL_NORMALIZE asks): s and t of each of `elements`.
static void sphereMap(const std::vector<float>& elements, std::vector<float>* out) {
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
    const size_t count = elements.size() / vertexFloats;
    out->resize(2 * count);
    for (size_t k = 0; k < count; k++) {
        const float* v = &elements[k * vertexFloats];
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
        float* st = &(*out)[2 * k];
        st[0] = float(rx / scale + 0.5);
        st[1] = float(ry / scale + 0.5);
    }
}

static bool sphereMapOn() {
    return compatFilling(gapSphereMap) && compatEnabled(GL_TEXTURE_GEN_S) &&
           compatEnabled(GL_TEXTURE_GEN_T) && compatServer.texGenMode[0] == GL_SPHERE_MAP &&
           compatServer.texGenMode[1] == GL_SPHERE_MAP;
}

static void pointArrays() {
    const GLsizei stride = vertexFloats * sizeof(float);
    const float* base = nullptr;
    glVertexPointer(3, GL_FLOAT, stride, base);
    glNormalPointer(GL_FLOAT, stride, base + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, base + 6);
}

// Makes `buffer` if it is 0 and binds it to `target`; true when it was made now.
static bool bindBuffer(GLenum target, GLuint* buffer) {
    const bool made = *buffer == 0;
    if (made) glGenBuffers(1, buffer);
    glBindBuffer(target, *buffer);
    return made;
}

static void releaseBuffers(ListDraw& draw) {
    for (std::vector<VertexChunk>& chunks : draw.variants)
        for (VertexChunk& chunk : chunks)
            for (GLuint& buffer : chunk.buffers)
                if (buffer != 0) {
                    glDeleteBuffers(1, &buffer);
                    buffer = 0;
                }
}

// Draws one recorded call with the state in force now, from buffers made when first
// drawn; under sphere mapping the vertices carry this frame's st, copied in again.
static void drawRecorded(ListDraw& draw) {
    const int variant = compatFilling(gapFlatShading) && compatServer.shadeModel == GL_FLAT;
    // Without texturing the coordinates reach no pixel; left out, the emulation's program
    // neither fetches nor interpolates them.
    const bool textured = compatEnabled(GL_TEXTURE_2D);
    const bool mapped = sphereMapOn();
    if (mapped) sphereMap(draw.elements, &mappedSt);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (textured) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (VertexChunk& chunk : draw.variants[variant]) {
        const std::vector<float>* vertices = &chunk.table.vertices;
        if (mapped) {
            scratch = chunk.table.vertices;
            for (size_t v = 0; v < chunk.table.sources.size(); v++) {
                scratch[v * vertexFloats + 6] = mappedSt[2 * size_t(chunk.table.sources[v])];
                scratch[v * vertexFloats + 7] = mappedSt[2 * size_t(chunk.table.sources[v]) + 1];
            }
            vertices = &scratch;
        }
        const GLsizeiptr bytes = GLsizeiptr(vertices->size() * sizeof(float));
        if (bindBuffer(GL_ARRAY_BUFFER, &chunk.buffers[mapped ? 2 : 0]) || mapped)
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices->data(),
                         mapped ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        if (bindBuffer(GL_ELEMENT_ARRAY_BUFFER, &chunk.buffers[1]))
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         GLsizeiptr(chunk.table.indices.size() * sizeof(uint16_t)),
                         chunk.table.indices.data(), GL_STATIC_DRAW);
        pointArrays();
        glDrawElements(GL_TRIANGLES, GLsizei(chunk.table.indices.size()), GL_UNSIGNED_SHORT,
                       nullptr);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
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
    if (compiling != 0) {
        lists[compiling].push_back(std::move(draw));
    } else {
        drawRecorded(draw);
        releaseBuffers(draw);
    }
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
        drawRecorded(draw);
}

void compatDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei k = 0; k < range; k++) {
        auto found = lists.find(list + GLuint(k));
        if (found == lists.end()) continue;
        for (ListDraw& draw : found->second)
            releaseBuffers(draw);
        lists.erase(found);
    }
}
