// 3DS chunk-tree walk over a file held in memory. A first pass checks every header,
// count and name the reader looks at; only an intact file is walked again to build.
#include "geometry/load3ds.h"

#include "core/render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The children of one 0x4100 chunk, [begin, end). With a mesh the lists are stored,
// each filled from its last entry down so that every array is sized once.
static bool readTriangleMesh(const unsigned char* begin, const unsigned char* end, Mesh* mesh) {
    for (const unsigned char* at = begin; at < end; at = chunkNext(at)) {
        if (!chunkFits(at, end)) return false;
        uint16_t id = chunkId(at);
        if (id != vertexListChunk && id != mappingChunk && id != faceListChunk) continue;
        size_t entrySize = id == vertexListChunk ? 12 : 8;
        uint16_t count;
        if (!countedListFits(at, entrySize, &count)) return false;
        if (!mesh) continue;
        const unsigned char* entries = at + headerSize + 2;
        for (int i = count - 1; i >= 0; i--) {
            const unsigned char* entry = entries + size_t(i) * entrySize;
            if (id == vertexListChunk)
                meshSetVertex(mesh, i, readFloat(entry), readFloat(entry + 4),
                              readFloat(entry + 8));
            else if (id == mappingChunk)
                meshSetTexCoord(mesh, i, readFloat(entry), readFloat(entry + 4));
            else
                meshSetTriangle(mesh, i, readU16(entry), readU16(entry + 2), readU16(entry + 4));
        }
    }
    return true;
}

// One 0x4000 chunk: its zero-terminated name, then children up to its end, of which the
// first 0x4100 becomes a mesh at the front of `list` (when there is a list).
static bool readObject(const unsigned char* object, MeshList* list) {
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
        if (!readTriangleMesh(at + headerSize, chunkNext(at), mesh)) {
            meshFree(mesh);
            return false;
        }
        if (mesh) meshListAdd(list, mesh);
        return true;
    }
    return true;
}

// Walks the main chunk of an intact-looking file down to the objects of its first
// editor chunk. Without a list it only checks; false means damaged.
static bool walkFile(const unsigned char* bytes, size_t size, MeshList* list) {
    if (!chunkFits(bytes, bytes + size)) return false;
    const unsigned char* end = chunkNext(bytes);
    for (const unsigned char* at = bytes + headerSize; at < end; at = chunkNext(at)) {
        if (!chunkFits(at, end)) return false;
        if (chunkId(at) != editorChunk) continue;
        const unsigned char* editorEnd = chunkNext(at);
        for (const unsigned char* child = at + headerSize; child < editorEnd;
             child = chunkNext(child)) {
            if (!chunkFits(child, editorEnd)) return false;
            if (chunkId(child) == objectChunk && !readObject(child, list)) return false;
        }
        return true;
    }
    return true;
}

Load3dsResult parse3ds(const unsigned char* bytes, size_t size, MeshList** list) {
    if (size < 2 || chunkId(bytes) != mainChunk) return load3dsNotA3ds;
    if (!walkFile(bytes, size, nullptr)) return load3dsDamaged;
    MeshList* result = newMeshList();
    walkFile(bytes, size, result);
    *list = result;
    return load3dsRead;
}

MeshList* load3dsFromMemory(const unsigned char* bytes, size_t size) {
    MeshList* list = nullptr;
    switch (parse3ds(bytes, size, &list)) {
    case load3dsRead:
        return list;
    case load3dsNotA3ds:
        fputs("not a 3ds file", stderr);
        return nullptr;
    case load3dsDamaged:
        fputs("damaged 3ds file", stderr);
        return nullptr;
    }
    return nullptr;
}

// Reads the open file to its end (a directory or a device reads as empty).
static unsigned char* readWhole(FILE* file, size_t* size) {
    size_t capacity = 1 << 16;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(capacity));
    *size = 0;
    while (buffer) {
        *size += fread(buffer + *size, 1, capacity - *size, file);
        if (*size < capacity) break;
        capacity *= 2;
        unsigned char* grown = static_cast<unsigned char*>(realloc(buffer, capacity));
        if (!grown) free(buffer);
        buffer = grown;
    }
    if (!buffer) {
        fputs("out of memory\n", stderr);
        exit(1);
    }
    return buffer;
}

MeshList* load3ds(const char* fileName) {
    FILE* file = fopen(fileName, "rb");
    realityCheck(loadSite);
    if (!file) {
        fputs("file not found", stderr);
        return nullptr;
    }
    size_t size;
    unsigned char* bytes = readWhole(file, &size);
    fclose(file);
    MeshList* list = load3dsFromMemory(bytes, size);
    free(bytes);
    return list;
}
