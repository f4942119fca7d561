// SPDX-License-Identifier: MIT
// Writer for the 3DS subset the reader takes: main, editor, named objects with one
// triangle mesh each (vertices, mapping coordinates, faces). For fixtures and model tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One named object. Counts of vertices, mapping coordinates and faces each stay at or
// below 65535; indices in faces are not checked against the vertices.
struct Object3ds {
    std::string name;
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<float> texCoords; // u, v per entry; empty: no mapping chunk
    std::vector<uint16_t> faces;  // a, b, c per face
};

// A whole file: 0x4D4D holding one 0x3D3D holding the objects in order. Empty when an
// object cannot be written (a count above 65535 or an array not a whole number of
// entries).
std::vector<unsigned char> write3dsToMemory(const std::vector<Object3ds>& objects);
// The same into a file; false when it cannot be made or written.
bool write3dsFile(const char* path, const std::vector<Object3ds>& objects);

// Building blocks for hand-made chunk trees. write3dsBegin appends a header with a
// zero length and returns its offset; write3dsEnd sets that chunk's length to run to
// the current end of `out`.
size_t write3dsBegin(std::vector<unsigned char>& out, uint16_t id);
void write3dsEnd(std::vector<unsigned char>& out, size_t chunk);
void write3dsU16(std::vector<unsigned char>& out, uint16_t value);
void write3dsU32(std::vector<unsigned char>& out, uint32_t value);
void write3dsFloat(std::vector<unsigned char>& out, float value);
// The bytes of `name` and its zero byte.
void write3dsName(std::vector<unsigned char>& out, const char* name);
// Whole 0x4110, 0x4140 and 0x4120 chunks (faces with flags 0).
void write3dsVertices(std::vector<unsigned char>& out, const float* xyz, uint16_t count);
void write3dsTexCoords(std::vector<unsigned char>& out, const float* uv, uint16_t count);
void write3dsFaces(std::vector<unsigned char>& out, const uint16_t* abc, uint16_t count);
// A whole 0x4000 chunk with its 0x4100 child (vertices, mapping, faces in this order).
// False, with nothing appended, when the object cannot be written.
bool write3dsObject(std::vector<unsigned char>& out, const Object3ds& object);
