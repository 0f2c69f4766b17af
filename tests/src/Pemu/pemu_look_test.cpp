// The creature's look: the body built from the data module's shape rows and morphed by axes,
// growth and alignment, the palettes, the garden's chunk walker with its colour modes, the motion
// pass, the body drawing and the shadow task; and a garden visit with two residents drawn on the
// recording device.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/system.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzprim.h"
#include "engine/log.h"
#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/OBJECT/rendertex.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/garden_lists.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/memory_probe.h"
#include "tests/support/colli_inject.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {
// 1 when the ball is shown: a ball look of 0 or 1 and no headwear 12..14 hiding it.
s32 PemuBallShown(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    const s32 head = s->lookD[0];
    return (s->lookC == 0 || s->lookC == 1) && !(head >= 12 && head <= 14) ? 1 : 0;
}
// 1 when the mark is shown: an icon kind other than 10.
s32 PemuMarkShown(Task* task) {
    return PemuBallOf(task)->iconKind != 10 ? 1 : 0;
}

// The shape trees of the synthetic data module: strip vertex i at (i / 2 x 0.1 x scale,
// i % 2 x 0.2 x scale), the scale 1 + 0.1 x entry in row 0, 2 + 0.1 x entry in row 1, 3 in row 2.
f32 TreeScale(int row, int entry) {
    return row == 2 ? 3.0f : static_cast<f32>(row + 1) + 0.1f * static_cast<f32>(entry);
}

const KZS_OBJECT* SourceNode(int tree, int n) {
    auto** table = static_cast<KZS_OBJECT**>(GetDataExport("AL_RootObject"));
    if (!table) return nullptr;
    const KZS_OBJECT* o = table[tree];
    if (n == 0) return o;
    o = o->child;
    if (n == 1) return o;
    o = o->child;
    for (int k = 2; k < n; ++k)
        o = o->sibling;
    return o;
}

const f32* Vertex(const PemuModel* m, u32 v) {
    return m->positions + v * 3;
}

class PemuLookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        kzInitMatrixStack();
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 1;
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
        DataLibraryUnload();
        AlAlphaOffset = 0.0f;
        AlColourModeOff();
    }
    Task* Child(f32 a, f32 b, f32 g, f32 al, int slotIndex = 0) {
        PemuSlot* s = &slots[slotIndex];
        GardenChildSlot(s, 1);
        s->axisA = a;
        s->axisB = b;
        s->growth = g;
        s->alignment = al;
        const f32 p[3] = {0, 0, 0};
        return CreatePemu(s, 0, nullptr, p, 0);
    }
    const PemuModel* NodeModel(Task* t, int n) {
        const PemuNode* node = PemuBodyOf(t)->nodes[n];
        return node ? PemuNodeModel(node) : nullptr;
    }
    ResourceFolder res;
    PemuSlot slots[4] = {};
};

// Node 1 takes the blend of the six shapes by the axes and growth (and, for a child, of the hero
// or dark row by alignment); nodes 18 and 33 keep the base shape in every case.
TEST_F(PemuLookTest, TheBodyMorphsByAxesGrowthAndAlignment) {
    struct Case {
        const char* what;
        f32 a, b, g, al;
        f32 scale;
    };
    const Case cases[] = {
        {"growth 0 keeps the base", 0.7f, -0.4f, 0.0f, 0.0f, TreeScale(0, 0)},
        {"axes 0 share evenly", 0.0f, 0.0f, 1.0f, 0.0f, TreeScale(0, 1)},
        {"half grown", 0.0f, 0.0f, 0.5f, 0.0f, 0.5f * (TreeScale(0, 0) + TreeScale(0, 1))},
        {"first axis positive", 1.0f, 0.0f, 1.0f, 0.0f, TreeScale(0, 5)},
        {"first axis negative", -1.0f, 0.0f, 1.0f, 0.0f, TreeScale(0, 4)},
        {"second axis positive", 0.0f, 1.0f, 1.0f, 0.0f, TreeScale(0, 3)},
        {"second axis negative", 0.0f, -1.0f, 1.0f, 0.0f, TreeScale(0, 2)},
        {"an axis beyond 1 extrapolates", 2.0f, 0.0f, 1.0f, 0.0f, 2.0f * TreeScale(0, 5) - TreeScale(0, 1)},
        {"hero child", 1.0f, 0.0f, 1.0f, 1.0f, TreeScale(1, 5)},
        {"dark child", 0.3f, 0.8f, 1.0f, -1.0f, TreeScale(2, 0)},
        {"a save alignment that is not a number keeps the own row", 0.0f, 0.0f, 1.0f, std::nanf(""),
         TreeScale(0, 1)},
        {"an infinite save alignment keeps the own row", 0.0f, 0.0f, 1.0f, -INFINITY, TreeScale(0, 1)},
    };
    for (const Case& c : cases) {
        Task* t = Child(c.a, c.b, c.g, c.al);
        ASSERT_NE(t, nullptr) << c.what;
        const PemuModel* m = NodeModel(t, 1);
        ASSERT_NE(m, nullptr) << c.what;
        ASSERT_EQ(m->vertexCount, 33u);
        EXPECT_NEAR(Vertex(m, 32)[0], 1.6f * c.scale, 1e-4f) << c.what;
        EXPECT_NEAR(Vertex(m, 1)[1], 0.2f * c.scale, 1e-4f) << c.what;
        EXPECT_NEAR(m->liveVertices[32 * 6], 1.6f * c.scale, 1e-4f) << c.what;
        for (int fixed : {18, 33}) {
            EXPECT_FLOAT_EQ(Vertex(NodeModel(t, fixed), 32)[0], 1.6f) << c.what << " node " << fixed;
        }
        EXPECT_EQ(PemuWorkOf(t)->lookFlags & 2, 0) << c.what;
        TaskRelease(t);
    }
}

// A creature draws under the garden's object light, as the garden's objects do, and hands the
// player's light back afterwards.
TEST_F(PemuLookTest, TheBodyIsDrawnUnderTheObjectLightAndHandsThePlayersLightBack) {
    Task* t = Child(0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    const u8 objIndex = StageLightObjIndex, playerLight = StageLightPlayer[0];
    const StageLightEntry kept[3] = {StageLightEntries[4], StageLightEntries[5], StageLightEntries[6]};
    StageLightEntries[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 0}, 1, 0, 0};
    StageLightEntries[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1, 0, 0};
    StageLightEntries[6] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1, 0, 0};
    StageLightObjIndexSet(4);
    StageLightPlayerSet(0, 5);
    StageLightSet(6); // what the draw before left
    PemuDisplay(t);
    const LightRecord* l = kzLightRecord(0);
    EXPECT_FLOAT_EQ(l->f[0], -100000.0f);
    EXPECT_FLOAT_EQ(l->f[1], 0.0f);
    for (int i = 0; i < 3; ++i)
        StageLightEntries[4 + i] = kept[i];
    StageLightObjIndexSet(objIndex);
    StageLightPlayerSet(0, playerLight);
}

// The build copies its own lists (the data is not changed), a colour byte replaces the listed
// nodes' material colour, and without "AL_RootObject" there is no body and one line says so.
TEST_F(PemuLookTest, TheBuildKeepsTheDataAndAColourPaintsTheListedNodes) {
    Task* t = Child(0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    slots[0].colour = 7;
    PemuMorph(t);
    const u8 painted[4] = {0x00, 0x00, 0xFF, 0xFF}; // 0xffff0000 as stored
    const u8* own = static_cast<const u8*>(NodeModel(t, 1)->head.polygonChunks) + 4;
    EXPECT_EQ(std::memcmp(own, painted, 4), 0);
    const u8* eye = static_cast<const u8*>(NodeModel(t, 18)->head.polygonChunks) + 4;
    EXPECT_NE(std::memcmp(eye, painted, 4), 0); // node 18 is not a listed node
    EXPECT_EQ(NodeModel(t, 1)->head.radius, 0.0f);
    const u8* src = static_cast<const u8*>(static_cast<const KZS_CHUNK_MODEL*>(SourceNode(1, 1)->model)->polygonChunks) + 4;
    EXPECT_EQ(src[0], 10); // red 10 x tree 1 as written
    TaskRelease(t);

    // Every grown kind has its row: the first and the last build a whole body.
    for (u8 kind : {u8{5}, u8{25}}) {
        GardenChildSlot(&slots[2], 1);
        slots[2].kind = kind;
        const f32 p[3] = {0, 0, 0};
        Task* grown = CreatePemu(&slots[2], 0, nullptr, p, 0);
        ASSERT_NE(grown, nullptr);
        EXPECT_NE(PemuBodyOf(grown)->root, nullptr) << (int)kind;
        TaskRelease(grown);
    }

    DataLibraryUnload();
    plat::DebugCaptureStart();
    Task* bare = Child(0.0f, 0.0f, 0.0f, 0.0f, 1);
    const std::string log = plat::DebugCaptureTake();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(PemuBodyOf(bare)->root, nullptr);
    EXPECT_EQ(Occurrences(log, "AL_RootObject"), 1u);
}

// The body colour goes only into a list that opens with a material chunk carrying its diffuse
// colour: a listed node whose list opens otherwise (here a texture chunk, whose bytes 4..7 are the
// next chunk's header and size) keeps its list as it is.
TEST_F(PemuLookTest, TheBodyColourIsWrittenOnlyIntoAnOpeningMaterialColour) {
    Task* t = Child(0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    PemuModel* m = const_cast<PemuModel*>(NodeModel(t, 3));
    ASSERT_NE(m, nullptr);
    u16 list[] = {8, 5, 17, 2, 0x1111, 0x2222, 0x00FF};
    const std::vector<u16> before(std::begin(list), std::end(list));
    void* own = m->head.polygonChunks;
    m->head.polygonChunks = list;
    AlMaterialColourSet(t, 7);
    m->head.polygonChunks = own;
    EXPECT_EQ(std::vector<u16>(std::begin(list), std::end(list)), before);
    const u8 painted[4] = {0x00, 0x00, 0xFF, 0xFF}; // 0xffff0000 as stored
    EXPECT_EQ(std::memcmp(static_cast<const u8*>(NodeModel(t, 1)->head.polygonChunks) + 4, painted, 4), 0);
    TaskRelease(t);
}

// The build reads the shape rows within the data module's data: a node of a tree that runs past
// its segment ends its chain in the body (the nodes before it are kept), a table that runs past
// its segment gives no body, and so does a table whose entry names a tree outside every segment;
// each is said in a line.
TEST_F(PemuLookTest, TheBuildReadsTheShapeRowsWithinTheModule) {
    auto** table = static_cast<KZS_OBJECT**>(GetDataExport("AL_RootObject"));
    ASSERT_NE(table, nullptr);
    const u32 tableBytes = 24 * 6 * sizeof(KZS_OBJECT*);
    const struct {
        u32 tableBytes; // the table's segment
        u32 treeBytes;  // the segment of the child's first tree, from its root
        int nodes;      // the body's nodes (0: no body)
        const char* line;
    } rows[] = {
        {tableBytes, 40 * sizeof(KZS_OBJECT), 40, nullptr},
        {tableBytes, 3 * sizeof(KZS_OBJECT) + 8, 3, "past its image"}, // the root, its child and theirs
        {tableBytes - 6 * sizeof(KZS_OBJECT*), 40 * sizeof(KZS_OBJECT), 0, "outside the data module"},
        {tableBytes, 0, 0, "lies outside its image"}, // the tree in no segment
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nodes);
        const void* bases[2] = {table, table[0]};
        const u32 sizes[2] = {r.tableBytes, r.treeBytes};
        ConvertModuleSpansSet(bases, sizes, r.treeBytes ? 2 : 1);
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        Task* t = Child(0.0f, 0.0f, 1.0f, 0.0f);
        const std::string log = plat::DebugCaptureTake();
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        ASSERT_NE(t, nullptr);
        int n = 0;
        for (const PemuNode* node : PemuBodyOf(t)->nodes)
            n += node != nullptr;
        EXPECT_EQ(n, r.nodes);
        EXPECT_EQ(PemuBodyOf(t)->root != nullptr, r.nodes > 0);
        if (r.line) {
            EXPECT_NE(log.find(r.line), std::string::npos) << log;
        }
        TaskRelease(t);
    }
}

u16 Expected565(s32 slot, s32 colour) {
    const u32 e = GardenPaletteEntry(slot, colour);
    const u32 r5 = e >> 11, g6 = (e >> 5) & 63, b5 = e & 31;
    const u32 r = r5 * 8 + r5 / 4, g = g6 * 4 + g6 / 16, b = b5 * 8 + b5 / 4;
    return static_cast<u16>((r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
}

// The palettes: a dark child shows the dark palette exactly, a neutral child at alignment 0 the
// grown child's, growth above 1 counts as 1, a kind without a palette is left alone, and a short
// or missing file is logged and cleared.
TEST_F(PemuLookTest, PalettesMixAndBadFilesAreCleared) {
    GardenPalettesWrite(res);
    res.Put("AL_HCZ.GVP", std::string("GVPL\x40\0\0\0", 8));
    std::filesystem::remove(res.Folder() / "resource/gd_PC/AL_HCN.GVP");
    plat::DebugCaptureStart();
    PemuPalettesLoad();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "AL_HCZ.GVP"), 1u);
    EXPECT_EQ(Occurrences(log, "AL_HCN.GVP"), 1u);
    for (int slot : {2, 3})
        for (int c = 0; c < 48; ++c)
            ASSERT_EQ(PemuPaletteTable[slot][c][0] | PemuPaletteTable[slot][c][1] | PemuPaletteTable[slot][c][2], 0);

    Task* dark = Child(0.5f, -0.2f, 0.4f, -1.0f, 0);
    Task* young = Child(0.5f, -0.2f, 1.0f, 0.0f, 1);
    Task* over = Child(0.5f, -0.2f, 1.7f, 0.0f, 2);
    ASSERT_TRUE(dark && young && over);
    for (int c = 0; c < 48; ++c) {
        ASSERT_EQ(PemuBodyOf(dark)->palette[c], Expected565(8, c)) << c;
        ASSERT_EQ(PemuBodyOf(young)->palette[c], Expected565(1, c)) << c;
        ASSERT_EQ(PemuBodyOf(over)->palette[c], Expected565(1, c)) << c;
    }
    u16* block = PemuBodyOf(young)->palette;
    std::memset(block, 0xAA, 96);
    slots[1].kind = 5;
    PemuPaletteCompute(&slots[1], young, 1);
    EXPECT_EQ(block[0], 0xAAAA);
}

// A creature's axes, growth and alignment come from its save: a growth below 0 (or an axis that
// is not a number) mixes colours outside a byte, and each channel then keeps to 0..255 instead of
// running into its neighbours. Palettes: every slot black but the named white ones; the child at
// alignment 1 mixes 2 x HCZ - (HCF + HCP) / 2 at growth -1. Its ball mixes the hero row
// 2 x (0, 127, 255) - ((178, 127, 255) + (255, 255, 0)) / 2 = (-216.5, 63, 382.5). An axis that is
// not a number mixes to black.
TEST_F(PemuLookTest, ColoursMixedFromASaveOutsideTheirRangeKeepToABytePerChannel) {
    struct Case {
        std::vector<int> white;
        f32 axisA, growth;
        u16 palette;
        u32 ball; // 0: not checked
    };
    const Case cases[] = {
        {{2}, 1.0f, -1.0f, 0xFFFF, 0xFF003FFFu},    // 510 in every channel: white
        {{5, 7}, 1.0f, -1.0f, 0x0000, 0xFF003FFFu}, // -255 in every channel: black
        {{2}, std::nanf(""), 0.5f, 0x0000, 0},
    };
    int slot = 0;
    for (const Case& c : cases) {
        for (s32 s = 0; s < 39; ++s) {
            const bool white = std::find(c.white.begin(), c.white.end(), s) != c.white.end();
            res.Put(PemuPaletteFiles[s], GardenPaletteBytes(1, std::vector<u16>(48, white ? 0xFFFF : 0x0000)));
        }
        PemuPalettesLoad();
        Task* t = Child(c.axisA, 1.0f, c.growth, 1.0f, slot++);
        ASSERT_NE(t, nullptr);
        for (int k = 0; k < 48; ++k)
            ASSERT_EQ(PemuBodyOf(t)->palette[k], c.palette) << "colour " << k << ", case " << slot;
        if (c.ball) {
            EXPECT_EQ(PemuBallOf(t)->ballColour, c.ball) << "case " << slot;
        }
    }
}

// Banks: only the palettised kinds point their three body textures at the slot's banks, and two
// palette slots give disjoint banks.
TEST_F(PemuLookTest, PaletteBanksBindOnlyForThePalettisedKinds) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    KZS_TEXTURE_SLOT texSlots[18] = {};
    KZS_TEXTURE_NAME names[18] = {};
    for (int i = 0; i < 18; ++i) {
        texSlots[i].paletteBank = -1;
        names[i].slot = &texSlots[i];
    }
    KZS_TEXTURE_LIST list = {names, 18};
    kzSetTextureList(&list);
    struct Case {
        int kind, paletteSlot, first, entry;
    };
    for (const Case& c : {Case{2, 4, 12, 0}, Case{2, 5, 15, 0}, Case{6, 1, 3, 3}, Case{18, 2, 6, 15}}) {
        for (KZS_TEXTURE_SLOT& s : texSlots)
            s.paletteBank = -1;
        slots[0].kind = static_cast<u8>(c.kind);
        PemuPaletteBind(t, c.paletteSlot);
        for (int i = 0; i < 18; ++i) {
            const bool bound = i >= c.entry && i < c.entry + 3;
            EXPECT_EQ(texSlots[i].paletteBank, bound ? c.first + (i - c.entry) : -1) << c.kind << " entry " << i;
        }
    }
    for (int kind : {5, 7, 20, 25}) {
        for (KZS_TEXTURE_SLOT& s : texSlots)
            s.paletteBank = -1;
        slots[0].kind = static_cast<u8>(kind);
        PemuPaletteBind(t, 3);
        for (const KZS_TEXTURE_SLOT& s : texSlots)
            EXPECT_EQ(s.paletteBank, -1) << kind;
    }
    kzSetTextureList(nullptr);
}

// A model for the walker: three vertices (position and normal) and the given strip list.
struct WalkerModel {
    u32 vertices[2 + 18 + 1];
    std::vector<u16> strips;
    KZS_CHUNK_MODEL model;
    explicit WalkerModel(std::vector<u16> list) : strips(std::move(list)) {
        vertices[0] = ((1u + 18u) << 16) | 41u;
        vertices[1] = 3u << 16;
        for (int i = 0; i < 18; ++i)
            vertices[2 + i] = __builtin_bit_cast(u32, i % 6 == 5 ? 1.0f : static_cast<f32>(i % 3));
        vertices[20] = 255;
        model = {vertices, strips.data(), {0, 0, 0}, 0.0f};
    }
};

std::vector<KZS_TEXTURE_SURFACE*> g_bound;
void RecordBind(KZS_TEXTURE_SURFACE* surface, s32, s32, s32, s32) {
    g_bound.push_back(surface);
}

// A morph shape whose vertex chunks say more vertices than they hold is refused with a line, not
// read past its chunks.
TEST_F(PemuLookTest, AMorphShapeWithMoreVerticesThanItsChunksHoldIsRefused) {
    auto** table = static_cast<KZS_OBJECT**>(GetDataExport("AL_RootObject"));
    ASSERT_NE(table, nullptr);
    std::vector<std::pair<u32*, u32>> kept;
    std::function<void(KZS_OBJECT*)> inflate = [&](KZS_OBJECT* o) {
        for (; o; o = o->sibling) {
            if (auto* m = static_cast<KZS_CHUNK_MODEL*>(o->model); m && m->vertexChunks) {
                auto* w = static_cast<u32*>(m->vertexChunks);
                kept.push_back({w + 1, w[1]});
                w[1] = (0xFFFFu << 16) | (w[1] & 0xFFFFu);
            }
            inflate(o->child);
        }
    };
    inflate(table[1]); // entry 1 of the child's row
    ASSERT_FALSE(kept.empty());
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    Task* t = Child(0.5f, 0.5f, 0.5f, 0.0f);
    for (int frame = 0; t && frame < 2; frame++)
        TaskRunLevels();
    const std::string log = plat::DebugCaptureTake();
    for (const auto& [w, v] : kept)
        *w = v;
    EXPECT_NE(log.find("do not fit their chunk"), std::string::npos) << log;
}

// A bad garden model drawn frame after frame is named once for each fault, not once a draw:
// a strip index beyond the model's vertices, a strip past its chunk, a chunk without a size, and a
// vertex count the first chunk cannot hold (then nothing is drawn from it).
// A body whose nodes run as one chain deeper than the matrix stack (damaged data): the motion
// pass, the rest matrices and the node draw leave the caller's two levels where it left them.
TEST_F(PemuLookTest, ABodyDeeperThanTheMatrixStackLeavesTheCallersLevelsInPlace) {
    Task* t = Child(0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(t, nullptr);
    PemuBody* b = PemuBodyOf(t);
    KZS_OBJECT attached{};
    attached.evalFlags = 7; // an attached object on every node: drawn in a level of its own
    std::vector<PemuNode*> chain;
    for (PemuNode* n : b->nodes)
        if (n) chain.push_back(n);
    ASSERT_GT(chain.size(), 32u);
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->object.child = i + 1 < chain.size() ? &chain[i + 1]->object : nullptr;
        chain[i]->object.sibling = nullptr;
        chain[i]->parent = i ? chain[i - 1] : nullptr;
        chain[i]->attached = &attached;
        chain[i]->attachedGrow = 1;
    }
    b->root = chain[0];
    const struct {
        const char* walk;
        void (*run)(Task*);
    } walks[] = {
        {"motion", PemuMotionPass},
        {"rest", PemuNodeMatricesRest},
        {"draw", [](Task* task) { PemuNodeTreeDraw(task, PemuBodyOf(task)->root); }},
        {"body", PemuBodyDraw},
    };
    for (const auto& w : walks) {
        ASSERT_EQ(kzInitMatrixStack(), 1);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 5, 0);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 0, 7);
        KZS_MATRIX* const before = kzMatrixStack.current;
        w.run(t);
        EXPECT_EQ(kzMatrixStack.current, before) << w.walk;
        EXPECT_EQ(kzMatrixStack.current->m[7], 5.0f) << w.walk;
        EXPECT_EQ(kzMatrixStack.current->m[11], 7.0f) << w.walk;
        // Under any number of the caller's levels: every node in turn takes the last slot.
        for (int depth = 0; depth < KZ_MATRIX_STACK_SLOTS; ++depth) {
            ASSERT_EQ(kzInitMatrixStack(), 1);
            for (int k = 0; k < depth; ++k)
                ASSERT_EQ(kzPushMatrix(), 1);
            KZS_MATRIX* const mark = kzMatrixStack.current;
            w.run(t);
            EXPECT_EQ(kzMatrixStack.current, mark) << w.walk << " " << depth;
        }
    }
}

TEST_F(PemuLookTest, ABadGardenModelIsNamedOnceOverManyDraws) {
    const struct {
        const char* what;
        std::vector<u16> strips;
        u32 vertices; // the count word's vertex count
    } cases[] = {
        {"vertex 9 beyond the 3", {64, 5, 1, 3, 0, 1, 9, 0x00FF}, 3},
        {"strip runs past its chunk", {64, 2, 1, 5, 0x00FF}, 3},
        {"]chunk type 40 has no size", {40, 0x00FF}, 3}, // the first texture's walk
        {"do not fit their chunk", {64, 5, 1, 3, 0, 1, 2, 0x00FF}, 5},
    };
    for (const auto& c : cases) {
        EngineLogRefusalReset();
        WalkerModel m(c.strips);
        m.vertices[1] = c.vertices << 16;
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 3; frame++) {
            AlChunkModelDraw(&m.model);
            AlFirstTextureId(&m.model);
        }
        const std::string log = plat::DebugCaptureTake();
        const size_t first = log.find(c.what);
        EXPECT_NE(first, std::string::npos) << c.what << ": " << log;
        EXPECT_EQ(log.find(c.what, first + 1), std::string::npos) << c.what << ": " << log;
    }
}


// Colour modes 54..68 bind "AL_BODY" textures 18..32; a strip list with a chunk of no size is
// left with a line; a negative alpha offset draws UV strips translucent, 0 with alpha test.
TEST_F(PemuLookTest, ColourModesBindBodyTexturesAndTheWalkerStopsAtUnsizedChunks) {
    KZS_TEXTURE_SURFACE surfaces[40] = {};
    KZS_TEXTURE_SLOT texSlots[40] = {};
    KZS_TEXTURE_NAME names[40] = {};
    for (int i = 0; i < 40; ++i) {
        texSlots[i].surface = &surfaces[i];
        names[i].slot = &texSlots[i];
    }
    KZS_TEXTURE_LIST body = {names, 40};
    const GardenTexEntry kept = GardenTexGroups[3][0];
    GardenTexGroups[3][0] = {"AL_BODY", &body};
    const auto keptBind = KzPort.textureBind;
    KzPort.textureBind = RecordBind;
    WalkerModel plain({8, 5, 65, 4, 1, 3, 0, 0, 0, 1, 255, 0, 2, 0, 255, 0x00FF});
    for (const auto& [mode, entry] : std::vector<std::pair<int, int>>{{54, 18}, {60, 24}, {68, 32}}) {
        g_bound.clear();
        AlColourModeSet(&plain.model, mode);
        ASSERT_FALSE(g_bound.empty());
        EXPECT_EQ(g_bound.back(), &surfaces[entry]) << mode;
        EXPECT_EQ(AlColourModeFlags, 4u);
    }
    AlColourModeOff();
    g_bound.clear();
    EXPECT_EQ(AlFirstTextureId(&plain.model), 5);

    KzDrawMode = KZ_DRAWMODE_STALE;
    AlAlphaOffset = -0.25f;
    EXPECT_EQ(AlChunkModelDraw(&plain.model), 1);
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_TRANSLUCENT);
    ASSERT_EQ(g_bound.size(), 1u); // the texture chunk: entry 5
    EXPECT_EQ(g_bound[0], &surfaces[5]);
    AlAlphaOffset = 0.0f;
    AlChunkModelDraw(&plain.model);
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_ALPHATEST);

    WalkerModel odd({40, 0, 65, 4, 1, 3, 0, 0, 0, 1, 255, 0, 2, 0, 255, 0x00FF});
    plat::DebugCaptureStart();
    AlChunkModelDraw(&odd.model);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "chunk type 40 has no size"), 1u);
    KzPort.textureBind = keptBind;
    GardenTexGroups[3][0] = kept;
}

// A list the program made (a creature's copy of a model) holds no more than its end marker: one
// that ends at its first word is refused as having no room for a chunk, not read past its end.
TEST_F(PemuLookTest, AMadeVertexListIsReadNoFurtherThanItsEnd) {
    std::vector<u32> ended = {255}; // the copy's single word
    WalkerModel m({65, 4, 1, 3, 0, 0, 0, 1, 255, 0, 2, 0, 255, 0x00FF});
    m.model.vertexChunks = ended.data();
    plat::DebugCaptureStart();
    EXPECT_EQ(AlChunkModelDraw(&m.model), 1);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "has no room for its first chunk"), 1u) << log;
}

// A model whose vertex chunk holds no vertices draws no strip: index 0 is no vertex of it, and
// the words after its count are the list's end, not a vertex.
TEST_F(PemuLookTest, StripsOfAModelWithoutVerticesAreNotDrawn) {
    GpuFixture fx;
    std::vector<u32> empty = {(1u << 16) | 41u, 0u, 255u};
    WalkerModel m({64, 5, 1, 3, 0, 0, 0, 0x00FF});
    m.model.vertexChunks = empty.data();
    plat::DebugCaptureStart();
    const size_t before = fx.gpu.draws.size();
    AlChunkModelDraw(&m.model);
    EXPECT_EQ(fx.VertexCountsSince(before, 3, 3)[3], 0);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "model without vertices"), 1u) << log;
}

// A strip reference draws the list at its address with the referring model's vertices; one that
// names no list, or a reference met inside a referenced list (here a list naming itself), is
// left with a line and the walk goes on.
TEST_F(PemuLookTest, StripReferencesDrawTheNamedListOneLevelDeep) {
    GpuFixture fx;
    const std::vector<u16> strip = {65, 11, 1, 3, 0, 0, 0, 1, 255, 0, 2, 0, 255};
    std::vector<u16> target = strip;
    target.push_back(0x00FF);
    auto refTo = [](const void* list) {
        const u32 a = static_cast<u32>(reinterpret_cast<uintptr_t>(list));
        return std::vector<u16>{5, 0, static_cast<u16>(a & 0xFFFF), static_cast<u16>(a >> 16)};
    };
    std::vector<u16> refList = refTo(target.data());
    refList.push_back(0x00FF);
    WalkerModel referring(refList);
    WalkerModel none({5, 0, 0, 0, 0x00FF});
    // A type-5 chunk of the data module whose words are no address the drawing aimed at (here a
    // page that is never mapped): left, never read.
    WalkerModel stray({5, 0, 0x0010, 0x0000, 0x00FF});
    WalkerModel self({5, 0, 0, 0});
    self.strips.insert(self.strips.end(), strip.begin(), strip.end());
    self.strips.push_back(0x00FF);
    const std::vector<u16> selfRef = refTo(self.strips.data());
    std::copy(selfRef.begin(), selfRef.end(), self.strips.begin());
    self.model.polygonChunks = self.strips.data();
    struct Case {
        WalkerModel* model;
        int strips;
        const char* line;
        const void* aimed; // the list the drawing aims its references at
    } cases[] = {{&referring, 1, nullptr, target.data()},
                 {&none, 0, "names no list", nullptr},
                 {&stray, 0, "no list this draw aimed", target.data()},
                 {&self, 2, "refers on", self.strips.data()}};
    for (const Case& c : cases) {
        AlStripRefTarget = c.aimed;
        plat::DebugCaptureStart();
        const size_t before = fx.gpu.draws.size();
        EXPECT_EQ(AlChunkModelDraw(&c.model->model), 1);
        EXPECT_EQ(fx.VertexCountsSince(before, 3, 3)[3], c.strips) << c.strips;
        const std::string log = plat::DebugCaptureTake();
        if (c.line) {
            EXPECT_EQ(Occurrences(log, c.line), 1u) << log;
        }
        EXPECT_EQ(Occurrences(log, "without its end"), 0u) << log;
    }
    AlStripRefTarget = nullptr;
    // The copying walkers step over the reference as one chunk of four words.
    EXPECT_EQ(AlChunkWords(refList.data()), 4);
}

// Each strip kind takes its texture matrix into the first texture-stage block: the environment
// map's (x and y halved and mirrored about the middle: kind 1) for environment-mapped strips and
// for UV strips under an environment colour mode, the shared UV matrix (kind 2) for plain UV strips.
TEST_F(PemuLookTest, StripsTakeTheEnvironmentOrTheUvTextureMatrix) {
    GpuFixture fx;
    const GardenListsLoaded lists(GardenCommonListNames());
    const struct {
        u16 header;
        s32 mode;
        f32 kind, row0[4];
    } cases[] = {
        {65, 0, 2.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
        {64 | 0x4000, 0, 1.0f, {-0.5f, 0.0f, 0.0f, 0.5f}},
        {65, 54, 1.0f, {-0.5f, 0.0f, 0.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        const bool uv = (c.header & 0xFF) != 64;
        std::vector<u16> list = {c.header, static_cast<u16>(uv ? 11 : 5), 1, 3};
        for (u16 v = 0; v < 3; ++v) {
            list.push_back(v);
            if (uv) {
                list.push_back(v);
                list.push_back(v);
            }
        }
        list.push_back(0x00FF);
        WalkerModel model(list);
        AlColourModeSet(&model.model, c.mode);
        const size_t before = fx.gpu.draws.size();
        AlChunkModelDraw(&model.model);
        AlColourModeOff();
        EXPECT_EQ(fx.VertexCountsSince(before, 3, 3)[3], 1) << c.header << " " << c.mode;
        EXPECT_FLOAT_EQ(fx.gpu.VertexConstant(140)[0], c.kind + 0.5f) << c.header << " " << c.mode;
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(fx.gpu.VertexConstant(160)[k], c.row0[k]) << c.header << " " << c.mode << " " << k;
    }
}

// A strip's light set-up follows the model's own vertex format and the strip's unlit bit, never
// what a library draw before left (its vertex-colour bits): positions with normals are lit in the
// material colour, with a colour as well lit in the vertex colour, positions with a colour unlit in
// the vertex colour; an unlit strip after a lit one is drawn unlit.
TEST_F(PemuLookTest, GardenStripsTakeTheirLightFromTheirOwnVertexFormat) {
    GpuFixture fx;
    const std::vector<u16> lit = {64, 5, 1, 3, 0, 1, 2};
    const std::vector<u16> unlit = {64 | 0x100, 5, 1, 3, 0, 1, 2};
    const struct {
        u32 format, stride;         // vertex format and its words per vertex
        u32 leftBefore;             // the vertex-colour bits a library draw left
        std::vector<u16> strips;    // the strip chunks before the end
        f32 lit, materialColour;    // stage 0 as the last strip set it up
    } cases[] = {
        {41, 6, 3, lit, 1.0f, 1.0f},
        {42, 7, 0, lit, 1.0f, 0.0f},
        {35, 4, 0, lit, 0.0f, 0.0f},
        {41, 6, 0, [&] { auto l = lit; l.insert(l.end(), unlit.begin(), unlit.end()); return l; }(), 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        std::vector<u32> vertices = {((1u + 3u * c.stride) << 16) | c.format, 3u << 16};
        vertices.resize(2 + 3 * c.stride, 0u);
        vertices.push_back(255u);
        std::vector<u16> list = c.strips;
        list.push_back(0x00FF);
        WalkerModel m(list);
        m.model.vertexChunks = vertices.data();
        KzVertexColourFlags = c.leftBefore;
        const size_t before = fx.gpu.draws.size();
        EXPECT_EQ(AlChunkModelDraw(&m.model), 1);
        EXPECT_GE(fx.VertexCountsSince(before, 3, 3)[3], 1) << c.format;
        EXPECT_FLOAT_EQ(fx.gpu.VertexConstant(52)[0], c.lit) << c.format << " " << c.strips.size();
        EXPECT_FLOAT_EQ(fx.gpu.VertexConstant(40)[0], c.materialColour) << c.format << " " << c.strips.size();
    }
    KzVertexColourFlags = 0;
}

// The motion of node 1 at a frame: motion A lifts it by 1 over 29 frames and loops from its last
// key (at frame 29 of 30) back to the first; motion B moves it from x 1 to 2. The blend weight
// takes A at 0 and B at 1.
TEST_F(PemuLookTest, MotionKeysLoopAndBlendByWeight) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    auto* table = static_cast<MotionEntry*>(GetDataExport("al_motion_table"));
    ASSERT_NE(table, nullptr);
    const PemuNode* node = PemuBodyOf(t)->nodes[1];
    struct Case {
        f32 frame;
        f32 weight;
        bool blend;
        f32 x, y;
    };
    for (const Case& c : {Case{14.5f, 0, false, 0.0f, 0.5f}, Case{29.5f, 0, false, 0.0f, 0.5f},
                          Case{14.5f, 0.0f, true, 0.0f, 0.5f}, Case{14.5f, 1.0f, true, 1.5f, 0.0f},
                          Case{14.5f, 0.5f, true, 0.75f, 0.25f}}) {
        w->motion.motion = table[0].motion;
        w->motion.frame = c.frame;
        w->motion.flags = c.blend ? MOTION_CTRL_BLEND : 0;
        w->motion.targetMotion = table[1].motion;
        w->motion.targetFrame = c.frame;
        w->motion.blend = c.weight;
        PemuMotionFrameBegin(t);
        kzPushMatrix();
        PemuNodeMotionApply(PemuBodyOf(t)->root); // past node 0's entries
        kzPopMatrix();
        f32 p[3];
        KZS_ANGLE a[3];
        PemuNodePose(node, p, a);
        EXPECT_NEAR(p[0], c.x, 1e-5f) << c.frame << " " << c.weight;
        EXPECT_NEAR(p[1], c.y, 1e-5f) << c.frame << " " << c.weight;
    }
}

// A motion's node table is read within its image: a body node past the table's last entry keeps
// its own place, and keys that span no frames hold the first.
TEST_F(PemuLookTest, TheBodyMotionReadsItsNodeTableWithinItsImage) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    struct Key {
        u32 frame;
        f32 v[3];
    };
    struct Image {
        PemuMotionNode nodes[2];
        Key keys[2];
    };
    const PemuNode* node = PemuBodyOf(t)->nodes[1];
    const struct {
        u32 bytes;     // the image's segment (0: none)
        u32 first, second; // the keys' frames
        f32 x;             // node 1's x at frame 5
    } rows[] = {{0, 0, 10, 2.5f + node->offset.x},
                {sizeof(PemuMotionNode), 0, 10, node->object.pos[0]},
                {0, 8, 8, 0.0f + node->offset.x}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        Image image{};
        image.keys[0] = {row.first, {0.0f, 0.0f, 0.0f}};
        image.keys[1] = {row.second, {5.0f, 0.0f, 0.0f}};
        image.nodes[0] = image.nodes[1] = {image.keys, nullptr, 2, 0};
        KZS_MOTION motion = {image.nodes, 30, 1, 0};
        w->motion.motion = &motion;
        w->motion.frame = 5.0f;
        w->motion.flags = 0;
        const void* base = &image;
        // The keys, where the segment ends before them, are a block of the test's own lent to
        // the module's node table.
        const MadeBlock lent(image.keys, sizeof image.keys);
        if (row.bytes) ConvertModuleSpansSet(&base, &row.bytes, 1);
        PemuMotionFrameBegin(t);
        kzPushMatrix();
        PemuNodeMotionApply(PemuBodyOf(t)->root); // past node 0's entry
        kzPopMatrix();
        f32 p[3];
        KZS_ANGLE a[3];
        PemuNodePose(node, p, a);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_NEAR(p[0], row.x, 1e-5f);
        EXPECT_TRUE(std::isfinite(p[0]));
    }
    w->motion.motion = nullptr;
}

// A frame beyond the words (a damaged motion's numbers) holds the last key.
TEST_F(PemuLookTest, TheBodyMotionHoldsTheLastKeyForAFrameBeyondTheWords) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    struct Key {
        u32 frame;
        f32 v[3];
    };
    Key keys[2] = {{0, {0.0f, 0.0f, 0.0f}}, {10, {5.0f, 0.0f, 0.0f}}};
    PemuMotionNode nodes[2] = {{keys, nullptr, 2, 0}, {keys, nullptr, 2, 0}};
    KZS_MOTION motion = {nodes, 30, 1, 0};
    const PemuNode* node = PemuBodyOf(t)->nodes[1];
    for (const f32 frame : {5.0e9f, 1.0e30f, INFINITY}) {
        w->motion.motion = &motion;
        w->motion.frame = frame;
        w->motion.flags = 0;
        PemuMotionFrameBegin(t);
        kzPushMatrix();
        PemuNodeMotionApply(PemuBodyOf(t)->root);
        kzPopMatrix();
        f32 p[3];
        KZS_ANGLE a[3];
        PemuNodePose(node, p, a);
        EXPECT_NEAR(p[0], 5.0f + node->offset.x, 1e-5f) << frame;
    }
    w->motion.motion = nullptr;
}

// Springs move the live vertices only while the creature is visible and its springs are on.
TEST_F(PemuLookTest, SpringsRestWhileNotVisible) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    const PemuModel* m = NodeModel(t, 3);
    std::vector<f32> before(m->liveVertices, m->liveVertices + 33 * 6);
    w->common.pos = {5.0f, 0.0f, 0.0f}; // the body moved since its rest matrices
    w->flags &= ~0x1000u;
    PemuMotionPass(t);
    EXPECT_EQ(std::memcmp(before.data(), m->liveVertices, before.size() * 4), 0);
    w->flags |= 0x1000u | 0x20u;
    PemuMotionPass(t);
    EXPECT_NE(std::memcmp(before.data(), m->liveVertices, before.size() * 4), 0);
}

// An expression with a timer of n holds for n face steps and the next step restores the
// default; -1 holds it. Eye indexes 0, 9 and 10 blink, a blink closes the lid no further than
// 0x8000, any other index stops the blinking and opens the lid; kinds 20..22 show mouth 0.
TEST_F(PemuLookTest, TheFaceHoldsExpressionsBlinksAndShowsTheMouth) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuFace* f = PemuFaceOf(t);
    ASSERT_EQ(f->eyeDefault, 0);
    auto eyeTexture = [&] {
        return static_cast<const u16*>(PemuNodeModel(f->eyeA)->head.polygonChunks)[5] & 0x1FFF; // after the material
    };
    PemuEyeSet(3, 4, t);
    EXPECT_EQ(eyeTexture(), 4);
    for (int i = 0; i < 3; ++i) {
        PemuFaceStep(t);
        EXPECT_EQ(f->eyeIndex, 4) << i;
    }
    PemuFaceStep(t);
    EXPECT_EQ(f->eyeIndex, 0);
    EXPECT_EQ(f->eyeTimer, -1);
    EXPECT_EQ(eyeTexture(), 0);
    PemuEyeSet(-1, 6, t);
    for (int i = 0; i < 50; ++i)
        PemuFaceStep(t);
    EXPECT_EQ(f->eyeIndex, 6);
    EXPECT_EQ(f->blinkPhase, 3);
    EXPECT_EQ(f->pitch + f->blinkValue, 0);

    PemuEyeSet(-1, 9, t);
    int blinks = 0;
    for (int i = 0; i < 1200; ++i) {
        PemuFaceStep(t);
        ASSERT_LE(f->pitch + f->blinkValue, 0x8000) << i;
        blinks += f->blinkPhase == 0 && f->pitch + f->blinkValue == 0x8000 ? 1 : 0;
    }
    EXPECT_GT(blinks, 0);
    EXPECT_EQ(f->pitch, 0x4000);

    auto mouthTexture = [&] {
        return static_cast<const u16*>(PemuNodeModel(f->mouth)->head.polygonChunks)[5] & 0x1FFF;
    };
    PemuMouthSet(-1, t, 5);
    EXPECT_EQ(mouthTexture(), 6);
    PemuMouthSet(-1, t, 40); // out of range: mouth 0
    EXPECT_EQ(mouthTexture(), 0);
    PemuSlotOf(t)->kind = 21;
    PemuMouthSet(-1, t, 5);
    EXPECT_EQ(mouthTexture(), 0);
}

// The ball is held within 0.8 below and 1.0 above its target before each spring step; a queued
// emotion waits for the running mark to shrink away; wool headwear hides the ball, not the mark.
TEST_F(PemuLookTest, TheBallFollowsOnASpringAndMarksTakeTurns) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuBall* b = PemuBallOf(t);
    const f32 target = PemuLookOf(t)->ballAnchor.y + b->ballOffset[1];
    b->ballPos.y = target - 3.0f;
    b->ballVel = {0, 0, 0};
    PemuEmoteBallFollow(t);
    EXPECT_NEAR(b->ballPos.y, target - 0.8f + 0.8f * 0.1f * 0.95f, 1e-5f);
    b->ballPos.y = target + 5.0f;
    b->ballVel = {0, 0, 0};
    PemuEmoteBallFollow(t);
    EXPECT_NEAR(b->ballPos.y, target + 1.0f - 0.1f * 0.95f, 1e-5f);

    PemuWork* w = PemuWorkOf(t);
    PemuEmoteSet(t, 1, 100);
    PemuEmoteStep(t);
    EXPECT_EQ(b->state, 1);
    for (int i = 0; i < 10; ++i)
        PemuEmoteStep(t);
    EXPECT_EQ(b->iconKind, 1);
    EXPECT_FLOAT_EQ(b->markHeight, 2.0f);
    PemuEmoteSet(t, 3, 50);
    int steps = 0;
    while (b->state == 1 && steps < 100) {
        PemuEmoteStep(t);
        ++steps;
    }
    EXPECT_EQ(steps, 11); // 2.0 shrinks by 0.22 a step until it is below 0
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(w->emoteTimer, 49);
    EXPECT_EQ(w->emote, -1);

    EXPECT_EQ(PemuBallShown(t), 1);
    PemuSlotOf(t)->lookD[0] = 13;
    EXPECT_EQ(PemuBallShown(t), 0);
    PemuEmoteStep(t);
    EXPECT_EQ(PemuMarkShown(t), 1);
}

// A shadow task keeps at most 64 shadows a step; with none it draws nothing and adds no light.
TEST_F(PemuLookTest, ShadowsStopAt64AndNoneLeaveTheLightsAlone) {
    GpuFixture gpu; // a shadow drawn goes through the port's device
    Task* t = ShadowTexTaskCreate();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ShadowTexTask, t);
    const KZS_VECTOR p = {1, 0, 2};
    for (int i = 0; i < 65; ++i)
        ShadowAdd(&p, 0.3f);
    EXPECT_EQ(ShadowTexCount(), 64);
    t->exec(t);
    EXPECT_EQ(ShadowTexCount(), 0);
    PointLightReset();
    t->dispExtra(t);
    EXPECT_EQ(PointLightTable.count, 0);
    // A shadow is offered as a light naming the task's render texture; a task whose render
    // texture could not be made says its shadows are left out, and neither draws them onto the
    // screen nor offers a light.
    ShadowAdd(&p, 0.3f);
    t->dispExtra(t);
    ASSERT_EQ(PointLightTable.count, 1);
    RenderTexRec* rt = reinterpret_cast<RenderTexRec*>(static_cast<uintptr_t>(PointLightTable.lights[0].user));
    ASSERT_EQ(PointLightTable.lights[0].texture, &rt->slot);
    PortTextureObj* const made = rt->texture;
    rt->texture = nullptr;
    PointLightReset();
    plat::DebugCaptureStart();
    t->dispExtra(t);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_NE(log.find("garden shadows: no render texture"), std::string::npos) << log;
    EXPECT_EQ(PointLightTable.count, 0);
    rt->texture = made;
    TaskRelease(t);
    EXPECT_EQ(ShadowTexTask, nullptr);
    ShadowAdd(&p, 0.3f); // no task: nothing
}

// A shadow task whose work record could not be had still lets go of the current-task pointer
// when it ends, so that a later ShadowAdd names no freed task.
TEST_F(PemuLookTest, ShadowTaskWithoutItsWorkLeavesNoCurrentTaskBehind) {
    GpuFixture gpu;
    const KZS_VECTOR p = {1, 0, 2};
    for (int ok = 0; ok < 24; ++ok) {
        Task* t = nullptr;
        {
            MemoryProbe probe;
            probe.failAfter(ok);
            t = ShadowTexTaskCreate();
            probe.failAfter(-1);
        }
        if (!t) continue;
        TaskRelease(t);
        EXPECT_EQ(ShadowTexTask, nullptr) << "with " << ok << " allocations granted";
        ShadowTexTask = nullptr;
        ShadowAdd(&p, 0.3f);
    }
}

// A creature built with part bytes wears the rows' parts at the positions' nodes; a row without
// an object for a node, rows 15..17 and rows out of range leave the node its own model.
TEST_F(PemuLookTest, AnimalPartsFollowTheSlotsBytesAndTheKindsTable) {
    PemuSlot* s = &slots[0];
    GardenChildSlot(s, 1);
    std::memset(s->bodyParts, 255, sizeof s->bodyParts);
    s->bodyParts[0] = 0; // nodes 3 and 10: row 0 has objects 0 and 1
    s->bodyParts[2] = 1; // node 29: row 1 has no object 4
    s->bodyParts[7] = 2; // node 28: row 2's object 12 only for grown kinds
    const f32 p[3] = {0, 0, 0};
    Task* t = CreatePemu(s, 0, nullptr, p, 0);
    ASSERT_NE(t, nullptr);
    PemuNode** nodes = PemuBodyOf(t)->nodes;
    ASSERT_EQ(PemuSlotOf(t)->kind, 2);
    EXPECT_NE(nodes[3]->part, nullptr);
    EXPECT_NE(nodes[10]->part, nullptr);
    EXPECT_NE(nodes[3]->part, nodes[10]->part);
    EXPECT_EQ(nodes[3]->part, GetDataExport("object_al_part00_00")); // the module's models by row and object
    EXPECT_EQ(nodes[10]->part, GetDataExport("object_al_part00_01"));
    EXPECT_EQ(nodes[29]->part, nullptr);
    EXPECT_EQ(nodes[28]->part, nullptr);
    PemuSlotOf(t)->kind = 5; // a grown kind takes its parts from the other table
    PemuPartsRebuild(t);
    EXPECT_NE(nodes[28]->part, nullptr);
    EXPECT_EQ(nodes[28]->part, GetDataExport("object_al_part02_12"));
    EXPECT_NE(nodes[3]->part, nullptr);
    EXPECT_EQ(nodes[29]->part, nullptr);

    const struct {
        int position, row, stored, node0, node1; // nodes: 1 a part, 0 none, -1 no second node
    } cases[] = {{1, 11, 11, 1, 1}, {4, 9, 9, 1, 1},   {5, 0, 0, 0, -1},  {3, 13, 13, 1, 1}, {3, 14, 14, 0, 0},
                 {0, 15, 15, 0, 0}, {6, 17, 17, 0, 0}, {6, 18, 18, 1, 1}, {1, 21, 255, 0, 0}, {4, -1, 255, 0, 0}};
    const int nodeOf[8][2] = {{3, 10}, {24, 26}, {29, -1}, {30, 31}, {6, 13}, {8, -1}, {37, 39}, {28, -1}};
    for (const auto& c : cases) {
        PemuPartSet(t, c.position, c.row);
        EXPECT_EQ(PemuSlotOf(t)->bodyParts[c.position], c.stored) << c.position << " " << c.row;
        for (int k = 0; k < 2; ++k) {
            const int want = k ? c.node1 : c.node0;
            if (want < 0) continue;
            EXPECT_EQ(nodes[nodeOf[c.position][k]]->part != nullptr, want == 1) << c.position << " " << c.row << " " << k;
        }
    }
    PemuPartsClearAll(t);
    for (int n = 0; n < PEMU_NODE_COUNT; ++n)
        if (nodes[n]) {
            EXPECT_EQ(nodes[n]->part, nullptr) << n;
        }
    for (u8 b : PemuSlotOf(t)->bodyParts) EXPECT_EQ(b, 255);
}

// Planting puts the digging tool in the hand (node 11) with the dig, the watering after patting
// the watering can; every behaviour change (the next routine, an interruption) lets what the
// hands hold shrink away.
TEST_F(PemuLookTest, ToolsAreInHandForDiggingAndWateringAndABehaviourChangeLetsThemGo) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuSlotOf(t)->knownBits |= (1u << 10) | (1u << 11); // knows planting and watering
    PemuNode* hand = PemuBodyOf(t)->nodes[11];
    ASSERT_NE(hand, nullptr);
    PemuWork* w = PemuWorkOf(t);
    auto runTo = [&](PemuBhvRoutine r, s32 state) {
        for (int i = 0; i < 400 && w->bhvState != state; ++i)
            r(t);
        return w->bhvState == state;
    };
    PemuBehaviorSet(t, PemuBhvSeedPlant, -1);
    ASSERT_TRUE(runTo(PemuBhvSeedPlant, 1));
    EXPECT_EQ(hand->attached, nullptr);
    ASSERT_TRUE(runTo(PemuBhvSeedPlant, 2)); // the dig starts
    const KZS_OBJECT* trowel = hand->attached;
    ASSERT_NE(trowel, nullptr);
    EXPECT_EQ(trowel, GetDataExport("object_al_tool_trowel"));
    EXPECT_EQ(hand->attachedGrow, 1);
    EXPECT_EQ(hand->attachedOffsetOn, 1);

    PemuBehaviorSet(t, PemuBhvSoilPat, -1); // planted: on to patting
    EXPECT_EQ(hand->attachedGrow, 0);
    ASSERT_TRUE(runTo(PemuBhvSoilPat, 3));
    EXPECT_EQ(hand->attachedGrow, 0);
    ASSERT_TRUE(runTo(PemuBhvSoilPat, 4)); // watering
    ASSERT_NE(hand->attached, nullptr);
    EXPECT_NE(hand->attached, trowel);
    EXPECT_EQ(hand->attached, GetDataExport("object_al_tool_can"));
    EXPECT_EQ(hand->attachedGrow, 1);
    EXPECT_FLOAT_EQ(hand->attachedScale, 0.0f); // another object grows from 0

    PemuBehaviorSet(t, PemuBhvIdle, -1); // interrupted
    EXPECT_EQ(hand->attachedGrow, 0);
}

// The instruments in a playing creature's hands are the data module's models: the drum stick in
// both hands, the drum at node 4, the horn at node 35 (and the horn as the held item).
TEST_F(PemuLookTest, InstrumentsInHandAreTheModulesModels) {
    const struct {
        PemuBhvRoutine routine;
        int node;
        const char* name;
    } rows[] = {
        {PemuBhvInstrumentA, 11, "object_al_instrument_stick"}, {PemuBhvInstrumentD, 4, "object_al_instrument_stick"},
        {PemuBhvInstrumentE, 4, "object_al_instrument_drum"},   {PemuBhvInstrumentG, 11, "object_al_instrument_drum"},
        {PemuBhvInstrumentI, 35, "object_al_instrument_horn"},
    };
    for (const auto& r : rows) {
        Task* t = Child(0, 0, 0, 0);
        ASSERT_NE(t, nullptr);
        PemuBehaviorSet(t, r.routine, -1);
        r.routine(t);
        const KZS_OBJECT* model = static_cast<KZS_OBJECT*>(GetDataExport(r.name));
        ASSERT_NE(model, nullptr) << r.name;
        EXPECT_EQ(PemuBodyOf(t)->nodes[r.node]->attached, model) << r.name;
        TaskRelease(t);
    }
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuBehaviorSet(t, PemuBhvInstrumentC, -1);
    PemuBhvInstrumentC(t);
    EXPECT_EQ(PemuLookOf(t)->held[0].object, GetDataExport("object_al_instrument_horn"));
}

// A behaviour change to another routine brings back the creature's own eyes (and mouth, which
// this body has no model for); the same routine set again keeps what it showed.
TEST_F(PemuLookTest, ANewRoutineBringsBackTheCreaturesOwnEyes) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    const PemuFace* f = PemuFaceOf(t);
    ASSERT_NE(f->eyeDefault, 4);
    PemuBehaviorSet(t, PemuBhvIdle, -1);
    PemuEyeSet(-1, 4, t);
    PemuBehaviorSet(t, PemuBhvIdle, -1);
    EXPECT_EQ(f->eyeIndex, 4);
    PemuBehaviorSet(t, PemuBhvSoilPat, -1);
    EXPECT_EQ(f->eyeIndex, f->eyeDefault);
}

// Each part of a creature draws only with its own garden list: a node whose list the garden lacks,
// or whose archive did not load (a list without textures), is left out, and so is what a hand
// holds without the toys' list; nothing is drawn with the list an earlier display left current.
TEST_F(PemuLookTest, EachPartOfTheBodyDrawsOnlyWithItsOwnList) {
    GpuFixture fx;
    KZS_TEXTURE_NAME otherNames[64] = {};
    KZS_TEXTURE_LIST other = {otherNames, 64};
    const EnemyListsLoaded otherLoaded({&other}, 9000);
    const auto keptBind = KzPort.textureBind;
    KzPort.textureBind = RecordBind;
    // The strips drawn and whether any texture of the other list was bound.
    const auto draw = [&](const std::vector<std::string>& names) {
        const GardenListsLoaded lists(names);
        Task* t = Child(0, 0, 0, 0);
        EXPECT_NE(t, nullptr);
        if (!t) return std::pair<int, bool>{0, false};
        PemuWorkOf(t)->flags |= 0x200;
        PemuPartMotionSet(t, PemuBodyOf(t)->root ? &PemuBodyOf(t)->root->object : nullptr, 14);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -2.0f, -30.0f);
        kzSetTextureList(&other);
        g_bound.clear();
        const size_t before = fx.gpu.draws.size();
        PemuBodyDraw(t);
        const int strips = static_cast<int>(fx.gpu.draws.size() - before);
        bool others = false;
        for (KZS_TEXTURE_SURFACE* s : g_bound)
            for (const KZS_TEXTURE_NAME& n : otherNames)
                others = others || (s && n.slot && n.slot->surface == s);
        TaskRelease(t);
        return std::pair<int, bool>{strips, others};
    };
    const auto without = [](const std::string& name, bool listedEmpty) {
        std::vector<std::string> names;
        for (const std::string& n : GardenCommonListNames())
            if (n != name)
                names.push_back(n);
            else if (listedEmpty)
                names.push_back("-" + n);
        return names;
    };
    const auto [whole, wholeOthers] = draw(GardenCommonListNames());
    EXPECT_GT(whole, 0);
    EXPECT_FALSE(wholeOthers);
    for (const char* name : {"AL_BODY", "AL_EYE", "AL_MOUTH", "AL_TOY"})
        for (bool listedEmpty : {false, true}) {
            const auto [strips, others] = draw(without(name, listedEmpty));
            EXPECT_LT(strips, whole) << name << " " << listedEmpty;
            EXPECT_FALSE(others) << name << " " << listedEmpty;
        }
    const auto [none, noneOthers] = draw({"AL_ICON"});
    EXPECT_EQ(none, 0);
    EXPECT_FALSE(noneOthers);
    KzPort.textureBind = keptBind;
}

// Re-attaching the object a node holds keeps its scale, another starts from 0; releasing lets
// them shrink, clearing drops them, and a rebuild of the body clears them too.
TEST_F(PemuLookTest, AttachedObjectsKeepOrRestartTheirScale) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuNode* hand = PemuBodyOf(t)->nodes[14];
    ASSERT_NE(hand, nullptr);
    KZS_OBJECT toy = {}, ball = {};
    PemuPartMotionSet(t, &toy, 14);
    EXPECT_EQ(hand->attached, &toy);
    EXPECT_EQ(hand->attachedGrow, 1);
    EXPECT_EQ(hand->attachedOffsetOn, 0);
    hand->attachedScale = 0.5f;
    PemuPartMotionSet(t, &toy, 14);
    EXPECT_FLOAT_EQ(hand->attachedScale, 0.5f);
    const PemuAttachSpec spec = {&ball, nullptr, 1.0f, 2.0f, 3.0f, 0x100, 0x200, 0x300};
    PemuNodeAttach(t, &spec, 14);
    EXPECT_FLOAT_EQ(hand->attachedScale, 0.0f);
    EXPECT_EQ(hand->attachedOffsetOn, 1);
    EXPECT_FLOAT_EQ(hand->attachedOffset.z, 3.0f);
    EXPECT_EQ(hand->attachedAngles[1], 0x200);
    PemuNodeAttachReleaseAll(t);
    EXPECT_EQ(hand->attachedGrow, 0);
    EXPECT_EQ(hand->attached, &ball);
    PemuNodeAttachClearAll(t);
    EXPECT_EQ(hand->attached, nullptr);
    PemuPartMotionSet(t, &toy, 14);
    PemuPartMotionSet(t, &toy, 40); // no such node: nothing
    ASSERT_EQ(PemuShapeChangeKind(2, t), 1);
    for (PemuNode* n : PemuBodyOf(t)->nodes)
        if (n) {
            EXPECT_EQ(n->attached, nullptr);
        }
}

Task* WaterTaskOf(const WaterSurfaceRecord* r) {
    for (Task* t = TaskLevelHeads[2]; t; t = t->next == TaskLevelHeads[2] ? nullptr : t->next)
        if (t->work64 == reinterpret_cast<const TaskWork64*>(r)) return t;
    return nullptr;
}
// First strip of a water quad: vertex {index, u, v} k starts at word 7 + 3k.
const u16* WaterStrip(const KZS_OBJECT* o) {
    return static_cast<const u16*>(static_cast<const KZS_CHUNK_MODEL*>(o->model)->polygonChunks);
}

// The race's water runs its ids downward and wraps from the run's first id to its last, keeps
// the id of a surface that only scrolls, and scrolls a copy of the model, not the model.
TEST_F(PemuLookTest, RaceWaterStepsIdsAndScrollsACopy) {
    CnkWaterManagersCreate(nullptr);
    EXPECT_EQ(TaskCountByName("CnkWaterManagerExecutor"), 12);
    Task* down = WaterTaskOf(&RaceWaterList[0]);  // 8..21 at -0.8 from 22
    Task* still = WaterTaskOf(&RaceWaterList[4]); // 22..31, speed 0
    Task* flow = WaterTaskOf(&RaceWaterList[1]);  // 0..7 at 0.35, v -3.3 per step
    ASSERT_TRUE(down && still && flow);
    EXPECT_FLOAT_EQ(down->data1->pos.y, -10000.0f);
    ASSERT_EQ(down->work16, nullptr);
    auto* scroll = reinterpret_cast<AlUvScroll*>(flow->work16);
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->copy, RaceWaterList[1].object);
    const auto* stillCopy = reinterpret_cast<AlUvScroll*>(still->work16)->copy;
    const struct {
        int steps, downId, flowId;
    } cases[] = {{1, 21, 0}, {16, 9, 5}, {17, 8, 5}, {18, 21, 6}, {23, 17, 0}};
    int done = 0;
    for (const auto& c : cases) {
        for (; done < c.steps; ++done) TaskRunLevel(2);
        const auto* m0 = static_cast<const KZS_CHUNK_MODEL*>(RaceWaterList[0].object->model);
        EXPECT_EQ(AlFirstTextureId(m0), c.downId) << c.steps;
        EXPECT_EQ(AlFirstTextureId(static_cast<const KZS_CHUNK_MODEL*>(scroll->copy->model)), c.flowId) << c.steps;
        EXPECT_EQ(AlFirstTextureId(static_cast<const KZS_CHUNK_MODEL*>(stillCopy->model)), 22) << c.steps;
    }
    // After 23 steps the v offset is 23 x -3.3 = -75.9 raised to 180.1.
    const u16* src = WaterStrip(RaceWaterList[1].object);
    const u16* cpy = WaterStrip(scroll->copy);
    EXPECT_EQ(src[8], 0);
    EXPECT_EQ(src[14], 255);
    EXPECT_EQ(cpy[7], 0);    // u unchanged
    EXPECT_EQ(cpy[8], 180);  // v 0 + 180.1
    EXPECT_EQ(cpy[14], 435); // v 255 + 180.1
    EXPECT_EQ(cpy[10], 255); // u of the second corner unchanged
    TaskReleaseAll();
    EXPECT_EQ(TaskCountByName("CnkWaterManagerExecutor"), 0);
    EXPECT_FLOAT_EQ(RaceWaterList[1].speed, 0.35f); // the list outlives its tasks
}

TEST_F(PemuLookTest, AnEmptyWaterListMakesNoTask) {
    WaterSurfaceRecord none[1] = {};
    WaterManagersCreate(none);
    WaterManagersCreate(nullptr);
    EXPECT_EQ(TaskCountByName("WaterManagerExecutor"), 0);
}
} // namespace

namespace {
int ChildCount(const Task* t) {
    int n = 0;
    if (const Task* c = t->child) {
        do {
            ++n;
            c = c->next;
        } while (c != t->child);
    }
    return n;
}

// One step of the creature's children as the task pass runs them: the spawner, then its flowers.
void RingStep(Task* creature) {
    TaskRunChildren(creature);
}

// The ring plants a flower every ten steps while the creature renews its keep flag, the first one
// in its facing direction 4.5 to 5 away, and stops at ten; without the flag the flowers fade out
// in 34 steps and the spawner then frees itself.
TEST_F(PemuLookTest, TheFlowerRingStopsAtTenAndFadesWithoutItsKeepFlag) {
    GpuFixture fx;
    const GardenListsLoaded lists({"AL_OBJECT"});
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    w->common.pos = {10.0f, 3.0f, -4.0f};
    w->common.ang[1] = 0x4000; // facing +x
    Task* ring = PemuFlowerRingCreate(t);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->parent, t);
    EXPECT_EQ(w->flowerKeep, 1);
    for (int step = 1; step <= 9; ++step) {
        RingStep(t);
        w->flowerKeep = 1;
    }
    EXPECT_EQ(ChildCount(ring), 0);
    RingStep(t); // the tenth step plants the first flower
    w->flowerKeep = 1;
    ASSERT_EQ(ChildCount(ring), 1);
    const TaskData1* first = ring->child->data1;
    const f32 dx = first->pos.x - 10.0f, dz = first->pos.z + 4.0f;
    EXPECT_GE(dx, 4.5f - 1e-4f);
    EXPECT_LE(dx, 5.0f + 1e-4f);
    EXPECT_NEAR(dz, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first->pos.y, 5.0f); // no floor here: the ring's height + 2
    {
        // A flower draws under the object light and hands the player's light back.
        const u8 objIndex = StageLightObjIndex, playerLight = StageLightPlayer[0];
        const StageLightEntry objEntry = StageLightEntries[4], playerEntry = StageLightEntries[5];
        StageLightEntries[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 0}, 1, 0, 0};
        StageLightEntries[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1, 0, 0};
        StageLightObjIndexSet(4);
        StageLightPlayerSet(0, 5);
        StageLightSet(4);
        ASSERT_NE(ring->child->disp, nullptr);
        ring->child->disp(ring->child);
        const LightRecord* l = kzLightRecord(0);
        EXPECT_FLOAT_EQ(l->f[0], -100000.0f);
        EXPECT_FLOAT_EQ(l->f[7], 1.0f);
        EXPECT_FLOAT_EQ(l->f[8], 0.0f);
        StageLightEntries[4] = objEntry;
        StageLightEntries[5] = playerEntry;
        StageLightObjIndexSet(objIndex);
        StageLightPlayerSet(0, playerLight);
    }
    for (int step = 0; step < 150; ++step) {
        RingStep(t);
        w->flowerKeep = 1;
    }
    EXPECT_EQ(ChildCount(ring), 10);
    EXPECT_FLOAT_EQ(ring->child->data1->scale.x, 1.0f);
    RingStep(t); // takes the last renewal

    int steps = 0;
    while (ChildCount(ring) > 0 && steps < 100) {
        RingStep(t);
        ++steps;
        if (steps == 1) {
            EXPECT_EQ(ring->exec, TaskReleaseChildren);
        }
    }
    EXPECT_EQ(steps, 35); // 1.0 falls by 0.03 a step: below 0 at the 34th, released at the next
    RingStep(t);
    RingStep(t);
    EXPECT_EQ(t->child, nullptr); // the empty spawner has freed itself
}

// A creature's emotion ball and a flower of its ring draw only with their own garden lists (the
// icons', the objects'), and draw nothing where the garden lacks them or their archive did not load.
TEST_F(PemuLookTest, TheBallAndAFlowerDrawOnlyWithTheirOwnList) {
    GpuFixture fx;
    const struct {
        const char* list;
        bool flower;
    } rows[] = {{"AL_ICON", false}, {"AL_OBJECT", true}};
    for (const auto& r : rows)
        for (const std::string& held :
             {std::string(r.list), "-" + std::string(r.list), std::string("AL_TOY")}) {
            const GardenListsLoaded lists({held});
            Task* t = Child(0, 0, 0, 0);
            ASSERT_NE(t, nullptr);
            PemuWorkOf(t)->common.pos = {0.0f, 0.0f, -20.0f};
            Task* shown = t;
            if (r.flower) {
                Task* ring = PemuFlowerRingCreate(t);
                ASSERT_NE(ring, nullptr);
                for (int step = 0; step < 10; ++step) { // the tenth step plants the first flower
                    RingStep(t);
                    PemuWorkOf(t)->flowerKeep = 1;
                }
                ASSERT_NE(ring->child, nullptr);
                shown = ring->child;
                shown->data1->scale.x = 1.0f;
            } else {
                PemuWorkOf(t)->flags |= PEMU_FLAG_BALL;
                PemuBallOf(t)->ballPos = PemuBallOf(t)->markPos = {0.0f, 0.0f, -20.0f};
            }
            kzInitMatrixStack();
            const size_t before = fx.gpu.draws.size();
            if (r.flower) {
                shown->disp(shown);
            } else {
                PemuEmoteBallDraw(t);
            }
            EXPECT_EQ(fx.gpu.draws.size() > before, held == r.list) << held;
            TaskReleaseAll();
        }
}

// With the field debug switch on a field is a translucent sphere of eight bands round its place,
// drawn under the camera's matrix (the band's vertices are in world space).
TEST_F(PemuLookTest, TheFieldDebugViewDrawsTheSphereUnderTheCamera) {
    GpuFixture fx;
    const KZS_VECTOR p = {1.0f, 2.0f, 3.0f};
    Task* f = AlFieldCreate(169, &p, 4.0f, 0);
    ASSERT_NE(f, nullptr);
    const s32 kept = FieldDebugSwitch;
    FieldDebugSwitch = 1;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
    const size_t first = fx.gpu.draws.size();
    AlFieldDisplay(f);
    ASSERT_EQ(fx.gpu.draws.size(), first + 8);
    for (size_t i = first; i < fx.gpu.draws.size(); i++)
        EXPECT_NEAR(fx.gpu.extras[i].world[11], -60.0f, 1e-4f) << i;
    FieldDebugSwitch = kept;
    TaskRelease(f);
}

// A scribble is a translucent square of its picture lying on the ground at its point: the pixel
// program reads stage 0 and the world registers carry the point under the camera.
TEST_F(PemuLookTest, AScribbleDrawsItsPictureAtItsPoint) {
    GpuFixture fx;
    const GardenListsLoaded lists({"AL_OBJECT"});
    const KZS_VECTOR p = {1.0f, 2.0f, 3.0f};
    Task* s = RakugakiCreate(&p, 7, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->disp, nullptr);
    s->data1->pos = p;
    s->data1->ang[0] = s->data1->ang[1] = s->data1->ang[2] = 0;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -60.0f);
    const size_t first = fx.gpu.draws.size();
    s->disp(s);
    ASSERT_EQ(fx.gpu.draws.size(), first + 1);
    EXPECT_EQ(fx.gpu.draws[first].vertexCount, 4u);
    EXPECT_FLOAT_EQ(fx.gpu.draws[first].layerCodes[0], 0.0f);
    const float* w = fx.gpu.extras[first].world;
    EXPECT_NEAR(w[3], 1.0f, 1e-4f);
    EXPECT_NEAR(w[11], 3.0f - 60.0f, 1e-4f);
    TaskRelease(s);
}

// A scribble stays invisible until a scribbling field touches it at an age that is a multiple
// of 580; it collides for 1800 steps below stage 3, and again after its age wraps. Its
// destructor uncounts it, and one that cannot be made counts nothing.
TEST_F(PemuLookTest, ScribblesRevealPerTouchAndCountThemselves) {
    const int before = RakugakiCount;
    const KZS_VECTOR p = {1.0f, 2.0f, 3.0f};
    Task* s = RakugakiCreate(&p, 7, 0x1000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RakugakiCount, before + 1);
    EXPECT_EQ(s->data1->index, 7);
    EXPECT_EQ(s->data1->ang[1], 0x1000);
    const ColliShape field = ColliTestShape(COLLI_FORM_SPHERE, 2.0f);
    Task* toucher = ColliTestObject(3, &field, 1, p);
    ASSERT_NE(toucher, nullptr);
    toucher->data1->colli->shapes[0].tag = 169;
    auto step = [&](bool touched) {
        ColliListsClear();
        ColliReset(s);
        if (touched) ColliInjectHit(s, 0, toucher, 0);
        s->exec(s);
    };
    struct Case {
        int age;      // age before the step
        bool touched; // a tag-169 shape touches shape 0
        int stage;    // reveal stage after it
    };
    const Case cases[] = {{0, false, 0}, {1, true, 0}, {579, true, 0}, {580, true, 1},
                          {1160, false, 1}, {1161, true, 1}, {1740, true, 2}};
    int age = 0;
    for (const Case& c : cases) {
        while (age < c.age) {
            step(false);
            ++age;
        }
        step(c.touched);
        ++age;
        EXPECT_EQ(s->data1->action, c.stage) << c.age;
    }
    while (age < 1799) {
        step(false);
        ++age;
    }
    const auto listed = [] {
        const ColliFrameList& l = ColliFrameLists[5];
        return l.count;
    };
    ColliListsClear();
    s->exec(s); // age 1799 -> 1800: out of the list
    EXPECT_EQ(listed(), 0);
    s->data1->timer = static_cast<s16>(1798);
    s->exec(s); // age 1798 -> 1799: still in it
    EXPECT_EQ(listed(), 1);
    ColliListsClear();
    s->data1->timer = static_cast<s16>(static_cast<u16>(65535));
    ColliInjectHit(s, 0, toucher, 0);
    s->exec(s); // 65535 is not a multiple of 580; the age wraps to 0
    EXPECT_EQ(static_cast<u16>(s->data1->timer), 0);
    EXPECT_EQ(s->data1->action, 2);
    ColliReset(s);
    ColliInjectHit(s, 0, toucher, 0);
    s->exec(s); // age 0 again: the third touch
    EXPECT_EQ(s->data1->action, 3);
    TaskRelease(s);
    EXPECT_EQ(RakugakiCount, before);

    MemoryProbe probe;
    probe.failAfter(0);
    EXPECT_EQ(RakugakiCreate(&p, 1, 0), nullptr);
    probe.failAfter(1); // the task, but not its record
    EXPECT_EQ(RakugakiCreate(&p, 1, 0), nullptr);
    probe.failAfter(1000000);
    EXPECT_EQ(RakugakiCount, before);
}

// The scribbling choice: none at 100 scribbles; a lesson bit (drawn with a chance below 0.5) gives
// its picture, bit 1 by kind group; else the memory of characters liked to 50 (clamped there) or
// the kind group's default; with neither lessons nor the known bit 0x100 nothing starts.
TEST_F(PemuLookTest, ScribblePicturesComeFromLessonsOrTheMemoryOfCharacters) {
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    PemuSlot* s = PemuSlotOf(t);
    PemuWork* w = PemuWorkOf(t);
    struct Case {
        u8 kind, lessons;
        u16 known;
        s8 like2;     // like of character record 2
        s32 random;   // every draw (0: 0.0, 32767: just below 1)
        s32 result;   // of the choice
        u32 picture;  // bhvWord when set
    };
    const Case cases[] = {
        {2, 0x02, 0, 0, 0, 1, 10},      {6, 0x02, 0, 0, 0, 1, 11},     {7, 0x02, 0, 0, 0, 1, 12},
        {2, 0x01, 0, 0, 0, 1, 9},       {2, 0x04, 0, 0, 0, 1, 13},     {2, 0x08, 0, 0, 0, 1, 15},
        {2, 0x10, 0, 0, 0, 1, 14},      {2, 0x10, 0, 0, 32767, 0, 0},  {2, 0x00, 0x100, 60, 0, 1, 2},
        {9, 0x00, 0x100, 10, 0, 1, 7},  {10, 0x00, 0x100, 60, 32767, 1, 8}, {5, 0x00, 0x100, 0, 0, 1, 6},
    };
    for (const Case& c : cases) {
        s->kind = c.kind;
        s->lessons[0] = c.lessons;
        s->knownBits = c.known;
        std::memset(s->charMemory, 0, sizeof s->charMemory);
        s->charMemory[2][0] = static_cast<u8>(c.like2);
        w->bhvWord = 0xFFFF;
        ScriptedRandom random({c.random});
        EXPECT_EQ(PemuScribbleChoose(t), c.result) << int(c.kind) << " " << int(c.lessons);
        if (c.result) {
            EXPECT_EQ(w->bhvWord, c.picture) << int(c.kind) << " " << int(c.lessons);
            EXPECT_EQ(w->queue.routines[0], PemuScribbleRoutine);
        }
        if (c.like2 >= 50) {
            EXPECT_EQ(static_cast<s8>(s->charMemory[2][0]), 50);
        }
    }
    const s32 kept = RakugakiCount;
    RakugakiCount = 100;
    s->lessons[0] = 0x1F;
    s->knownBits = 0x100;
    EXPECT_EQ(PemuScribbleChoose(t), 0);
    RakugakiCount = kept;
}

// A reader's picture book draws the module's book posed by the module's page motion at its page
// frame: the motion turns the book's root, so frames 0 and 20 draw it turned apart.
TEST_F(PemuLookTest, ThePictureBookIsPosedByItsPageMotion) {
    GpuFixture fx;
    ASSERT_NE(GetDataExport("motion_al_toy_book_page"), nullptr);
    Task* t = Child(0, 0, 0, 0);
    ASSERT_NE(t, nullptr);
    Task* book = BookCreate(t);
    ASSERT_NE(book, nullptr);
    book->data1->scale.x = 1.0f; // open
    auto worldX = [&](f32 page) {
        book->data1->scale.y = page;
        book->data1->ang[1] = 0;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        book->disp(book);
        EXPECT_GT(fx.gpu.draws.size(), before) << page;
        return fx.gpu.draws.size() > before ? fx.gpu.extras[before].world[0] : 0.0f;
    };
    const f32 still = worldX(0.0f), turned = worldX(20.0f);
    EXPECT_GT(std::fabs(still - turned), 0.5f) << still << " " << turned;
}

// A creature's cocoon draws the entry of its model index (evolution, rebirth, death) in the data
// module's cocoon list: one body strip each.
TEST_F(PemuLookTest, TheCocoonDrawsItsEntryOfTheModulesList) {
    GpuFixture fx;
    ASSERT_NE(GetDataExport("MayuObjectList"), nullptr);
    for (s32 model : {0, 1, 2}) {
        Task* t = Child(0, 0, 0, 0);
        ASSERT_NE(t, nullptr);
        PemuCocoonSpawn(t, model);
        Task* c = PemuWorkOf(t)->cocoonTask;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->data1->byte3, model);
        c->data1->scale = {1.0f, 1.0f, 0.0f}; // full size, opaque
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        c->disp(c);
        EXPECT_EQ(fx.VertexCountsSince(before, 33, 33)[33], 1) << model;
        TaskRelease(t);
    }
}

// Hero balls take the "AL_ICON" entry of the angle between the head and the view; jewel models
// exist for kinds 1..15 and 17..26 only.
TEST_F(PemuLookTest, BallViewAnglesAndJewelKindsPickTheirEntries) {
    const int angles[][2] = {{0, 7},   {14, 7},   {15, 8},   {44, 10},  {45, 11},  {67, 15},  {68, 16},
                             {82, 20}, {83, 21},  {97, 27},  {98, 28},  {115, 33}, {116, 34}, {124, 35},
                             {125, 36}, {135, 37}, {143, 38}, {153, 39}, {165, 40}, {166, 41}, {180, 41}};
    for (const auto& a : angles)
        EXPECT_EQ(PemuBallViewTexture(a[0]), a[1]) << a[0];
    for (int k = -1; k <= 32; ++k) {
        const bool present = (k >= 1 && k <= 15) || (k >= 17 && k <= 26);
        EXPECT_EQ(PemuJewelObject(k) != nullptr, present) << k;
        if (!present) continue;
        char name[32];
        std::snprintf(name, sizeof name, "object_al_jewel%02d", k);
        EXPECT_EQ(PemuJewelObject(k), GetDataExport(name)) << k; // the module's model of the kind
    }
}

// A garden object posed through the library's walker: the current motion alone, and the blend of
// two motions by the controller's weight while it blends.
s32 g_drawnX100 = 0;
s32 RecordNode(KZS_OBJECT*) {
    g_drawnX100 = static_cast<s32>(std::lround(kzMatrixStack.current->m[3] * 100.0f));
    return 0;
}

TEST_F(PemuLookTest, SpecialModelsArePosedByTheCurrentMotionOrTheBlend) {
    static const KZS_KEY_VECTOR keysA[2] = {{0, 1.0f, 0, 0}, {29, 1.0f, 0, 0}};
    static const KZS_KEY_VECTOR keysB[2] = {{0, 3.0f, 0, 0}, {29, 3.0f, 0, 0}};
    static const void* entryA[2] = {keysA, reinterpret_cast<const void*>(2)};
    static const void* entryB[2] = {keysB, reinterpret_cast<const void*>(2)};
    KZS_MOTION a = {const_cast<void**>(entryA), 30, KZMOT_POSITION, 1};
    KZS_MOTION b = {const_cast<void**>(entryB), 30, KZMOT_POSITION, 1};
    KZS_OBJECT node = {};
    node.model = kzFixedTree(2)->model;
    node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    MotionCtrl c = {};
    c.motion = &a;
    c.frame = 5.0f;
    kzSetNodeHook(RecordNode);
    *kzMatrixStack.current = kzUnitMatrix;
    PemuSpecialModelDraw(&c, &node);
    EXPECT_EQ(g_drawnX100, 100);
    c.flags = MOTION_CTRL_BLEND;
    c.targetMotion = &b;
    c.targetFrame = 7.0f;
    c.blend = 0.25f;
    PemuSpecialModelDraw(&c, &node);
    EXPECT_EQ(g_drawnX100, 150);
    kzSetNodeHook(nullptr);
}
} // namespace

namespace {
// Body strips of the synthetic shape rows have 33 vertices.
constexpr u32 kBodyStrip = 33;

class PemuGardenLook : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        gpu.reset();
    }
    // Saves the garden, starts in the lobby and walks into the neutral garden; its only resident.
    Task* IntoNeutralGarden(const GardenRecord& r) {
        GardenSaveFileWrite(res, r);
        GardenArchivesPut(res, GardenCommonListNames());
        stage.stage = 90;
        Start();
        DirectStart = {90, 0, 0};
        if (Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }) < 0)
            return nullptr;
        GardenHooks[8](1);
        if (Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 1; }) < 0)
            return nullptr;
        return ALW_GetNth(ALW_CAT_PEMU, 0);
    }
    std::unique_ptr<GpuFixture> gpu;
};

// A creature of the neutral garden told to scribble draws with a crayon in each hand, lays a
// scribble 3 ahead of it with its scribbling field there, and the field reveals the scribble by
// one stage 580 steps after it was laid.
TEST_F(PemuGardenLook, AScribblingCreatureRevealsItsScribble) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    Task* t = IntoNeutralGarden(r);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    PemuBehaviorSet(t, PemuScribbleRoutine, -1);
    w->bhvWord = 13;
    const int before = RakugakiCount;
    KZS_VECTOR at = w->common.pos; // where the creature stood when the frame began
    KZS_ANGLE yaw = w->common.ang[1];
    ASSERT_GE(Until(200,
                    [&] {
                        if (TaskFindByName("ALO_RakugakiExecutor")) return true;
                        at = w->common.pos;
                        yaw = w->common.ang[1];
                        return false;
                    }),
              0);
    Task* scribble = TaskFindByName("ALO_RakugakiExecutor");
    EXPECT_EQ(RakugakiCount, before + 1);
    EXPECT_EQ(scribble->data1->index, 13);
    EXPECT_NEAR(scribble->data1->pos.x, at.x + 3.0f * std::sin(yaw * 3.14159265f / 32768.0f), 0.01f);
    EXPECT_NEAR(scribble->data1->pos.z, at.z + 3.0f * std::cos(yaw * 3.14159265f / 32768.0f), 0.01f);
    EXPECT_EQ(PemuBodyOf(t)->nodes[4]->attached, GetDataExport("object_al_crayon_a"));
    EXPECT_EQ(PemuBodyOf(t)->nodes[11]->attached, GetDataExport("object_al_crayon_b"));
    EXPECT_NE(PemuBodyOf(t)->nodes[11]->attached, nullptr);
    ASSERT_NE(w->attachedTaskB, nullptr);
    EXPECT_EQ(w->attachedTaskB->data1->colli->shapes[0].tag, 169);
    EXPECT_EQ(w->bhvState, 3);
    EXPECT_EQ(scribble->data1->action, 0);
    ASSERT_GE(Until(600, [&] { return static_cast<u16>(scribble->data1->timer) > 581; }), 0);
    EXPECT_EQ(scribble->data1->action, 1);
    EXPECT_EQ(w->queue.routines[w->queue.index], PemuScribbleRoutine);
}

// Two residents of the neutral garden, a child at growth 0 and a dark child at growth 1, are
// drawn every frame with their own palette banks and their ground shadows, and they blink.
TEST_F(PemuGardenLook, TwoResidentsAreDrawnWithTheirPalettesAndShadows) {
    gpu = std::make_unique<GpuFixture>();
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenChildSlot(&r.slots[1], 1);
    r.slots[1].growth = 1.0f;
    r.slots[1].alignment = -1.0f;
    GardenSaveFileWrite(res, r);
    GardenPalettesWrite(res);
    GardenArchivesPut(res, GardenCommonListNames());
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    ASSERT_NE(GardenHooks[8], nullptr);
    GardenHooks[8](1);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 2; }), 0);
    ASSERT_NE(ShadowTexTask, nullptr);
    Task* young = nullptr;
    Task* dark = nullptr;
    for (int i = 0; i < 2; ++i) {
        Task* t = ALW_GetNth(ALW_CAT_PEMU, i);
        ASSERT_NE(t, nullptr);
        (PemuSlotOf(t)->alignment < 0.0f ? dark : young) = t;
    }
    ASSERT_TRUE(young && dark);
    const u8 bankYoung = PemuLookOf(young)->paletteSlot, bankDark = PemuLookOf(dark)->paletteSlot;
    EXPECT_NE(bankYoung, bankDark);
    for (int c = 0; c < 48; ++c)
        ASSERT_EQ(PemuBodyOf(dark)->palette[c], Expected565(8, c)) << c;

    PemuFaceOf(young)->blinkWait = 40; // its first blink falls within the frames watched
    int framesBothDrawn = 0, framesWithLight = 0, framesTwoShadows = 0, framesBlinking = 0;
    for (int f = 0; f < 120; ++f) {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        const int strips = gpu->VertexCountsSince(before, kBodyStrip, kBodyStrip)[kBodyStrip];
        // 15 drawn nodes each, and the two eyelids of a creature while it blinks.
        const int lids = (PemuFaceOf(young)->blinkValue ? 2 : 0) + (PemuFaceOf(dark)->blinkValue ? 2 : 0);
        framesBothDrawn += strips == 30 + lids ? 1 : 0;
        framesBlinking += lids ? 1 : 0;
        int lights = 0;
        for (int i = 0; i < PointLightTable.count; ++i)
            lights += PointLightTable.lights[i].range == 60.0f ? 1 : 0;
        framesWithLight += lights == 1 ? 1 : 0;
        framesTwoShadows += ShadowTexCount() == 2 ? 1 : 0;
        ASSERT_EQ(PemuWorkOf(young)->flags & 0x1000, 0x1000u) << f;
    }
    EXPECT_EQ(framesBothDrawn, 120);
    EXPECT_EQ(framesWithLight, 120);
    EXPECT_EQ(framesTwoShadows, 120);
    EXPECT_GT(framesBlinking, 0);

    // The emotion balls are drawn by the program's display pass, one facing quad each.
    auto quads = [&] {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        return gpu->VertexCountsSince(before, 4, 4)[4];
    };
    const int bothBalls = quads();
    PemuWorkOf(young)->flags &= ~PEMU_FLAG_BALL;
    EXPECT_EQ(bothBalls - quads(), 1);
    PemuWorkOf(young)->flags |= PEMU_FLAG_BALL;

    // The dark child's body is the dark row's (its six shapes are alike), away from its springs.
    const PemuModel* m = PemuNodeModel(PemuBodyOf(dark)->nodes[1]);
    const auto* src = static_cast<const KZS_CHUNK_MODEL*>(SourceNode(12, 1)->model);
    const f32* dv = reinterpret_cast<const f32*>(static_cast<const u8*>(src->vertexChunks) + 8);
    for (u32 v = 0; v < kBodyStrip; ++v)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(m->positions[v * 3 + k], dv[v * 6 + k], 1e-5f) << v;
}
} // namespace

namespace {
// A ghost resident draws the data module's ghost body of its kind in place of node 1, aimed at
// its own body strips (its material and texture) but shaped by the ghost's vertices, and leaves
// nodes 6, 8, 13, 37 and 39 undrawn.
TEST_F(PemuGardenLook, AGhostResidentDrawsItsGhostBodyWithItsOwnStrips) {
    gpu = std::make_unique<GpuFixture>();
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].lookD[1] = 1;
    Task* t = IntoNeutralGarden(r);
    ASSERT_NE(t, nullptr);
    const s32 kind = PemuSlotOf(t)->kind;
    ASSERT_LT(kind, 20);
    auto** ghosts = static_cast<KZS_OBJECT**>(GetDataExport("ObakeBodyObjectList"));
    ASSERT_NE(ghosts, nullptr);
    const auto* ghostList = static_cast<const u16*>(static_cast<KZS_CHUNK_MODEL*>(ghosts[kind]->model)->polygonChunks);
    PemuFaceOf(t)->blinkWait = 1000; // no eyelids in the frames watched
    PemuFaceOf(t)->blinkValue = 0;
    const size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(gpu->VertexCountsSince(before, kBodyStrip, kBodyStrip)[kBodyStrip], 15 - 5);
    u32 aimed;
    std::memcpy(&aimed, ghostList + 2, 4);
    EXPECT_EQ(aimed, static_cast<u32>(reinterpret_cast<uintptr_t>(PemuNodeModel(PemuBodyOf(t)->nodes[1])->head.polygonChunks)));
    // Vertex 2 of the ghost's strip lies 0.15 x (1 + 0.05 x kind) along x; no body strip has it.
    const f32 ghostX = 0.15f * (1.0f + 0.05f * static_cast<f32>(kind));
    int ghostStrips = 0;
    for (size_t i = before; i < gpu->gpu.draws.size(); ++i) {
        const auto& d = gpu->gpu.draws[i];
        if (d.vertexCount != kBodyStrip || d.vertices.size() < 3 * d.stride) continue;
        f32 x;
        std::memcpy(&x, d.vertices.data() + 2 * d.stride, 4);
        ghostStrips += std::fabs(x - ghostX) < 1e-4f ? 1 : 0;
    }
    EXPECT_EQ(ghostStrips, 1);
}

// A ghost body whose strip list ends before its reference's address is complete is drawn as it
// stands and not written into: the address halfword inside the list keeps its value.
TEST_F(PemuGardenLook, AGhostBodyListTooShortForItsReferenceIsNotWrittenInto) {
    gpu = std::make_unique<GpuFixture>();
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].lookD[1] = 1;
    Task* t = IntoNeutralGarden(r);
    ASSERT_NE(t, nullptr);
    const s32 kind = PemuSlotOf(t)->kind;
    auto** ghosts = static_cast<KZS_OBJECT**>(GetDataExport("ObakeBodyObjectList"));
    ASSERT_NE(ghosts, nullptr);
    auto* gm = static_cast<KZS_CHUNK_MODEL*>(ghosts[kind]->model);
    auto* list = static_cast<u16*>(gm->polygonChunks);
    const u32 room = kzPolyChunkRoom(list);
    ASSERT_GE(room, 4u);
    ASSERT_NE(room, static_cast<u32>(KZ_POLY_CHUNK_TRUSTED_ROOM)); // a list inside a loaded image
    u16* tail = list + room - 3; // three halfwords left in the image: header, size, half an address
    const u16 kept[3] = {tail[0], tail[1], tail[2]};
    tail[0] = AL_CHUNK_STRIP_REF;
    tail[2] = 0x1234;
    void* const whole = gm->polygonChunks;
    gm->polygonChunks = tail;
    ASSERT_EQ(kzPolyChunkRoom(tail), 3u);
    Frame();
    gm->polygonChunks = whole;
    EXPECT_EQ(tail[2], 0x1234);
    for (int i = 0; i < 3; ++i)
        tail[i] = kept[i];
}

// A resident of form 3 draws its special model (model 1: two nodes) instead of its body, posed by
// its own motion table, which it blended into entry 1 at creation and steps every frame; a model
// the data module does not hold draws nothing while the motion runs on.
TEST_F(PemuGardenLook, AFormThreeResidentDrawsItsSpecialModel) {
    gpu = std::make_unique<GpuFixture>();
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].form = 3;
    r.slots[0].formModel = 1;
    Task* t = IntoNeutralGarden(r);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    ASSERT_EQ(w->formMotion.table, reinterpret_cast<MotionEntry*>(w->formMotionTable));
    EXPECT_EQ(w->formMotion.table[1].motion, w->formMotion.table[3].motion);
    EXPECT_NE(w->formMotion.table[0].motion, w->formMotion.table[1].motion);
    EXPECT_EQ(w->formMotion.table[1].end, 29.0f);
    auto strips = [&] {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        return gpu->VertexCountsSince(before, kBodyStrip, kBodyStrip)[kBodyStrip];
    };
    for (int f = 0; f < 3; ++f) {
        const f32 frame = w->formMotion.frame;
        EXPECT_EQ(strips(), 2) << f;
        EXPECT_NE(w->formMotion.frame, frame) << f;
    }
    EXPECT_TRUE(w->formMotion.next == 1 || w->formMotion.entry == 1);
    PemuSlotOf(t)->formModel = 7;
    const f32 frame = w->formMotion.frame;
    EXPECT_EQ(strips(), 0);
    EXPECT_NE(w->formMotion.frame, frame);
}

// A copied vertex list ends at its end chunk, walked chunk by chunk: a vertex word 255 is no end,
// and a data module's list that does not end within its segment is not copied (no words).
TEST(PemuVertexListWords, TheListEndsAtItsEndChunkWithinItsRoom) {
    const f32 one = 1.0f;
    u32 f;
    std::memcpy(&f, &one, 4);
    // One type-35 chunk of one vertex (position and colour), its colour word 255, then the end.
    const u32 list[7] = {35u | (5u << 16), 1u << 16, f, f, f, 255u, 0xFFu};
    EXPECT_EQ(VertexListWords(list), 7u);
    const void* base = list;
    const u32 size = 6 * 4; // the segment ends before the end chunk
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_EQ(VertexListWords(list), 0u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// So is a strip list: one texture chunk and the end, copied whole; cut by its segment after the
// texture chunk, not copied at all.
TEST(PemuVertexListWords, AStripListIsCopiedWithinItsRoom) {
    const u16 strips[3] = {8, 3, 0xFF};
    u32 words = 0;
    u16* copy = StripListCopy(strips, &words);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(words, 3u);
    EXPECT_EQ(copy[2], 0xFF);
    MEM_FREE(copy);
    const void* base = strips;
    const u32 size = 2 * 2;
    ConvertModuleSpansSet(&base, &size, 1);
    words = 0;
    copy = StripListCopy(strips, &words);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(copy, nullptr);
    if (copy) MEM_FREE(copy);
}

// The room a strip list's copy gets is counted from its chunks' own sizes: a strip chunk of size
// 0 whose strip-count word is 0 adds nothing but its five words (no wrap of an unsigned count).
u32 g_largestBlock = 0;
void* LargestBlockAlloc(u32 size, const char* file, s32 line) {
    g_largestBlock = std::max(g_largestBlock, size);
    return size > 0x100000u ? nullptr : MemManagerPC.alloc(size, file, line);
}
TEST(PemuVertexListWords, AnEmptyStripChunkAddsOnlyItsOwnWordsToTheCopy) {
    const u16 strips[5] = {64, 0, 0, 0, 0xFF};
    MemManager recording = MemManagerPC;
    recording.alloc = LargestBlockAlloc;
    const MemManager* kept = MemManagerPtr;
    MemManagerPtr = &recording;
    g_largestBlock = 0;
    u32 words = 0;
    u16* copy = StripListCopy(strips, &words);
    MemManagerPtr = kept;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(words, 5u);
    EXPECT_LT(g_largestBlock, 256u);
    EXPECT_EQ(copy[4], 0xFF);
    MEM_FREE(copy);
}

// A scroll moves the coordinates of the strips that carry them (types 65 and 66) and nothing
// else: the indices and lengths of a strip chunk of indices only (type 64) stay as they are,
// even where its words would pass for {index, u, v} triples.
TEST(PemuUvScroll, OnlyStripsWithCoordinatesScroll) {
    const f32 one = 1.0f;
    u32 f;
    std::memcpy(&f, &one, 4);
    // Four type-34 vertices (positions only), then the end.
    u32 vertices[2 + 12 + 1] = {34u | (13u << 16), 4u << 16};
    for (s32 k = 0; k < 12; ++k) vertices[2 + k] = f;
    vertices[14] = 0xFFu;
    // A type-64 chunk of two strips (lengths 1 and 3), a type-65 chunk of one strip of two
    // {index, u, v} vertices, a type-66 chunk of one, then the end.
    u16 strips[] = {64, 7, 2, 1, 0, 3, 1, 2, 3,
                    65, 8, 1, 2, 0, 10, 20, 1, 30, 40,
                    66, 5, 1, 1, 2, 50, 60,
                    0xFF};
    KZS_CHUNK_MODEL model = {vertices, strips, {0.0f, 0.0f, 0.0f}, 0.0f};
    KZS_OBJECT object = {};
    object.evalFlags = 7;
    object.model = &model;
    KZS_OBJECT* copy = AlObjectClone(&object);
    ASSERT_NE(copy, nullptr);
    AlUvScroll scroll = {&object, copy, 0.0f, 0.0f, 2.0f, 3.0f};
    AlUvScrollStep(&scroll);
    AlUvScrollStep(&scroll);
    const u16* out = static_cast<const u16*>(static_cast<const KZS_CHUNK_MODEL*>(copy->model)->polygonChunks);
    const u16 want[] = {64, 7, 2, 1, 0, 3, 1, 2, 3,
                        65, 8, 1, 2, 0, 14, 26, 1, 34, 46,
                        66, 5, 1, 1, 2, 54, 66,
                        0xFF};
    EXPECT_EQ(std::vector<u16>(out, out + std::size(want)), std::vector<u16>(want, want + std::size(want)));
    EXPECT_EQ(strips[14], 10); // the source keeps its own coordinates
    AlObjectFree(copy);
}

// The blend of two models into a third reads each model within its own room: with the first
// model's vertices past its segment nothing is blended.
TEST(PemuVertexListWords, ABlendReadsEachModelWithinItsRoom) {
    auto list = [](f32 v) {
        std::vector<u32> l = {35u | (5u << 16), 1u << 16, 0, 0, 0, 0xFF000000u, 0xFFu};
        for (s32 k = 0; k < 3; ++k)
            std::memcpy(&l[2 + k], &v, 4);
        return l;
    };
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        std::vector<u32> a = list(0.0f), b = list(2.0f), w = list(5.0f);
        KZS_CHUNK_MODEL ma{}, mb{}, mw{};
        ma.vertexChunks = a.data();
        mb.vertexChunks = b.data();
        mw.vertexChunks = w.data();
        KZS_OBJECT oa{}, ob{}, ow{};
        oa.model = &ma;
        ob.model = &mb;
        ow.model = &mw;
        const void* base = a.data();
        const u32 size = 2 * 4; // the header and the count word
        if (cut) ConvertModuleSpansSet(&base, &size, 1);
        AlModelMorph(&oa, &ob, &ow, 0.5f);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        f32 x;
        std::memcpy(&x, &w[2], 4);
        EXPECT_FLOAT_EQ(x, cut ? 5.0f : 1.0f);
    }
}
} // namespace

namespace {
// A water surface's scrolled copy reads the mesh model's attribute list and coordinates within
// their image: cut after four coordinate pairs it holds four, and a list cut before its end entry
// still ends in the copy, the entries past the cut left out.
TEST(PemuUvScroll, TheCopyHoldsWhatLiesWithinTheImage) {
    struct Image {
        KZS_MESH_MODEL model;
        KZS_MESH_ATTR attrs[3];
        s16 uv[16];
    };
    const struct {
        u32 bytes;     // the image's segment, from its start (0: no segment)
        u32 elements;  // the coordinate pairs copied for each entry
        u32 entries;   // the entries the copy holds before its end
    } rows[] = {{0, 8, 2}, {offsetof(Image, uv) + 16, 4, 2}, {offsetof(Image, attrs) + sizeof(KZS_MESH_ATTR), 8, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        Image image{};
        for (s32 i = 0; i < 16; ++i)
            image.uv[i] = static_cast<s16>(i);
        image.attrs[0] = image.attrs[1] = {5, 4, 8, 0, image.uv, sizeof image.uv};
        image.attrs[2].kind = 255;
        image.model.vertexAttribs = image.attrs;
        KZS_OBJECT object{};
        object.model = &image.model;
        const void* base = &image;
        // The coordinates, where the segment ends before them, are a block of the test's own lent
        // to the module's record (where it holds them, the segment bounds them first).
        const MadeBlock lent(image.uv, sizeof image.uv);
        if (row.bytes) ConvertModuleSpansSet(&base, &row.bytes, 1);
        AlUvScroll* s = AlUvScrollCreate(&object, 1.0f, 0.0f);
        ASSERT_NE(s, nullptr);
        AlUvScrollStepMesh(s);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        const KZS_MESH_ATTR* copied = static_cast<KZS_MESH_MODEL*>(s->copy->model)->vertexAttribs;
        EXPECT_EQ(copied[row.entries].kind, 255);
        for (u32 e = 0; e < row.entries; ++e) {
            EXPECT_EQ(copied[e].elementCount, row.elements) << e;
            EXPECT_EQ(copied[e].dataSize, row.elements * 4) << e;
            const auto* pairs = static_cast<const s16*>(copied[e].data);
            for (u32 p = 0; p < row.elements; ++p)
                EXPECT_EQ(pairs[2 * p], static_cast<s16>(2 * p + 1)) << p; // u moved by one step
        }
        EXPECT_EQ(image.uv[0], 0);
        MEM_FREE(s);
    }
}

// A tree whose sibling chain loops (damaged data) is copied up to the longest chain a data module
// may hold and ends there, for the chunk-model copy and the packed mesh copy alike.
TEST(PemuUvScroll, ALoopingTreeIsCopiedUpToTheChainLimit) {
    KZS_OBJECT looped{};
    looped.sibling = &looped;
    auto count = [](const KZS_OBJECT* o) {
        u32 n = 0;
        for (; o && n < 2 * DATA_CHAIN_NODES_MAX; o = o->sibling)
            ++n;
        return n;
    };
    KZS_OBJECT* copy = AlObjectClone(&looped);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count(copy), static_cast<u32>(DATA_CHAIN_NODES_MAX));
    AlObjectFree(copy);
    AlUvScroll* s = AlUvScrollCreate(&looped, 1.0f, 0.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count(s->copy), static_cast<u32>(DATA_CHAIN_NODES_MAX));
    MEM_FREE(s);
}

// The garden's own tree walks end on a tree that loops (damaged data): a sibling chain at the
// longest chain a data module may hold, a child chain at the library's 64 levels.
TEST(PemuTreeWalks, ALoopingTreeIsWalkedToItsLimits) {
    for (const bool sibling : {true, false}) {
        SCOPED_TRACE(sibling);
        KZS_OBJECT a{}, b{}, w{};
        for (KZS_OBJECT* o : {&a, &b, &w}) {
            o->evalFlags = 7; // no transform: only the walk's own bound ends it
            (sibling ? o->sibling : o->child) = o;
        }
        kzInitMatrixStack();
        AlChunkObjectDraw(&a);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        AlModelMorph(&a, &b, &w, 0.5f);
    }
}

// A tree deeper than the matrix stack (a chain of 40 transformed nodes under a caller's two
// levels): the garden's walk leaves the caller's levels where it left them.
TEST(PemuTreeWalks, ATreeDeeperThanTheMatrixStackLeavesTheCallersLevelsInPlace) {
    std::vector<KZS_OBJECT> chain(40);
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i] = {0, nullptr, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
        if (i + 1 < chain.size()) chain[i].child = &chain[i + 1];
    }
    for (void (*draw)(KZS_OBJECT*) : {AlChunkObjectDraw, AlChunkObjectDrawTop}) {
        ASSERT_EQ(kzInitMatrixStack(), 1);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 5, 0);
        ASSERT_EQ(kzPushMatrix(), 1);
        kzTranslate(kzMatrixStack.current, 0, 0, 7);
        KZS_MATRIX* const before = kzMatrixStack.current;
        draw(chain.data());
        EXPECT_EQ(kzMatrixStack.current, before);
        EXPECT_EQ(kzMatrixStack.current->m[3], 0.0f);
        EXPECT_EQ(kzMatrixStack.current->m[7], 5.0f);
        EXPECT_EQ(kzMatrixStack.current->m[11], 7.0f);
    }
}
} // namespace

namespace {
// A copy of a data module's tree reads a node's model and the model's lists only where the
// module's records may lead: a model or a list that a record of the module names outside every
// image fails the copy, where it was copied from wherever it pointed.
TEST(PemuObjectClone, AModuleRecordLeadsOnlyIntoTheModule) {
    struct Module {
        KZS_OBJECT node;
        KZS_CHUNK_MODEL model;
        u32 vertices[1];
        u16 strips[2];
    };
    const struct {
        const char* name;
        int outside; // 0 nothing, 1 the node's model, 2 the vertex list, 3 the strip list
        bool copied;
    } rows[] = {{"all within", 0, true}, {"model", 1, false}, {"vertex list", 2, false}, {"strip list", 3, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = std::make_unique<Module>();
        auto far = std::make_unique<Module>(); // a block of no image
        for (Module* x : {m.get(), far.get()}) {
            *x = {};
            x->vertices[0] = 0xFFu;
            x->strips[0] = 0xFF;
            x->model.vertexChunks = x->vertices;
            x->model.polygonChunks = x->strips;
        }
        m->node.model = row.outside == 1 ? &far->model : &m->model;
        if (row.outside == 2) m->model.vertexChunks = far->vertices;
        if (row.outside == 3) m->model.polygonChunks = far->strips;
        const void* base = m.get();
        const u32 size = sizeof(Module);
        ConvertModuleSpansSet(&base, &size, 1);
        KZS_OBJECT* copy = AlObjectClone(&m->node);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(copy != nullptr, row.copied);
        if (copy) {
            ASSERT_NE(copy->model, nullptr);
            EXPECT_NE(static_cast<KZS_CHUNK_MODEL*>(copy->model)->vertexChunks, nullptr);
            EXPECT_NE(static_cast<KZS_CHUNK_MODEL*>(copy->model)->polygonChunks, nullptr);
            AlObjectFree(copy);
        }
    }
}
} // namespace

namespace {
// The garden's walker binds a texture of the current list as the library binds one: an entry
// within what holds the list and only a slot of the table, where the entry's word was followed
// wherever it led.
KZS_TEXTURE_SURFACE* g_gardenBound = nullptr;
TEST(PemuTextureBind, AModuleListBindsOnlySlotsOfTheTable) {
    std::vector<KZS_TEXTURE_SLOT> slots(KZ_TEXTURE_TABLE_SIZE);
    std::vector<KZS_TEXTURE_SURFACE> surfaces(KZ_TEXTURE_TABLE_SIZE);
    KZS_TEXTURE_SLOT* keptSlots = kzTextureSlots;
    KZS_TEXTURE_SURFACE* keptSurfaces = kzTextureSurfaces;
    kzInitTextureSlots(slots.data());
    kzInitTextureSurfaces(surfaces.data());
    slots[5].surface = &surfaces[3];
    auto stray = std::make_unique<KZS_TEXTURE_SLOT>();
    KZS_TEXTURE_SURFACE straySurface = {};
    *stray = {};
    stray->surface = &straySurface;
    struct Block {
        KZS_TEXTURE_NAME entries[2]; // the segment
        KZS_TEXTURE_NAME past;
    } b = {{{"a", 0, &slots[5]}, {"b", 0, stray.get()}}, {"c", 0, &slots[5]}};
    KZS_TEXTURE_LIST list = {b.entries, 3};
    const void* base = b.entries;
    const u32 size = sizeof b.entries;
    ConvertModuleSpansSet(&base, &size, 1);
    const auto kept = KzPort.textureBind;
    KzPort.textureBind = [](KZS_TEXTURE_SURFACE* s, s32, s32, s32, s32) { g_gardenBound = s; };
    kzSetTextureList(&list);
    const struct {
        s32 index;
        KZS_TEXTURE_SURFACE* bound;
    } cases[] = {{0, &surfaces[3]}, {1, nullptr}, {2, nullptr}};
    for (const auto& c : cases) {
        g_gardenBound = &straySurface;
        AlTextureBindByIndex(c.index, 1, 1);
        EXPECT_EQ(g_gardenBound, c.bound) << c.index;
    }
    kzSetTextureList(nullptr);
    KzPort.textureBind = kept;
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    kzTextureSlots = keptSlots; // the tables of before, as they were
    kzTextureSurfaces = keptSurfaces;
}
} // namespace

namespace {
// The blend of three trees reads each node within its image: a data module tree whose sibling word
// leads out of the module ends the blend there, where the node it named was blended in.
TEST(PemuModelMorph, AStrayNodeOfAModuleTreeEndsTheBlend) {
    struct Module {
        KZS_OBJECT a;
    };
    auto m = std::make_unique<Module>();
    auto far = std::make_unique<KZS_OBJECT>(); // in no image
    *m = {};
    *far = {};
    far->pos[0] = 10.0f;
    m->a.sibling = far.get();
    KZS_OBJECT b{}, b2{}, w{}, w2{};
    b.sibling = &b2;
    w.sibling = &w2;
    const void* base = m.get();
    const u32 size = sizeof(Module);
    ConvertModuleSpansSet(&base, &size, 1);
    AlModelMorph(&m->a, &b, &w, 0.5f);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(w2.pos[0], 0.0f);
    AlModelMorph(far.get(), &b2, &w2, 0.5f); // the same node as a tree of the program's own
    EXPECT_EQ(w2.pos[0], 5.0f);
}

// A node's angle words blend whole: two equal words give that word, also at the top of the range
// (where a float rounds the word past the range) and beyond the 24 bits a float holds.
TEST(PemuModelMorph, NodeAnglesBlendAsWholeWords) {
    struct Row {
        s32 from, to;
        f32 t;
        s32 blended;
    };
    const Row rows[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 0.5f, 0x7FFFFFFF},
        {-0x7FFFFFFF - 1, -0x7FFFFFFF - 1, 0.25f, -0x7FFFFFFF - 1},
        {100000001, 100000001, 0.5f, 100000001},
        {0, 0x7FFFFFFE, 0.5f, 0x3FFFFFFF},
        {0x4000, -0x4000, 0.25f, 0x2000},
    };
    for (const Row& r : rows) {
        KZS_OBJECT a{}, b{}, w{};
        for (s32 k = 0; k < 3; ++k) {
            a.ang[k] = r.from;
            b.ang[k] = r.to;
        }
        AlModelMorph(&a, &b, &w, r.t);
        for (s32 k = 0; k < 3; ++k)
            EXPECT_EQ(w.ang[k], r.blended) << r.from << " -> " << r.to << " at " << r.t;
    }
}
} // namespace
