// SPDX-License-Identifier: MIT
// make-models: writes the show's four model files from their primitive designs, or
// checks that a folder holds exactly what it would write.
#include "tools/models/designs.h"

#include "core/about.h"
#include "platform/readrest.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Printed to stderr whenever the arguments cannot be used, with exit status 2; the longer help
// text below is only for --help.
static const char* const usage =
    "usage: make-models [--check] DIR\n"
    "       make-models --help | --version\n"
    "  writes t80.3ds, box2.3ds, p08luger.3ds and mini_me4.3ds into DIR;\n"
    "  with --check, compares them with the files in DIR instead\n";

// --help: the usage with what the exit status means.
static const char* const help =
    "usage: make-models [--check] DIR\n"
    "       make-models --help | --version\n"
    "Writes the show's four models, built from primitive shapes, into DIR: t80.3ds,\n"
    "box2.3ds, p08luger.3ds and mini_me4.3ds.\n"
    "  --check    compare the files in DIR with what would be written instead\n"
    "  --help     this text;  --version  the version\n"
    "Exit status: 0 written (or the same); 1 a file could not be written, or differs;\n"
    "2 bad arguments.\n";

// Pairs an output file name with the function that builds its shapes; the table in main fixes the
// order in which files are built, written and summarised.
struct Model {
    const char* fileName;
    std::vector<Shape> (*build)();
};

// Returns an empty vector when the file cannot be opened, so in check mode a missing file compares
// unequal to any non-empty output.
static std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    readRest(file, &bytes);
    fclose(file);
    return bytes;
}

// The extents the show's fitting gives: the box divided by its x or z extent when x is
// the wider of x and y, else by its y extent.
static void printSummary(const char* fileName, const std::vector<Object3ds>& objects) {
    size_t triangles = 0, vertices = 0, largest = 0;
    // Start at opposite extremes so the first vertex of any object replaces both bounds on each
    // axis; i % 3 picks x, y or z.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Object3ds& object : objects) {
        triangles += object.faces.size() / 3;
        vertices += object.vertices.size() / 3;
        if (object.faces.size() / 3 > largest) largest = object.faces.size() / 3;
        for (size_t i = 0; i < object.vertices.size(); i++) {
            float v = object.vertices[i];
            if (v < lo[i % 3]) lo[i % 3] = v;
            if (v > hi[i % 3]) hi[i % 3] = v;
        }
    }
    double size[3] = {double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]};
    // For sizes 2, 1, 3 x is wider than y, so d = max(2, 3) = 3 and the fit is 0.667 x 0.333 x 1;
    // for 1, 2, 3 d is the y extent 2, giving 0.5 x 1 x 1.5.
    double d = size[0] > size[1] ? (size[0] > size[2] ? size[0] : size[2]) : size[1];
    printf("%-13s %2zu meshes %6zu triangles (largest mesh %5zu) %6zu vertices, "
           "fitted %.3f x %.3f x %.3f\n",
           fileName, objects.size(), triangles, largest, vertices, size[0] / d, size[1] / d,
           size[2] / d);
}

int main(int argc, char** argv) {
    // Help and version requests are answered before any other argument is looked at, and exit 0.
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "make-models", help).c_str(), stdout);
        return 0;
    }
    bool check = false;
    const char* dir = nullptr;
    // --check may appear anywhere; the first argument not starting with '-' is the folder, and a
    // second folder or any other dash option is refused.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--check") == 0)
            check = true;
        else if (!dir && argv[i][0] != '-')
            dir = argv[i];
        else {
            fputs(usage, stderr);
            return 2;
        }
    }
    if (!dir) {
        fputs(usage, stderr);
        return 2;
    }
    const Model models[] = {{"t80.3ds", buildTankModel},
                            {"box2.3ds", buildBoxModel},
                            {"p08luger.3ds", buildLugerModel},
                            {"mini_me4.3ds", buildFigureModel}};
    int failures = 0;
    size_t meshes = 0;
    for (const Model& model : models) {
        std::vector<Object3ds> objects;
        // A shape that fails the volume test ends the run with status 1 at once, even in check
        // mode, leaving files from earlier models as already written.
        for (const Shape& shape : model.build()) {
            // Closed parts wound the right way round enclose a positive volume.
            if (shapeVolume6(shape, 0) <= 0) {
                fprintf(stderr, "make-models: %s: %s faces inward\n", model.fileName,
                        shape.name.c_str());
                return 1;
            }
            objects.push_back(shapeToObject(shape));
        }
        meshes += objects.size();
        std::vector<unsigned char> bytes = write3dsToMemory(objects);
        std::string path = std::string(dir) + "/" + model.fileName;
        // An empty buffer means the objects did not fit the 3DS format; this also ends the run,
        // before any comparison.
        if (bytes.empty()) {
            fprintf(stderr, "make-models: %s cannot be written as 3DS\n", model.fileName);
            return 1;
        }
        // Differences are counted rather than fatal, so every mismatching file is reported; check
        // mode writes nothing and prints no summary.
        if (check) {
            if (readFile(path) != bytes) {
                fprintf(stderr, "make-models: %s differs from what the generator writes\n",
                        path.c_str());
                failures++;
            }
            continue;
        }
        // A failed open, short write or failed close all stop the run with status 1.
        FILE* file = fopen(path.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            fclose(file) != 0) {
            fprintf(stderr, "make-models: cannot write %s\n", path.c_str());
            return 1;
        }
        printSummary(model.fileName, objects);
    }
    if (!check) printf("%zu meshes in all\n", meshes);
    return failures ? 1 : 0;
}
