// SPDX-License-Identifier: MIT
// The show's four models, read from their 3DS files at start-up, prepared once and
// drawn by argument-less drawers.
#pragma once
#include "textures/images.h"
#include "textures/procedural.h"

#include <string>

struct MeshList;

// Creation-budget units spent after loadModels on textures, where the GL takes every
// texture at its full size: the computed ones and every picture (those of the start-up
// and those the first frames make); a test measures them.
const int textureUnitsAfterModels = proceduralTextureUnits + pictureTextureUnits;

// Draws one prepared model at the current modelview matrix.
typedef void (*ModelDrawer)();

extern MeshList* t80Model;    // "t80.3ds"
extern MeshList* boxModel;    // "box2.3ds"
extern MeshList* lugerModel;  // "p08luger.3ds"
extern MeshList* miniMeModel; // "mini_me4.3ds"

// What became of loading the model set.
enum ModelsVerdict {
    modelsLoaded,
    modelsMissing,       // a file is not there
    modelsUnreadable,    // a file is there but cannot be read as a model (see message)
    modelsMeshTooLarge,  // a mesh of meshDisplayListLimit triangles or more
    modelsTooManyMeshes, // the set would leave the budget too small to draw and texture
    modelsNotBuilt,      // memory or the creation budget ran out (showState.fault)
};

struct ModelsLoad {
    ModelsVerdict verdict = modelsLoaded;
    const char* file = nullptr; // the file named in the message
    std::string message;        // the line the program prints, line break included
};

// Loads, fits and computes normals for the four models, read from `folder` (the
// working directory when empty); only the first call works (and spends one
// creation-budget unit, site 962), later calls return its result. A failure also fails
// the run (showState.fault, status 1) with its message on standard error: for a file
// that cannot be read, the loader's message, ": " and the file name ("file not found:
// t80.3ds", "not a regular file: t80.3ds"); for a mesh of 30000 triangles or more,
// which could not be cached, "mesh too large (n triangles): t80.3ds". Before it is
// built, a model file that would leave the budget too small to draw every mesh read
// (one display list each) and make the textures fails with "too many meshes (n of
// total): t80.3ds", naming the file with the most meshes, their number and the number
// of meshes in the files read so far. Needs no GL context.
ModelsLoad loadModels(const std::string& folder = "");
// Releases the four models and forgets the first call (tests and tools); deleting
// the display lists needs the GL context that made them.
void loadModelsReset();

// Drawers; before loadModels they draw nothing.
void drawT80Model();
void drawBoxModel();
// Drawn shifted by (0, -0.2, -0.2); the matrix is restored.
void drawLugerModel();
void drawMiniMeModel();
