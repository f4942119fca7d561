// SPDX-License-Identifier: MIT
// Writes the seed corpus of the 3DS fuzzer: small files that reach every chunk the reader
// handles, and one at the 16-bit counts' limit. Usage: fuzz_3ds_seeds <directory>
#include "geometry/write3ds.h"

#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

static bool save(const std::string& path, const Bytes& bytes) {
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}

static const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
static const float mapping[] = {0, 0, 1, 0, 0, 1};
static const uint16_t face[] = {0, 1, 2};

// Faces first, then mapping and vertices, among chunks the reader passes over.
static Bytes reorderedFile() {
    Bytes out;
    size_t main = write3dsBegin(out, 0x4D4D);
    size_t version = write3dsBegin(out, 0x0002);
    write3dsU32(out, 3);
    write3dsEnd(out, version);
    size_t editor = write3dsBegin(out, 0x3D3D);
    size_t material = write3dsBegin(out, 0xAFFF);
    size_t materialName = write3dsBegin(out, 0xA000);
    write3dsName(out, "red");
    write3dsEnd(out, materialName);
    write3dsEnd(out, material);
    size_t object = write3dsBegin(out, 0x4000);
    write3dsName(out, "odd");
    size_t mesh = write3dsBegin(out, 0x4100);
    size_t faces = out.size();
    write3dsFaces(out, face, 1);
    size_t smoothing = write3dsBegin(out, 0x4150);
    write3dsU32(out, 1);
    write3dsEnd(out, smoothing);
    write3dsEnd(out, faces);
    write3dsTexCoords(out, mapping, 3);
    size_t matrix = write3dsBegin(out, 0x4160);
    for (int i = 0; i < 12; i++)
        write3dsFloat(out, i % 4 == 0 ? 1.0f : 0.0f);
    write3dsEnd(out, matrix);
    write3dsVertices(out, triangle, 3);
    write3dsEnd(out, mesh);
    size_t second = write3dsBegin(out, 0x4100);
    write3dsEnd(out, second);
    write3dsEnd(out, object);
    write3dsEnd(out, editor);
    size_t keyframes = write3dsBegin(out, 0xB000);
    write3dsEnd(out, keyframes);
    write3dsEnd(out, main);
    return out;
}

// One mesh at the 16-bit limits: 65,535 vertices (each on a small spiral), every one
// used by 21,845 faces, and a face list ending at the highest index.
static Object3ds largestMesh() {
    Object3ds object;
    object.name = "large";
    const int count = 65535;
    for (int i = 0; i < count; i++) {
        object.vertices.push_back(float(i % 256));
        object.vertices.push_back(float(i / 256));
        object.vertices.push_back(float(i % 7));
    }
    for (int i = 0; i + 2 < count; i += 3)
        object.faces.insert(object.faces.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    return object;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_3ds_seeds <directory>\n");
        return 2;
    }
    std::string directory = argv[1];
    Object3ds one = {"tri", {triangle, triangle + 9}, {mapping, mapping + 6}, {face, face + 3}};
    Object3ds square = {"sq", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {0, 1, 2, 0, 2, 3}};
    Object3ds bed = {"bed", {triangle, triangle + 9}, {}, {face, face + 3}};
    Object3ds far = {"far", {1, 2, 3}, {0, 0, 1, 1}, {0, 0, 9}};
    bool ok = save(directory + "/triangle.3ds", write3dsToMemory({one})) &&
              save(directory + "/objects.3ds", write3dsToMemory({square, bed, one, far})) &&
              save(directory + "/reordered.3ds", reorderedFile()) &&
              save(directory + "/empty.3ds", write3dsToMemory({})) &&
              save(directory + "/large.3ds", write3dsToMemory({largestMesh(), one}));
    if (!ok) fprintf(stderr, "fuzz_3ds_seeds: cannot write to %s\n", argv[1]);
    return ok ? 0 : 1;
}
