// SPDX-License-Identifier: MIT
// The four committed model files: they load, fit the creation budget and the display
// list limit, prepare to unit size in the orientation the scenes expect, and face out.
#include "core/state.h"
#include "core/random.h"
#include "core/render.h"
#include "geometry/load3ds.h"
#include "geometry/mesh.h"
#include "geometry/prepare.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

struct ModelFile {
    const char* name;
    // Fitted extents the scenes are designed for, within 0.05.
    float x, y, z;
};

// The tank and the figure stand on +Z, the tank's gun along X; the figure's shoulders
// run along X so that fitting divides by its height; the pistol lies on its side.
const ModelFile modelFiles[4] = {{"t80.3ds", 1.0f, 0.33f, 0.26f},
                                 {"box2.3ds", 1.0f, 1.0f, 1.0f},
                                 {"p08luger.3ds", 1.0f, 0.53f, 0.15f},
                                 {"mini_me4.3ds", 0.44f, 0.32f, 1.0f}};

std::string assetPath(const char* name) {
    return std::string(SIGNALRED_SOURCE_DIR) + "/assets/" + name;
}

class CommittedModels : public testing::Test {
  protected:
    void SetUp() override {
        showState.random.state = 1;
        showState.creationBudget = 500;
        noiseHashReset();
    }
};

TEST_F(CommittedModels, FitTheBudgetAndTheDisplayListLimit) {
    int meshes = 0;
    for (const ModelFile& file : modelFiles) {
        MeshList* list = read3ds(assetPath(file.name).c_str(), INT_MAX).list;
        ASSERT_NE(list, nullptr) << file.name;
        EXPECT_GT(meshListSize(list), 0) << file.name;
        for (MeshNode* node = list->first; node; node = node->next) {
            EXPECT_LT(node->mesh->triangleCount, meshDisplayListLimit) << file.name;
            EXPECT_GT(node->mesh->triangleCount, 0) << file.name;
        }
        meshes += meshListSize(list);
        meshListFree(list);
    }
    EXPECT_LT(meshes, 100);
    // Reading spends two units a mesh and one a file; each mesh's display list one more.
    EXPECT_EQ(showState.creationBudget, 500 - 4 - 2 * meshes);
    EXPECT_GT(showState.creationBudget - meshes, 400);
}

TEST_F(CommittedModels, PrepareToUnitSizeWithUnitNormals) {
    for (const ModelFile& file : modelFiles) {
        SCOPED_TRACE(file.name);
        MeshList* list = read3ds(assetPath(file.name).c_str(), INT_MAX).list;
        ASSERT_NE(list, nullptr);
        meshListFitUnit(list);
        Vec4 min = {1e9f, 1e9f, 1e9f, 0}, max = {-1e9f, -1e9f, -1e9f, 0};
        int badNormals = 0, badCoordinates = 0;
        for (MeshNode* node = list->first; node; node = node->next) {
            Mesh* mesh = node->mesh;
            meshGrowBounds(mesh, &min, &max);
            meshComputeNormals(mesh);
            for (int32_t i = 0; i < mesh->vertexCount; i++) {
                const Vec4& n = mesh->normals[i];
                double length =
                    std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
                if (!std::isfinite(length) || std::fabs(length - 1) > 1e-3) badNormals++;
                float u = mesh->texCoords[2 * i], v = mesh->texCoords[2 * i + 1];
                if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) badCoordinates++;
            }
        }
        EXPECT_EQ(badNormals, 0);
        EXPECT_EQ(badCoordinates, 0);
        float size[3] = {max.x - min.x, max.y - min.y, max.z - min.z};
        float centre[3] = {max.x + min.x, max.y + min.y, max.z + min.z};
        EXPECT_NEAR(std::fmax(size[0], std::fmax(size[1], size[2])), 1.0f, 1e-5f);
        EXPECT_NEAR(size[0], file.x, 0.05f);
        EXPECT_NEAR(size[1], file.y, 0.05f);
        EXPECT_NEAR(size[2], file.z, 0.05f);
        for (float c : centre)
            EXPECT_NEAR(c, 0.0f, 1e-5f);
        meshListFree(list);
    }
}

// Every mesh is made of closed parts wound counter-clockwise from outside, so the
// normals the preparation derives point away from the model's inside: the signed
// volume the triangles enclose is positive.
TEST_F(CommittedModels, TrianglesFaceOutward) {
    for (const ModelFile& file : modelFiles) {
        MeshList* list = read3ds(assetPath(file.name).c_str(), INT_MAX).list;
        ASSERT_NE(list, nullptr) << file.name;
        for (MeshNode* node = list->first; node; node = node->next) {
            const Mesh* mesh = node->mesh;
            double volume = 0;
            for (int32_t t = 0; t < mesh->triangleCount; t++) {
                const Vec4& a = mesh->vertices[mesh->triangles[3 * t]];
                const Vec4& b = mesh->vertices[mesh->triangles[3 * t + 1]];
                const Vec4& c = mesh->vertices[mesh->triangles[3 * t + 2]];
                volume += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
                          double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
                          double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
            }
            EXPECT_GT(volume, 0) << file.name;
        }
        meshListFree(list);
    }
}

} // namespace
