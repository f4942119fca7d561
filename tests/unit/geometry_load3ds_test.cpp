// SPDX-License-Identifier: MIT
// The 3DS reader on fixtures built in code: what is read and what is passed over, list
// order, chunk order, budget units, damaged files and every kind of file in their place.
#include "core/state.h"
#include "core/render.h"
#include "geometry/load3ds.h"
#include "geometry/write3ds.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Concatenates the byte vectors in the order given; an empty list gives an empty vector. Used both
// for chunk contents and to glue stray bytes onto a fixture.
Bytes join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The header offset from write3dsBegin is handed to write3dsEnd only after the content is
// appended, so the stored length can span all of it. The walk in find and the damage cases treat a
// length as covering the 6-byte header too, so a chunk with no parts is a bare header of length 6.
Bytes chunk(uint16_t id, const std::vector<Bytes>& parts = {}) {
    Bytes out;
    size_t at = write3dsBegin(out, id);
    Bytes content = join(parts);
    out.insert(out.end(), content.begin(), content.end());
    write3dsEnd(out, at);
    return out;
}

// Object names are read up to a zero byte: find skips strlen + 1 bytes, and a name without its
// zero byte counts as damage.
Bytes text(const char* name) {
    Bytes out;
    write3dsName(out, name);
    return out;
}

Bytes u16(uint16_t value) {
    Bytes out;
    write3dsU16(out, value);
    return out;
}

// The count is xyz.size() / 3, truncated and narrowed to 16 bits, so vertexList({}) writes a list
// with count 0.
Bytes vertexList(const std::vector<float>& xyz) {
    Bytes out;
    write3dsVertices(out, xyz.data(), uint16_t(xyz.size() / 3));
    return out;
}

// Two floats per mapping pair, so the count is uv.size() / 2.
Bytes mappingList(const std::vector<float>& uv) {
    Bytes out;
    write3dsTexCoords(out, uv.data(), uint16_t(uv.size() / 2));
    return out;
}

// Three indices per face; the indices are written as given and are not checked against any vertex
// list.
Bytes faceList(const std::vector<uint16_t>& abc) {
    Bytes out;
    write3dsFaces(out, abc.data(), uint16_t(abc.size() / 3));
    return out;
}

// An object chunk is its name followed by the children, which is why the object's own chunks start
// after the name's zero byte.
Bytes object(const char* name, const std::vector<Bytes>& children) {
    std::vector<Bytes> parts = {text(name)};
    parts.insert(parts.end(), children.begin(), children.end());
    return chunk(0x4000, parts);
}

// Wraps the children in an editor chunk inside a main chunk, with no version chunk; the editor
// therefore starts at offset 6 and its first child at offset 12, offsets the damage cases patch
// directly.
Bytes file(const std::vector<Bytes>& editorChildren) {
    return chunk(0x4D4D, {chunk(0x3D3D, editorChildren)});
}

// A small triangle mesh whose first vertex x is `tag`, to tell meshes apart.
Bytes triangleMesh(float tag = 0) {
    // Three vertices, three mapping pairs and one face. Reading it spends 2 units, so three such
    // meshes take 500 down to 494.
    return chunk(0x4100, {vertexList({tag, 0, 0, 1, 0, 0, 0, 1, 0}),
                          mappingList({0, 0, 1, 0, 0, 1}), faceList({0, 1, 2})});
}

// Writes the low byte first, matching the little-endian count fields that the damage cases
// overwrite at chunk offset + 6.
void setU16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = (unsigned char)value;
    bytes[at + 1] = (unsigned char)(value >> 8);
}

// Overwrites the 4-byte little-endian length that follows the 2-byte id, so a damaged length can
// be forged without rebuilding the fixture.
void setLength(Bytes& bytes, size_t chunkAt, uint32_t length) {
    for (int i = 0; i < 4; i++)
        bytes[chunkAt + 2 + i] = (unsigned char)(length >> (8 * i));
}

uint32_t lengthAt(const Bytes& bytes, size_t chunkAt) {
    return chunkLength(&bytes[chunkAt]);
}

// Offset of the nth chunk with `id` in a well-formed fixture, found by walking the
// containers the reader knows (objects are entered past their names).
size_t find(const Bytes& bytes, uint16_t id, int nth = 0) {
    // A work list of byte ranges to walk. It is indexed rather than iterated, because push_back
    // below can reallocate the vector during the loop. Ranges are visited container by container,
    // so with two objects the second mesh's vertex chunk is the one found with nth = 1.
    std::vector<std::pair<size_t, size_t>> spans = {{0, bytes.size()}};
    for (size_t s = 0; s < spans.size(); s++) {
        // The loop needs a whole 6-byte header before it reads one, and it steps by each chunk's
        // own length.
        for (size_t at = spans[s].first; at + 6 <= spans[s].second; at += lengthAt(bytes, at)) {
            uint16_t here = chunkId(&bytes[at]);
            // The post-decrement counts down on every match, so the nth match found is returned.
            if (here == id && nth-- == 0) return at;
            // A length under 6 would step back into the header, or not move at all when it is 0,
            // so the walk of this range stops.
            if (lengthAt(bytes, at) < 6) break;
            size_t end = at + lengthAt(bytes, at);
            // Main, editor and mesh chunks hold their children right after the header.
            if (here == 0x4D4D || here == 0x3D3D || here == 0x4100) spans.push_back({at + 6, end});
            if (here == 0x4000)
                spans.push_back({at + 6 + strlen((const char*)&bytes[at + 6]) + 1, end});
        }
    }
    // A non-fatal failure is used because ASSERT_* can only be used in functions that return void.
    // The 0 returned points at the main header.
    ADD_FAILURE() << "no chunk " << std::hex << id;
    return 0;
}

// Frees a parsed list through meshListFree when the owning pointer goes away, including when an
// assertion leaves a test early.
struct ListDeleter {
    void operator()(MeshList* list) const { meshListFree(list); }
};
using ListPtr = std::unique_ptr<MeshList, ListDeleter>;

// Parses a fixture that must be read, spending budget from a fresh 500; the checking
// pass must have predicted the meshes and the units their arrays spend.
ListPtr read(const Bytes& bytes) {
    // Starts both fields at -1, so a scan that leaves them unset cannot match the counts compared
    // below.
    Scan3ds scan = {-1, -1};
    EXPECT_EQ(scan3ds(bytes.data(), bytes.size(), &scan), load3dsRead);
    // The budget is set after the scan, so the difference checked below counts only what parse3ds
    // spends.
    showState.creationBudget = 500;
    MeshList* list = nullptr;
    EXPECT_EQ(parse3ds(bytes.data(), bytes.size(), &list), load3dsRead);
    EXPECT_NE(list, nullptr);
    // The units the scan predicted must equal the units parse3ds actually spent.
    EXPECT_EQ(500 - showState.creationBudget, scan.reserveUnits);
    EXPECT_EQ(meshListSize(list), scan.meshes);
    // The list is returned even when the expectations failed; it may be null, which meshesOf
    // treats as empty.
    return ListPtr(list);
}

// Follows next links from first and collects the meshes in list order.
std::vector<Mesh*> meshesOf(const ListPtr& list) {
    std::vector<Mesh*> meshes;
    if (list)
        for (MeshNode* node = list->first; node; node = node->next)
            meshes.push_back(node->mesh);
    return meshes;
}

// Extreme and negative values and repeated face indices are kept as stored; the highest index is
// 1, which matches the two vertices.
TEST(Load3ds, ReadsPositionsMappingAndTrianglesAsStored) {
    Bytes bytes = file({object("thing", {chunk(0x4100, {vertexList({-1.5f, 2e6f, 0.125f, 3, 4, 5}),
                                                        mappingList({0.25f, -7, 9, 0.5f}),
                                                        faceList({1, 0, 1, 0, 0, 1})})})});
    ListPtr list = read(bytes);
    EXPECT_EQ(showState.creationBudget, 498); // vertices once, triangles once
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 1u);
    const Mesh* mesh = meshes[0];
    EXPECT_EQ(mesh->vertexCount, 2);
    // The capacity equals the count, so when the lists come vertices, mapping, faces, no extra
    // room is allocated.
    EXPECT_EQ(mesh->vertexCapacity, 2);
    EXPECT_EQ(mesh->triangleCount, 2);
    EXPECT_EQ(mesh->triangleCapacity, 2);
    // Each stored position becomes a four-component vertex with w set to 1.
    const float vertices[] = {-1.5f, 2e6f, 0.125f, 1, 3, 4, 5, 1};
    EXPECT_EQ(memcmp(mesh->vertices, vertices, sizeof vertices), 0);
    const float texCoords[] = {0.25f, -7, 9, 0.5f};
    EXPECT_EQ(memcmp(mesh->texCoords, texCoords, sizeof texCoords), 0);
    // The 16-bit face indices are widened to 32-bit ints.
    const int32_t triangles[] = {1, 0, 1, 0, 0, 1};
    EXPECT_EQ(memcmp(mesh->triangles, triangles, sizeof triangles), 0);
    // A fresh mesh is marked dirty and has no display list yet.
    EXPECT_EQ(mesh->dirty, 1);
    EXPECT_EQ(mesh->displayList, 0u);
}

// Meshes A, B and C are tagged 1, 2 and 3. The list holds them as C, B, A, and each mesh costs 2
// units, so 500 ends at 494.
TEST(Load3ds, MeshesComeInReverseFileOrder) {
    ListPtr list = read(file({object("A", {triangleMesh(1)}), object("B", {triangleMesh(2)}),
                              object("C", {triangleMesh(3)})}));
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0]->vertices[0].x, 3);
    EXPECT_EQ(meshes[1]->vertices[0].x, 2);
    EXPECT_EQ(meshes[2]->vertices[0].x, 1);
    EXPECT_EQ(showState.creationBudget, 494);
}

TEST(Load3ds, ChildOrderOfAMeshDoesNotMatter) {
    // The highest face index is the last vertex, as in files that use every vertex.
    Bytes lists[] = {vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}),
                     mappingList({0, 0, 1, 0, 0, 1, 1, 1}), faceList({0, 1, 2, 2, 1, 3})};
    // The order starts ascending, so next_permutation goes through all six orders before returning
    // false. The first pass repeats the reference order.
    int order[] = {0, 1, 2};
    ListPtr reference = read(file({object("m", {chunk(0x4100, {lists[0], lists[1], lists[2]})})}));
    const Mesh* expected = meshesOf(reference)[0];
    do {
        ListPtr list = read(file(
            {object("m", {chunk(0x4100, {lists[order[0]], lists[order[1]], lists[order[2]]})})}));
        const Mesh* mesh = meshesOf(list)[0];
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        ASSERT_EQ(mesh->vertexCount, expected->vertexCount);
        ASSERT_EQ(mesh->triangleCount, expected->triangleCount);
        // Four vertices, four mapping pairs and two faces are compared.
        EXPECT_EQ(memcmp(mesh->vertices, expected->vertices, 4 * sizeof(Vec4)), 0);
        EXPECT_EQ(memcmp(mesh->texCoords, expected->texCoords, 8 * sizeof(float)), 0);
        EXPECT_EQ(memcmp(mesh->triangles, expected->triangles, 6 * sizeof(int32_t)), 0);
    } while (std::next_permutation(order, order + 3));
}

// Names are matched case-sensitively and in full: only "bed" and "Grid" are passed over.
TEST(Load3ds, OnlyBedAndGridExactlyAreSkipped) {
    struct Case {
        const char* name;
        bool read;
    } cases[] = {{"bed", false}, {"Grid", false}, {"Bed", true},    {"BED", true},
                 {"grid", true}, {"GRID", true},  {"bed2", true},   {"Grid01", true},
                 {"be", true},   {"", true},      {"bedGrid", true}};
    for (const Case& c : cases) {
        ListPtr list =
            read(file({object("before", {triangleMesh(1)}), object(c.name, {triangleMesh(2)}),
                       object("after", {triangleMesh(3)})}));
        std::vector<Mesh*> meshes = meshesOf(list);
        ASSERT_EQ(meshes.size(), c.read ? 3u : 2u) << c.name;
        // The list comes out reversed. When the middle object is read it sits in the middle and
        // meshes[1] has x 2; when it is skipped, "before" (x 1) moves up to index 1.
        EXPECT_EQ(meshes[1]->vertices[0].x, c.read ? 2 : 1) << c.name;
    }
}

TEST(Load3ds, FirstEditorAndFirstMeshOfAnObjectOnly) {
    // The fixture surrounds the meshes with chunks that must be ignored: a version chunk, a
    // material, a 0x4010 chunk before the first mesh, a second mesh in the same object, a 0x4600
    // object child holding a vertex list, a second editor and a keyframer chunk. Only
    // triangleMesh(1) is read.
    Bytes bytes =
        chunk(0x4D4D,
              {chunk(0x0002, {u16(3), u16(0)}),
               chunk(0x3D3D, {chunk(0xAFFF, {chunk(0xA000, {text("steel")})}),
                              object("two", {chunk(0x4010), triangleMesh(1), triangleMesh(2)}),
                              object("lamp", {chunk(0x4600, {vertexList({})})})}),
               chunk(0x3D3D, {object("late", {triangleMesh(3)})}), chunk(0xB000, {chunk(0xB002)})});
    ListPtr list = read(bytes);
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->vertices[0].x, 1);
}

TEST(Load3ds, UnknownChunksInsideAMeshAndAfterTheFacesArePassedOver) {
    Bytes faces = faceList({0, 1, 2});
    // Appends the two chunks after the face list and then widens the face chunk's length, so they
    // become trailing children inside the face chunk.
    faces = join(
        {faces, chunk(0x4130, {text("steel"), u16(1), u16(0)}), chunk(0x4150, {u16(1), u16(0)})});
    setLength(faces, 0, uint32_t(faces.size()));
    Bytes bytes = file({object(
        "m", {chunk(0x4100, {chunk(0x4111, {u16(0)}), vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                             chunk(0x4160, {Bytes(48, 0)}), faces})})});
    ListPtr list = read(bytes);
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->vertexCount, 3);
    EXPECT_EQ(meshes[0]->triangleCount, 1);
}

TEST(Load3ds, MappingAndFacesBeyondTheVerticesRaiseTheCount) {
    // The "uv" object has one vertex but two mapping pairs. The "far" object has one vertex but a
    // face index of 65535.
    ListPtr list = read(file(
        {object("uv", {chunk(0x4100, {vertexList({1, 2, 3}), mappingList({0, 0, 0.5f, 0.5f})})}),
         object("far", {chunk(0x4100, {vertexList({1, 2, 3}), faceList({0, 0, 65535})})})}));
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 2u);
    const Mesh* far = meshes[0];
    // The vertex count grows to the highest face index plus one: 65535 + 1 = 65536.
    EXPECT_EQ(far->vertexCount, 65536);
    EXPECT_EQ(far->triangles[2], 65535);
    const Mesh* uv = meshes[1];
    EXPECT_EQ(uv->vertexCount, 2);
    // A vertex added only for mapping is all zeros, including w, unlike read vertices, which get w
    // = 1.
    EXPECT_EQ(uv->vertices[1].x, 0);
    EXPECT_EQ(uv->vertices[1].w, 0);
    EXPECT_EQ(uv->texCoords[3], 0.5f);
}

// None of these cases spends a unit, not even the mesh with no lists, which is still listed with
// zero counts. Bytes after the main chunk are ignored.
TEST(Load3ds, EmptyListsAndEmptyMeshes) {
    struct Case {
        const char* what;
        Bytes bytes;
        size_t meshes;
    } cases[] = {
        {"main chunk only", chunk(0x4D4D), 0},
        {"no editor chunk", chunk(0x4D4D, {chunk(0x0002, {u16(3), u16(0)})}), 0},
        {"objects without meshes", file({object("cam", {chunk(0x4700, {Bytes(32, 0)})})}), 0},
        {"only skipped objects", file({object("bed", {triangleMesh()}), object("Grid", {})}), 0},
        {"bytes after the main chunk", join({file({}), Bytes{1, 2, 3}}), 0},
        {"a mesh without lists", file({object("bare", {chunk(0x4100)})}), 1},
    };
    for (const Case& c : cases) {
        ListPtr list = read(c.bytes);
        std::vector<Mesh*> meshes = meshesOf(list);
        ASSERT_EQ(meshes.size(), c.meshes) << c.what;
        if (c.meshes) {
            EXPECT_EQ(meshes[0]->vertexCount + meshes[0]->triangleCount, 0);
        }
        // Nothing is spent when there are no arrays to fill.
        EXPECT_EQ(showState.creationBudget, 500) << c.what;
    }
}

// Rejected buffers: what parse3ds says, its message, and that nothing is built or spent.
void expectRejected(const Bytes& bytes, Load3dsResult result, const std::string& what) {
    showState.creationBudget = 500;
    MeshList* list = nullptr;
    EXPECT_EQ(parse3ds(bytes.data(), bytes.size(), &list), result) << what;
    EXPECT_EQ(list, nullptr) << what;
    // Builds a file result carrying only the result code, to get the message load3dsMessage gives
    // for it.
    Load3dsFile failed = {result, nullptr, 0, 0, {0, 0}};
    EXPECT_EQ(load3dsMessage(failed),
              result == load3dsDamaged ? "damaged 3ds file" : "not a 3ds file")
        << what;
    EXPECT_EQ(showState.creationBudget, 500) << what;
}

TEST(Load3ds, NotA3dsFile) {
    // The cases are an empty buffer, a single byte too short for an id, a header whose id reads
    // 0x4D4C instead of 0x4D4D, and an editor chunk standing at the top level.
    Bytes cases[] = {{}, {0x4D}, {0x4C, 0x4D, 6, 0, 0, 0}, chunk(0x3D3D, {triangleMesh()})};
    for (const Bytes& bytes : cases)
        expectRejected(bytes, load3dsNotA3ds, std::to_string(bytes.size()) + " bytes");
}

TEST(Load3ds, DamagedFilesAreRejectedWhole) {
    const Bytes good = file({object("A", {triangleMesh()})});
    const Bytes two = file({object("A", {triangleMesh()}), object("B", {triangleMesh()})});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, Bytes bytes) { cases.push_back({what, bytes}); };
    // Takes the bytes by value and returns the changed copy, so good and two stay intact for the
    // next case.
    auto patched = [](Bytes bytes, auto change) {
        change(bytes);
        return bytes;
    };
    add("main header cut short", {0x4D, 0x4D, 6, 0});
    add("main length below 6", patched(good, [](Bytes& b) { setLength(b, 0, 5); }));
    add("main length 0", patched(good, [](Bytes& b) { setLength(b, 0, 0); }));
    add("main runs past the end of the file",
        patched(good, [](Bytes& b) { setLength(b, 0, uint32_t(b.size() + 1)); }));
    add("main length near 4 GB", patched(good, [](Bytes& b) { setLength(b, 0, 0xFFFFFFFF); }));
    add("child of main with length below 6",
        chunk(0x4D4D,
              {patched(chunk(0x0002, {u16(3), u16(0)}), [](Bytes& b) { setLength(b, 0, 4); })}));
    add("child of main runs past main",
        chunk(0x4D4D, {patched(chunk(0x0002, {u16(3)}), [](Bytes& b) { setLength(b, 0, 100); })}));
    // Eight bytes are appended after main, so the editor's extra byte exists in the buffer but
    // lies outside main.
    add("editor runs past main into bytes after it",
        patched(join({good, Bytes(8, 0)}), [](Bytes& b) { setLength(b, 6, lengthAt(b, 6) + 1); }));
    add("partial header left at the end of main",
        chunk(0x4D4D, {chunk(0x0002, {u16(3), u16(0)}), Bytes{0x3D, 0x3D, 0x06}}));
    add("partial header left at the end of the editor",
        chunk(0x4D4D, {chunk(0x3D3D, {object("A", {triangleMesh()}), Bytes{0x00, 0x40}})}));
    add("editor child with length below 6",
        file({object("A", {triangleMesh()}),
              patched(chunk(0xAFFF), [](Bytes& b) { setLength(b, 0, 3); })}));
    // Offset 12 is the first object. Adding 6 to its length pushes it past the editor's end and
    // into the keyframer chunk.
    add("object runs past the editor into a later chunk",
        patched(chunk(0x4D4D, {chunk(0x3D3D, {object("A", {triangleMesh()})}),
                               chunk(0xB000, {Bytes(12, 0)})}),
                [](Bytes& b) { setLength(b, 12, lengthAt(b, 12) + 6); }));
    add("object name without its zero byte", file({chunk(0x4000, {Bytes{'a', 'b', 'c'}})}));
    add("object without any name byte", file({chunk(0x4000)}));
    add("object child with length below 6",
        file({object(
            "A", {patched(chunk(0x4010), [](Bytes& b) { setLength(b, 0, 0); }), triangleMesh()})}));
    // The mesh of A grows by 6 into object B.
    add("mesh runs past its object into the next", patched(two, [](Bytes& b) {
            setLength(b, find(b, 0x4100), lengthAt(b, find(b, 0x4100)) + 6);
        }));
    add("mesh child with length below 6",
        patched(good, [](Bytes& b) { setLength(b, find(b, 0x4110), 5); }));
    add("unknown mesh child runs past the mesh",
        file({object("A", {chunk(0x4100, {vertexList({0, 0, 0}),
                                          patched(chunk(0x4160, {Bytes(48, 0)}),
                                                  [](Bytes& b) { setLength(b, 0, 60); })})})}));
    // The count sits right after the 6-byte header. Four vertices need 48 bytes, but the chunk
    // holds three.
    add("vertex count beyond its chunk",
        patched(good, [](Bytes& b) { setU16(b, find(b, 0x4110) + 6, 4); }));
    add("vertex chunk without room for its count",
        file({object("A", {chunk(0x4100, {chunk(0x4110, {Bytes{1}})})})}));
    add("mapping count beyond its chunk",
        patched(good, [](Bytes& b) { setU16(b, find(b, 0x4140) + 6, 4); }));
    add("face count beyond its chunk",
        patched(good, [](Bytes& b) { setU16(b, find(b, 0x4120) + 6, 2); }));
    // Even the largest count is checked against the bytes actually present.
    add("face count 65535 in a short chunk",
        patched(good, [](Bytes& b) { setU16(b, find(b, 0x4120) + 6, 65535); }));
    // The second vertex chunk is damaged while object A is fine. The whole buffer is still refused
    // and nothing from A is kept.
    add("damage in the last of several objects",
        patched(two, [](Bytes& b) { setU16(b, find(b, 0x4110, 1) + 6, 9); }));
    for (const Case& c : cases)
        expectRejected(c.bytes, load3dsDamaged, c.what);
}

TEST(Load3ds, EveryTruncationOfAFileIsRejected) {
    Bytes whole = chunk(
        0x4D4D, {chunk(0x0002, {u16(3), u16(0)}),
                 chunk(0x3D3D, {object("A", {triangleMesh(1)}), object("B", {triangleMesh(2)})})});
    // The whole file must read first, so every rejection below comes from the cut alone.
    read(whole);
    for (size_t size = 0; size < whole.size(); size++) {
        Bytes cut(whole.begin(), whole.begin() + long(size));
        // Cuts of 0 or 1 bytes cannot hold an id; any longer cut starts with the main id and so
        // counts as damaged.
        expectRejected(cut, size < 2 ? load3dsNotA3ds : load3dsDamaged,
                       "cut at " + std::to_string(size));
        // With the main length mended, the damage lies deeper inside the tree; only the
        // cuts after the header and after the version chunk leave a whole file.
        if (size < 6) continue;
        setLength(cut, 0, uint32_t(size));
        MeshList* list = nullptr;
        Load3dsResult result = parse3ds(cut.data(), cut.size(), &list);
        // The only whole files are the 6-byte main header alone and 16 bytes, which is 6 for main
        // plus the version chunk (6 header + 2 + 2).
        bool intact = size == 6 || size == 16;
        EXPECT_EQ(result, intact ? load3dsRead : load3dsDamaged) << "mended cut at " << size;
        meshListFree(list);
    }
}

// A private directory for real files, removed afterwards.
class Load3dsFile : public testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX part of pattern in place; if it fails, the fatal assertion skips
    // the test body.
    void SetUp() override {
        char pattern[] = "/tmp/load3ds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        showState.creationBudget = 500;
    }
    // rmdir only removes an empty directory, so every path created must be listed in made or
    // removed by the test.
    void TearDown() override {
        for (const std::string& path : made)
            remove(path.c_str());
        rmdir(directory.c_str());
    }
    std::string write(const char* name, const Bytes& bytes) {
        std::string path = directory + "/" + name;
        FILE* out = fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        // Nothing is written for an empty fixture, which leaves an empty file.
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
        made.push_back(path);
        return path;
    }
    // read3ds without a unit limit, with its message (empty when read).
    MeshList* load(const std::string& path, std::string* message) {
        ::Load3dsFile file = read3ds(path.c_str(), INT_MAX);
        *message = load3dsMessage(file);
        // The caller owns the returned list, which is null when the file is not read.
        return file.list;
    }
    std::string directory;
    std::vector<std::string> made;
};

TEST_F(Load3dsFile, ReadsAFileForOneUnitPlusTwoPerMesh) {
    // Object b has four vertices, no mapping and two faces.
    std::vector<Object3ds> objects = {
        {"a", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1}, {0, 1, 2}},
        {"b", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {}, {0, 1, 2, 1, 3, 2}}};
    std::string path = directory + "/two.3ds";
    ASSERT_TRUE(write3dsFile(path.c_str(), objects));
    made.push_back(path);
    std::string written;
    ListPtr list(load(path, &written));
    EXPECT_EQ(written, "");
    std::vector<Mesh*> meshes = meshesOf(list);
    ASSERT_EQ(meshes.size(), 2u);
    // The list is reversed, so b comes first.
    EXPECT_EQ(meshes[0]->vertexCount, 4);
    EXPECT_EQ(meshes[0]->triangleCount, 2);
    EXPECT_EQ(meshes[1]->vertexCount, 3);
    EXPECT_EQ(showState.creationBudget, 500 - 1 - 2 * 2);
}

// Everything that can stand in a model's place: nothing blocks or is read past the
// header, and each says why in its message, for one opening unit.
TEST_F(Load3dsFile, EveryKindOfFileSaysWhyItIsNotRead) {
    // Runs the command from inside the test directory and expects exit status 0.
    auto shell = [this](const std::string& command) {
        std::string full = "cd '" + directory + "' && " + command;
        EXPECT_EQ(system(full.c_str()), 0) << command;
    };
    // The cases are a fifo, a link to a character device, a link to itself, a dangling link and a
    // directory.
    shell("mkfifo fifo.3ds && ln -s /dev/zero zero.3ds && ln -s loop.3ds loop.3ds && "
          "ln -s absent.3ds dangling.3ds && mkdir folder.3ds");
    // A sparse file that starts with a valid 6-byte main header. 65 × 1048576 = 68157440 bytes,
    // which is reported as too large.
    shell("truncate -s 65M huge.3ds && printf 'MM\\006\\0\\0\\0' | dd of=huge.3ds "
          "conv=notrunc status=none");
    // Under that size, but the main length 0xFFFFFFFF runs past the end, so the file is damaged
    // rather than too large.
    shell("truncate -s 60M long.3ds && printf 'MM\\377\\377\\377\\377' | dd of=long.3ds "
          "conv=notrunc status=none");
    // All zero bytes, so the id is 0 and the file is not a 3ds file.
    shell("truncate -s 60M zeros.3ds");
    for (const char* name :
         {"fifo.3ds", "zero.3ds", "loop.3ds", "dangling.3ds", "huge.3ds", "long.3ds", "zeros.3ds"})
        made.push_back(directory + "/" + name);
    struct Case {
        std::string path;
        std::string message;
        Load3dsResult result;
    } cases[] = {
        {directory + "/absent.3ds", "file not found", load3dsMissing},
        {directory + "/dangling.3ds", "file not found", load3dsMissing},
        {write("empty.3ds", {}), "not a 3ds file", load3dsNotA3ds},
        {write("one.3ds", {0x4D}), "not a 3ds file", load3dsNotA3ds},
        {write("cut.3ds", {0x4D, 0x4D, 0x20, 0, 0, 0, 0x3D}), "damaged 3ds file", load3dsDamaged},
        {directory + "/folder.3ds", "not a regular file", load3dsNotRegular},
        {directory + "/fifo.3ds", "not a regular file", load3dsNotRegular},
        {directory + "/zero.3ds", "not a regular file", load3dsNotRegular},
        {directory + "/loop.3ds", "cannot read file (Too many levels of symbolic links)",
         load3dsUnreadable},
        {directory + "/huge.3ds", "file too large (68157440 bytes)", load3dsTooLarge},
        {directory + "/long.3ds", "damaged 3ds file", load3dsDamaged},
        {directory + "/zeros.3ds", "not a 3ds file", load3dsNotA3ds},
    };
    for (const Case& c : cases) {
        showState.creationBudget = 500;
        std::string written;
        EXPECT_EQ(load(c.path, &written), nullptr) << c.path;
        EXPECT_EQ(written, c.message) << c.path;
        // Each refusal still spends exactly one opening unit, 500 down to 499.
        EXPECT_EQ(showState.creationBudget, 499) << c.path;
        // A second, direct call checks the result code against the message.
        auto file = read3ds(c.path.c_str(), INT_MAX);
        EXPECT_EQ(file.result, c.result) << c.path;
        EXPECT_EQ(load3dsMessage(file), c.message) << c.path;
    }
    // The directory is not in made; it is removed here so TearDown can remove the now empty test
    // directory.
    rmdir((directory + "/folder.3ds").c_str());
}

// A file the user may not read says so with the system's reason. Root reads any file,
// so the reading is done by a child that has given up root for the user nobody.
TEST_F(Load3dsFile, AFileThatMayNotBeReadSaysWhy) {
    std::string path = write("locked.3ds", file({object("A", {triangleMesh()})}));
    // Mode 0 denies reading to every user but root. The directory is opened to 0755 so that nobody
    // can still reach the file.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // When the process runs as root it could read the file anyway, so the read happens in a forked
    // child after it drops privileges.
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The group is set before the user, because after setuid gives up root, setgid is no
        // longer permitted. Exit codes 2 and 3 mark setup failures.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::string message = load3dsMessage(read3ds(path.c_str(), INT_MAX));
        // _exit ends the child without running the parent's exit handlers or flushing its stdio
        // buffers.
        if (::write(pipeEnds[1], message.data(), message.size()) < 0) _exit(3);
        _exit(0);
    }
    // The parent closes its write end, so reading reaches end of file once the child exits.
    close(pipeEnds[1]);
    std::string message;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(message, "cannot read file (Permission denied)");
}

// Nothing is built when the meshes and their display lists would pass the caller's limit.
TEST_F(Load3dsFile, AUnitLimitRefusesTheFileBeforeBuilding) {
    // B has no vertex list; its face index 9 sets its vertex count to 10.
    std::string path =
        write("two.3ds", file({object("A", {triangleMesh(1)}),
                               object("B", {chunk(0x4100, {faceList({0, 1, 9})})})}));
    auto whole = read3ds(path.c_str(), INT_MAX);
    ASSERT_EQ(whole.result, load3dsRead);
    ListPtr list(whole.list);
    // A: vertices, then mapping within them, then faces (2); B: one call for both sides (1).
    EXPECT_EQ(whole.scan.meshes, 2);
    EXPECT_EQ(whole.scan.reserveUnits, 3);
    // The reported size is the byte count of the same fixture rebuilt.
    EXPECT_EQ(whole.size, int64_t(file({object("A", {triangleMesh(1)}),
                                        object("B", {chunk(0x4100, {faceList({0, 1, 9})})})})
                                      .size()));
    showState.creationBudget = 500;
    // With 2 meshes and 3 predicted units, a limit of 5 reads and spends 1 + 3, while 4 is refused
    // below.
    auto exact = read3ds(path.c_str(), 5);
    ListPtr exactList(exact.list);
    EXPECT_EQ(exact.result, load3dsRead);
    EXPECT_EQ(showState.creationBudget, 500 - 1 - 3);
    showState.creationBudget = 500;
    auto over = read3ds(path.c_str(), 4);
    EXPECT_EQ(over.result, load3dsOverBudget);
    EXPECT_EQ(over.list, nullptr);
    // A refused file spends only the opening unit and builds nothing.
    EXPECT_EQ(showState.creationBudget, 499);
    EXPECT_EQ(load3dsMessage(over), "too many meshes (2)");
}

// The prediction follows the arrays' growth by half again, also when the lists come in
// an order that makes them grow more than once.
TEST(Load3ds, ThePredictedUnitsFollowEveryGrowth) {
    // Mapping comes before and after the vertices, faces reach past vertices that come before or
    // after them, and one case has only empty lists. read() checks the predicted units against
    // those spent in each.
    Bytes cases[] = {
        file({object("m", {chunk(0x4100, {mappingList({0, 0}), vertexList({0, 0, 0, 1, 1, 1}),
                                          mappingList({0, 0, 1, 1, 2, 2, 3, 3, 4, 4})})})}),
        file({object("m", {chunk(0x4100, {faceList({0, 1, 2, 0, 1, 40, 99, 1, 2}),
                                          vertexList({0, 0, 0})})})}),
        file({object(
            "m", {chunk(0x4100, {vertexList({0, 0, 0}), faceList({5, 1, 2, 0, 1, 2, 0, 1, 7})})})}),
        file({object("m", {chunk(0x4100, {faceList({}), vertexList({}), mappingList({})})})}),
    };
    for (const Bytes& bytes : cases)
        read(bytes);
}

TEST(Chunk, HeaderFieldsAreLittleEndian) {
    // The id comes from bytes 0 and 1 and the length from bytes 2 to 5, low byte first. The set
    // top bit shows the length is read as unsigned 32-bit.
    const unsigned char bytes[] = {0x10, 0x41, 0x0A, 0x01, 0x00, 0x80};
    EXPECT_EQ(chunkId(bytes), 0x4110);
    EXPECT_EQ(chunkLength(bytes), 0x8000010Au);
    const unsigned char small[] = {0x4D, 0x4D, 6, 0, 0, 0};
    // The next chunk starts at the chunk's address plus its length, here 6.
    EXPECT_EQ(chunkNext(small), small + 6);
}

} // namespace
