// The four models of the show: loaded, fitted and given normals once at start-up,
// published only when whole, and drawn through their meshes' display lists.
#include "geometry/models.h"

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

// Reads and prepares one model; a file that cannot be read, a model set that the
// creation budget could not draw, or a mesh that could never be cached in a display
// list ends the program with status 1. `laterFiles` model files are still to be read
// and `listsBefore` display lists are owed to the models read before this one.
static MeshList* loadModel(const char* fileName, int laterFiles, int* listsBefore) {
    // What must stay after this file is built: one opening unit for each later file,
    // the display lists of all meshes read so far, the textures, and the last unit,
    // which is never spent (the call that spends it ends the run). read3ds compares
    // after spending its own opening unit.
    int unitLimit = realityBudget - 1 - laterFiles - *listsBefore - textureUnitsAfterModels - 1;
    Load3dsFile file = read3ds(fileName, unitLimit);
    if (file.result != load3dsRead) {
        fprintf(stderr, "%s: %s\n", load3dsMessage(file).c_str(), fileName);
        exit(1);
    }
    MeshList* list = file.list;
    *listsBefore += file.scan.meshes;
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
    int lists = 0;
    t80Model = loadModel("t80.3ds", 3, &lists);
    boxModel = loadModel("box2.3ds", 2, &lists);
    lugerModel = loadModel("p08luger.3ds", 1, &lists);
    miniMeModel = loadModel("mini_me4.3ds", 0, &lists);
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
