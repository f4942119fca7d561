// PLACEHOLDER until the image textures land: binds texture 0.
#include "textures/images.h"

#include <GL/gl.h>

void bindSilhouetteMask() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindPanelOverlay() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindEmblemTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindLogoTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindTitleTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindPhotoTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
void bindPosterTexture() { glBindTexture(GL_TEXTURE_2D, 0); }
