// SPDX-License-Identifier: MIT
// libFuzzer entry for the 3DS reader: any bytes, in memory or as a file, must be read or
// rejected without a fault, and what is read must be a consistent, predicted mesh list.
#include "core/state.h"
#include "core/render.h"
#include "geometry/load3ds.h"
#include "geometry/prepare.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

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

// One memory file reused for every input, named through /proc so that read3ds opens it
// by name like any model file.
static int memoryFile = -1;
static std::string memoryFileName;

static void writeMemoryFile(const unsigned char* data, size_t size) {
    if (memoryFile < 0) {
        memoryFile = memfd_create("model.3ds", MFD_CLOEXEC);
        require(memoryFile >= 0);
        memoryFileName = "/proc/self/fd/" + std::to_string(memoryFile);
    }
    require(ftruncate(memoryFile, 0) == 0);
    require(pwrite(memoryFile, data, size, 0) == ssize_t(size));
}

// The file path: size, header and unit-limit checks over the same bytes, which must come
// to what the parser says of them in memory.
static void checkFilePath(const unsigned char* data, size_t size, Load3dsResult inMemory,
                          const Scan3ds& scan) {
    writeMemoryFile(data, size);
    Load3dsResult header = check3dsHeader(data, size < 6 ? size : 6, int64_t(size));
    int before = showState.creationBudget;
    Load3dsFile file = read3ds(memoryFileName.c_str(), INT_MAX);
    require(file.size == int64_t(size));
    require(file.result == (header != load3dsRead ? header : inMemory));
    require((file.result == load3dsRead) == (file.list != nullptr));
    if (file.list) {
        require(file.scan.meshes == scan.meshes && file.scan.reserveUnits == scan.reserveUnits);
        require(meshListSize(file.list) == scan.meshes);
        require(before - showState.creationBudget == 1 + scan.reserveUnits);
        meshListFree(file.list);
        // One unit short of building it and a display list for each mesh: nothing is built.
        before = showState.creationBudget;
        file = read3ds(memoryFileName.c_str(), scan.meshes + scan.reserveUnits - 1);
        require(file.result == load3dsOverBudget && file.list == nullptr);
        require(before - showState.creationBudget == 1);
    }
    // Past the size limit (sparse): refused before the header is looked at.
    require(ftruncate(memoryFile, max3dsFileSize + 1 + int64_t(size)) == 0);
    file = read3ds(memoryFileName.c_str(), INT_MAX);
    require(file.result == load3dsTooLarge && file.list == nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The budget guards the show's frames; a fuzz run parses millions of files.
    showState.creationBudget = INT_MAX;
    Scan3ds scan;
    Load3dsResult scanned = scan3ds(data, size, &scan);
    MeshList* list = nullptr;
    int before = showState.creationBudget;
    Load3dsResult result = parse3ds(data, size, &list);
    require(result == scanned);
    require((result == load3dsRead) == (list != nullptr));
    if (list) {
        // The checking pass predicts the growth of every array exactly.
        require(before - showState.creationBudget == scan.reserveUnits);
        require(meshListSize(list) == scan.meshes);
        for (MeshNode* node = list->first; node; node = node->next)
            checkMesh(node->mesh);
        meshListFitUnit(list);
        for (MeshNode* node = list->first; node; node = node->next)
            meshComputeNormals(node->mesh);
        meshListFree(list);
    }
    checkFilePath(data, size, result, scan);
    return 0;
}
