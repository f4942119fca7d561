// SPDX-License-Identifier: MIT
// The four models of the show: loaded, fitted and given normals once at start-up,
// published only when whole, and drawn through their meshes' display lists.
#include "geometry/models.h"

#include "core/render.h"
#include "core/state.h"
#include "geometry/load3ds.h"
#include "geometry/prepare.h"
#include "platform/datafiles.h"

#include <GL/gl.h>
#include <string>

MeshList* t80Model = nullptr;
MeshList* boxModel = nullptr;
MeshList* lugerModel = nullptr;
MeshList* miniMeModel = nullptr;

static const int loadModelsSite = 962;
static bool loadCalled = false;

// The files, in the order of the four models below (assets/show-files.txt).
static const char* const* const modelFiles = showModelFiles;

// Meshes found in each model file so far, for the budget's message.
struct MeshCounts {
    int meshes[showModelCount];
    int total;
};

static ModelsLoad modelsResult;

// A failed load: the verdict and message, also noted as the run's failure.
static ModelsLoad refuse(ModelsVerdict verdict, const char* file, const std::string& message) {
    ModelsLoad load;
    load.verdict = verdict;
    load.file = file;
    load.message = message + "\n";
    showFail(false, load.message);
    return load;
}

// The model set is more than the budget can draw: names the file with the most meshes.
static ModelsLoad refuseModelSet(const MeshCounts& counts) {
    int largest = 0;
    for (int i = 1; i < showModelCount; i++)
        if (counts.meshes[i] > counts.meshes[largest]) largest = i;
    return refuse(modelsTooManyMeshes, modelFiles[largest],
                  "too many meshes (" + std::to_string(counts.meshes[largest]) + " of " +
                      std::to_string(counts.total) + "): " + modelFiles[largest]);
}

// Reads and prepares model `index` from `folder` into *model; a file that cannot be
// read, a model set that the creation budget could not draw, or a mesh that could never
// be cached in a display list is refused.
static ModelsLoad loadModel(const std::string& folder, int index, MeshCounts* counts,
                            MeshList** model) {
    const char* fileName = modelFiles[index];
    // Without a folder: the working directory's file, else the installed one.
    const std::string path = folder.empty() ? showDataPath(fileName) : folder + "/" + fileName;
    // What must stay after this file is built: one opening unit for each later file,
    // the display lists of the meshes read before, the textures, and the last unit,
    // which is never spent (the call that spends it ends the run). read3ds compares
    // after spending its own opening unit, and counts this file's display lists.
    int laterFiles = showModelCount - 1 - index;
    int unitLimit =
        showState.creationBudget - 1 - laterFiles - counts->total - textureUnitsAfterModels - 1;
    Load3dsFile file = read3ds(path.c_str(), unitLimit);
    counts->meshes[index] = file.scan.meshes;
    counts->total += file.scan.meshes;
    if (file.result == load3dsOverBudget) return refuseModelSet(*counts);
    if (file.result == load3dsNotBuilt) {
        ModelsLoad load;
        load.verdict = modelsNotBuilt;
        load.file = fileName;
        load.message = showState.fault.message;
        return load;
    }
    if (file.result != load3dsRead)
        return refuse(file.result == load3dsMissing ? modelsMissing : modelsUnreadable, fileName,
                      load3dsMessage(file) + ": " + fileName);
    MeshList* list = file.list;
    // Such a mesh would spend a budget unit on every frame that draws it.
    for (MeshNode* node = list->first; node; node = node->next) {
        if (node->mesh->triangleCount >= meshDisplayListLimit) {
            int triangles = node->mesh->triangleCount;
            meshListFree(list);
            return refuse(modelsMeshTooLarge, fileName,
                          "mesh too large (" + std::to_string(triangles) +
                              " triangles): " + fileName);
        }
    }
    meshListFitUnit(list);
    for (MeshNode* node = list->first; node; node = node->next)
        meshComputeNormals(node->mesh);
    *model = list;
    return ModelsLoad();
}

ModelsLoad loadModels(const std::string& folder) {
    if (loadCalled) return modelsResult;
    loadCalled = true;
    if (!realityCheck(loadModelsSite)) {
        modelsResult.verdict = modelsNotBuilt;
        modelsResult.message = showState.fault.message;
        return modelsResult;
    }
    MeshCounts counts = {{}, 0};
    MeshList** models[showModelCount] = {&t80Model, &boxModel, &lugerModel, &miniMeModel};
    for (int index = 0; index < showModelCount; index++) {
        modelsResult = loadModel(folder, index, &counts, models[index]);
        if (modelsResult.verdict != modelsLoaded) break;
    }
    return modelsResult;
}

void loadModelsReset() {
    MeshList** models[] = {&t80Model, &boxModel, &lugerModel, &miniMeModel};
    for (MeshList** model : models) {
        meshListFree(*model);
        *model = nullptr;
    }
    loadCalled = false;
    modelsResult = ModelsLoad();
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
