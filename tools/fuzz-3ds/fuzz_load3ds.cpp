// libFuzzer entry for the 3DS parser: any bytes must be read or rejected without a
// fault, and what is read must be a consistent mesh list that survives preparation.
#include "core/render.h"
#include "geometry/load3ds.h"
#include "geometry/prepare.h"

#include <climits>
#include <cstdlib>

// Ends the run as a finding when a property does not hold.
static void require(bool holds) {
    if (!holds) abort();
}

static void checkMesh(const Mesh* mesh) {
    require(mesh->vertexCount >= 0 && mesh->vertexCount <= mesh->vertexCapacity);
    require(mesh->triangleCount >= 0 && mesh->triangleCount <= mesh->triangleCapacity);
    // 16-bit counts and indices, grown by at most half again past the largest.
    require(mesh->vertexCount <= 98304 && mesh->triangleCount <= 98304);
    for (int32_t i = 0; i < 3 * mesh->triangleCount; i++)
        require(mesh->triangles[i] >= 0 && mesh->triangles[i] < mesh->vertexCount);
    require(mesh->displayList == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The budget guards the show's frames; a fuzz run parses millions of files.
    realityBudget = INT_MAX;
    MeshList* list = nullptr;
    Load3dsResult result = parse3ds(data, size, &list);
    require((result == load3dsRead) == (list != nullptr));
    if (!list) return 0;
    for (MeshNode* node = list->first; node; node = node->next)
        checkMesh(node->mesh);
    meshListFitUnit(list);
    for (MeshNode* node = list->first; node; node = node->next)
        meshComputeNormals(node->mesh);
    meshListFree(list);
    return 0;
}
