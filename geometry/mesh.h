// SPDX-License-Identifier: MIT
// Meshes with growable vertex, normal, texture-coordinate and triangle arrays, drawn
// through a cached display list, and the lists of meshes that make up one model.
#pragma once
#include "geometry/vec4.h"

#include <cstddef>
#include <cstdint>

// Triangles at or above this count are never compiled into a display list.
const int32_t meshDisplayListLimit = 30000;

// All fields start at zero. The three per-vertex arrays share vertexCapacity and grow
// together; slots added by growth are zero-filled. vertexCount <= vertexCapacity and
// triangleCount <= triangleCapacity.
struct Mesh {
    int32_t vertexCapacity;
    int32_t triangleCapacity;
    int32_t vertexCount;   // valid vertex indices are 0 .. vertexCount - 1
    int32_t triangleCount; // all of them are drawn
    Vec4* vertices;        // x, y, z, w; every setter writes w = 1
    Vec4* normals;         // drawn with a 16-byte stride: only x, y, z are read
    float* texCoords;      // u, v per vertex
    int32_t* triangles;    // three vertex indices per triangle, in drawing order
    int32_t dirty;         // 1 when an array changed since the display list was built
    uint32_t displayList;  // 0 = no list
};

struct MeshNode {
    Mesh* mesh;
    MeshNode* next;
};

// One model: a singly linked list of meshes, newest first.
struct MeshList {
    MeshNode* first;
};

// Grows the arrays to hold at least n vertices and m triangles (0 leaves a side
// alone). Spends one creation-budget unit (site 129) on every call. A side that grows
// gets the larger of the wish and 3/2 of its old capacity, and its count jumps to the
// new capacity. False when the budget is spent or memory runs out (the run fails,
// core/state); the mesh stays as it was.
bool meshReserve(Mesh* mesh, int32_t n, int32_t m);
// Returns `block` when newSize <= oldSize; otherwise a new block of newSize bytes
// holding the old bytes followed by zeros (the old block is freed). Null, the old block
// kept, when the heap is exhausted: the run fails with "out of memory\n" on standard
// error (core/state).
void* resizeBlock(void* block, size_t oldSize, size_t newSize);

// The setters mark the mesh dirty and raise the counts as needed; indices are >= 0.
// False when the arrays could not grow (meshReserve); nothing is stored then.
bool meshSetVertex(Mesh* mesh, int32_t index, float x, float y, float z);
bool meshSetTexCoord(Mesh* mesh, int32_t index, float u, float v);
bool meshSetTriangle(Mesh* mesh, int32_t index, int32_t a, int32_t b, int32_t c);

// Draws the mesh with the caller's state and matrices, compiling its display list
// first when it is dirty or has none (one budget unit, site 164; with the budget spent
// it draws nothing). A mesh of
// meshDisplayListLimit triangles or more gets no list: it is drawn from its arrays
// and spends a unit on every call.
void meshDraw(Mesh* mesh);
// Releases the arrays, the display list (needs the GL context when there is one)
// and the record.
void meshFree(Mesh* mesh);

// Null when memory runs out (the run fails).
Mesh* newMesh();
MeshList* newMeshList();
// Puts the mesh at the front; the list owns it from now on. False when memory runs out
// (the mesh is released).
bool meshListAdd(MeshList* list, Mesh* mesh);
// Draws every mesh, front to end (newest first). A null list draws nothing.
void meshListDraw(const MeshList* list);
// Number of meshes in the list.
int meshListSize(const MeshList* list);
// Releases the list, its nodes and its meshes (null is allowed).
void meshListFree(MeshList* list);
