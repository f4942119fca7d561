// SPDX-License-Identifier: MIT
// Reader for 3DS model files: one mesh per triangle-mesh object, holding positions,
// mapping coordinates and triangles exactly as stored. Damaged files are rejected whole.
#pragma once
#include "geometry/mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the reader made of a file or a byte buffer.
enum Load3dsResult {
    load3dsRead,       // a list, possibly empty
    load3dsNotA3ds,    // fewer than two bytes, or the first chunk id is not 0x4D4D
    load3dsDamaged,    // a length, count or name that does not fit where it stands
    load3dsMissing,    // no file of that name
    load3dsNotRegular, // a directory, FIFO, device or socket: never read
    load3dsUnreadable, // the file exists but cannot be opened or read (see error)
    load3dsTooLarge,   // larger than max3dsFileSize: never read past its size
    load3dsOverBudget, // intact, but building it would pass the caller's unit limit
    load3dsNotBuilt,   // memory or the creation budget ran out (the run fails, core/state)
};

// The largest model file read. A 3DS mesh holds at most 65,535 vertices (16-bit
// counts), about 2.3 MB with its faces and mapping; the show's models are kilobytes.
const int64_t max3dsFileSize = int64_t(64) << 20;

// What the checking pass finds in an intact buffer before anything is built.
struct Scan3ds {
    int meshes;       // meshes the buffer gives (one per 0x4100 chunk read)
    int reserveUnits; // creation-budget units building them spends (site 129), exactly
};

// The outcome of read3ds.
struct Load3dsFile {
    Load3dsResult result;
    MeshList* list; // set only for load3dsRead; the caller owns it
    int error;      // errno for load3dsUnreadable, else 0
    int64_t size;   // the file's size in bytes once it is open, else 0
    Scan3ds scan;   // for load3dsRead and load3dsOverBudget
};

// The file path of the reader, silent. Opens only a regular file, without blocking;
// spends one creation-budget unit (site 427) right after the attempt to open, whether
// or not it opened; refuses a file over max3dsFileSize; reads the 6-byte header first
// and refuses a file whose first chunk is not 0x4D4D or whose main chunk is longer than
// the file, before the rest is read; then reads the file whole and checks it. When
// building the meshes and one display list for each (scan.meshes + scan.reserveUnits)
// would take more than `unitLimit` units, nothing is built: load3dsOverBudget.
Load3dsFile read3ds(const char* fileName, int unitLimit);
// The message for a failed read3ds, without a line break: "file not found", "not a
// regular file", "cannot read file (<the system's reason>)", "file too large (<n>
// bytes)", "not a 3ds file", "damaged 3ds file"; empty for load3dsRead.
std::string load3dsMessage(const Load3dsFile& file);

// The parser of read3ds for a buffer already in memory, silent: *list is set only for load3dsRead.
// A damaged buffer builds nothing, so it spends no budget.
Load3dsResult parse3ds(const unsigned char* bytes, size_t size, MeshList** list);
// The checking pass alone: load3dsRead with *scan filled for an intact buffer.
Load3dsResult scan3ds(const unsigned char* bytes, size_t size, Scan3ds* scan);
// What the header decides before the rest of a file of `fileSize` bytes is read, from
// its first `count` bytes (at most 6 are looked at): load3dsNotA3ds, load3dsDamaged
// (a main chunk longer than the file) or load3dsRead (read on).
Load3dsResult check3dsHeader(const unsigned char* head, size_t count, int64_t fileSize);

// Fields of the 6-byte chunk header at `chunk`, which must hold six readable bytes:
// the little-endian 16-bit id, the little-endian 32-bit length (header, data and
// children), and the start of the next sibling (chunk + length).
uint16_t chunkId(const unsigned char* chunk);
uint32_t chunkLength(const unsigned char* chunk);
const unsigned char* chunkNext(const unsigned char* chunk);
