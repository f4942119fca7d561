// SPDX-License-Identifier: MIT
// Mesh storage with 3/2 growth and display-list drawing, and the newest-first mesh
// lists. Growth and list compilation each spend one unit of the creation budget.
#include "geometry/mesh.h"

#include "core/render.h"
#include "core/state.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Site numbers handed to realityCheck: meshReserve spends its unit under 129, and display-list
// compilation in meshDraw spends under 164.
static const int reserveSite = 129;
static const int drawSite = 164;

// malloc that fails the run ("out of memory") when the heap is exhausted.
static void* allocate(size_t size) {
    void* block = malloc(size);
    if (!block) showFail(false, "out of memory\n");
    return block;
}

Mesh* newMesh() {
    // Zero-filling the whole record is what gives a fresh mesh zero counts, null arrays, dirty 0
    // and no display list. allocate has already failed the run when this is null.
    Mesh* mesh = static_cast<Mesh*>(allocate(sizeof(Mesh)));
    if (mesh) memset(mesh, 0, sizeof(Mesh));
    return mesh;
}

void* resizeBlock(void* block, size_t oldSize, size_t newSize) {
    // A request that does not grow returns the same block untouched, so callers may pass any size
    // without losing data.
    if (newSize <= oldSize) return block;
    unsigned char* grown = static_cast<unsigned char*>(allocate(newSize));
    if (!grown) return nullptr;
    if (block && oldSize != 0) memcpy(grown, block, oldSize);
    free(block);
    // Only the new tail is zeroed, so grown vertex slots that are never set keep w = 0 and zero
    // coordinates.
    memset(grown + oldSize, 0, newSize - oldSize);
    return grown;
}

// The grown capacity for a wish of `wanted` slots: at least 3/2 of the old capacity.
static int32_t grownCapacity(int32_t capacity, int32_t wanted) {
    // The product is taken in 64 bits so that 3/2 of a large capacity cannot overflow int32
    // arithmetic. For example, capacity 10 with a wish of 12 gives 15, and with a wish of 20 gives
    // 20.
    int64_t oneAndHalf = int64_t(capacity) * 3 / 2;
    return wanted > oneAndHalf ? wanted : int32_t(oneAndHalf);
}

// Replaces *block by a grown copy; false (the old block kept) when memory runs out.
template <typename T> static bool grow(T** block, size_t oldSize, size_t newSize) {
    void* grown = resizeBlock(*block, oldSize, newSize);
    if (!grown) return false;
    *block = static_cast<T*>(grown);
    return true;
}

bool meshReserve(Mesh* mesh, int32_t n, int32_t m) {
    // The unit is spent before any size is compared, so a call that grows nothing still costs one.
    if (!realityCheck(reserveSite)) return false;
    if (n > mesh->vertexCapacity) {
        n = grownCapacity(mesh->vertexCapacity, n);
        size_t count = size_t(mesh->vertexCount);
        if (!grow(&mesh->vertices, count * sizeof(Vec4), size_t(n) * sizeof(Vec4)) ||
            !grow(&mesh->normals, count * sizeof(Vec4), size_t(n) * sizeof(Vec4)) ||
            !grow(&mesh->texCoords, count * 2 * sizeof(float), size_t(n) * 2 * sizeof(float)))
            return false;
        mesh->vertexCapacity = n;
    }
    // After growth, n is the grown capacity. Setting vertex 11 in a 10-slot mesh reserves 12,
    // grows to 15, and makes indices 11 to 14 valid zeroed vertices.
    if (n > mesh->vertexCount) mesh->vertexCount = n;
    if (m > mesh->triangleCapacity) {
        m = grownCapacity(mesh->triangleCapacity, m);
        if (!grow(&mesh->triangles, size_t(mesh->triangleCount) * 3 * sizeof(int32_t),
                  size_t(m) * 3 * sizeof(int32_t)))
            return false;
        mesh->triangleCapacity = m;
    }
    if (m > mesh->triangleCount) mesh->triangleCount = m;
    return true;
}

bool meshSetVertex(Mesh* mesh, int32_t index, float x, float y, float z) {
    mesh->dirty = 1;
    if (index >= mesh->vertexCount && !meshReserve(mesh, index + 1, 0)) return false;
    mesh->vertices[index] = Vec4{x, y, z, 1.0f};
    return true;
}

bool meshSetTexCoord(Mesh* mesh, int32_t index, float u, float v) {
    mesh->dirty = 1;
    if (index >= mesh->vertexCount && !meshReserve(mesh, index + 1, 0)) return false;
    mesh->texCoords[2 * index] = u;
    mesh->texCoords[2 * index + 1] = v;
    return true;
}

bool meshSetTriangle(Mesh* mesh, int32_t index, int32_t a, int32_t b, int32_t c) {
    int32_t k = a > b ? a : b;
    if (c > k) k = c;
    mesh->dirty = 1;
    // Growth is driven by the largest index as well as the slot. Triangle 0 naming (0, 2, 7) in a
    // 4-vertex mesh calls meshReserve(8, 1).
    if ((index >= mesh->triangleCount || k >= mesh->vertexCount) &&
        !meshReserve(mesh, k + 1, index + 1))
        return false;
    int32_t* triangle = mesh->triangles + 3 * size_t(index);
    triangle[0] = a;
    triangle[1] = b;
    triangle[2] = c;
    return true;
}

// Issues the mesh's arrays, into the list being compiled or straight to the screen.
static void drawArrays(const Mesh* mesh) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, mesh->vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh->texCoords);
    // The 16-byte stride steps over whole Vec4 records, so the w of each normal is skipped.
    glNormalPointer(GL_FLOAT, sizeof(Vec4), mesh->normals);
    // Without vertices there is nothing the indices could name.
    if (mesh->vertexCount > 0)
        glDrawElements(GL_TRIANGLES, mesh->triangleCount * 3, GL_UNSIGNED_INT, mesh->triangles);
    glPopAttrib();
}

void meshDraw(Mesh* mesh) {
    // A mesh over the limit never gets a list and stays dirty, so it enters this branch, spends a
    // unit and draws from its arrays on every call.
    if (mesh->dirty || mesh->displayList == 0) {
        if (!realityCheck(drawSite)) return;
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        if (mesh->displayList != 0) {
            glDeleteLists(mesh->displayList, 1);
            mesh->displayList = 0;
        }
        if (mesh->triangleCount < meshDisplayListLimit) {
            mesh->displayList = glGenLists(1);
            mesh->dirty = 0;
        }
        // Without a list, drawArrays sends the triangles straight to the screen. The client state
        // is still restored afterwards.
        if (mesh->displayList != 0) glNewList(mesh->displayList, GL_COMPILE);
        drawArrays(mesh);
        if (mesh->displayList != 0) glEndList();
        glPopClientAttrib();
    }
    // GL_COMPILE only records the list, so a newly compiled list is also called here to draw this
    // frame.
    if (mesh->displayList != 0) glCallList(mesh->displayList);
}

void meshFree(Mesh* mesh) {
    if (!mesh) return;
    if (mesh->displayList != 0) glDeleteLists(mesh->displayList, 1);
    free(mesh->vertices);
    free(mesh->normals);
    free(mesh->texCoords);
    free(mesh->triangles);
    free(mesh);
}

MeshList* newMeshList() {
    MeshList* list = static_cast<MeshList*>(allocate(sizeof(MeshList)));
    if (list) list->first = nullptr;
    return list;
}

bool meshListAdd(MeshList* list, Mesh* mesh) {
    MeshNode* node = static_cast<MeshNode*>(allocate(sizeof(MeshNode)));
    if (!node) {
        // On failure the mesh is freed here, so the caller must not free it again; readObject
        // relies on this.
        meshFree(mesh);
        return false;
    }
    node->mesh = mesh;
    node->next = list->first;
    list->first = node;
    return true;
}

void meshListDraw(const MeshList* list) {
    if (!list) return;
    // The walk goes front to end, which is newest first because meshListAdd prepends.
    for (MeshNode* node = list->first; node; node = node->next)
        meshDraw(node->mesh);
}

int meshListSize(const MeshList* list) {
    int size = 0;
    if (list)
        for (MeshNode* node = list->first; node; node = node->next)
            size++;
    return size;
}

void meshListFree(MeshList* list) {
    if (!list) return;
    MeshNode* node = list->first;
    while (node) {
        // The next pointer is saved before the node is freed.
        MeshNode* next = node->next;
        meshFree(node->mesh);
        free(node);
        node = next;
    }
    free(list);
}
