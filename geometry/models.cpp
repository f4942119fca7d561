// PLACEHOLDER until the model set lands: no models are loaded or drawn.
#include "geometry/models.h"

MeshList* t80Model = nullptr;
MeshList* boxModel = nullptr;
MeshList* lugerModel = nullptr;
MeshList* miniMeModel = nullptr;

void loadModels() {}
void drawT80Model() {}
void drawBoxModel() {}
void drawLugerModel() {}
void drawMiniMeModel() {}
