// The four models of the show: loaded, fitted and given normals once at start-up,
// published only when whole, and drawn through their meshes' display lists.
#include "geometry/models.h"

#include "core/state.h"
#include "core/render.h"
#include "geometry/load3ds.h"
#include "geometry/prepare.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

MeshList* t80Model = nullptr;
MeshList* boxModel = nullptr;
MeshList* lugerModel = nullptr;
MeshList* miniMeModel = nullptr;

static const int loadModelsSite = 962;
static int modelsLoaded = 0;

static const char* const modelFiles[4] = {"t80.3ds", "box2.3ds", "p08luger.3ds", "mini_me4.3ds"};

// Meshes found in each model file so far, for the budget's message.
struct MeshCounts {
    int meshes[4];
    int total;
};

// The model set is more than the budget can draw: names the file with the most meshes.
[[noreturn]] static void refuseModelSet(const MeshCounts& counts) {
    int largest = 0;
    for (int i = 1; i < 4; i++)
        if (counts.meshes[i] > counts.meshes[largest]) largest = i;
    fprintf(stderr, "too many meshes (%d of %d): %s\n", counts.meshes[largest], counts.total,
            modelFiles[largest]);
    exit(1);
}

// Reads and prepares model `index`; a file that cannot be read, a model set that the
// creation budget could not draw, or a mesh that could never be cached in a display
// list ends the program with status 1.
static MeshList* loadModel(int index, MeshCounts* counts) {
    const char* fileName = modelFiles[index];
    // What must stay after this file is built: one opening unit for each later file,
    // the display lists of the meshes read before, the textures, and the last unit,
    // which is never spent (the call that spends it ends the run). read3ds compares
    // after spending its own opening unit, and counts this file's display lists.
    int laterFiles = 3 - index;
    int unitLimit =
        showState.creationBudget - 1 - laterFiles - counts->total - textureUnitsAfterModels - 1;
    Load3dsFile file = read3ds(fileName, unitLimit);
    counts->meshes[index] = file.scan.meshes;
    counts->total += file.scan.meshes;
    if (file.result == load3dsOverBudget) refuseModelSet(*counts);
    if (file.result != load3dsRead) {
        fprintf(stderr, "%s: %s\n", load3dsMessage(file).c_str(), fileName);
        exit(1);
    }
    MeshList* list = file.list;
    // Such a mesh would spend a budget unit on every frame that draws it.
    for (MeshNode* node = list->first; node; node = node->next) {
        if (node->mesh->triangleCount >= meshDisplayListLimit) {
            fprintf(stderr, "mesh too large (%d triangles): %s\n", node->mesh->triangleCount,
                    fileName);
            exit(1);
        }
    }
    meshListFitUnit(list);
    for (MeshNode* node = list->first; node; node = node->next)
        meshComputeNormals(node->mesh);
    return list;
}

void loadModels() {
    if (modelsLoaded) return;
    modelsLoaded = 1;
    realityCheck(loadModelsSite);
    MeshCounts counts = {{0, 0, 0, 0}, 0};
    t80Model = loadModel(0, &counts);
    boxModel = loadModel(1, &counts);
    lugerModel = loadModel(2, &counts);
    miniMeModel = loadModel(3, &counts);
}

void loadModelsReset() {
    MeshList** models[] = {&t80Model, &boxModel, &lugerModel, &miniMeModel};
    for (MeshList** model : models) {
        meshListFree(*model);
        *model = nullptr;
    }
    modelsLoaded = 0;
}

void drawT80Model() {
    meshListDraw(t80Model);
}

void drawBoxModel() {
    meshListDraw(boxModel);
}

void drawLugerModel() {
    glPushMatrix();
    glTranslatef(0.0f, -0.2f, -0.2f);
    meshListDraw(lugerModel);
    glPopMatrix();
}

void drawMiniMeModel() {
    meshListDraw(miniMeModel);
}
