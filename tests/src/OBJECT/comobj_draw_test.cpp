// Draw and screen helpers: tinted copies of coloured vertex lists and their refusals, the clock
// blink factors, the projection of points behind the eye, and the trail ring; on the recording
// device, a mesh drawn once per tintable colour list and the round shadow from the data module;
// a land table's mesh bounds, and bounds that read no more than the draw does.
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_trail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {
// A coloured vertex list of n entries (position, colour), with or without its end word.
std::vector<u32> ColourList(u32 n, u32 colour, bool endWord = true) {
    std::vector<u32> w = {MATERIAL_CHUNK_TYPE | ((4 * n + 1) << 16), n << 16};
    for (u32 i = 0; i < n; i++)
        w.insert(w.end(), {0x3f800000u, 0u, 0u, colour});
    w.push_back(endWord ? MATERIAL_END_WORD : 0x12345678u);
    return w;
}
} // namespace

TEST(ComObjDraw, TintMultipliesEachChannelAndKeepsTheRest) {
    const std::vector<u32> list = ColourList(2, 0xFF80FF40u);
    ASSERT_EQ(MaterialChunkTint(0x80FF0080u, list.data()), 11u);
    EXPECT_EQ(MaterialScratch[0], list[0]);
    EXPECT_EQ(MaterialScratch[2], 0x3f800000u);
    // (0xFF x 0x80) >> 8 = 0x7F, (0x80 x 0xFF) >> 8 = 0x7F, (0xFF x 0) >> 8 = 0, (0x40 x 0x80) >> 8 = 0x20
    EXPECT_EQ(MaterialScratch[5], 0x7F7F0020u);
    EXPECT_EQ(MaterialScratch[10], MATERIAL_END_WORD);
}

// A one-colour copy keeps each entry's position and takes the colour, from a list of positions
// and colours (4 words an entry, as the draw reads type 35), of positions and normals (6) or of
// all three (7); the copy is a list of positions and colours.
TEST(ComObjDraw, SolidCopyKeepsPositionsOfEveryVertexListKind) {
    struct Case {
        u32 type, per;
    } const cases[] = {{MATERIAL_CHUNK_TYPE, 4}, {41, 6}, {42, 7}};
    for (const Case& c : cases) {
        std::vector<u32> w = {c.type | ((c.per * 2 + 1) << 16), 2u << 16};
        for (u32 i = 0; i < 2; i++)
            for (u32 k = 0; k < c.per; k++)
                w.push_back(k < 3 ? 0x3f800000u + i * 0x100000u + k : 0xFF00FF00u);
        w.push_back(MATERIAL_END_WORD);
        ASSERT_EQ(MaterialChunkSolid(w.data(), 0xFF102030u), 11u) << c.type;
        EXPECT_EQ(MaterialScratch[0], MATERIAL_CHUNK_TYPE | (9u << 16)) << c.type;
        EXPECT_EQ(MaterialScratch[6], 0x3f900000u) << c.type; // the second entry's x
        EXPECT_EQ(MaterialScratch[8], 0x3f900002u) << c.type;
        EXPECT_EQ(MaterialScratch[5], 0xFF102030u) << c.type;
        EXPECT_EQ(MaterialScratch[9], 0xFF102030u) << c.type;
        EXPECT_EQ(MaterialScratch[10], MATERIAL_END_WORD) << c.type;
    }
}

TEST(ComObjDraw, BadListsAreRefusedAndTheModelDrawsUntinted) {
    const std::vector<u32> noEnd = ColourList(2, 0xFFFFFFFFu, false);
    EXPECT_EQ(MaterialChunkTint(0x80808080u, noEnd.data()), 0u);
    std::vector<u32> huge = ColourList(1, 0xFFFFFFFFu);
    huge[0] = MATERIAL_CHUNK_TYPE | 0xFFFF0000u;
    huge[1] = 0x4000u << 16; // more entries than the scratch holds
    EXPECT_EQ(MaterialChunkTint(0x80808080u, huge.data()), 0u);
    // In a loaded image that ends before the end word, nothing past the image is read: the end
    // word lying there does not count.
    std::vector<u32> cut = ColourList(2, 0xFFFFFFFFu);
    ASSERT_EQ(ConvertImageRegister(cut.data(), (u32)((cut.size() - 1) * 4)), 1);
    EXPECT_EQ(MaterialChunkTint(0x80808080u, cut.data()), 0u);
    u32 n = 0;
    EXPECT_FALSE(MaterialListFits(cut.data(), 4, &n, "test"));
    ConvertRegionRelease(cut.data());
    EXPECT_TRUE(MaterialListFits(cut.data(), 4, &n, "test"));
    EXPECT_EQ(n, 2u);
    std::vector<u32> list = ColourList(1, 0xFFFFFFFFu);
    KZS_CHUNK_MODEL model{};
    model.vertexChunks = list.data();
    MaterialScratch[5] = 0;
    ModelDrawTinted(0xFFFFFFFFu, &model); // untinted: the scratch is not used
    EXPECT_EQ(MaterialScratch[5], 0u);
    ModelDrawTinted(0x80808080u, &model);
    EXPECT_EQ(MaterialScratch[5], 0x7F7F7F7Fu);
    EXPECT_EQ(model.vertexChunks, list.data()); // the pointer is put back
}

// A data module's colour list is read within its segment only: one whose entries and end word lie
// past the segment's end, or one off a word boundary, is refused and left as it is.
TEST(ComObjDraw, DataModuleColourListsPastTheirSegmentOrOffAWordAreRefused) {
    std::vector<u32> list = ColourList(2, 0xFFFFFFFFu);
    const void* base = list.data();
    const u32 size = 3 * 4; // the header and the first word of the entries
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_EQ(MaterialChunkColourSet(list.data(), 0x11223344u), 0u);
    EXPECT_EQ(list[5], 0xFFFFFFFFu);
    std::vector<u8> bytes((list.size() + 1) * 4, 0);
    std::memcpy(bytes.data() + 2, list.data(), list.size() * 4);
    const void* off = bytes.data();
    const u32 offSize = (u32)bytes.size();
    ConvertModuleSpansSet(&off, &offSize, 1);
    EXPECT_EQ(MaterialChunkColourSet(reinterpret_cast<u32*>(bytes.data() + 2), 0x11223344u), 0u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(MaterialChunkColourSet(list.data(), 0x11223344u), 2u); // the program's own
    EXPECT_EQ(list[5], 0x11223344u);
}

// A model of the data module names only lists within the module: a model whose list lies elsewhere
// (a damaged word) is neither coloured nor tinted nor drawn solid, and its list is left as it is.
TEST(ComObjDraw, ADataModuleModelsListOutsideTheModuleIsNotRead) {
    std::vector<u32> list = ColourList(2, 0xFFFFFFFFu);
    std::vector<u32> module(sizeof(KZS_CHUNK_MODEL) / 4 + list.size(), 0);
    auto* model = reinterpret_cast<KZS_CHUNK_MODEL*>(module.data());
    u32* held = module.data() + sizeof(KZS_CHUNK_MODEL) / 4;
    std::copy(list.begin(), list.end(), held);
    const void* base = module.data();
    const u32 size = (u32)(module.size() * 4);
    ConvertModuleSpansSet(&base, &size, 1);
    model->vertexChunks = list.data();
    EXPECT_EQ(MaterialModelColourSet(model, 0x11223344u), 0u);
    EXPECT_EQ(list[5], 0xFFFFFFFFu);
    MaterialScratch[5] = 0;
    ModelDrawTinted(0x80808080u, model);
    EXPECT_EQ(MaterialScratch[5], 0u);
    model->vertexChunks = held;
    EXPECT_EQ(MaterialModelColourSet(model, 0x11223344u), 2u);
    EXPECT_EQ(held[5], 0x11223344u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(MaterialModelColourSet(nullptr, 0x11223344u), 0u);
}

TEST(ComObjDrawGpu, ATintedMeshDrawsOncePerColourListAndNotWithoutOne) {
    GpuFixture harness;
    kzInitMatrixStack();
    std::vector<ShapeQuad> box;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    MeshShapeModel mesh;
    MeshShapeModelMake(mesh, box);
    const u32 kept = mesh.shape.colours[0];
    size_t first = harness.gpu.draws.size();
    MeshModelDrawTinted(0x80FFFFFFu, &mesh.model);
    EXPECT_EQ(harness.gpu.draws.size(), first + box.size()); // drawn anew: one draw per strip
    EXPECT_EQ(mesh.attrs[1].data, mesh.shape.colours.data()); // the list is put back untouched
    EXPECT_EQ(mesh.shape.colours[0], kept);
    mesh.attrs[1].format = 0; // no tintable list: not drawn
    first = harness.gpu.draws.size();
    MeshModelDrawTinted(0x80FFFFFFu, &mesh.model);
    EXPECT_EQ(harness.gpu.draws.size(), first);
}

// Each tinted draw shows its own tint: a second draw with another tint, or a plain draw after
// one, is not the vertices the first draw left behind; and a model's translucent set wears the
// tint it was drawn with, though the list is put back before the late flush.
TEST(ComObjDrawGpu, EachTintedMeshDrawShowsItsOwnTint) {
    GpuFixture harness;
    kzInitMatrixStack();
    std::vector<ShapeQuad> box;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    MeshShapeModel mesh;
    MeshShapeModelMake(mesh, box);
    auto since = [&](size_t from) {
        std::vector<std::vector<uint8_t>> v;
        for (size_t i = from; i < harness.gpu.draws.size(); i++) v.push_back(harness.gpu.draws[i].vertices);
        return v;
    };
    size_t mark = harness.gpu.draws.size();
    kzDrawMeshModel(&mesh.model);
    const auto plain = since(mark);
    mark = harness.gpu.draws.size();
    MeshModelDrawTinted(0xFF808080u, &mesh.model);
    const auto grey = since(mark);
    mark = harness.gpu.draws.size();
    MeshModelDrawTinted(0xFF10FF10u, &mesh.model);
    const auto green = since(mark);
    mark = harness.gpu.draws.size();
    kzDrawMeshModel(&mesh.model);
    EXPECT_EQ(since(mark), plain);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(grey.empty());
    const std::vector<uint8_t> plainFirst(plain[0].begin(), plain[0].begin() + grey[0].size());
    EXPECT_NE(grey[0], plainFirst);
    EXPECT_NE(green, grey);

    // The same model with its one set translucent, under the late draw list.
    mesh.model.translucentMeshes = mesh.model.opaqueMeshes;
    mesh.model.translucentCount = 1;
    mesh.model.opaqueMeshes = nullptr;
    mesh.model.opaqueCount = 0;
    mesh.model.radius = 10.0f;
    LateListCreate(4);
    mark = harness.gpu.draws.size();
    kzPushMatrix();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -50.0f);
    MeshModelDrawTinted(0xFF808080u, &mesh.model);
    kzPopMatrix();
    LateDrawFlush();
    LateListRelease();
    EXPECT_EQ(since(mark), grey);
    EXPECT_EQ(mesh.attrs[1].data, mesh.shape.colours.data());
}

// A loaded mesh's attribute list and colour lists are read within its image: an attribute lying
// past the image's end is not another list to draw, and a colour count past it is cut there.
TEST(ComObjDrawGpu, ATintedMeshReadsItsListsWithinItsImage) {
    GpuFixture harness;
    kzInitMatrixStack();
    std::vector<ShapeQuad> box;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    MeshShapeModel mesh;
    MeshShapeModelMake(mesh, box);
    const u32 n = (u32)mesh.shape.colours.size();
    const u32 posBytes = (u32)mesh.shape.positions.size() * 4, colBytes = n * 4;
    const struct {
        bool endInImage; // the list's end entry lies within the image (the colours end the image)
        u16 colourCount;
        size_t draws;
    } cases[] = {{false, (u16)n, box.size()}, {true, (u16)(n + 16), box.size()}}; // once, a draw per strip
    for (const auto& c : cases) {
        std::vector<u32> words(1024, 0);
        u8* img = reinterpret_cast<u8*>(words.data());
        auto* attrs = reinterpret_cast<KZS_MESH_ATTR*>(img + (c.endInImage ? 0 : posBytes + colBytes));
        u8* pos = img + (c.endInImage ? 3 * sizeof(KZS_MESH_ATTR) : 0);
        u8* col = pos + posBytes;
        std::memcpy(pos, mesh.shape.positions.data(), posBytes);
        std::memcpy(col, mesh.shape.colours.data(), colBytes);
        attrs[0] = {1, 12, (u16)n, 0, pos, posBytes};
        attrs[1] = {3, 4, c.colourCount, 0xA8, col, (u32)c.colourCount * 4};
        // Past the image: another tintable list and the end.
        attrs[2] = {3, 4, (u16)n, 0xA8, col, colBytes};
        attrs[3] = {255, 0, 0, 0, nullptr, 0};
        if (c.endInImage) attrs[2] = attrs[3];
        const u32 imageBytes = c.endInImage ? (u32)(col + colBytes - img) : (u32)((u8*)&attrs[2] - img);
        for (u32 i = 0; i < n + 16; i++)
            MaterialScratch[i] = 0x5A5A5A5Au;
        ASSERT_EQ(ConvertImageRegister(img, imageBytes), 1);
        mesh.model.vertexAttribs = attrs;
        const size_t first = harness.gpu.draws.size();
        MeshModelDrawTinted(0x80FFFFFFu, &mesh.model);
        EXPECT_EQ(harness.gpu.draws.size(), first + c.draws) << c.endInImage;
        EXPECT_NE(MaterialScratch[n - 1], 0x5A5A5A5Au) << c.endInImage;
        EXPECT_EQ(MaterialScratch[n], 0x5A5A5A5Au) << c.endInImage; // nothing past the colours read
        ConvertRegionRelease(img);
    }
}

namespace {
// A box chunk model as a loaded file holds it: the model record, then its vertex and polygon
// lists, all in one image (registered by the caller).
struct FileBoxModel {
    std::vector<u32> image;
    u32* vertices = nullptr;
    KZS_CHUNK_MODEL* model = nullptr;
};
FileBoxModel FileBox(const KZS_VECTOR& centre, f32 radius) {
    std::vector<ShapeQuad> box;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    const ChunkShape shape = ChunkShapeBuild(box);
    const u32 vertexWords = (u32)shape.vertexWords.size(), polyWords = (u32)(shape.polyWords.size() + 1) / 2;
    FileBoxModel f;
    f.image.assign(sizeof(KZS_CHUNK_MODEL) / 4 + vertexWords + polyWords, 0);
    f.vertices = f.image.data() + sizeof(KZS_CHUNK_MODEL) / 4;
    std::memcpy(f.vertices, shape.vertexWords.data(), vertexWords * 4);
    std::memcpy(f.vertices + vertexWords, shape.polyWords.data(), shape.polyWords.size() * 2);
    f.model = reinterpret_cast<KZS_CHUNK_MODEL*>(f.image.data());
    *f.model = {f.vertices, f.vertices + vertexWords, {centre.x, centre.y, centre.z}, radius};
    return f;
}
} // namespace

// A chunk model of a loaded file drawn in one colour: the recoloured list is a block the program
// made, which the draw reads, also before any tinted mesh was drawn.
TEST(ComObjDrawGpu, AFileModelDrawnInOneColourDrawsItsVertices) {
    GpuFixture harness;
    kzInitMatrixStack();
    FileBoxModel box = FileBox({0.0f, 0.0f, 0.0f}, 0.0f);
    std::vector<u32>& image = box.image;
    u32* vertices = box.vertices;
    KZS_CHUNK_MODEL* model = box.model;
    ConvertMadeRelease(MaterialScratch); // as at start-up: no recoloured list made yet
    ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 4)), 1);
    const size_t first = harness.gpu.draws.size();
    ModelDrawSolid(0xFF102030u, model);
    ConvertRegionRelease(image.data());
    ASSERT_GT(harness.gpu.draws.size(), first);
    // Every vertex drawn wears the colour.
    const auto& d = harness.gpu.draws.back();
    ASSERT_GT(d.vertexCount, 0u);
    ASSERT_GE(d.stride, 4u);
    u32 coloured = 0;
    for (u32 v = 0; v < d.vertexCount; v++)
        for (u32 at = 0; at + 4 <= d.stride; at += 4) {
            u32 w;
            std::memcpy(&w, d.vertices.data() + (size_t)v * d.stride + at, 4);
            if (w == 0xFF102030u) coloured++;
        }
    EXPECT_EQ(coloured, d.vertexCount);
    EXPECT_EQ(model->vertexChunks, vertices);
}

// The one-colour draw culls as the library's model draw does: by the sphere-culling draw flag,
// whatever the texture attribute word holds. A sphere behind the eye is skipped only with the flag.
TEST(ComObjDrawGpu, AOneColourDrawCullsItsSphereByTheLibrarysDrawFlag) {
    const struct {
        u32 drawFlags, texAttribute;
        bool drawn;
    } cases[] = {{DRAWCTRL_SPHERE_CULL, 0u, false}, {0u, 0x100u, true}, {0u, 0u, true}};
    for (const auto& c : cases) {
        GpuFixture harness;
        kzInitMatrixStack();
        ASSERT_NE(kzCurrentTexState, nullptr);
        FileBoxModel box = FileBox({0.0f, 0.0f, 100.0f}, 5.0f); // behind the eye
        ASSERT_EQ(ConvertImageRegister(box.image.data(), (u32)(box.image.size() * 4)), 1);
        DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_SPHERE_CULL) | c.drawFlags;
        const u32 keptAttribute = kzCurrentTexState->attribute;
        kzCurrentTexState->attribute = (keptAttribute & ~0x100u) | c.texAttribute;
        const size_t first = harness.gpu.draws.size();
        ModelDrawSolid(0xFF102030u, box.model);
        EXPECT_EQ(harness.gpu.draws.size() > first, c.drawn) << c.drawFlags << " " << c.texAttribute;
        EXPECT_EQ(box.model->vertexChunks, box.vertices);
        kzCurrentTexState->attribute = keptAttribute;
        DrawCtrlFlags &= ~DRAWCTRL_SPHERE_CULL;
        ConvertRegionRelease(box.image.data());
    }
}

TEST(ComObjDrawGpu, TheRoundShadowIsTheDataModulesModel) {
    GpuFixture harness;
    const TextureListsLoaded common(CommonObjectTextureLists()); // as a stage's table binds them
    kzInitMatrixStack();
    size_t first = harness.gpu.draws.size();
    FixedModelDrawScaled(); // no data module: nothing
    EXPECT_EQ(harness.gpu.draws.size(), first);
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    first = harness.gpu.draws.size();
    FixedModelDrawScaled();
    EXPECT_EQ(harness.VertexCountsSince(first, 1, 1000), (std::map<uint32_t, int>{{70, 1}})); // a disc
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    DataLibraryUnload();
}

TEST(ComObjTrailGpu, ATexturedRibbonDrawsWithTheTextureCombineAndAPlainOneWithout) {
    const struct {
        u32 flags;
        float combine; // pixel constant 0: 0 samples the texture, 5 the vertex colour alone
        u32 stride;
    } cases[] = {{0, 5.0f, 16}, {TRAIL_TEXTURED, 0.0f, 24}};
    for (const auto& c : cases) {
        GpuFixture harness;
        TrailRec* trail = TrailBufAlloc(nullptr, 8);
        ASSERT_NE(trail, nullptr);
        const TrailStyle style = {c.flags, 4.0f, 1.0f, 0xFFFFFFFFu, 0x00FFFFFFu};
        const KZS_VECTOR points[3] = {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}};
        trail->trailLastFrame = 9;
        harness.gpu.draws.clear();
        for (s32 i = 0; i < 3; i++) {
            GameFrameCount = 10 + i;
            TrailDraw(&style, &points[i], trail);
        }
        // Two points held at the third draw: the head pair and one segment's pair.
        ASSERT_EQ(harness.gpu.draws.size(), 1u) << c.flags;
        const auto& d = harness.gpu.draws[0];
        EXPECT_EQ(d.vertexCount, 4u) << c.flags;
        EXPECT_EQ(d.stride, c.stride) << c.flags;
        EXPECT_EQ(d.pixelConstant0[0], c.combine) << c.flags;
        EXPECT_EQ(d.destBlend, (uint32_t)plat::GpuBlendInvSrcAlpha) << c.flags;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        TrailBufFree(nullptr, trail);
    }
    GameFrameCount = 0;
}

// A land table's mesh bounds: the box middle of the positions and the farthest point plus 0.5,
// for flagged entries only, and nothing written to the program's output.
TEST(ComObjDraw, MeshBoundsOfALandTableAreQuiet) {
    f32 points[3][3] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    KZS_MESH_ATTR positions = {1, 12, 3, 65, points, sizeof points};
    KZS_MESH_MODEL flagged = {}, plain = {};
    flagged.vertexAttribs = plain.vertexAttribs = &positions;
    KZS_OBJECT objects[2] = {};
    objects[0].model = &flagged;
    objects[1].model = &plain;
    LandEntry entries[2] = {};
    entries[0].object = &objects[0];
    entries[0].flags = 0x80000000u;
    entries[1].object = &objects[1];
    LandTable table = {};
    table.count = 2;
    table.entries = entries;
    testing::internal::CaptureStdout();
    LandTableBoundsCalcMesh(&table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FLOAT_EQ(flagged.center[0], 2.0f);
    EXPECT_FLOAT_EQ(flagged.center[1], 1.0f);
    EXPECT_FLOAT_EQ(flagged.center[2], 0.0f);
    EXPECT_FLOAT_EQ(flagged.radius, std::sqrt(5.0f) + 0.5f); // every point lies sqrt(5) out
    EXPECT_EQ(plain.radius, 0.0f);
}

// Bounds read only what the draw reads: a mesh's positions element by element of their own size
// and no further than its image holds; a vertex chunk no further than its image, a weighted
// chunk's vertices seven words apart. Every case's points are (0,0,0), (4,0,0) and (0,2,0): the
// centre (2,1,0), each point sqrt(5) out. Cases that must not be read keep the old sphere.
TEST(ComObjDraw, BoundsReadOnlyWhatTheDrawReads) {
    const f32 kOldRadius = 7.0f, kRadius = std::sqrt(5.0f) + 0.5f;
    const f32 pts[3][3] = {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    auto word = [](f32 f) {
        u32 w;
        std::memcpy(&w, &f, 4);
        return w;
    };
    struct Mesh {
        const char* what;
        u8 elementSize;
        u16 count; // the count the attribute claims
        bool fits;  // false: the image ends after the three points
        bool bounded;
    } const meshes[] = {{"plain", 12, 3, true, true},
                        {"padded elements", 16, 3, true, true},
                        {"count past the image", 12, 40, false, true},
                        {"padded count past the image", 16, 40, false, true},
                        {"elements smaller than a point", 8, 3, true, false}};
    for (const Mesh& m : meshes) {
        const u32 per = m.elementSize / 4;
        // Exactly the three points (a padding word of 100 after each in 16-byte elements), then,
        // when the count fits, nothing else the count reaches.
        std::vector<u32> image(m.fits ? (size_t)m.count * per : 3 * per, word(100.0f));
        for (u32 i = 0; i < 3; i++)
            for (u32 k = 0; k < 3 && i * per + k < image.size(); k++) image[i * per + k] = word(pts[i][k]);
        ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 4)), 1);
        KZS_MESH_ATTR positions = {1, m.elementSize, m.count, 65, image.data(), (u32)(image.size() * 4)};
        KZS_MESH_MODEL model = {};
        model.vertexAttribs = &positions;
        model.radius = kOldRadius;
        MeshModelBoundsCalc(&model);
        ConvertRegionRelease(image.data());
        if (m.bounded) {
            EXPECT_FLOAT_EQ(model.center[0], 2.0f) << m.what;
            EXPECT_FLOAT_EQ(model.center[1], 1.0f) << m.what;
            EXPECT_FLOAT_EQ(model.center[2], 0.0f) << m.what;
            EXPECT_FLOAT_EQ(model.radius, kRadius) << m.what;
        } else {
            EXPECT_EQ(model.radius, kOldRadius) << m.what;
        }
    }

    struct Chunk {
        const char* what;
        u32 type, per; // the chunk's type and the words a vertex of it holds in the image
        u32 claimed;   // the vertices the chunk's size and count words claim
        bool bounded;
    } const chunks[] = {{"positions and colours", 35, 4, 3, true},
                        {"positions and normals", 41, 6, 3, true},
                        {"weighted", 44, 7, 3, true},
                        {"size and count past the image", 35, 4, 30, false},
                        {"weighted, size and count past the image", 44, 7, 30, false}};
    for (const Chunk& c : chunks) {
        // Header and count word, three vertices (position, then normal (0,1,0) and a last word
        // of 0x00FF0001 where the vertex has them), and the end word when all of it is there.
        std::vector<u32> image = {c.type | ((1 + c.claimed * c.per) << 16), c.claimed << 16};
        for (u32 i = 0; i < 3; i++) {
            for (u32 k = 0; k < 3; k++) image.push_back(word(pts[i][k]));
            if (c.per == 4) image.push_back(0xFF808080u);
            if (c.per >= 6) image.insert(image.end(), {word(0.0f), word(1.0f), word(0.0f)});
            if (c.per == 7) image.push_back(0x00FF0001u);
        }
        if (c.claimed == 3) image.push_back(0xFFu);
        image.shrink_to_fit();
        ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 4)), 1);
        KZS_CHUNK_MODEL model = {image.data(), nullptr, {0.0f, 0.0f, 0.0f}, kOldRadius};
        ChunkModelBoundsCalc(&model);
        ConvertRegionRelease(image.data());
        if (c.bounded) {
            EXPECT_FLOAT_EQ(model.center[0], 2.0f) << c.what;
            EXPECT_FLOAT_EQ(model.center[1], 1.0f) << c.what;
            EXPECT_FLOAT_EQ(model.center[2], 0.0f) << c.what;
            EXPECT_FLOAT_EQ(model.radius, kRadius) << c.what;
        } else {
            EXPECT_EQ(model.radius, kOldRadius) << c.what;
        }
    }
}

TEST(ComObjDraw, BlinkFactorFadesHoldsAndRises) {
    const struct {
        s32 clock;
        f32 factor;
    } cases[] = {{0, 1.0f},  {5, 0.5f},  {10, 0.0f}, {40, 0.0f}, {45, 0.5f},
                 {50, 1.0f}, {59, 1.0f}, {60, 1.0f}, {65, 0.5f}};
    for (const auto& c : cases) {
        GameFrameCount = c.clock;
        EXPECT_FLOAT_EQ(FrameBlinkFactor(40, 60, 10), c.factor) << c.clock;
    }
    const struct {
        s32 clock;
        u32 grey;
    } greys[] = {{48, 0xFFFFFFFFu}, {8, 0xFF808080u}, {40, 0xFF808080u}, {88, 0xFF808080u}};
    for (const auto& g : greys) {
        GameFrameCount = g.clock;
        EXPECT_EQ(FrameBlinkGrey(), g.grey) << g.clock;
    }
    GameFrameCount = 0;
}

TEST(ComObjDraw, PointsBehindTheEyeAreNotProjected) {
    kzInitMatrixStack();
    const KZS_VECTOR behind = {0.0f, 0.0f, 5.0f}, ahead = {0.0f, 0.0f, -10.0f};
    KZS_VECTOR out = {7.0f, 7.0f, 7.0f};
    EXPECT_EQ(WorldToScreen(&behind, &out), 0);
    EXPECT_EQ(out.x, 7.0f);
    ASSERT_EQ(WorldToScreen(&ahead, &out), 1);
    EXPECT_FLOAT_EQ(out.z, 0.1f);
    f32 depth = 0.0f;
    EXPECT_EQ(ViewDepthGet(&behind, 4.0f, &depth), 0);
    EXPECT_EQ(depth, -5.0f);
    EXPECT_EQ(ViewDepthInRange(&ahead, 0.0f, 10.0f), 1);
    EXPECT_EQ(ViewDepthInRange(&ahead, 0.0f, 9.0f), 0);
    // The near limit is how far behind the eye a point may lie (a negative one asks that far in front).
    const struct {
        KZS_VECTOR point;
        f32 nearLimit, farLimit;
        s32 in;
    } ranges[] = {{ahead, 60.0f, 600.0f, 1}, {behind, 60.0f, 600.0f, 1}, {behind, 4.0f, 600.0f, 0},
                  {ahead, -20.0f, 600.0f, 0}, {ahead, 60.0f, 9.0f, 0}};
    for (const auto& r : ranges)
        EXPECT_EQ(ViewDepthInRange(&r.point, r.nearLimit, r.farLimit), r.in) << r.point.z << " " << r.nearLimit;
}

TEST(ComObjTrail, RecordsOnceAFrameAndCatchesUpAfterAGap) {
    kzInitMatrixStack();
    TrailRec* trail = TrailBufAlloc(nullptr, 8);
    ASSERT_NE(trail, nullptr);
    const TrailStyle style = {0, 4.0f, 1.0f, 0xFFFFFFFFu, 0x00FFFFFFu};
    GameFrameCount = 100;
    trail->trailLastFrame = 99;
    const KZS_VECTOR a = {0, 0, 0}, b = {5, 0, 0};
    TrailDraw(&style, &a, trail);
    TrailDraw(&style, &a, trail); // the second screen of the same frame records nothing
    EXPECT_EQ(trail->trailCount, 1);
    GameFrameCount = 110; // ten frames without a draw: four copies
    TrailDraw(&style, &b, trail);
    EXPECT_EQ(trail->trailCount, 5);
    EXPECT_EQ(trail->trailPoints[4].x, 5.0f);
    GameFrameCount = 114;
    TrailDraw(&style, &a, trail); // the ring of 8 is full: the oldest is overwritten
    EXPECT_EQ(trail->trailCount, 8);
    EXPECT_EQ(trail->trailHead, 1);
    EXPECT_EQ(TrailPopOldest(trail), 1);
    EXPECT_EQ(trail->trailCount, 7);
    TrailDraw(nullptr, &a, trail);
    EXPECT_EQ(trail->trailCount, 0);
    EXPECT_EQ(TrailPopOldest(trail), 0);

    // Every other frame: only odd frame numbers record.
    const TrailStyle odd = {TRAIL_ODD_FRAMES, 4.0f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu};
    trail->trailLastFrame = 200;
    GameFrameCount = 204; // frames 200-203
    TrailDraw(&odd, &a, trail);
    EXPECT_EQ(trail->trailCount, 2);
    TrailBufFree(nullptr, trail);
    GameFrameCount = 0;
}
