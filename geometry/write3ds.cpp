// SPDX-License-Identifier: MIT
// 3DS chunk writer: little-endian headers whose lengths are patched when a chunk is
// closed, and the object layout the reader expects.
#include "geometry/write3ds.h"

#include <cstdio>
#include <cstring>

// Each header is six bytes, a 16-bit id then a 32-bit length, both low byte first. The length
// starts at zero, and the returned offset is what write3dsEnd needs to fill it in. A child must be
// closed before its parent so that the parent's length covers it.
size_t write3dsBegin(std::vector<unsigned char>& out, uint16_t id) {
    size_t chunk = out.size();
    write3dsU16(out, id);
    write3dsU32(out, 0);
    return chunk;
}

// The length counts from the chunk's first header byte to the current end, header included: a
// chunk opened at offset 10 and closed when the vector holds 40 bytes gets 30. Bytes chunk+2 to
// chunk+5 hold that length, low byte first.
void write3dsEnd(std::vector<unsigned char>& out, size_t chunk) {
    uint32_t length = uint32_t(out.size() - chunk);
    for (int i = 0; i < 4; i++)
        out[chunk + 2 + i] = (unsigned char)(length >> (8 * i));
}

void write3dsU16(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back((unsigned char)value);
    out.push_back((unsigned char)(value >> 8));
}

void write3dsU32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(value >> (8 * i)));
}

// memcpy moves the float's own bit pattern into an integer, which is then written low byte first
// like any 32-bit value.
void write3dsFloat(std::vector<unsigned char>& out, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    write3dsU32(out, bits);
}

// The length of strlen plus one takes the terminating zero along. A name with an inner zero byte
// would end early, which is why write3dsObject refuses such names.
void write3dsName(std::vector<unsigned char>& out, const char* name) {
    out.insert(out.end(), name, name + strlen(name) + 1);
}

// A counted list chunk: id, 16-bit count, then count x `perEntry` floats.
static void writeFloatList(std::vector<unsigned char>& out, uint16_t id, const float* values,
                           uint16_t count, size_t perEntry) {
    // A chunk's size is its 6-byte header, a 2-byte count and four bytes per float: two vertices
    // with perEntry 3 give 6 + 2 + 24 = 32.
    size_t chunk = write3dsBegin(out, id);
    write3dsU16(out, count);
    for (size_t i = 0; i < count * perEntry; i++)
        write3dsFloat(out, values[i]);
    write3dsEnd(out, chunk);
}

void write3dsVertices(std::vector<unsigned char>& out, const float* xyz, uint16_t count) {
    writeFloatList(out, 0x4110, xyz, count, 3);
}

void write3dsTexCoords(std::vector<unsigned char>& out, const float* uv, uint16_t count) {
    writeFloatList(out, 0x4140, uv, count, 2);
}

void write3dsFaces(std::vector<unsigned char>& out, const uint16_t* abc, uint16_t count) {
    size_t chunk = write3dsBegin(out, 0x4120);
    write3dsU16(out, count);
    // Each face is four 16-bit values, so 8 bytes: the three corner indices, then a flags word
    // that is always 0.
    for (size_t i = 0; i < count; i++) {
        write3dsU16(out, abc[3 * i]);
        write3dsU16(out, abc[3 * i + 1]);
        write3dsU16(out, abc[3 * i + 2]);
        write3dsU16(out, 0);
    }
    write3dsEnd(out, chunk);
}

// True when the array holds a whole number of `perEntry` entries, at most 65535.
static bool listFits(size_t values, size_t perEntry) {
    return values % perEntry == 0 && values / perEntry <= 65535;
}

bool write3dsObject(std::vector<unsigned char>& out, const Object3ds& object) {
    // Every check runs before anything is appended, so a refused object leaves `out` as it was.
    // For example, 7 vertex floats or 65536 vertices are refused.
    if (!listFits(object.vertices.size(), 3) || !listFits(object.texCoords.size(), 2) ||
        !listFits(object.faces.size(), 3) || object.name.find('\0') != std::string::npos)
        return false;
    size_t chunk = write3dsBegin(out, 0x4000);
    write3dsName(out, object.name.c_str());
    size_t mesh = write3dsBegin(out, 0x4100);
    // After listFits, each count is at most 65535, so these uint16_t casts keep every value.
    write3dsVertices(out, object.vertices.data(), uint16_t(object.vertices.size() / 3));
    // An empty mapping array writes no 0x4140 chunk at all, rather than an empty one.
    if (!object.texCoords.empty())
        write3dsTexCoords(out, object.texCoords.data(), uint16_t(object.texCoords.size() / 2));
    write3dsFaces(out, object.faces.data(), uint16_t(object.faces.size() / 3));
    write3dsEnd(out, mesh);
    write3dsEnd(out, chunk);
    return true;
}

std::vector<unsigned char> write3dsToMemory(const std::vector<Object3ds>& objects) {
    std::vector<unsigned char> out;
    size_t main = write3dsBegin(out, 0x4D4D);
    size_t editor = write3dsBegin(out, 0x3D3D);
    // Objects written before the refused one are thrown away along with everything else, and the
    // result is empty.
    for (const Object3ds& object : objects)
        if (!write3dsObject(out, object)) return {};
    write3dsEnd(out, editor);
    write3dsEnd(out, main);
    return out;
}

bool write3dsFile(const char* path, const std::vector<Object3ds>& objects) {
    std::vector<unsigned char> bytes = write3dsToMemory(objects);
    if (bytes.empty()) return false;
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A failing fclose counts as a failure too, since buffered bytes are only flushed there.
    return fclose(file) == 0 && written;
}
