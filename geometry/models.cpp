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

// Reads and prepares one model; a file that cannot be read, or a mesh that could
// never be cached in a display list, ends the program with status 1.
static MeshList* loadModel(const char* fileName) {
    MeshList* list = load3ds(fileName);
    if (!list) {
        fprintf(stderr, ": %s\n", fileName);
        exit(1);
    }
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
    t80Model = loadModel("t80.3ds");
    boxModel = loadModel("box2.3ds");
    lugerModel = loadModel("p08luger.3ds");
    miniMeModel = loadModel("mini_me4.3ds");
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
