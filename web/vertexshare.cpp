// SPDX-License-Identifier: MIT
// Shared vertex tables for indexed triangles: one vertex per distinct pair of an element
// and the element whose normal it carries, in tables small enough for 16-bit indices.
#include "web/vertexshare.h"

#include <unordered_map>

std::vector<SharedVertices> shareVertices(const std::vector<float>& elements,
                                          const std::vector<uint32_t>& corners, bool flat,
                                          size_t most) {
    std::vector<SharedVertices> tables;
    std::unordered_map<uint64_t, uint16_t> made; // (element, normal's element) to index
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        if (tables.empty() || tables.back().sources.size() + 3 > most) {
            tables.emplace_back();
            made.clear();
        }
        SharedVertices& table = tables.back();
        for (size_t k = 0; k < 3; k++) {
            const uint32_t element = corners[t + k];
            const uint32_t normal = flat ? corners[t + 2] : element;
            const uint64_t key = uint64_t(element) << 32 | normal;
            auto found = made.find(key);
            if (found == made.end()) {
                found = made.emplace(key, uint16_t(table.sources.size())).first;
                const float* v = &elements[size_t(element) * sharedVertexFloats];
                const float* n = &elements[size_t(normal) * sharedVertexFloats + 3];
                table.vertices.insert(table.vertices.end(), v, v + 3);
                table.vertices.insert(table.vertices.end(), n, n + 3);
                table.vertices.insert(table.vertices.end(), v + 6, v + 8);
                table.sources.push_back(element);
            }
            table.indices.push_back(found->second);
        }
    }
    return tables;
}
