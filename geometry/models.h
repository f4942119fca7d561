// The show's four models, read from their 3DS files at start-up, prepared once and
// drawn by argument-less drawers.
#pragma once

struct MeshList;

// Draws one prepared model at the current modelview matrix.
typedef void (*ModelDrawer)();

extern MeshList* t80Model;    // "t80.3ds"
extern MeshList* boxModel;    // "box2.3ds"
extern MeshList* lugerModel;  // "p08luger.3ds"
extern MeshList* miniMeModel; // "mini_me4.3ds"

// Loads, fits and computes normals for the four models; only the first call works.
// A model file that cannot be read ends the program with status 1 after the
// loader's message, ": " and the file name.
void loadModels();

void drawT80Model();
void drawBoxModel();
// Drawn shifted by (0, -0.2, -0.2); the matrix is restored.
void drawLugerModel();
void drawMiniMeModel();
