// The show's four models, read from their 3DS files at start-up, prepared once and
// drawn by argument-less drawers.
#pragma once

struct MeshList;

// Creation-budget units spent after loadModels on textures: the start-up ones (sphere
// map, noise and five pictures, 16) and the two pictures first made during the show
// (6), where the GL takes every texture at its full size; a test measures them.
const int textureUnitsAfterModels = 22;

// Draws one prepared model at the current modelview matrix.
typedef void (*ModelDrawer)();

extern MeshList* t80Model;    // "t80.3ds"
extern MeshList* boxModel;    // "box2.3ds"
extern MeshList* lugerModel;  // "p08luger.3ds"
extern MeshList* miniMeModel; // "mini_me4.3ds"

// Loads, fits and computes normals for the four models; only the first call works
// (and spends one creation-budget unit, site 962). A model file that cannot be read
// ends the program with status 1 after the loader's message, ": " and the file name
// and a line break ("file not found: t80.3ds", "not a regular file: t80.3ds"); so
// does a mesh of 30000 triangles or more ("mesh too large (n triangles): t80.3ds"),
// which could not be cached. So does, before it is built, a model file that would
// leave the budget too small to draw every mesh read (one display list each) and make
// the textures: "too many meshes (n of total): t80.3ds" names the file with the most
// meshes, their number and the number of meshes in the files read so far.
void loadModels();
// Releases the four models and forgets the first call (tests and tools); deleting
// the display lists needs the GL context that made them.
void loadModelsReset();

// Drawers; before loadModels they draw nothing.
void drawT80Model();
void drawBoxModel();
// Drawn shifted by (0, -0.2, -0.2); the matrix is restored.
void drawLugerModel();
void drawMiniMeModel();
