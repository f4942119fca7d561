// SPDX-License-Identifier: MIT
// Fitting models to unit size and computing normals and normal-derived texture
// coordinates, with the guards for flat models and unused vertices.
#include "core/state.h"
#include "core/render.h"
#include "geometry/prepare.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Lets ListPtr release its list through meshListFree when a case ends.
struct ListDeleter {
    void operator()(MeshList* list) const { meshListFree(list); }
};
using ListPtr = std::unique_ptr<MeshList, ListDeleter>;

// A mesh of the given vertices (x, y, z triples) and triangles, added to the list.
Mesh* addMesh(MeshList* list, const std::vector<float>& xyz,
              const std::vector<int32_t>& triangles = {}) {
    // Last index first, so each array grows once, straight to its full size.
    Mesh* mesh = newMesh();
    for (int i = int(xyz.size() / 3) - 1; i >= 0; i--)
        meshSetVertex(mesh, i, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    for (int t = int(triangles.size() / 3) - 1; t >= 0; t--)
        meshSetTriangle(mesh, t, triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]);
    meshListAdd(list, mesh);
    return mesh;
}

void expectXyz(const Vec4& v, double x, double y, double z, double tolerance = 1e-6) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The divisor is the wider of the x and z extents when x is strictly wider than y, and the y
// extent otherwise. So (2, 4, 8) gives y's 4, not z's 8, and the tie (3, 3, 5) gives y's 3.
// Positions are centred on the box's middle, then multiplied by 1 / divisor.
TEST(FitUnit, DivisorIsTheWiderOfXAndZOrElseY) {
    showState.creationBudget = 500;
    struct Case {
        float sx, sy, sz, factor;
    } cases[] = {{2, 4, 1, 0.25f}, {4, 2, 1, 0.25f},    {2, 4, 8, 0.25f},   {4, 2, 8, 0.125f},
                 {4, 2, 4, 0.25f}, {3, 3, 2, 1 / 3.0f}, {3, 3, 5, 1 / 3.0f}};
    for (const Case& c : cases) {
        ListPtr list(newMeshList());
        // A box from (1, -2, 3) with the given extents, so centring shows too.
        Mesh* mesh = addMesh(list.get(), {1, -2, 3, 1 + c.sx, -2 + c.sy, 3 + c.sz});
        meshListFitUnit(list.get());
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz);
        double f = c.factor;
        // The two corners land at ± extent / 2 × factor. For example, (4, 2, 8) with factor 1/8
        // ends at (±0.25, ±0.125, ±0.5).
        expectXyz(mesh->vertices[0], -c.sx / 2 * f, -c.sy / 2 * f, -c.sz / 2 * f);
        expectXyz(mesh->vertices[1], c.sx / 2 * f, c.sy / 2 * f, c.sz / 2 * f);
        EXPECT_EQ(mesh->vertices[1].w, 1);
    }
}

// Both meshes are fitted in one box from x = -10 to 10. Its x extent 20 beats y's 1, so everything
// scales by 1/20: -8 becomes -0.4 and y = 0 becomes (0 - 0.5) / 20 = -0.025.
TEST(FitUnit, MeshesOfAModelShareOneBox) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    Mesh* left = addMesh(list.get(), {-10, 0, 0, -8, 1, 1});
    Mesh* right = addMesh(list.get(), {8, 0, 0, 10, 1, 1});
    left->dirty = right->dirty = 0;
    meshListFitUnit(list.get());
    expectXyz(left->vertices[0], -0.5, -0.025, -0.025);
    expectXyz(left->vertices[1], -0.4, 0.025, 0.025);
    expectXyz(right->vertices[0], 0.4, -0.025, -0.025);
    expectXyz(right->vertices[1], 0.5, 0.025, 0.025);
    EXPECT_EQ(left->dirty + right->dirty, 0); // positions change, the flag does not
}

// The box's bounds start at +500000 for the minimum and -500000 for the maximum, so a model lying
// wholly above 500000 on x keeps that starting minimum.
TEST(FitUnit, BoxStartsAtPlusMinus500000) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    Mesh* mesh = addMesh(list.get(), {600000, 0, 0, 700000, 1, 1});
    meshListFitUnit(list.get());
    // min.x stays 500000: the centre is taken as 600000 and the extent as 200000.
    expectXyz(mesh->vertices[0], 0, -0.5 / 200000, -0.5 / 200000, 1e-9);
    // (700000 - 600000) / 200000 = 0.5 on x. The x extent of 200000 beats y's 1, so y and z shrink
    // by 1/200000 too.
    expectXyz(mesh->vertices[1], 0.5, 0.5 / 200000, 0.5 / 200000, 1e-9);
}

// When the chosen extent is zero, or its inverse would overflow float, positions are only moved to
// the box's middle.
TEST(FitUnit, ZeroDivisorCentresWithoutScaling) {
    showState.creationBudget = 500;
    struct Case {
        const char* what;
        std::vector<float> xyz;
        std::vector<float> fitted;
    } cases[] = {
        {"one point", {5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0}},
        {"line along z (y chosen)", {1, 1, 0, 1, 1, 3}, {0, 0, -1.5f, 0, 0, 1.5f}},
        {"extent too small to invert", {0, 0, 0, 1e-39f, 0, 0}, {-5e-40f, 0, 0, 5e-40f, 0, 0}},
    };
    for (const Case& c : cases) {
        ListPtr list(newMeshList());
        Mesh* mesh = addMesh(list.get(), c.xyz);
        meshListFitUnit(list.get());
        for (int i = 0; i < 2; i++)
            expectXyz(mesh->vertices[i], c.fitted[3 * i], c.fitted[3 * i + 1], c.fitted[3 * i + 2],
                      3e-45);
    }
    ListPtr empty(newMeshList());
    meshListFitUnit(empty.get()); // nothing to fit, nothing to break
}

// The face's cross product (0, 0, 1) becomes each vertex's normal, giving u = (0.8 × 0 + 1 + 0.6 ×
// 1) / 2 = 0.8 and v = (1 + 0) / 2 = 0.5. Computing normals spends no budget but marks the mesh
// dirty.
TEST(ComputeNormals, SingleTriangle) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    Mesh* mesh = addMesh(list.get(), {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    int budget = showState.creationBudget;
    mesh->dirty = 0;
    meshComputeNormals(mesh);
    EXPECT_EQ(showState.creationBudget, budget);
    EXPECT_EQ(mesh->dirty, 1);
    for (int i = 0; i < 3; i++) {
        const Vec4& n = mesh->normals[i];
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, 0);
        EXPECT_EQ(n.z, 1);
        EXPECT_EQ(n.w, 0);
        EXPECT_EQ(mesh->texCoords[2 * i], 0.8f);
        EXPECT_EQ(mesh->texCoords[2 * i + 1], 0.5f);
    }
}

TEST(ComputeNormals, SharedVerticesSumAreaWeightedFaces) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    // Face 0 (area 1/2) faces +z; face 1 has the cross product (-1, -1, 1).
    Mesh* mesh = addMesh(list.get(), {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {0, 1, 2, 1, 3, 2});
    // Unnormalised cross products are summed per vertex, so each face counts by its area. Vertices
    // 1 and 2 get (0, 0, 1) + (-1, -1, 1) = (-1, -1, 2), normalised by √6, while vertex 3 has face
    // 1 alone, normalised by √3.
    meshComputeNormals(mesh);
    double s6 = sqrt(6.0), s3 = sqrt(3.0);
    expectXyz(mesh->normals[0], 0, 0, 1);
    expectXyz(mesh->normals[1], -1 / s6, -1 / s6, 2 / s6);
    expectXyz(mesh->normals[2], -1 / s6, -1 / s6, 2 / s6);
    expectXyz(mesh->normals[3], -1 / s3, -1 / s3, 1 / s3);
    // u = (0.8 nx + 1 + 0.6 nz) / 2 and v = (1 + ny) / 2.
    EXPECT_NEAR(mesh->texCoords[2], (-0.8 / s6 + 1 + 1.2 / s6) / 2, 1e-6);
    EXPECT_NEAR(mesh->texCoords[3], (1 - 1 / s6) / 2, 1e-6);
    EXPECT_NEAR(mesh->texCoords[6], (-0.8 / s3 + 1 + 0.6 / s3) / 2, 1e-6);
}

// Swapping two corners flips the cross product to -z, which moves u down to (1 - 0.6) / 2 = 0.2.
TEST(ComputeNormals, WindingDecidesTheSign) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    Mesh* mesh = addMesh(list.get(), {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 2, 1});
    meshComputeNormals(mesh);
    expectXyz(mesh->normals[1], 0, 0, -1);
    EXPECT_FLOAT_EQ(mesh->texCoords[2], 0.2f);
}

// Normals are cleared before summing, and a face and its reverse cancel to zero. A zero sum stays
// zero through normalising, so u and v both come out (0 + 1) / 2 = 0.5.
TEST(ComputeNormals, UnusedAndCancelledVerticesKeepAZeroNormal) {
    showState.creationBudget = 500;
    ListPtr list(newMeshList());
    // Vertices 0..2 carry a face and its reverse; vertex 3 is used by nothing.
    Mesh* mesh = addMesh(list.get(), {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5}, {0, 1, 2, 0, 2, 1});
    mesh->normals[3] = Vec4{7, 7, 7, 0}; // stale values are cleared first
    meshComputeNormals(mesh);
    for (int i = 0; i < 4; i++) {
        expectXyz(mesh->normals[i], 0, 0, 0, 0);
        EXPECT_EQ(mesh->texCoords[2 * i], 0.5f) << i;
        EXPECT_EQ(mesh->texCoords[2 * i + 1], 0.5f) << i;
    }
}

// Triangles that index vertices the mesh lacks are skipped, and computing normals adds no
// vertices.
TEST(ComputeNormals, TrianglesWithoutVerticesAreIgnored) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    meshReserve(mesh, 0, 4); // four (0, 0, 0) triangles and no vertex at all
    meshComputeNormals(mesh);
    EXPECT_EQ(mesh->vertexCount, 0);
    meshFree(mesh);
}

// Each position becomes (p + offset) × scale on x, y and z only: (1 + 1) × 2 = 4 and (3 + 1) × 2 =
// 8. The w component keeps its 1 or 0 whatever the offset's w.
TEST(TranslateScale, KeepsTheFourthComponent) {
    showState.creationBudget = 500;
    Mesh* mesh = newMesh();
    meshSetVertex(mesh, 0, 1, 2, 3);
    meshSetTexCoord(mesh, 1, 0, 0); // vertex 1 stays (0, 0, 0, 0)
    Vec4 offset = {1, 1, 1, 9};
    meshTranslateScale(mesh, &offset, 2);
    EXPECT_EQ(mesh->vertices[0].x, 4);
    EXPECT_EQ(mesh->vertices[0].z, 8);
    EXPECT_EQ(mesh->vertices[0].w, 1);
    EXPECT_EQ(mesh->vertices[1].y, 2);
    EXPECT_EQ(mesh->vertices[1].w, 0);
    meshFree(mesh);
}

} // namespace
