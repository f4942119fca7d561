// SPDX-License-Identifier: MIT
// Mesh storage and drawing: the 3/2 growth and its budget units, the setters, the
// display list's life and the 30000-triangle limit, and newest-first lists.
#include "core/state.h"
#include "core/render.h"
#include "geometry/mesh.h"
#include "tests/support/gl_context.h"

#include <GL/gl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// Each growth costs one budget unit and sets the capacity to the larger of index + 1 and capacity
// + capacity / 2. So it grows 0→1, 1→2 (1 + 0 would be too small), 2→3, 3→4, 4→6, 6→9 and so on,
// and the count jumps to the whole capacity, not to index + 1.
TEST(MeshGrowth, AppendingVerticesGrowsByHalvesAndCountsJumpToCapacity) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    std::vector<int> grownAt, capacities;
    for (int i = 0; i < 30; i++) {
        int before = showState.creationBudget;
        meshSetVertex(mesh, i, float(i), 0, 0);
        if (showState.creationBudget != before) {
            EXPECT_EQ(before - showState.creationBudget, 1);
            grownAt.push_back(i);
            capacities.push_back(mesh->vertexCapacity);
            EXPECT_EQ(mesh->vertexCount, mesh->vertexCapacity);
        }
        // Only vertices 0..4 are written by now, yet the growth at index 4 made the capacity 6,
        // and the count follows the capacity.
        if (i == 4) {
            EXPECT_EQ(mesh->vertexCount, 6);
        }
    }
    EXPECT_EQ(grownAt, (std::vector<int>{0, 1, 2, 3, 4, 6, 9, 13, 19, 28}));
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 4, 6, 9, 13, 19, 28, 42}));
    EXPECT_EQ(mesh->vertices[29].x, 29);
    EXPECT_EQ(mesh->vertices[29].w, 1);
    EXPECT_EQ(mesh->vertices[30].w, 0); // a spare slot, counted but never written
    meshFree(mesh);
}

// Writing the highest index first makes the one growth exact, max(99 + 1, 0) = 100 vertices and
// likewise 50 triangles, so all 150 writes cost two units.
TEST(MeshGrowth, SettingTheLastEntryFirstSizesOnce) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    for (int i = 99; i >= 0; i--)
        meshSetVertex(mesh, i, 1, 2, 3);
    for (int i = 49; i >= 0; i--)
        meshSetTriangle(mesh, i, i, i + 1, i + 2);
    EXPECT_EQ(showState.creationBudget, 498);
    EXPECT_EQ(mesh->vertexCapacity, 100);
    EXPECT_EQ(mesh->vertexCount, 100);
    EXPECT_EQ(mesh->triangleCapacity, 50);
    EXPECT_EQ(mesh->triangleCount, 50);
    meshFree(mesh);
}

// A fresh mesh is clean and a setter marks it dirty. Growing straight to index 5 zero-fills slots
// 0..4 in all three arrays, and only the written vertex gets w = 1.
TEST(MeshGrowth, UnwrittenSlotsAreZero) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    EXPECT_EQ(mesh->dirty, 0);
    meshSetVertex(mesh, 5, 1, 2, 3);
    EXPECT_EQ(mesh->dirty, 1);
    EXPECT_EQ(mesh->vertexCount, 6);
    EXPECT_EQ(mesh->vertexCapacity, 6);
    for (int i = 0; i < 5; i++) {
        const float* v = &mesh->vertices[i].x;
        const float* n = &mesh->normals[i].x;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(v[k], 0) << i;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(n[k], 0) << i;
        EXPECT_EQ(mesh->texCoords[2 * i], 0);
        EXPECT_EQ(mesh->texCoords[2 * i + 1], 0);
    }
    const Vec4& last = mesh->vertices[5];
    EXPECT_EQ(last.x, 1);
    EXPECT_EQ(last.y, 2);
    EXPECT_EQ(last.z, 3);
    EXPECT_EQ(last.w, 1);
    meshFree(mesh);
}

// A triangle raises the vertex count to its largest index + 1, here 7 + 1 = 8, and a texture
// coordinate raises it to its own index + 1. Neither writes the vertex itself, so its w stays 0.
TEST(MeshGrowth, TrianglesAndTexCoordsRaiseTheVertexCount) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    for (int i = 3; i >= 0; i--)
        meshSetVertex(mesh, i, 0, 0, 0);
    meshSetTriangle(mesh, 0, 0, 7, 3);
    EXPECT_EQ(mesh->vertexCount, 8);
    EXPECT_EQ(mesh->triangleCount, 1);
    const int32_t expected[] = {0, 7, 3};
    EXPECT_EQ(memcmp(mesh->triangles, expected, sizeof expected), 0);
    meshSetTexCoord(mesh, 11, 0.25f, 0.75f);
    EXPECT_EQ(mesh->vertexCount, 12);
    // Texture coordinates are stored two per vertex, so vertex 11's u sits at 22.
    EXPECT_EQ(mesh->texCoords[22], 0.25f);
    EXPECT_EQ(mesh->vertices[11].w, 0);
    meshSetTriangle(mesh, 2, 1, 1, 1); // triangle 1 is a zero-filled spare
    EXPECT_EQ(mesh->triangleCount, 3);
    EXPECT_EQ(mesh->triangles[3], 0);
    meshFree(mesh);
}

// Each reserve spends one unit even when nothing grows: 499 for (0, 0), then 498, 497, 496. Going
// from 4 to 5 vertices still takes the 3/2 step, 4 + 2 = 6.
TEST(MeshGrowth, ReserveAlwaysSpendsAndLeavesZeroSidesAlone) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    meshReserve(mesh, 0, 0);
    EXPECT_EQ(showState.creationBudget, 499);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->triangles, nullptr);
    meshReserve(mesh, 4, 0);
    meshReserve(mesh, 5, 3);
    EXPECT_EQ(mesh->vertexCapacity, 6);
    EXPECT_EQ(mesh->vertexCount, 6);
    EXPECT_EQ(mesh->triangleCapacity, 3);
    meshReserve(mesh, 2, 1); // smaller wishes never shrink anything
    EXPECT_EQ(mesh->vertexCount, 6);
    EXPECT_EQ(mesh->triangleCount, 3);
    EXPECT_EQ(showState.creationBudget, 496);
    meshFree(mesh);
}

TEST(ResizeBlock, KeepsSmallerWishesAndZeroFillsGrowth) {
    // Growing from nothing gives a zero-filled block of the new size.
    unsigned char* block = static_cast<unsigned char*>(resizeBlock(nullptr, 0, 4));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(block[i], 0);
    memcpy(block, "abcd", 4);
    // A size no larger than the current one returns the same block untouched.
    EXPECT_EQ(resizeBlock(block, 4, 4), block);
    EXPECT_EQ(resizeBlock(block, 4, 2), block);
    block = static_cast<unsigned char*>(resizeBlock(block, 3, 8)); // only 3 bytes are kept
    EXPECT_EQ(memcmp(block, "abc\0\0\0\0\0", 8), 0);
    free(block);
}

// Identity matrices, a black screen, plain white drawing.
void resetScreen() {
    requireGlContext();
    // With identity matrices a 640×480 viewport maps the origin to pixel (320, 240), the one
    // centrePixel reads.
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Red channel of the centre pixel: 255 where white was drawn over it, 0 on the cleared black
// screen.
unsigned char centrePixel() {
    unsigned char rgba[4];
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0];
}

// A triangle over the middle of the screen, as vertices 0..2 and triangle 0.
void setCentreTriangle(Mesh* mesh) {
    // Highest index first, so the vertex array grows once. The triangle spans y from -1 to 1 and
    // covers the origin.
    meshSetVertex(mesh, 2, 0, 1, 0);
    meshSetVertex(mesh, 1, 1, -1, 0);
    meshSetVertex(mesh, 0, -1, -1, 0);
    meshSetTriangle(mesh, 0, 0, 1, 2);
}

// A mesh with no geometry still gets a display list at its first draw, for one unit. Later draws
// reuse that name and spend nothing.
TEST(MeshDraw, NewMeshGetsAnEmptyListOnce) {
    resetScreen();
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    meshDraw(mesh);
    EXPECT_EQ(showState.creationBudget, 499);
    ASSERT_NE(mesh->displayList, 0u);
    EXPECT_TRUE(glIsList(mesh->displayList));
    EXPECT_EQ(mesh->dirty, 0);
    GLuint list = mesh->displayList;
    meshDraw(mesh);
    meshDraw(mesh);
    EXPECT_EQ(showState.creationBudget, 499);
    EXPECT_EQ(mesh->displayList, list);
    EXPECT_EQ(centrePixel(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    meshFree(mesh);
}

TEST(MeshDraw, ListIsBuiltOnceAndRebuiltAfterAChange) {
    resetScreen();
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    setCentreTriangle(mesh);
    // Taken after filling, so the differences below count only what drawing spends.
    int afterFill = showState.creationBudget;
    meshDraw(mesh);
    EXPECT_EQ(afterFill - showState.creationBudget, 1);
    EXPECT_TRUE(glIsList(mesh->displayList));
    EXPECT_EQ(centrePixel(), 255);

    for (int frame = 0; frame < 10; frame++)
        meshDraw(mesh);
    EXPECT_EQ(afterFill - showState.creationBudget, 1);

    // Moving the apex below the centre: the next draw compiles the new shape.
    meshSetVertex(mesh, 2, 0, -0.5f, 0);
    // The setter marks the mesh dirty again, and the next draw recompiles it for one more unit.
    EXPECT_EQ(mesh->dirty, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    meshDraw(mesh);
    EXPECT_EQ(afterFill - showState.creationBudget, 2);
    EXPECT_EQ(mesh->dirty, 0);
    EXPECT_TRUE(glIsList(mesh->displayList));
    // With the apex at y = -0.5 the triangle lies wholly below the centre, so the pixel stays
    // black.
    EXPECT_EQ(centrePixel(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    meshFree(mesh);
}

// After drawing, the vertex, normal and texture arrays are disabled, the vertex pointer is cleared
// and every pushed attribute group is popped.
TEST(MeshDraw, LeavesNoClientOrServerStateBehind) {
    resetScreen();
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    setCentreTriangle(mesh);
    meshDraw(mesh);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, nullptr);
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
    meshFree(mesh);
}

// At 29999 triangles the first draw compiles a list and later draws replay it. At 30000 the mesh
// is drawn directly each frame and spends a unit each time (3 over 3 frames); it keeps no list and
// stays dirty.
TEST(MeshDraw, ListLimitIsThirtyThousandTriangles) {
    resetScreen();
    struct Case {
        int triangles;
        bool listed;
    } cases[] = {{29999, true}, {30000, false}};
    for (const Case& c : cases) {
        showState.creationBudget = 500;
        Mesh* mesh = newMesh();
        setCentreTriangle(mesh);
        meshReserve(mesh, 0, c.triangles); // the rest are degenerate (0, 0, 0)
        ASSERT_EQ(mesh->triangleCount, c.triangles);
        int afterFill = showState.creationBudget;
        for (int frame = 0; frame < 3; frame++) {
            glClear(GL_COLOR_BUFFER_BIT);
            meshDraw(mesh);
            EXPECT_EQ(centrePixel(), 255) << c.triangles << " frame " << frame;
        }
        EXPECT_EQ(afterFill - showState.creationBudget, c.listed ? 1 : 3) << c.triangles;
        EXPECT_EQ(mesh->displayList != 0, c.listed) << c.triangles;
        EXPECT_EQ(mesh->dirty, c.listed ? 0 : 1) << c.triangles;
        meshFree(mesh);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A mesh at the limit is drawn without a list every frame, spending a unit each time until the
// budget is gone and the run's fault is raised. The loop stops there or after 600 frames.
TEST(MeshDraw, UnlistedMeshDrawnEveryFrameFailsTheRun) {
    resetScreen();
    showStateReset();
    Mesh* mesh = newMesh();
    ASSERT_TRUE(meshReserve(mesh, 3, meshDisplayListLimit));
    for (int frame = 0; frame < 600 && !showState.fault.failed; frame++)
        meshDraw(mesh);
    EXPECT_EQ(showState.fault.message, "reality check failed (164)\n");
    EXPECT_TRUE(showState.fault.toStdout);
    EXPECT_FALSE(meshSetVertex(mesh, 100000, 0, 0, 0)); // no growth once the budget is spent
    meshFree(mesh);
    // Reset again so the spent budget and the fault do not reach later tests.
    showStateReset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// meshListAdd puts each mesh in front, so the list runs newest first. An empty or null list draws
// nothing and spends nothing.
TEST(MeshList, NewestFirstAndDrawnInThatOrder) {
    resetScreen();
    showState.creationBudget = 500;
    MeshList* list = newMeshList();
    EXPECT_EQ(list->first, nullptr);
    meshListDraw(list);
    meshListDraw(nullptr);
    EXPECT_EQ(showState.creationBudget, 500);
    Mesh* added[3];
    for (Mesh*& mesh : added) {
        mesh = newMesh();
        meshListAdd(list, mesh);
    }
    EXPECT_EQ(meshListSize(list), 3);
    MeshNode* node = list->first;
    for (int i = 2; i >= 0; i--, node = node->next)
        EXPECT_EQ(node->mesh, added[i]);
    EXPECT_EQ(node, nullptr);
    // Each mesh asks for its list name at its first draw, so names follow draw order.
    meshListDraw(list);
    // One unit per mesh for its display list.
    EXPECT_EQ(showState.creationBudget, 497);
    EXPECT_LT(added[2]->displayList, added[1]->displayList);
    EXPECT_LT(added[1]->displayList, added[0]->displayList);
    meshListDraw(list);
    EXPECT_EQ(showState.creationBudget, 497);
    meshListFree(list);
}

} // namespace
