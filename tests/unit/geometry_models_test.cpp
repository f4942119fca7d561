// SPDX-License-Identifier: MIT
// The model set on four small model files written in a private directory: loading
// once, budget units, lazy display lists, the luger offset and the fatal messages.
#include "core/state.h"
#include "core/render.h"
#include "geometry/mesh.h"
#include "geometry/models.h"
#include "geometry/write3ds.h"
#include "platform/datafiles.h"
#include "runtime/demo.h"
#include "tests/support/gl_context.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A box from (x, y, z) with extents (sx, sy, sz), faces wound outwards.
Object3ds box(const char* name, float x, float y, float z, float sx, float sy, float sz) {
    Object3ds object;
    object.name = name;
    for (int i = 0; i < 8; i++) {
        object.vertices.push_back(x + (i & 1 ? sx : 0));
        object.vertices.push_back(y + (i & 2 ? sy : 0));
        object.vertices.push_back(z + (i & 4 ? sz : 0));
    }
    const uint16_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& q : quads)
        object.faces.insert(object.faces.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return object;
}

const char* const fileNames[4] = {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"};

// Each test runs in a private directory holding the four model files. A death test's
// child reruns the test from the start; it finds the directory through the
// environment and reuses it, so only the parent creates and removes it.
class Models : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        const char* inherited = getenv("GEOMETRY_MODELS_DIR");
        if (inherited) {
            directory = inherited;
        } else {
            char pattern[] = "/tmp/models-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            directory = pattern;
            setenv("GEOMETRY_MODELS_DIR", pattern, 1);
            owner = true;
        }
        ASSERT_EQ(chdir(directory.c_str()), 0);
        ASSERT_TRUE(write3dsFile("t80.3ds", {box("hull", 0, 0, 0, 2, 1, 1),
                                             box("turret", 0.5f, 1, 0.25f, 1, 0.5f, 0.5f)}));
        ASSERT_TRUE(write3dsFile("box2.3ds", {box("box", 10, 10, 10, 2, 2, 2)}));
        ASSERT_TRUE(write3dsFile("p08luger.3ds", {box("gun", -3, 0, 0, 4, 2, 1)}));
        ASSERT_TRUE(write3dsFile("mini_me4.3ds", {box("body", 0, 0, 0, 1, 2, 1),
                                                  box("head", 0.25f, 2, 0.25f, 0.5f, 0.5f, 0.5f),
                                                  box("Grid", 0, 0, 0, 9, 9, 9),
                                                  box("feet", 0, -0.2f, 0, 1, 0.2f, 1.2f)}));
        loadModelsReset();
        showState.creationBudget = 500;
    }
    void TearDown() override {
        loadModelsReset();
        ASSERT_EQ(chdir(home), 0);
        if (!owner) return;
        for (const char* name : fileNames)
            remove((directory + "/" + name).c_str());
        rmdir(directory.c_str());
        unsetenv("GEOMETRY_MODELS_DIR");
    }
    char home[4096];
    std::string directory;
    bool owner = false;
};

TEST_F(Models, LoadOnceForOneUnitPerCallAndFilePlusTwoPerMesh) {
    loadModels();
    ASSERT_NE(t80Model, nullptr);
    ASSERT_NE(miniMeModel, nullptr);
    EXPECT_EQ(meshListSize(t80Model), 2);
    EXPECT_EQ(meshListSize(boxModel), 1);
    EXPECT_EQ(meshListSize(lugerModel), 1);
    EXPECT_EQ(meshListSize(miniMeModel), 3); // "Grid" is not read
    EXPECT_EQ(showState.creationBudget, 500 - 1 - 4 - 2 * 7);
    MeshList* before[] = {t80Model, boxModel, lugerModel, miniMeModel};
    loadModels();
    EXPECT_EQ(showState.creationBudget, 500 - 1 - 4 - 2 * 7);
    MeshList* after[] = {t80Model, boxModel, lugerModel, miniMeModel};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(before[i], after[i]);
}

TEST_F(Models, ModelsArePreparedButNotYetCompiled) {
    loadModels();
    const Mesh* cube = boxModel->first->mesh;
    for (int i = 0; i < cube->vertexCount; i++) {
        const Vec4& p = cube->vertices[i];
        EXPECT_EQ(std::fabs(p.x), 0.5f);
        EXPECT_EQ(std::fabs(p.y), 0.5f);
        EXPECT_EQ(std::fabs(p.z), 0.5f);
        // Corner normals are unit vectors pointing out of the cube.
        const Vec4& n = cube->normals[i];
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-6);
        EXPECT_GT(n.x * p.x, 0);
        EXPECT_GT(n.y * p.y, 0);
        EXPECT_GT(n.z * p.z, 0);
        EXPECT_NEAR(cube->texCoords[2 * i + 1], (1 + n.y) / 2, 1e-6);
    }
    for (MeshList* model : {t80Model, boxModel, lugerModel, miniMeModel})
        for (MeshNode* node = model->first; node; node = node->next) {
            EXPECT_EQ(node->mesh->displayList, 0u);
            EXPECT_EQ(node->mesh->dirty, 1);
        }
}

TEST_F(Models, FirstDrawCompilesAndLaterDrawsReplay) {
    requireGlContext();
    loadModels();
    struct Case {
        ModelDrawer draw;
        MeshList* model;
    } cases[] = {{drawT80Model, t80Model},
                 {drawBoxModel, boxModel},
                 {drawLugerModel, lugerModel},
                 {drawMiniMeModel, miniMeModel}};
    for (const Case& c : cases) {
        int before = showState.creationBudget;
        c.draw();
        EXPECT_EQ(before - showState.creationBudget, meshListSize(c.model));
        for (MeshNode* node = c.model->first; node; node = node->next)
            EXPECT_TRUE(glIsList(node->mesh->displayList));
        for (int frame = 0; frame < 100; frame++)
            c.draw();
        EXPECT_EQ(before - showState.creationBudget, meshListSize(c.model));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Window coordinates of every vertex `draw` sends down, through GL's feedback mode.
std::vector<float> feedback(void (*draw)()) {
    std::vector<float> buffer(8192);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int used = glRenderMode(GL_RENDER);
    EXPECT_GT(used, 0);
    buffer.resize(size_t(used < 0 ? 0 : used));
    return buffer;
}

void drawLugerUnshifted() {
    meshListDraw(lugerModel);
}

// The matrix it gives back, under a moved modelview too: drawing_state_test.
TEST_F(Models, LugerIsDrawnShifted) {
    requireGlContext();
    loadModels();
    glViewport(0, 0, 640, 480);
    glDepthRange(0, 1);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<float> plain = feedback(drawLugerUnshifted);
    std::vector<float> shifted = feedback(drawLugerModel);
    ASSERT_EQ(plain.size(), shifted.size());
    // Tokens: GL_POLYGON_TOKEN, 3, then x, y, z of three vertices. One unit of y is
    // 240 pixels; one unit of z is half the depth range.
    for (size_t at = 0; at < plain.size(); at += 11) {
        ASSERT_EQ(plain[at], float(GL_POLYGON_TOKEN));
        ASSERT_EQ(plain[at + 1], 3);
        for (size_t v = at + 2; v < at + 11; v += 3) {
            EXPECT_NEAR(shifted[v], plain[v], 1e-3);
            EXPECT_NEAR(shifted[v + 1], plain[v + 1] - 0.2 * 240, 1e-3);
            EXPECT_NEAR(shifted[v + 2], plain[v + 2] - 0.2 * 0.5, 1e-5);
        }
    }
}

TEST_F(Models, DrawersBeforeLoadingDrawNothing) {
    requireGlContext();
    for (ModelDrawer draw : {drawT80Model, drawBoxModel, drawLugerModel, drawMiniMeModel})
        draw();
    EXPECT_EQ(showState.creationBudget, 500);
}

// Loads the set afresh and returns the line the program prints for its failure ("" when
// it loads); the models and the run's failure are forgotten again afterwards.
std::string refusal() {
    loadModelsReset();
    showState.fault = ShowFault();
    showState.creationBudget = 500;
    const ModelsLoad load = loadModels();
    EXPECT_EQ(load.verdict != modelsLoaded, showState.fault.failed);
    EXPECT_FALSE(showState.fault.toStdout);
    EXPECT_EQ(load.message, showState.fault.message);
    loadModelsReset();
    showState.fault = ShowFault();
    showState.creationBudget = 500;
    return load.message;
}

TEST_F(Models, AFileThatCannotBeReadFailsTheRun) {
    remove("box2.3ds");
    EXPECT_EQ(refusal(), "file not found: box2.3ds\n");

    FILE* damaged = fopen("p08luger.3ds", "r+b");
    ASSERT_NE(damaged, nullptr);
    fseek(damaged, 2, SEEK_SET);
    fputc(0xFF, damaged); // main chunk now longer than the file
    fclose(damaged);
    ASSERT_TRUE(write3dsFile("box2.3ds", {box("box", 0, 0, 0, 1, 1, 1)}));
    EXPECT_EQ(refusal(), "damaged 3ds file: p08luger.3ds\n");

    FILE* text = fopen("mini_me4.3ds", "wb");
    fputs("solid cube\n", text);
    fclose(text);
    ASSERT_TRUE(write3dsFile("p08luger.3ds", {box("gun", 0, 0, 0, 1, 1, 1)}));
    EXPECT_EQ(refusal(), "not a 3ds file: mini_me4.3ds\n");
}

TEST_F(Models, AMeshTooLargeForADisplayListFailsTheRun) {
    Object3ds large;
    large.name = "large";
    large.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < meshDisplayListLimit; i++)
        large.faces.insert(large.faces.end(), {0, 1, 2});
    ASSERT_TRUE(write3dsFile("t80.3ds", {box("hull", 0, 0, 0, 1, 1, 1), large}));
    EXPECT_EQ(refusal(), "mesh too large (30000 triangles): t80.3ds\n");
    large.faces.resize(large.faces.size() - 3);
    ASSERT_TRUE(write3dsFile("t80.3ds", {box("hull", 0, 0, 0, 1, 1, 1), large}));
    loadModels();
    EXPECT_EQ(t80Model->first->mesh->triangleCount, meshDisplayListLimit - 1);
}

// t80.3ds made of `count` unit boxes (three units each: two to read, one display list).
void writeManyBoxes(int count) {
    std::vector<Object3ds> boxes;
    for (int i = 0; i < count; i++)
        boxes.push_back(box(("b" + std::to_string(i)).c_str(), float(i), 0, 0, 1, 1, 1));
    ASSERT_TRUE(write3dsFile("t80.3ds", boxes));
}

// The units the textures spend after the models, measured on the real start-up (whose
// warm-up makes the pictures the frames use later) and every picture's binder from freshly
// reset textures, the models' display lists made first.
TEST_F(Models, TheTexturesSpendWhatTheBudgetCheckKeepsForThem) {
    requireGlContext();
    imageTexturesReset();
    proceduralTexturesReset();
    loadModels();
    for (ModelDrawer draw : {drawT80Model, drawBoxModel, drawLugerModel, drawMiniMeModel})
        draw();
    int before = showState.creationBudget;
    setupDemo();
    for (int i = 0; i < pictureCount; i++)
        pictureBinder(i)();
    EXPECT_EQ(before - showState.creationBudget, textureUnitsAfterModels);
    imageTexturesReset();
    proceduralTexturesReset();
}

// Units of the budget the meshes may spend, three each: all but the 962 unit, one opening
// unit a file, the textures' and the last unit, which is never spent (472 with 22 for the
// textures). The fixture's other three files hold 5 meshes, so t80.3ds may hold the rest
// (152 with 22 for the textures).
const int meshUnits = 500 - 1 - showModelCount - textureUnitsAfterModels - 1;
const int largestT80 = meshUnits / 3 - 5;

// The largest set draws every mesh and makes every texture.
TEST_F(Models, TheLargestModelSetTheBudgetDrawsIsDrawnWhole) {
    requireGlContext();
    writeManyBoxes(largestT80);
    imageTexturesReset();
    proceduralTexturesReset();
    loadModels();
    ASSERT_EQ(meshListSize(t80Model), largestT80);
    for (ModelDrawer draw : {drawT80Model, drawBoxModel, drawLugerModel, drawMiniMeModel})
        draw();
    setupDemo();
    for (int i = 0; i < pictureCount; i++)
        pictureBinder(i)();
    // The last unit and what is too little for a mesh more are left.
    EXPECT_EQ(showState.creationBudget, 1 + meshUnits % 3);
    for (ModelDrawer draw : {drawT80Model, drawBoxModel, drawLugerModel, drawMiniMeModel})
        draw();
    EXPECT_EQ(showState.creationBudget, 1 + meshUnits % 3);
    imageTexturesReset();
    proceduralTexturesReset();
}

TEST_F(Models, AModelSetTheBudgetCannotDrawIsRefusedAtStartUp) {
    // Too many together: refused once mini_me4.3ds is found, naming the largest file.
    writeManyBoxes(largestT80 + 1);
    EXPECT_EQ(refusal(), "too many meshes (" + std::to_string(largestT80 + 1) + " of " +
                             std::to_string(largestT80 + 6) + "): t80.3ds\n");
    // Too many in one file: refused before it is built, so the reader never runs out.
    writeManyBoxes(300);
    EXPECT_EQ(refusal(), "too many meshes (300 of 300): t80.3ds\n");
    writeManyBoxes(1);
    ASSERT_TRUE(
        write3dsFile("mini_me4.3ds", {box("a", 0, 0, 0, 1, 1, 1), box("b", 1, 0, 0, 1, 1, 1)}));
    std::vector<Object3ds> many;
    for (int i = 0; i < 200; i++)
        many.push_back(box(("g" + std::to_string(i)).c_str(), float(i), 0, 0, 1, 1, 1));
    ASSERT_TRUE(write3dsFile("p08luger.3ds", many));
    EXPECT_EQ(refusal(), "too many meshes (200 of 202): p08luger.3ds\n");
}

} // namespace
