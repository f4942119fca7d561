// SPDX-License-Identifier: MIT
// preview-model: loads and prepares one model file as the show does and draws it on
// the headless context from a given camera into a PPM picture, for checking models.
#include "core/about.h"
#include "geometry/load3ds.h"
#include "geometry/prepare.h"
#include "platform/headless.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Command-line viewer that reads one 3ds model, computes its normals, draws it once on an
// offscreen GL context of 640 by 480 pixels and writes the result as a binary PPM. main parses
// options into camera, frustum, pose and draw-mode values, sets fixed-function GL state by mode,
// draws, then reads back the framebuffer, with readNumbers consuming the numbers after an option.
// The headless context is created before any GL call.
static const char* const usage =
    "usage: preview-model MODEL.3ds OUT.ppm [options]\n"
    "  --eye X Y Z            camera position (default 2 -2 1), looking at --centre\n"
    "  --centre X Y Z         look-at point (default 0 0 0); up is +Z\n"
    "  --frustum L R B T N    projection at the near plane (default -0.1 0.1 -0.075 0.075 0.3)\n"
    "  --pose DEGREES SCALE   turn about Z and scale the model (default 0 1)\n"
    "  --shift X Y Z          move the model before the pose (default 0 0 0)\n"
    "  --mode flat|smooth|chrome|glow|mapped\n"
    "                         flat or smooth: lit grey; chrome: sphere-mapped with depth;\n"
    "                         glow: sphere-mapped, added, no depth; mapped: stored coordinates\n"
    "  --nodepth              draw without the depth test\n"
    "       preview-model --help | --version\n"
    "Exit status: 0 drawn; 1 the model could not be read or the picture not written;\n"
    "2 bad arguments.\n";

// Advances *i past count arguments; a missing one prints the usage and exits with status 2, while
// atof turns a non-number into 0 without complaint.
static void readNumbers(int argc, char** argv, int* i, double* out, int count) {
    for (int k = 0; k < count; k++) {
        if (*i + 1 >= argc) {
            fputs(usage, stderr);
            exit(2);
        }
        out[k] = atof(argv[++*i]);
    }
}

int main(int argc, char** argv) {
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "preview-model", usage).c_str(), stdout);
        return 0;
    }
    // The model and output paths are the first two arguments, so options start at index 3.
    if (argc < 3) {
        fputs(usage, stderr);
        return 2;
    }
    double eye[3] = {2, -2, 1}, centre[3] = {0, 0, 0};
    double frustum[5] = {-0.1, 0.1, -0.075, 0.075, 0.3};
    double pose[2] = {0, 1}, shift[3] = {0, 0, 0};
    std::string mode = "flat";
    bool depth = true;
    for (int i = 3; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--eye")
            readNumbers(argc, argv, &i, eye, 3);
        else if (arg == "--centre")
            readNumbers(argc, argv, &i, centre, 3);
        else if (arg == "--frustum")
            readNumbers(argc, argv, &i, frustum, 5);
        else if (arg == "--pose")
            readNumbers(argc, argv, &i, pose, 2);
        else if (arg == "--shift")
            readNumbers(argc, argv, &i, shift, 3);
        else if (arg == "--mode" && i + 1 < argc)
            mode = argv[++i];
        else if (arg == "--nodepth")
            depth = false;
        else {
            // Unknown options, and --mode without a value, end here with status 2.
            fputs(usage, stderr);
            return 2;
        }
    }
    const int width = 640, height = 480;
    // The context must exist before the GL calls below; on failure the reason is printed and the
    // status is 1.
    if (!headlessCreate(width, height, 4)) {
        fprintf(stderr, "%s\n", headlessFailure().c_str());
        return 1;
    }
    Load3dsFile read = read3ds(argv[1], INT_MAX);
    if (read.result != load3dsRead) {
        fprintf(stderr, "%s: %s\n", load3dsMessage(read).c_str(), argv[1]);
        return 1;
    }
    MeshList* model = read.list;
    meshListFitUnit(model);
    // Normals are computed for every mesh in the list before drawing.
    for (MeshNode* node = model->first; node; node = node->next)
        meshComputeNormals(node->mesh);

    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glClearColor(0.05f, 0.02f, 0.01f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // glow never uses the depth test, even without --nodepth.
    if (depth && mode != "glow") glEnable(GL_DEPTH_TEST);
    if (mode == "flat" || mode == "smooth") {
        glShadeModel(mode == "flat" ? GL_FLAT : GL_SMOOTH);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        GLfloat grey[4] = {0.5f, 0.5f, 0.48f, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, grey);
    } else {
        // Every mode but flat and smooth, an unrecognised one included, draws with the sphere map
        // texture; only mapped keeps the model's stored coordinates instead of generating them.
        bindSphereMap();
        glEnable(GL_TEXTURE_2D);
        if (mode != "mapped") {
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
        }
        if (mode == "glow") {
            // Additive blending makes overlapping surfaces brighten instead of hiding each other,
            // and the colour tints the texture under GL's default modulate environment.
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glColor4f(0.3f, 0.6f, 0.6f, 0);
        } else {
            glColor3f(1, 1, 1);
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The far plane is fixed at 500.
    glFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], 0, 0, 1);
    // Fixed-function matrices act on vertices in reverse order, so the model is shifted first,
    // then scaled, then turned about Z.
    glRotatef(float(pose[0]), 0, 0, 1);
    glScalef(float(pose[1]), float(pose[1]), float(pose[1]));
    glTranslatef(float(shift[0]), float(shift[1]), float(shift[2]));
    meshListDraw(model);
    glFinish();

    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    // Alignment 1 keeps the RGB rows packed tightly whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "preview-model: cannot write %s\n", argv[2]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    // glReadPixels returns the bottom row first while PPM starts at the top, so rows are written
    // in reverse.
    for (int row = height - 1; row >= 0; row--)
        fwrite(pixels.data() + size_t(row) * width * 3, 1, size_t(width) * 3, out);
    fclose(out);
    return 0;
}
