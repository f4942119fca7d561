// SPDX-License-Identifier: MIT
// compare_3ds: reads 3DS files with load3ds and with lib3ds and compares them mesh by
// mesh. Usage: compare_3ds file...; prints one row per mesh, status 1 on a mismatch.
#include "core/about.h"
#include "core/state.h"
#include "core/render.h"
#include "geometry/load3ds.h"
#include "platform/readrest.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty buffer, which is still handed to parse3ds.
static Bytes readFile(const char* path) {
    Bytes bytes;
    FILE* in = fopen(path, "rb");
    if (!in) return bytes;
    readRest(in, &bytes);
    fclose(in);
    return bytes;
}

// Names of the objects load3ds makes meshes of, in file order. Only for files that
// parse3ds accepted, so every length is known to fit.
static std::vector<std::string> meshNames(const Bytes& bytes) {
    std::vector<std::string> names;
    const unsigned char* file = bytes.data();
    const unsigned char* end = chunkNext(file);
    // The walk starts 6 bytes past the file chunk's start, where its children begin. chunkNext
    // steps from one chunk to the one after it.
    for (const unsigned char* at = file + 6; at < end; at = chunkNext(at)) {
        if (chunkId(at) != 0x3D3D) continue;
        for (const unsigned char* child = at + 6; child < chunkNext(at); child = chunkNext(child)) {
            if (chunkId(child) != 0x4000) continue;
            std::string name(reinterpret_cast<const char*>(child + 6));
            // These two names are left out so that the list lines up index by index with the
            // meshes load3ds made.
            if (name == "bed" || name == "Grid") continue;
            // An object's children begin after its NUL-terminated name; for the name "box" they
            // begin at child + 10. Only objects with a 0x4100 child are named.
            const unsigned char* inner = child + 6 + name.size() + 1;
            for (; inner < chunkNext(child); inner = chunkNext(inner))
                if (chunkId(inner) == 0x4100) {
                    names.push_back(name);
                    break;
                }
        }
        // Only the first 0x3D3D chunk is searched; any later one is ignored.
        break;
    }
    return names;
}

static bool sameVertex(const Vec4& v, const Lib3dsPoint& p) {
    return v.x == p.pos[0] && v.y == p.pos[1] && v.z == p.pos[2];
}

static std::string vertexText(const Vec4& v) {
    char text[96];
    snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

// Compares one mesh; prints its row and returns false on a difference in data.
static bool compareMesh(const char* file, const std::string& name, const Mesh* mesh,
                        const Lib3dsMesh* other) {
    int points = int(other->points), faces = int(other->faces), texels = int(other->texels);
    // The highest face index is kept so that a larger load3ds vertex count can be explained below.
    int highest = -1;
    for (int i = 0; i < faces; i++)
        for (int k = 0; k < 3; k++)
            if (other->faceL[i].points[k] > highest) highest = other->faceL[i].points[k];
    int differences = 0;
    // Each loop is bounded by both counts, so unequal counts never index past either array; the
    // counts themselves are judged after the loops.
    for (int i = 0; i < points && i < mesh->vertexCount; i++)
        if (!sameVertex(mesh->vertices[i], other->pointL[i])) differences++;
    for (int i = 0; i < texels && i < mesh->vertexCount; i++)
        if (mesh->texCoords[2 * i] != other->texelL[i][0] ||
            mesh->texCoords[2 * i + 1] != other->texelL[i][1])
            differences++;
    for (int i = 0; i < faces && i < mesh->triangleCount; i++)
        for (int k = 0; k < 3; k++)
            if (mesh->triangles[3 * i + k] != other->faceL[i].points[k]) differences++;
    std::string note;
    bool sameCounts = mesh->vertexCount == points && mesh->triangleCount == faces;
    if (mesh->vertexCount != points) {
        // load3ds raises the count to every mapping entry and every face index.
        bool explained = mesh->vertexCount > points && (texels > points || highest >= points);
        note =
            explained ? "vertex count raised by mapping or face indices" : "vertex count differs";
        if (!explained) differences++;
    }
    if (mesh->triangleCount != faces) {
        note += note.empty() ? "face count differs" : "; face count differs";
        differences++;
    }
    std::string first = points > 0 ? vertexText(mesh->vertices[0]) : "-";
    std::string last = points > 0 ? vertexText(mesh->vertices[points - 1]) : "-";
    // The first and last vertex are checked on their own, so a mismatch at either end fails the
    // mesh even when no difference was counted.
    bool firstLast =
        points == 0 || (sameVertex(mesh->vertices[0], other->pointL[0]) &&
                        sameVertex(mesh->vertices[points - 1], other->pointL[points - 1]));
    // The result is "same" when the counts match, the note when only an explained count difference
    // remains, and otherwise DIFFERENT with the tally. The temporary string lasts to the end of
    // the full expression, so its c_str stays valid through printf.
    printf("| %s | %s | %d / %d | %d / %d | %s %s | %s |\n", file, name.c_str(), mesh->vertexCount,
           points, mesh->triangleCount, faces, first.c_str(), last.c_str(),
           differences == 0 && firstLast
               ? (sameCounts ? "same" : note.c_str())
               : ("DIFFERENT: " + std::to_string(differences) + " values; " + note).c_str());
    return differences == 0 && firstLast;
}

static bool compareFile(const char* path) {
    const char* file = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    Bytes bytes = readFile(path);
    showState.creationBudget = INT_MAX;
    MeshList* list = nullptr;
    Load3dsResult result = parse3ds(bytes.data(), bytes.size(), &list);
    Lib3dsFile* other = lib3ds_file_load(path);
    int otherMeshes = 0;
    if (other)
        for (Lib3dsMesh* m = other->meshes; m; m = m->next)
            otherMeshes++;
    // When load3ds refuses the file, the file still passes if lib3ds fails too. If lib3ds reads
    // it, the row shows its mesh count and the file fails.
    if (result != load3dsRead) {
        printf("| %s | (%s) | | | | lib3ds: %s |\n", file,
               result == load3dsDamaged ? "damaged 3ds file" : "not a 3ds file",
               other ? (std::to_string(otherMeshes) + " meshes").c_str() : "fails too");
        if (other) lib3ds_file_free(other);
        return other == nullptr;
    }
    if (!other) {
        printf("| %s | (read by load3ds) | | | | lib3ds fails |\n", file);
        meshListFree(list);
        return false;
    }
    // Inserting each mesh at the front reverses the list, so index i matches names[i].
    std::vector<const Mesh*> meshes; // file order: the list runs newest first
    for (MeshNode* node = list->first; node; node = node->next)
        meshes.insert(meshes.begin(), node->mesh);
    std::vector<std::string> names = meshNames(bytes);
    // `used` pairs repeated names in order: the second load3ds mesh named "box" is compared with
    // the second unused lib3ds "box".
    std::vector<bool> used(size_t(otherMeshes), false);
    // A difference in the number of meshes fails the file even when every pair matches.
    bool same = names.size() == meshes.size();
    for (size_t i = 0; i < meshes.size() && i < names.size(); i++) {
        int index = 0;
        const Lib3dsMesh* match = nullptr;
        for (Lib3dsMesh* m = other->meshes; m; m = m->next, index++)
            if (!used[size_t(index)] && names[i] == m->name) {
                used[size_t(index)] = true;
                match = m;
                break;
            }
        if (!match) {
            printf("| %s | %s | %d / - | %d / - | | not in lib3ds |\n", file, names[i].c_str(),
                   meshes[i]->vertexCount, meshes[i]->triangleCount);
            same = false;
            continue;
        }
        if (!compareMesh(file, names[i], meshes[i], match)) same = false;
    }
    int index = 0;
    // lib3ds meshes that were never paired get their own rows. When the mesh counts already agree,
    // these rows alone do not fail the file.
    for (Lib3dsMesh* m = other->meshes; m; m = m->next, index++)
        if (!used[size_t(index)])
            printf("| %s | %s | - / %d | - / %d | | only lib3ds |\n", file, m->name, int(m->points),
                   int(m->faces));
    // A file with no meshes on either side still gets a row of its own.
    if (meshes.empty() && otherMeshes == 0) printf("| %s | (no meshes) | | | | same |\n", file);
    lib3ds_file_free(other);
    meshListFree(list);
    return same;
}

static const char* const usage =
    "usage: compare_3ds FILE.3ds...\n"
    "       compare_3ds --help | --version\n"
    "Reads each 3DS file with the show's reader and with lib3ds and prints a table of\n"
    "their meshes side by side.\n"
    "Exit status: 0 every file reads the same; 1 a file differs.\n";

int main(int argc, char** argv) {
    if (InfoRequest info = infoRequested(argc, argv)) {
        fputs(infoText(info, "compare_3ds", usage).c_str(), stdout);
        return 0;
    }
    printf(
        "| file | mesh | vertices load3ds / lib3ds | faces load3ds / lib3ds | first, last vertex | "
        "result |\n|---|---|---|---|---|---|\n");
    bool same = true;
    // Every file is compared even after one fails; the status is 1 when any file differs.
    for (int i = 1; i < argc; i++)
        if (!compareFile(argv[i])) same = false;
    return same ? 0 : 1;
}
