// SPDX-License-Identifier: MIT
// The browser's shared vertex tables: drawn through their indices they give exactly the
// triangles of three vertices each that the lists drew before, with fewer vertices.
#include "web/vertexshare.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

namespace {

using Vertex = std::array<float, sharedVertexFloats>;

// `count` elements, every float of each distinct.
std::vector<float> makeElements(int count) {
    std::vector<float> elements;
    for (int e = 0; e < count; e++)
        for (int f = 0; f < sharedVertexFloats; f++)
            elements.push_back(float(e * 100 + f));
    return elements;
}

Vertex elementVertex(const std::vector<float>& elements, uint32_t element, uint32_t normal) {
    Vertex v;
    for (int f = 0; f < sharedVertexFloats; f++) {
        const uint32_t from = (f >= 3 && f < 6) ? normal : element;
        v[size_t(f)] = elements[size_t(from) * sharedVertexFloats + size_t(f)];
    }
    return v;
}

// Every corner as the tables draw it, in order.
std::vector<Vertex> drawnCorners(const std::vector<SharedVertices>& tables) {
    std::vector<Vertex> corners;
    for (const SharedVertices& table : tables)
        for (uint16_t index : table.indices) {
            Vertex v;
            for (int f = 0; f < sharedVertexFloats; f++)
                v[size_t(f)] = table.vertices[size_t(index) * sharedVertexFloats + size_t(f)];
            corners.push_back(v);
        }
    return corners;
}

// The same corners expanded one by one: the element's data, under `flat` with the
// normal of the triangle's last corner.
std::vector<Vertex> expandedCorners(const std::vector<float>& elements,
                                    const std::vector<uint32_t>& corners, bool flat) {
    std::vector<Vertex> expanded;
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        for (size_t k = 0; k < 3; k++)
            expanded.push_back(
                elementVertex(elements, corners[t + k], flat ? corners[t + 2] : corners[t + k]));
    return expanded;
}

size_t vertexCount(const std::vector<SharedVertices>& tables) {
    size_t count = 0;
    for (const SharedVertices& table : tables)
        count += table.sources.size();
    return count;
}

// A strip of quads over a grid 5 elements wide, two triangles each: inner elements are
// corners of up to six triangles.
std::vector<uint32_t> gridCorners() {
    std::vector<uint32_t> corners;
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t column = 0; column < 4; column++) {
            const uint32_t a = row * 5 + column, b = a + 1, c = a + 5, d = a + 6;
            corners.insert(corners.end(), {a, b, d, a, d, c});
        }
    return corners;
}

} // namespace

TEST(VertexShare, DrawsTheExpandedTrianglesWithEachDistinctVertexOnce) {
    const std::vector<float> elements = makeElements(20);
    const std::vector<uint32_t> corners = gridCorners();
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "smooth");
        const std::vector<SharedVertices> tables = shareVertices(elements, corners, flat);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(drawnCorners(tables), expandedCorners(elements, corners, flat));
        // Distinct (element, normal's element) pairs: one vertex each.
        std::set<std::pair<uint32_t, uint32_t>> pairs;
        for (size_t t = 0; t < corners.size(); t += 3)
            for (size_t k = 0; k < 3; k++)
                pairs.insert({corners[t + k], flat ? corners[t + 2] : corners[t + k]});
        EXPECT_EQ(vertexCount(tables), pairs.size());
        EXPECT_LT(vertexCount(tables), corners.size());
        for (size_t v = 0; v < tables[0].sources.size(); v++)
            EXPECT_EQ(tables[0].vertices[v * sharedVertexFloats],
                      elements[tables[0].sources[v] * sharedVertexFloats]);
    }
    // Smooth: one vertex per element the grid uses (all 20).
    EXPECT_EQ(vertexCount(shareVertices(elements, corners, false)), 20u);
}

TEST(VertexShare, SplitsIntoTablesOfAtMostTheLimitKeepingTheOrder) {
    const std::vector<float> elements = makeElements(20);
    const std::vector<uint32_t> corners = gridCorners();
    for (size_t most : {3u, 4u, 7u, 10u}) {
        for (bool flat : {false, true}) {
            SCOPED_TRACE(testing::Message() << "most " << most << (flat ? " flat" : " smooth"));
            const std::vector<SharedVertices> tables = shareVertices(elements, corners, flat, most);
            EXPECT_GT(tables.size(), 1u);
            for (const SharedVertices& table : tables) {
                EXPECT_LE(table.sources.size(), most);
                EXPECT_EQ(table.vertices.size(), table.sources.size() * sharedVertexFloats);
                EXPECT_EQ(table.indices.size() % 3, 0u);
                for (uint16_t index : table.indices)
                    EXPECT_LT(index, table.sources.size());
            }
            EXPECT_EQ(drawnCorners(tables), expandedCorners(elements, corners, flat));
        }
    }
}

TEST(VertexShare, AnIncompleteTriangleOrNoneDrawsNothing) {
    const std::vector<float> elements = makeElements(4);
    EXPECT_TRUE(shareVertices(elements, {}, false).empty());
    EXPECT_TRUE(shareVertices(elements, {0, 1}, true).empty());
    const std::vector<SharedVertices> tables = shareVertices(elements, {0, 1, 2, 3, 0}, false);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].indices, (std::vector<uint16_t>{0, 1, 2}));
}
