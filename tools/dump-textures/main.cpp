// SPDX-License-Identifier: MIT
// Writes the computed textures and the built-in pictures as the GL holds them after their
// binders' first calls, as PNG files to look at: signalred-dump-textures [folder].
#include "core/about.h"
#include "platform/headless.h"
#include "runtime/demo.h"
#include "offline/pngfile.h"
#include "textures/images.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <cstdio>
#include <string>
#include <vector>

// Level 0 of the bound texture as <name>.png (red, green, blue) and, for textures
// with an alpha channel, <name>-alpha.png (alpha as grey); false, with the failure in
// `error`, when a file cannot be written.
static bool dumpBoundTexture(const std::string& folder, const char* name, std::string* error) {
    GLint width = 0, height = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    RgbImage colour, alpha;
    colour.width = alpha.width = width;
    colour.height = alpha.height = height;
    for (size_t k = 0; k < size_t(width) * height; k++) {
        colour.pixels.insert(colour.pixels.end(), &rgba[4 * k], &rgba[4 * k + 3]);
        alpha.pixels.insert(alpha.pixels.end(), 3, rgba[4 * k + 3]);
    }
    std::string path = folder + "/" + name + ".png";
    if (!writePng(path, colour, error)) return false;
    printf("%s: %d x %d\n", path.c_str(), width, height);
    if (format != 4 && format != GL_RGBA) return true;
    path = folder + "/" + name + "-alpha.png";
    if (!writePng(path, alpha, error)) return false;
    printf("%s: %d x %d\n", path.c_str(), width, height);
    return true;
}

static const char* const usage =
    "usage: signalred-dump-textures [FOLDER]\n"
    "       signalred-dump-textures --help | --version\n"
    "Writes the show's textures, computed and built in, as PNG files into FOLDER\n"
    "(default: the working directory), NAME.png and, for textures with alpha,\n"
    "NAME-alpha.png.\n"
    "Exit status: 0 written; 1 no headless OpenGL context, or a file not written.\n";

int main(int argc, char** argv) {
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "signalred-dump-textures", usage).c_str(), stdout);
        return 0;
    }
    std::string folder = argc > 1 ? argv[1] : ".";
    if (!headlessCreate(640, 480)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        return 1;
    }
    // In the show's start-up order, so the generator gives the show's numbers.
    struct Texture {
        const char* name;
        TextureBinder bind;
    };
    std::vector<Texture> textures = {{"sphere-map", bindSphereMap}, {"noise", bindNoiseTexture}};
    for (int i = 0; i < pictureCount; i++)
        textures.push_back({pictureName(i), pictureBinder(i)});
    bool ok = true;
    for (const Texture& t : textures) {
        t.bind();
        printShowNotices(); // the decoder's warnings
        std::string error;
        if (!dumpBoundTexture(folder, t.name, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
