// Chunk lists, model trees and mesh sets seen through the port draw routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/system.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"

namespace {

std::vector<std::string> Log;
std::vector<float> Data;
void Strip(int32_t n) {
    Log.push_back("strip " + std::to_string(n));
}
void Append(const float* v, int32_t n) {
    Data.insert(Data.end(), v, v + n);
}
void DrawList(const void*, int32_t size) {
    Log.push_back("list " + std::to_string(size));
}

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        kzChunkWorkInit();
        KzPort = {};
        KzPort.batchStrip = Strip;
        KzPort.batchAppend = Append;
        KzPort.displayListDraw = [](const void* p, int32_t s) -> int32_t {
            DrawList(p, s);
            return 0;
        };
        Log.clear();
        Data.clear();
        DrawCtrlFlags = 0;
    }
    void TearDown() override { KzPort = {}; }
};

TEST_F(DrawTest, WeightedVerticesAndReversedStrip) {
    // Two type-44 chunks (modes 0 and 2) blend into entry 0; then a type-65 strip of -3.
    std::vector<uint32_t> v = {(8u << 16) | 44,
                               (1u << 16) | 0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               (102u << 16) | 0,
                               (8u << 16) | (2u << 8) | 44,
                               (1u << 16) | 0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               0,
                               (153u << 16) | 0,
                               0xFF};
    float p1 = 10.0f, p2 = 20.0f;
    memcpy(&v[2], &p1, 4);
    memcpy(&v[11], &p2, 4);
    std::vector<uint16_t> poly = {65, 11, 1, (uint16_t)-3, 0, 255, 4080, 0, 0, 0, 0, 0, 0, 0x00FF};
    KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_NEAR(KzVertexWork[0].pos[0], 0.4f * 10 + 0.6f * 20, 1e-4);
    EXPECT_EQ(KzVertexWork[0].colour, 0xFFFFFFFFu);
    ASSERT_EQ(Log, (std::vector<std::string>{"strip -3"}));
    ASSERT_EQ(Data.size(), 3u * 8u); // position, normal, uv
    EXPECT_FLOAT_EQ(Data[6], 1.0f);  // u 255/255
}

// A blend-bit chunk sets the walk's blend bits unless the draw keeps them (flag 0x8000); type-66
// coordinates are (value >> 4) / 255: 4080 gives 1 and 15 gives 0.
TEST_F(DrawTest, BlendChunksUnlessKeptAndType66Coordinates) {
    std::vector<uint16_t> poly = {0x2501, 66, 11, 1, (uint16_t)-3, 0, 4080, 15, 0, 0, 0, 0, 0, 0, 0x00FF};
    KZS_CHUNK_MODEL m = {nullptr, poly.data(), {0, 0, 0}, 0};
    struct Case {
        u32 drawFlags, blendBits;
    } cases[] = {{0, 0x2500}, {DRAWCTRL_KEEP_BLEND, 0x0800}};
    for (const Case& c : cases) {
        Data.clear();
        KzVertexColourFlags = 0;
        KzChunkBlendBits = 0x0800;
        DrawCtrlFlags = c.drawFlags;
        kzDrawChunkLists(&m);
        EXPECT_EQ(KzChunkBlendBits, c.blendBits) << c.drawFlags;
        ASSERT_EQ(Data.size(), 3u * 8u) << c.drawFlags; // position, normal, uv
        EXPECT_FLOAT_EQ(Data[6], 1.0f);
        EXPECT_FLOAT_EQ(Data[7], 0.0f);
    }
    DrawCtrlFlags = 0;
}

TEST_F(DrawTest, CacheChunkStoresTheRestForALaterModel) {
    std::vector<uint32_t> v = {0xFF};
    std::vector<uint16_t> poly = {(7u << 8) | 4, 64, 3, 1, 1, 0, 0x00FF};
    KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_TRUE(Log.empty());
    std::vector<uint16_t> later = {(7u << 8) | 5, 0x00FF};
    KZS_CHUNK_MODEL m2 = {v.data(), later.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m2);
    EXPECT_EQ(Log, (std::vector<std::string>{"strip 1"}));
    std::vector<uint16_t> empty = {0x00FF};
    KZS_CHUNK_MODEL m3 = {v.data(), empty.data(), {0, 0, 0}, 0};
    Log.clear();
    kzDrawChunkLists(&m3);
    EXPECT_TRUE(Log.empty());
}

// The cached rest of a file image's list goes with the image: a later model's draw of the slot
// draws nothing (it walked the freed image).
TEST_F(DrawTest, ACachedListIsForgottenWhenItsImageIsReleased) {
    std::vector<uint32_t> v = {0xFF};
    std::vector<uint16_t> image = {(6u << 8) | 4, 64, 3, 1, 1, 0, 0x00FF};
    ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 2)), 1);
    KZS_CHUNK_MODEL m = {v.data(), image.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_EQ(KzChunkCache[6], &image[1]);
    ConvertRegionRelease(image.data());
    EXPECT_EQ(KzChunkCache[6], nullptr);
    std::vector<uint16_t> later = {(6u << 8) | 5, 0x00FF};
    KZS_CHUNK_MODEL m2 = {v.data(), later.data(), {0, 0, 0}, 0};
    Log.clear();
    kzDrawChunkLists(&m2);
    EXPECT_TRUE(Log.empty());
}

// The same for a list of the data module: once the module goes, its cached rest goes with it
// (a later stage's model drawing the slot walked the unloaded module).
TEST_F(DrawTest, ACachedListIsForgottenWhenItsModuleGoes) {
    std::vector<uint32_t> v = {0xFF};
    std::vector<uint16_t> segment = {(7u << 8) | 4, 64, 3, 1, 1, 0, 0x00FF};
    const void* base = segment.data();
    const u32 size = (u32)(segment.size() * 2);
    ConvertModuleSpansSet(&base, &size, 1);
    KZS_CHUNK_MODEL m = {v.data(), segment.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_EQ(KzChunkCache[7], &segment[1]);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(KzChunkCache[7], nullptr);
}

TEST_F(DrawTest, OutOfRangeStripIndexIsRefused) {
    std::vector<uint32_t> v = {(7u << 16) | 41, (1u << 16) | 8190, 0, 0, 0, 0, 0, 0, 0xFF}; // 8190 + 1 ok
    std::vector<uint16_t> poly = {64, 3, 1, 1, 9000, 0x00FF};
    KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&m);
    EXPECT_EQ(Log.size(), 1u);
}

// A bad polygon list is drawn again every frame: each fault is named once, not once a draw (nor,
// for the strip index, once a vertex).
TEST_F(DrawTest, ABadPolygonListIsNamedOnceOverManyDraws) {
    std::vector<uint32_t> v = {(7u << 16) | 41, (1u << 16) | 8190, 0, 0, 0, 0, 0, 0, 0xFF};
    const struct {
        const char* what;
        std::vector<uint16_t> poly;
    } cases[] = {
        {"lies beyond the work buffer", {64, 4, 1, 2, 9000, 9001, 0x00FF}},
        {"strip runs past its chunk", {64, 2, 1, 5, 0x00FF}},
        {"cache slot 125 out of range", {(125u << 8) | 4, 0x00FF}},
        {"cache slot 126 out of range", {(126u << 8) | 5, 0x00FF}},
        {"has no end within", {64, 3, 1, 1, 8190}},
    };
    for (const auto& c : cases) {
        EngineLogRefusalReset();
        std::vector<uint16_t> poly = c.poly;
        ASSERT_EQ(ConvertImageRegister(poly.data(), (u32)(poly.size() * 2)), 1);
        KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 3; frame++) kzDrawChunkLists(&m);
        const std::string log = plat::DebugCaptureTake();
        ConvertRegionRelease(poly.data());
        const size_t first = log.find(c.what);
        EXPECT_NE(first, std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(log.find(c.what, first + 1), std::string::npos) << c.what << ": " << log;
    }
    // Cache chunks that lead back into themselves stop at their depth, said once.
    EngineLogRefusalReset();
    std::vector<uint16_t> store = {(9u << 8) | 4, (9u << 8) | 5, 0x00FF}, recall = {(9u << 8) | 5, 0x00FF};
    KZS_CHUNK_MODEL keeper = {v.data(), store.data(), {0, 0, 0}, 0}, reader = {v.data(), recall.data(), {0, 0, 0}, 0};
    kzDrawChunkLists(&keeper);
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; frame++) kzDrawChunkLists(&reader);
    const std::string log = plat::DebugCaptureTake();
    const size_t first = log.find("nest too deep");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("nest too deep", first + 1), std::string::npos) << log;
    KzChunkCache[9] = nullptr;
}

// Lists of the data module are outside input: one without its end stops at the end of the
// module's segment with a line, after what lies within is drawn; nothing past it is read.
TEST_F(DrawTest, ADataModuleListWithoutItsEndStopsAtItsSegment) {
    const float x = 7.0f;
    uint32_t xw;
    memcpy(&xw, &x, 4);
    // Each segment is exactly its list: one type-41 vertex at entry 5, one strip of it.
    std::vector<uint32_t> v = {(7u << 16) | 41, (1u << 16) | 5, xw, 0, 0, 0, 0, 0};
    std::vector<uint16_t> poly = {64, 3, 1, 1, 5};
    const void* bases[2] = {v.data(), poly.data()};
    const u32 sizes[2] = {(u32)(v.size() * 4), (u32)(poly.size() * 2)};
    ConvertModuleSpansSet(bases, sizes, 2);
    KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
    plat::DebugCaptureStart();
    kzDrawChunkLists(&m);
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(KzVertexWork[5].pos[0], 7.0f);
    EXPECT_EQ(Log, (std::vector<std::string>{"strip 1"}));
    EXPECT_NE(log.find("vertex list at"), std::string::npos) << log;
    EXPECT_NE(log.find("has no end within its 5 halfwords"), std::string::npos) << log;
    // Forgotten with the module: the same room is unknown again.
    EXPECT_EQ(ConvertRoomFrom(v.data()), 0u);
}

// A data module's vertex list off a word boundary (a pointer word of the module led into the middle
// of a word) has no room: none of it is read, though its words would read as a whole list.
TEST_F(DrawTest, ADataModuleVertexListOffAWordBoundaryIsNotRead) {
    const float x = 7.0f;
    uint32_t xw;
    memcpy(&xw, &x, 4);
    const uint32_t list[] = {(7u << 16) | 41, (1u << 16) | 5, xw, 0, 0, 0, 0, 0, 0xFF};
    std::vector<uint8_t> segment(sizeof list + 4, 0);
    memcpy(segment.data() + 2, list, sizeof list);
    const void* base = segment.data();
    const u32 size = (u32)segment.size();
    ConvertModuleSpansSet(&base, &size, 1);
    const u32* w = reinterpret_cast<const u32*>(segment.data() + 2);
    EXPECT_EQ(kzVertexListRoom(w), 0u);
    u32 i = 0;
    KzVertexChunk chunk;
    plat::DebugCaptureStart();
    EXPECT_EQ(kzVertexChunkNext(w, kzVertexListRoom(w), &i, &chunk, "test"), KZ_VCHUNK_STOP);
    plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// A model of a file image or of the data module draws only lists that lie in an image (a word the
// converters never rebased, a damaged module word, leads anywhere) or in blocks the program made
// and said so (a list it put in place of the model's own); a model the program made draws its own.
TEST_F(DrawTest, ListsOutsideEveryImageAreDrawnOnlyForTheProgramsModels) {
    std::vector<uint32_t> v = {(7u << 16) | 41, (1u << 16) | 5, 0, 0, 0, 0, 0, 0, 0xFF};
    std::vector<uint16_t> poly = {64, 3, 1, 1, 5, 0x00FF};
    enum Holder { FILE_IMAGE, DATA_MODULE, PROGRAM };
    struct Case {
        Holder holder;
        bool listsMade;
        size_t strips;
    } cases[] = {
        {FILE_IMAGE, false, 0}, {DATA_MODULE, false, 0}, {DATA_MODULE, true, 1}, {PROGRAM, false, 1}};
    for (const Case& c : cases) {
        KZS_CHUNK_MODEL holder[1] = {{v.data(), poly.data(), {0, 0, 0}, 0}};
        const void* base = holder;
        const u32 size = sizeof holder;
        if (c.holder == FILE_IMAGE) {
            ASSERT_EQ(ConvertImageRegister(holder, size), 1);
        }
        if (c.holder == DATA_MODULE) ConvertModuleSpansSet(&base, &size, 1);
        if (c.listsMade) {
            ConvertMadeRegister(v.data(), (u32)(v.size() * 4));
            ConvertMadeRegister(poly.data(), (u32)(poly.size() * 2));
        }
        Log.clear();
        kzDrawChunkLists(holder);
        ConvertRegionRelease(holder);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        ConvertMadeRelease(v.data());
        ConvertMadeRelease(poly.data());
        EXPECT_EQ(Log.size(), c.strips) << c.holder << " " << c.listsMade;
    }
}

// The same for a mesh model's attribute list: only the entries within the segment are read.
std::vector<s32> Kinds;
TEST_F(DrawTest, ADataModuleAttributeListWithoutItsEndStopsAtItsSegment) {
    std::vector<KZS_MESH_ATTR> attrs = {{1, 12, 3, 0, nullptr, 0}, {3, 4, 3, 0, nullptr, 0}}; // no end entry
    const void* base = attrs.data();
    const u32 size = (u32)(attrs.size() * sizeof(KZS_MESH_ATTR));
    ConvertModuleSpansSet(&base, &size, 1);
    Kinds.clear();
    KzPort.attribSourceSet = [](s32 kind, const void*, s32, s32) { Kinds.push_back(kind); };
    plat::DebugCaptureStart();
    kzSetMeshAttribSources(attrs.data());
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(Kinds, (std::vector<s32>{1, 3}));
    EXPECT_NE(log.find("has no end within its 2 entries"), std::string::npos) << log;
}

// A mesh model whose counts run past their arrays in the data module: each array is its own
// segment; the attribute source, the parameters, the mesh sets and the display list are read only
// within theirs, each cut with a line.
std::vector<s32> SourceCounts;
TEST_F(DrawTest, DataModuleMeshCountsPastTheirSegmentsAreCut) {
    std::vector<float> points = {1, 2, 3, 4, 5, 6};                       // 2 positions
    std::vector<KZS_MESH_ATTR> attrs = {{1, 12, 10, 0, points.data(), 0}, // says 10
                                        {0xFF, 0, 0, 0, nullptr, 0}};
    std::vector<KZS_MESH_PARAM> params = {{5, {0, 0, 0}, 0xFF0000FF}};
    std::vector<uint8_t> prims = {0x98, 0, 0, 0, 0, 0, 0, 0};
    std::vector<KZS_MESH> meshes = {{params.data(), 5, prims.data(), 100},
                                    {params.data(), 1, prims.data(), 2}};
    KZS_MESH_MODEL model = {attrs.data(), nullptr, meshes.data(), nullptr, 3, 0, {0, 0, 0}, 0};
    const void* bases[5] = {points.data(), attrs.data(), params.data(), prims.data(), meshes.data()};
    const u32 sizes[5] = {24, 32, 8, 8, 32};
    ConvertModuleSpansSet(bases, sizes, 5);
    SourceCounts.clear();
    KzPort.attribSourceSet = [](s32, const void*, s32, s32 count) { SourceCounts.push_back(count); };
    MeshSetMask = 3;
    kzMeshDrawBegin();
    plat::DebugCaptureStart();
    kzDrawMeshSets(&model);
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(SourceCounts, (std::vector<s32>{2}));
    EXPECT_EQ(Log, (std::vector<std::string>{"list 8", "list 2"}));
    EXPECT_EQ(KzMeshParamCache[5], 0xFF0000FFu);
    for (const char* line : {"attribute data: 10 items of 12 bytes", "parameter list: 5 items of 8 bytes",
                             "mesh set: 3 items of 16 bytes", "display list: 100 items of 1 bytes"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Mesh records off a word boundary (a damaged pointer into the middle of a word) are not read: a
// parameter list, a mesh set or an attribute list there is refused with a line.
TEST_F(DrawTest, MeshRecordsOffAWordBoundaryAreNotRead) {
    alignas(4) uint8_t bytes[64] = {};
    const KZS_MESH_PARAM param = {5, {0, 0, 0}, 0xFF0000FF};
    std::memcpy(bytes + 1, &param, sizeof param);
    uint8_t prims[4] = {0x98, 0, 0, 0};
    std::vector<KZS_MESH_PARAM> params = {param};
    const KZS_MESH skewedParams = {reinterpret_cast<KZS_MESH_PARAM*>(bytes + 1), 1, prims, 4};
    const KZS_MESH plain = {params.data(), 1, prims, 4};
    alignas(4) uint8_t meshBytes[2 * sizeof(KZS_MESH)] = {};
    std::memcpy(meshBytes + 2, &plain, sizeof plain);
    struct Case {
        const char* what;
        KZS_MESH_MODEL model;
        size_t drawn; // display lists drawn
        u32 param;    // parameter 5 after the draw
    };
    KZS_MESH mesh[1] = {skewedParams};
    const Case cases[] = {
        {"parameters", {nullptr, nullptr, mesh, nullptr, 1, 0, {0, 0, 0}, 0}, 1, 0},
        {"mesh set",
         {nullptr, nullptr, reinterpret_cast<KZS_MESH*>(meshBytes + 2), nullptr, 1, 0, {0, 0, 0}, 0}, 0, 0},
        {"attributes",
         {reinterpret_cast<KZS_MESH_ATTR*>(bytes + 1), nullptr, nullptr, nullptr, 0, 0, {0, 0, 0}, 0}, 0, 0},
    };
    Kinds.clear();
    KzPort.attribSourceSet = [](s32 kind, const void*, s32, s32) { Kinds.push_back(kind); };
    for (const Case& c : cases) {
        Log.clear();
        MeshSetMask = 3;
        kzMeshDrawBegin();
        KZS_MESH_MODEL model = c.model;
        plat::DebugCaptureStart();
        kzDrawMeshSets(&model);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Log.size(), c.drawn) << c.what;
        EXPECT_EQ(KzMeshParamCache[5], c.param) << c.what;
        EXPECT_NE(log.find("off a word boundary"), std::string::npos) << c.what << "\n" << log;
    }
    EXPECT_TRUE(Kinds.empty());
}

// A module model copied into the program's record keeps only the lists the model may name: a list
// outside the module is not carried into the copy (whose own rule would read it unbounded).
TEST_F(DrawTest, AModuleModelsCopyKeepsOnlyTheListsItMayName) {
    struct Module {
        KZS_CHUNK_MODEL model;
        u32 vertices[1];
    } m = {};
    u16 polygons[1] = {0x00FF}; // outside the module
    m.vertices[0] = 0xFF;
    m.model.vertexChunks = m.vertices;
    m.model.polygonChunks = polygons;
    const void* base = &m;
    const u32 size = sizeof m;
    ConvertModuleSpansSet(&base, &size, 1);
    KZS_CHUNK_MODEL copy;
    kzChunkModelCopy(&copy, &m.model);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(copy.vertexChunks, m.vertices);
    EXPECT_EQ(copy.polygonChunks, nullptr);
}

std::vector<void*> Seen;
int32_t Note(void* m) {
    Seen.push_back(m);
    return 0;
}

TEST_F(DrawTest, NodeFlags) {
    int a, b, c;
    KZS_OBJECT grand = {0, &c, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT hidden = {8 | 0x10, &b, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &grand, nullptr, 0};
    KZS_OBJECT root = {7, &a, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, &hidden, 0};
    KZS_OBJECT sib = {0, &c, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    hidden.sibling = &sib;
    Seen.clear();
    KZS_MATRIX* before = kzMatrixStack.current;
    kzDrawObjectCallback(&root, Note);
    EXPECT_EQ(Seen, (std::vector<void*>{&a, &c}));
    EXPECT_EQ(kzMatrixStack.current, before);
}

TEST_F(DrawTest, SavedRotationFollowsPosition) {
    int m;
    KZS_MATRIX seen{};
    static KZS_MATRIX* out = &seen;
    out = &seen;
    KZS_OBJECT bill = {0x1000 | 4, &m, {0, 0, 3}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT turn = {4, nullptr, {0, 0, 0}, {0, 0x4000, 0}, {1, 1, 1}, &bill, nullptr, 0};
    turn.evalFlags |= 8;
    KZS_OBJECT top = {0x800 | 7 | 8, nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &turn, nullptr, 0};
    kzDrawObjectCallback(&top, [](void*) -> int32_t {
        *out = *kzMatrixStack.current;
        return 0;
    });
    EXPECT_NEAR(seen.m[0], 1.0f, 1e-6); // orientation of the saved (identity) matrix
    EXPECT_NEAR(seen.m[3], 3.0f, 1e-5); // position turned by the parent: z 3 -> x 3
}

// A mesh model's lists off a word boundary (a damaged word of the data module) are not read: no
// attribute source, no parameter and no mesh of such a list reaches the draw.
TEST_F(DrawTest, MeshListsOffAWordBoundaryAreNotRead) {
    alignas(4) u8 attrBytes[64] = {}, paramBytes[64] = {}, meshBytes[64] = {};
    std::vector<KZS_MESH_PARAM> params = {{5, {0, 0, 0}, 0xFF0000FF}};
    std::vector<uint8_t> prims = {0x98, 0, 0, 0, 0, 0, 0, 0};
    KZS_MESH mesh = {params.data(), 1, prims.data(), 8};
    auto* oddAttrs = reinterpret_cast<KZS_MESH_ATTR*>(attrBytes + 1); // one entry of kind 0, no end
    auto* oddParams = reinterpret_cast<KZS_MESH_PARAM*>(paramBytes + 2);
    const KZS_MESH_PARAM odd = {5, {0, 0, 0}, 0x12345678u};
    std::memcpy(paramBytes + 2, &odd, sizeof odd);
    auto* oddMeshes = reinterpret_cast<KZS_MESH*>(meshBytes + 3);
    std::memcpy(meshBytes + 3, &mesh, sizeof mesh);
    struct Case {
        KZS_MESH_ATTR* attrs;
        KZS_MESH_PARAM* params;
        KZS_MESH* meshes;
        size_t sources, lists;
        u32 param;
    } cases[] = {
        {oddAttrs, params.data(), &mesh, 0, 1, 0xFF0000FFu},
        {nullptr, oddParams, &mesh, 0, 1, 0u},
        {nullptr, params.data(), oddMeshes, 0, 0, 0u},
    };
    for (const Case& c : cases) {
        mesh.params = c.params;
        KZS_MESH_MODEL model = {c.attrs, nullptr, c.meshes, nullptr, 1, 0, {0, 0, 0}, 0};
        SourceCounts.clear();
        Log.clear();
        KzPort.attribSourceSet = [](s32, const void*, s32, s32 count) { SourceCounts.push_back(count); };
        MeshSetMask = 3;
        kzMeshDrawBegin();
        kzDrawMeshSets(&model);
        EXPECT_EQ(SourceCounts.size(), c.sources);
        EXPECT_EQ(Log.size(), c.lists);
        EXPECT_EQ(KzMeshParamCache[5], c.param);
    }
}

TEST_F(DrawTest, MeshSetsAndRepeatedParameters) {
    KZS_MESH_PARAM params[1] = {{5, {0, 0, 0}, 0xFF0000FF}};
    uint8_t prims[4] = {0x98, 0, 0, 0};
    KZS_MESH meshes[2] = {{params, 1, prims, 4}, {params, 1, prims, 3}};
    KZS_MESH_MODEL model = {nullptr, nullptr, meshes, meshes + 1, 2, 1, {0, 0, 0}, 0};
    for (uint32_t mask : {0u, 1u, 2u, 3u}) {
        Log.clear();
        MeshSetMask = mask;
        kzMeshDrawBegin();
        kzDrawMeshSets(&model);
        size_t want = (mask & 1 ? 2 : 0) + (mask & 2 ? 1 : 0);
        EXPECT_EQ(Log.size(), want) << mask;
    }
    kzMeshDrawBegin();
    kzApplyMeshParams(&meshes[0]);
    EXPECT_EQ(KzMeshParamDirty[5], 0u);
    EXPECT_EQ(KzMeshParamCache[5], 0xFF0000FFu);
    MeshSetMask = 3;
}

int ChannelHookCalls;
// The lighting parameter is sent again after the hook switch changed between two draws, even with
// its value unchanged; between two draws with the same switch it is not.
TEST_F(DrawTest, HookSwitchMakesTheLightingParameterGoAgain) {
    KZS_MESH_PARAM params[1] = {{2, {0, 0, 0}, 0x1}}; // one lighting channel
    uint8_t prims[4] = {0x98, 0, 0, 0};
    KZS_MESH meshes[2] = {{params, 1, prims, 4}, {params, 1, prims, 4}};
    KZS_MESH_MODEL model = {nullptr, nullptr, meshes, nullptr, 2, 0, {0, 0, 0}, 0};
    const KzMeshHooksRec saved = KzMeshHooks;
    KzMeshHooks = {};
    KzMeshHooks.channel = [](s32) { ChannelHookCalls++; };
    ChannelHookCalls = 0;
    kzMeshDrawBegin();
    DrawCtrlFlags = DRAWCTRL_HOOKS;
    kzDrawMeshSets(&model); // the switch changed since the begin: sent once (the second mesh repeats it)
    EXPECT_EQ(ChannelHookCalls, 1);
    kzDrawMeshSets(&model); // same switch, same value: nothing
    EXPECT_EQ(ChannelHookCalls, 1);
    DrawCtrlFlags = 0;
    kzDrawMeshSets(&model); // off: the built-in set-up, no hook
    DrawCtrlFlags = DRAWCTRL_HOOKS;
    kzDrawMeshSets(&model); // on again: sent again through the hook
    EXPECT_EQ(ChannelHookCalls, 2);
    DrawCtrlFlags = 0;
    KzMeshHooks = saved;
}

// The chunk drawer's lighting step takes the same per-channel hook as the mesh drawer: with the
// hooks on, the hook set up for meshes is called with channel 0 in place of the built-in set-up.
TEST_F(DrawTest, ChunkLightingTakesTheMeshChannelHook) {
    const KzMeshHooksRec saved = KzMeshHooks;
    KzMeshHooks = {};
    static s32 channelSeen;
    channelSeen = -1;
    KzMeshHooks.channel = [](s32 channel) { channelSeen = channel; };
    DrawCtrlFlags = 0;
    kzChunkLightingSetup(0);
    EXPECT_EQ(channelSeen, -1); // hooks off: the built-in set-up
    DrawCtrlFlags = DRAWCTRL_HOOKS;
    kzChunkLightingSetup(0);
    EXPECT_EQ(channelSeen, 0);
    DrawCtrlFlags = 0;
    KzMeshHooks = saved;
}

// A translucent mesh takes the alpha-test mode only on a palettised texture with a blend that
// adds neither from the source nor onto the destination (factor code 1 on either side).
TEST_F(DrawTest, TranslucentMeshDrawModeByBlendAndTexture) {
    KZS_TEXTURE_SURFACE palettised = {};
    palettised.format = KZ_TEXFORMAT_PALETTISED;
    KZS_TEXTURE_SURFACE direct = {};
    direct.format = 5;
    struct Case {
        u32 src, dst;
        KZS_TEXTURE_SURFACE* surface;
        s32 mode;
    } cases[] = {
        {4, 5, &palettised, KZ_DRAWMODE_ALPHATEST},   {4, 1, &palettised, KZ_DRAWMODE_TRANSLUCENT},
        {1, 5, &palettised, KZ_DRAWMODE_TRANSLUCENT}, {4, 5, &direct, KZ_DRAWMODE_TRANSLUCENT},
        {4, 5, nullptr, KZ_DRAWMODE_TRANSLUCENT},
    };
    uint8_t prims[4] = {0x98, 0, 0, 0};
    KZS_TEXTURE_SURFACE* savedSurface = KzChunkSurfaceInfo;
    for (const Case& c : cases) {
        KZS_MESH_PARAM params[1] = {{4, {0, 0, 0}, (c.src << 11) | (c.dst << 8) | (1u << 14)}};
        KZS_MESH mesh = {params, 1, prims, 4};
        KZS_MESH_MODEL model = {nullptr, nullptr, nullptr, &mesh, 0, 1, {0, 0, 0}, 0};
        KzChunkSurfaceInfo = c.surface;
        KzDrawMode = KZ_DRAWMODE_STALE;
        kzMeshDrawBegin();
        kzDrawMeshSets(&model);
        EXPECT_EQ(KzDrawMode, c.mode) << c.src << " " << c.dst;
    }
    KzChunkSurfaceInfo = savedSurface;
}

TEST_F(DrawTest, SphereCullAtTheNearAndFarEdgesAndRadiusZero) {
    kzInitLibrary(); // clip distances near 1, far 60000
    kzInitMatrixStack();
    struct Case {
        f32 z, radius;
        s32 outside;
    } cases[] = {
        {-100.0f, 2.0f, 0},   {-60003.0f, 2.0f, 1}, // just beyond the far distance
        {-59999.0f, 2.0f, 0}, {1.0f, 2.0f, 1},      // the far side touches the near distance
        {0.5f, 2.0f, 0},
    };
    static u32 end[1] = {0xFF};
    for (const Case& c : cases) {
        KZS_CHUNK_MODEL m = {end, end, {0.0f, 0.0f, c.z}, c.radius};
        EXPECT_EQ(kzSphereOutside(&m), c.outside) << c.z;
        DrawCtrlFlags = DRAWCTRL_SPHERE_CULL;
        EXPECT_EQ(kzChunkNodeDraw(&m), c.outside ? -1 : 0) << c.z;
        DrawCtrlFlags = 0;
        EXPECT_EQ(kzChunkNodeDraw(&m), 0) << c.z; // culling off
        // A radius of 0 is never culled.
        m.radius = 0.0f;
        DrawCtrlFlags = DRAWCTRL_SPHERE_CULL;
        EXPECT_EQ(kzChunkNodeDraw(&m), 0) << c.z;
        DrawCtrlFlags = 0;
    }
}

std::vector<void*> Visited;
int32_t VisitAndDraw(void* m) {
    Visited.push_back(m);
    return kzChunkNodeDraw(m);
}

TEST_F(DrawTest, ACulledNodeWithFlag100SkipsItsSubtree) {
    kzInitLibrary();
    kzInitMatrixStack();
    static u32 end[1] = {0xFF};
    KZS_CHUNK_MODEL far = {end, end, {0.0f, 0.0f, -70000.0f}, 5.0f};
    KZS_CHUNK_MODEL near = {end, end, {0.0f, 0.0f, -100.0f}, 5.0f}; // the child is in view
    KZS_CHUNK_MODEL grand = {end, end, {0.0f, 0.0f, 0.0f}, 0.0f};
    KZS_OBJECT grandNode = {7, &grand, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    KZS_OBJECT childNode = {7, &near, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &grandNode, nullptr, 0};
    KZS_OBJECT sibling = {7, &grand, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
    struct Case {
        u32 flags;
        u32 cull;
        std::vector<void*> visited;
    } cases[] = {
        {7 | 0x100, DRAWCTRL_SPHERE_CULL, {&far, &grand}},        // subtree skipped, sibling drawn
        {7, DRAWCTRL_SPHERE_CULL, {&far, &near, &grand, &grand}}, // children still visited
        {7 | 0x100, 0, {&far, &near, &grand, &grand}},            // culling off: nothing culled
    };
    for (const Case& c : cases) {
        KZS_OBJECT root = {c.flags, &far, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &childNode, &sibling, 0};
        Visited.clear();
        DrawCtrlFlags = c.cull;
        kzDrawObjectCallback(&root, VisitAndDraw);
        EXPECT_EQ(Visited, c.visited) << c.flags << " " << c.cull;
    }
    DrawCtrlFlags = 0;
}

TEST_F(DrawTest, TheRenderTargetWalkWritesOneStripPerLayeredChunkGroup) {
    // A strip chunk announcing one further layer, then that layer's chunk (type 65, one vertex).
    struct Case {
        const char* name;
        uint16_t firstHeader;
        std::vector<uint16_t> firstBody;
    } cases[] = {
        {"environment-mapped", 65 | (0x40 << 8), {1 | (1 << 14), 1, 0, 10, 20, 7}},
        {"type 64", 64, {1 | (1 << 14), 1, 0, 7}},
        {"textured layers", 65, {1 | (1 << 14), 1, 0, 10, 20, 7}},
    };
    std::vector<uint32_t> v = {0xFF};
    for (const Case& c : cases) {
        std::vector<uint16_t> poly = {c.firstHeader, (uint16_t)c.firstBody.size()};
        poly.insert(poly.end(), c.firstBody.begin(), c.firstBody.end());
        const std::vector<uint16_t> layer = {65, 5, 1, 1, 0, 30, 40};
        poly.insert(poly.end(), layer.begin(), layer.end());
        poly.push_back(0x00FF);
        KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
        Log.clear();
        Data.clear();
        KzRenderTargetMode = 1;
        kzDrawChunkLists(&m);
        KzRenderTargetMode = 0;
        EXPECT_EQ(Log, (std::vector<std::string>{"strip 1"})) << c.name;
        EXPECT_EQ(Data.size(), 3u) << c.name; // one position
    }
}

// A layered strip takes the texture coordinates of its layer chunks: a layer chunk of type 64
// holds none, so the group is refused and nothing past that chunk's vertices is read.
TEST_F(DrawTest, ALayerChunkWithoutTextureCoordinatesIsRefused) {
    std::vector<uint32_t> v = {(7u << 16) | 41, (1u << 16) | 0, 0, 0, 0, 0, 0, 0, 0xFF};
    struct Case {
        const char* name;
        std::vector<uint32_t> vertices;
    } cases[] = {
        {"normals (the last layer's coordinates)", v},
        {"vertex colours (each layer's coordinates)", {(5u << 16) | 35, (1u << 16) | 0, 0, 0, 0, 0xFF00FF00u, 0xFF}},
    };
    for (const Case& c : cases) {
        // Type 65 announcing one layer, then a type-64 layer chunk of one vertex; the words after
        // the list's end stand for whatever follows it in memory.
        std::vector<uint16_t> poly = {65, 6, 1 | (1 << 14), 1, 0, 10, 20, 7, 64, 3, 1, 1, 0, 0x00FF, 1234, 5678};
        KZS_CHUNK_MODEL m = {const_cast<uint32_t*>(c.vertices.data()), poly.data(), {0, 0, 0}, 0};
        Log.clear();
        Data.clear();
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        kzDrawChunkLists(&m);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_TRUE(Log.empty()) << c.name;
        EXPECT_TRUE(Data.empty()) << c.name;
        EXPECT_NE(log.find("carries no texture coordinates"), std::string::npos) << c.name << ": " << log;
    }
}

std::vector<std::vector<float>> PixelConstants;
void RecordConstants(int32_t kind, int32_t reg, const float* v, int32_t) {
    if (kind == 1 && reg == 0) PixelConstants.push_back({v[0]});
}

TEST_F(DrawTest, EnvironmentMappedType64StripsSetTheAlternativePixelConstant) {
    KzShaderConstantsHook = RecordConstants;
    std::vector<uint32_t> v = {0xFF};
    struct Case {
        uint16_t header;
        u8 altPath;
        float last; // pixel constant 0 as the strip leaves it
    } cases[] = {
        {64 | (0x40 << 8), 1, 3.0f},
        {64 | (0x40 << 8), 0, 0.0f},
        {65 | (0x40 << 8), 1, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> poly = {c.header, 3, 1, 1, 0, 0x00FF};
        if ((c.header & 0xFF) == 65) poly = {c.header, 5, 1, 1, 0, 10, 20, 0x00FF};
        KZS_CHUNK_MODEL m = {v.data(), poly.data(), {0, 0, 0}, 0};
        PixelConstants.clear();
        ChunkPixelModeFlag = c.altPath;
        kzDrawChunkLists(&m);
        ASSERT_FALSE(PixelConstants.empty()) << c.header;
        EXPECT_EQ(PixelConstants.back()[0], c.last) << c.header << " " << int(c.altPath);
    }
    ChunkPixelModeFlag = 0;
    KzShaderConstantsHook = nullptr;
}

} // namespace
