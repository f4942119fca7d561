// The seven image textures: each binder decodes its built-in picture once, makes
// the texture (luminance-alpha, four-component or plain RGB) and then only binds it.
#include "textures/images.h"

#include "core/render.h"
#include "textures/images/pictures.h"
#include "textures/jpeg.h"
#include "textures/upload.h"

#include <GL/gl.h>
#include <cstdlib>

// Luminance-alpha texels of the two 512 x 512 masks, used only during creation.
static unsigned char silhouetteBuffer[512 * 512 * 2];
static unsigned char panelBuffer[512 * 512 * 2];

static GLuint silhouetteName = 0;
static GLuint panelName = 0;
static GLuint emblemName = 0;
static GLuint logoName = 0;
static GLuint titleName = 0;
static GLuint photoName = 0;
static GLuint posterName = 0;

void imageTexturesReset() {
    silhouetteName = panelName = emblemName = logoName = titleName = photoName = posterName = 0;
}

// Binds an existing texture; false when it is not created yet.
static bool bindExisting(GLuint name) {
    if (!name) return false;
    glBindTexture(GL_TEXTURE_2D, name);
    return true;
}

// The creation steps every image binder shares: decode, spend the binder's unit,
// make and bind the texture, environment and filters. Returns the decoded RGB block,
// which the caller releases once the GL has its copy.
static unsigned char* beginCreation(GLuint* name, const unsigned char* image, unsigned long size,
                                    int site, bool modulate, GLint filter) {
    unsigned char* pixels = decodeJpeg(image, size);
    realityCheck(site);
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    if (modulate) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    return pixels;
}

void bindSilhouetteMask() {
    if (bindExisting(silhouetteName)) return;
    unsigned char* pixels =
        beginCreation(&silhouetteName, silhouetteImage, silhouetteImageSize, 753, true, GL_NEAREST);
    uploadFourComponentTexture(512, 512, pixels, silhouetteBuffer);
    free(pixels);
}

void bindPanelOverlay() {
    if (bindExisting(panelName)) return;
    unsigned char* pixels =
        beginCreation(&panelName, panelImage, panelImageSize, 778, false, GL_LINEAR);
    uploadFourComponentTexture(512, 512, pixels, panelBuffer);
    free(pixels);
}

void bindEmblemTexture() {
    if (bindExisting(emblemName)) return;
    unsigned char* pixels =
        beginCreation(&emblemName, emblemImage, emblemImageSize, 799, false, GL_LINEAR);
    uploadFourComponentTexture(128, 128, pixels, nullptr);
    free(pixels);
}

void bindLogoTexture() {
    if (bindExisting(logoName)) return;
    unsigned char* pixels =
        beginCreation(&logoName, logoImage, logoImageSize, 910, false, GL_LINEAR);
    uploadTexture(0, 128, 128, pixels, uploadSingleLevel);
    free(pixels);
}

void bindTitleTexture() {
    if (bindExisting(titleName)) return;
    unsigned char* pixels =
        beginCreation(&titleName, titleImage, titleImageSize, 930, false, GL_LINEAR);
    uploadTexture(0, 256, 256, pixels, uploadSingleLevel);
    free(pixels);
}

void bindPhotoTexture() {
    if (bindExisting(photoName)) return;
    unsigned char* pixels =
        beginCreation(&photoName, photoImage, photoImageSize, 639, true, GL_LINEAR);
    uploadTexture(0, 256, 256, pixels, uploadSingleLevel);
    free(pixels);
}

void bindPosterTexture() {
    if (bindExisting(posterName)) return;
    unsigned char* pixels =
        beginCreation(&posterName, posterImage, posterImageSize, 655, true, GL_LINEAR);
    uploadTexture(0, 512, 512, pixels, uploadSingleLevel);
    free(pixels);
}
