// PLACEHOLDER until the procedural textures land: binds texture 0.
#include "textures/procedural.h"

#include <GL/gl.h>

void bindSphereMap() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindNoiseTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
