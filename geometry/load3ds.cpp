// SPDX-License-Identifier: MIT
// 3DS files: regular files only, size and header checked before the whole is read; a first
// pass checks every header, count and name, and only an intact file is walked to build.
#include "geometry/load3ds.h"

#include "core/render.h"
#include "core/state.h"
#include "platform/inputfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const int loadSite = 427;

static const uint16_t mainChunk = 0x4D4D;
static const uint16_t editorChunk = 0x3D3D;
static const uint16_t objectChunk = 0x4000;
static const uint16_t triangleMeshChunk = 0x4100;
static const uint16_t vertexListChunk = 0x4110;
static const uint16_t mappingChunk = 0x4140;
static const uint16_t faceListChunk = 0x4120;

static const size_t headerSize = 6;

static uint16_t readU16(const unsigned char* at) {
    return uint16_t(at[0] | at[1] << 8);
}

static uint32_t readU32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

static float readFloat(const unsigned char* at) {
    uint32_t bits = readU32(at);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t chunkId(const unsigned char* chunk) {
    return readU16(chunk);
}

uint32_t chunkLength(const unsigned char* chunk) {
    return readU32(chunk + 2);
}

const unsigned char* chunkNext(const unsigned char* chunk) {
    return chunk + chunkLength(chunk);
}

// True when a whole chunk of at least a header starts at `at` and ends by `end`.
static bool chunkFits(const unsigned char* at, const unsigned char* end) {
    if (size_t(end - at) < headerSize) return false;
    uint32_t length = chunkLength(at);
    return length >= headerSize && length <= size_t(end - at);
}

// A counted list (vertices, mapping coordinates, faces): the 16-bit count at offset 6
// and `count` entries of `entrySize` bytes from offset 8, all inside the chunk.
static bool countedListFits(const unsigned char* chunk, size_t entrySize, uint16_t* count) {
    size_t length = chunkLength(chunk);
    if (length < headerSize + 2) return false;
    *count = readU16(chunk + headerSize);
    return *count * entrySize <= length - headerSize - 2;
}

// The growth of one mesh's arrays as meshReserve performs it, followed through the
// setter calls the build makes: both sides keep count == capacity, and a side that
// grows takes the larger of the wish and 3/2 of its old capacity.
struct Growth {
    int64_t vertices;
    int64_t triangles;
    int units;
};

static int64_t grown(int64_t capacity, int64_t wanted) {
    int64_t oneAndHalf = capacity * 3 / 2;
    return wanted > oneAndHalf ? wanted : oneAndHalf;
}

// A list of n vertices or mapping coordinates, set from the last down.
static void growVertexList(Growth* growth, int64_t n) {
    if (n == 0 || n - 1 < growth->vertices) return;
    growth->units++;
    growth->vertices = grown(growth->vertices, n);
}

// Face i naming vertex indices up to k, set from the last face down.
static void growFace(Growth* growth, int64_t i, int64_t k) {
    if (i < growth->triangles && k < growth->vertices) return;
    growth->units++;
    if (k + 1 > growth->vertices) growth->vertices = grown(growth->vertices, k + 1);
    if (i + 1 > growth->triangles) growth->triangles = grown(growth->triangles, i + 1);
}

// The children of one 0x4100 chunk, [begin, end). With a mesh the lists are stored,
// each filled from its last entry down so that every array is sized once; without
// one, `growth` follows the budget units that storing them will spend.
static bool readTriangleMesh(const unsigned char* begin, const unsigned char* end, Mesh* mesh,
                             Growth* growth) {
    for (const unsigned char* at = begin; at < end; at = chunkNext(at)) {
        if (!chunkFits(at, end)) return false;
        uint16_t id = chunkId(at);
        if (id != vertexListChunk && id != mappingChunk && id != faceListChunk) continue;
        size_t entrySize = id == vertexListChunk ? 12 : 8;
        uint16_t count;
        if (!countedListFits(at, entrySize, &count)) return false;
        const unsigned char* entries = at + headerSize + 2;
        if (!mesh) {
            if (id != faceListChunk) {
                growVertexList(growth, count);
                continue;
            }
            for (int i = count - 1; i >= 0; i--) {
                const unsigned char* entry = entries + size_t(i) * entrySize;
                uint16_t k = readU16(entry);
                if (readU16(entry + 2) > k) k = readU16(entry + 2);
                if (readU16(entry + 4) > k) k = readU16(entry + 4);
                growFace(growth, i, k);
            }
            continue;
        }
        for (int i = count - 1; i >= 0; i--) {
            const unsigned char* entry = entries + size_t(i) * entrySize;
            bool stored;
            if (id == vertexListChunk)
                stored = meshSetVertex(mesh, i, readFloat(entry), readFloat(entry + 4),
                                       readFloat(entry + 8));
            else if (id == mappingChunk)
                stored = meshSetTexCoord(mesh, i, readFloat(entry), readFloat(entry + 4));
            else
                stored = meshSetTriangle(mesh, i, readU16(entry), readU16(entry + 2),
                                         readU16(entry + 4));
            if (!stored) return false;
        }
    }
    return true;
}

// One 0x4000 chunk: its zero-terminated name, then children up to its end, of which the
// first 0x4100 becomes a mesh at the front of `list` (when there is a list; otherwise
// it is counted in `scan`).
static bool readObject(const unsigned char* object, MeshList* list, Scan3ds* scan) {
    const unsigned char* end = chunkNext(object);
    const unsigned char* name = object + headerSize;
    const unsigned char* zero =
        static_cast<const unsigned char*>(memchr(name, 0, size_t(end - name)));
    if (!zero) return false;
    const char* text = reinterpret_cast<const char*>(name);
    if (strcmp(text, "bed") == 0 || strcmp(text, "Grid") == 0) return true;
    for (const unsigned char* at = zero + 1; at < end; at = chunkNext(at)) {
        if (!chunkFits(at, end)) return false;
        if (chunkId(at) != triangleMeshChunk) continue;
        Mesh* mesh = list ? newMesh() : nullptr;
        if (list && !mesh) return false;
        Growth growth = {0, 0, 0};
        if (!readTriangleMesh(at + headerSize, chunkNext(at), mesh, &growth)) {
            meshFree(mesh);
            return false;
        }
        if (mesh && !meshListAdd(list, mesh)) return false;
        if (scan) {
            scan->meshes++;
            scan->reserveUnits += growth.units;
        }
        return true;
    }
    return true;
}

// Walks the main chunk of an intact-looking file down to the objects of its first
// editor chunk. Without a list it only checks and fills `scan`; false means damaged.
static bool walkFile(const unsigned char* bytes, size_t size, MeshList* list, Scan3ds* scan) {
    if (!chunkFits(bytes, bytes + size)) return false;
    const unsigned char* end = chunkNext(bytes);
    for (const unsigned char* at = bytes + headerSize; at < end; at = chunkNext(at)) {
        if (!chunkFits(at, end)) return false;
        if (chunkId(at) != editorChunk) continue;
        const unsigned char* editorEnd = chunkNext(at);
        for (const unsigned char* child = at + headerSize; child < editorEnd;
             child = chunkNext(child)) {
            if (!chunkFits(child, editorEnd)) return false;
            if (chunkId(child) == objectChunk && !readObject(child, list, scan)) return false;
        }
        return true;
    }
    return true;
}

Load3dsResult scan3ds(const unsigned char* bytes, size_t size, Scan3ds* scan) {
    *scan = Scan3ds{0, 0};
    if (size < 2 || chunkId(bytes) != mainChunk) return load3dsNotA3ds;
    if (!walkFile(bytes, size, nullptr, scan)) {
        *scan = Scan3ds{0, 0};
        return load3dsDamaged;
    }
    return load3dsRead;
}

Load3dsResult parse3ds(const unsigned char* bytes, size_t size, MeshList** list) {
    Scan3ds scan;
    Load3dsResult result = scan3ds(bytes, size, &scan);
    if (result != load3dsRead) return result;
    // The scan passed, so building fails only when memory or the budget runs out.
    MeshList* built = newMeshList();
    if (!built || !walkFile(bytes, size, built, nullptr)) {
        meshListFree(built);
        return load3dsNotBuilt;
    }
    *list = built;
    return load3dsRead;
}

Load3dsResult check3dsHeader(const unsigned char* head, size_t count, int64_t fileSize) {
    if (count < 2 || chunkId(head) != mainChunk) return load3dsNotA3ds;
    if (count >= headerSize && int64_t(chunkLength(head)) > fileSize) return load3dsDamaged;
    return load3dsRead;
}

// Reads up to `count` bytes at `offset`; the number read, or -1 with errno set.
static int64_t readAt(int fd, unsigned char* into, size_t count, int64_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, into + done, count - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

// The checks and reads of read3ds after the file is open.
static Load3dsFile readOpenFile(int fd, int64_t size, int unitLimit) {
    Load3dsFile file = {load3dsRead, nullptr, 0, size, {0, 0}};
    auto fail = [&file](Load3dsResult result, int error = 0) {
        file.result = result;
        file.error = error;
        return file;
    };
    if (size > max3dsFileSize) return fail(load3dsTooLarge);
    unsigned char head[headerSize];
    int64_t got = readAt(fd, head, headerSize, 0);
    if (got < 0) return fail(load3dsUnreadable, errno);
    Load3dsResult verdict = check3dsHeader(head, size_t(got), size);
    if (verdict != load3dsRead) return fail(verdict);
    // The size was checked, so this is bounded; a file that shrank since is read as far
    // as it goes, one that grew only up to the size it had.
    unsigned char* bytes = static_cast<unsigned char*>(malloc(size_t(size) + 1));
    if (!bytes) {
        showFail(false, "out of memory\n");
        return fail(load3dsNotBuilt);
    }
    got = readAt(fd, bytes, size_t(size), 0);
    if (got < 0) {
        int error = errno;
        free(bytes);
        return fail(load3dsUnreadable, error);
    }
    file.result = scan3ds(bytes, size_t(got), &file.scan);
    if (file.result == load3dsRead && file.scan.meshes + file.scan.reserveUnits > unitLimit)
        file.result = load3dsOverBudget;
    if (file.result == load3dsRead) file.result = parse3ds(bytes, size_t(got), &file.list);
    free(bytes);
    return file;
}

Load3dsFile read3ds(const char* fileName, int unitLimit) {
    InputFile input = openInputFile(fileName);
    if (!realityCheck(loadSite)) {
        if (input.status == inputFileOpen) close(input.fd);
        return Load3dsFile{load3dsNotBuilt, nullptr, 0, 0, {0, 0}};
    }
    switch (input.status) {
    case inputFileMissing:
        return Load3dsFile{load3dsMissing, nullptr, 0, 0, {0, 0}};
    case inputFileNotRegular:
        return Load3dsFile{load3dsNotRegular, nullptr, 0, 0, {0, 0}};
    case inputFileUnreadable:
        return Load3dsFile{load3dsUnreadable, nullptr, input.error, 0, {0, 0}};
    case inputFileOpen:
        break;
    }
    Load3dsFile file = readOpenFile(input.fd, input.size, unitLimit);
    close(input.fd);
    return file;
}

std::string load3dsMessage(const Load3dsFile& file) {
    switch (file.result) {
    case load3dsRead:
        return "";
    case load3dsNotA3ds:
        return "not a 3ds file";
    case load3dsDamaged:
        return "damaged 3ds file";
    case load3dsMissing:
        return "file not found";
    case load3dsNotRegular:
        return "not a regular file";
    case load3dsUnreadable:
        return std::string("cannot read file (") + strerror(file.error) + ")";
    case load3dsTooLarge:
        return "file too large (" + std::to_string(file.size) + " bytes)";
    case load3dsOverBudget:
        return "too many meshes (" + std::to_string(file.scan.meshes) + ")";
    case load3dsNotBuilt:
        return "not built";
    }
    return "";
}
