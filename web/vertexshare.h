// SPDX-License-Identifier: MIT
// Indexed triangles over tables of shared vertices, for the browser's display lists: the
// vertex stage then transforms and lights each vertex once for every triangle that uses it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Floats per vertex: position xyz, normal xyz, texture st.
constexpr int sharedVertexFloats = 8;
// Most vertices in one table: its indices fit 16 bits, all WebGL 1 offers without an
// extension.
constexpr size_t sharedTableMost = 65535;

// Triangles drawn from one table.
struct SharedVertices {
    std::vector<float> vertices;   // sharedVertexFloats each
    std::vector<uint32_t> sources; // each vertex's element, whose position and st it has
    std::vector<uint16_t> indices; // three a triangle, in the order given
};

// The tables drawing `corners` (element numbers, three a triangle; a last incomplete
// triangle is left out) over `elements` (sharedVertexFloats each). A vertex is its
// corner's element, with the element's own normal or, under `flat`, the normal of its
// triangle's last corner; two corners share a vertex only when both are the same pair.
// The triangles keep their order; a table holds at most `most` vertices (3 or more).
std::vector<SharedVertices> shareVertices(const std::vector<float>& elements,
                                          const std::vector<uint32_t>& corners, bool flat,
                                          size_t most = sharedTableMost);
