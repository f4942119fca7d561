// Reader for 3DS model files: one mesh per triangle-mesh object, holding positions,
// mapping coordinates and triangles exactly as stored. Damaged files are rejected whole.
#pragma once
#include "geometry/mesh.h"

#include <cstddef>
#include <cstdint>

// What parse3ds made of a byte buffer.
enum Load3dsResult {
    load3dsRead,    // a list, possibly empty
    load3dsNotA3ds, // fewer than two bytes, or the first chunk id is not 0x4D4D
    load3dsDamaged, // a length, count or name that does not fit where it stands
};

// Reads the file whole and parses it. Spends one creation-budget unit (site 427) on
// every call, whether or not the file opens. On failure writes "file not found",
// "not a 3ds file" or "damaged 3ds file" to standard error (no line break) and
// returns null. The list holds the meshes in reverse file order.
MeshList* load3ds(const char* fileName);
// The same for a file already in memory (no unit for opening, no "file not found").
MeshList* load3dsFromMemory(const unsigned char* bytes, size_t size);
// The parser under both, silent: *list is set only for load3dsRead. A damaged buffer
// builds nothing, so it spends no budget.
Load3dsResult parse3ds(const unsigned char* bytes, size_t size, MeshList** list);

// Fields of the 6-byte chunk header at `chunk`, which must hold six readable bytes:
// the little-endian 16-bit id, the little-endian 32-bit length (header, data and
// children), and the start of the next sibling (chunk + length).
uint16_t chunkId(const unsigned char* chunk);
uint32_t chunkLength(const unsigned char* chunk);
const unsigned char* chunkNext(const unsigned char* chunk);
