// The set pieces of stages 35 and 36 on the recording device, drawing the tests' data module's
// shapes by the names the displays look up. A placed list is the child chain of its root: each
// case hangs as many nodes (the root's own model, at the origin) under every list root as the
// display reads. Draws are counted by their vertex counts (box 34, ring 286, disc 70, sprite 10)
// and follow the area mask and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr uint32_t kBox = 34, kRing = 286, kDisc = 70, kSprite = 10;
using Counts = std::map<uint32_t, int>;

// The placed lists and the nodes each display reads of them.
const struct {
    const char* root;
    int nodes;
} kLists[] = {
    {"object_stg35_machines", 61},      {"object_stg35_chase_lamps", 24}, {"object_stg35_run_dots", 54},
    {"object_stg35_run_arrows", 12},    {"object_stg36_machines", 46},    {"object_stg36_chase_lamps_a", 24},
    {"object_stg36_chase_lamps_b", 24},
};

class WendrelSetPieces : public ::testing::Test {
  protected:
    // The data module the pieces are drawn from.
    virtual std::string Module() const { return StageDataModuleBytes(); }
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", Module());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptMask = LandAreaMask[0];
        keptFrame = GameFrameCount;
        for (const auto& l : kLists) {
            auto* root = static_cast<KZS_OBJECT*>(GetDataExport(l.root));
            ASSERT_NE(root, nullptr) << l.root;
            std::vector<KZS_OBJECT>& chain = chains.emplace_back(l.nodes);
            for (int i = 0; i < l.nodes; i++) {
                chain[i].model = root->model;
                chain[i].scale[0] = chain[i].scale[1] = chain[i].scale[2] = 1.0f;
                chain[i].sibling = i + 1 < l.nodes ? &chain[i + 1] : nullptr;
            }
            lent.push_back(std::make_unique<MadeBlock>(chain.data(), (u32)(l.nodes * sizeof(KZS_OBJECT))));
            root->child = chain.data();
        }
    }
    void TearDown() override {
        for (const auto& l : kLists)
            if (auto* root = static_cast<KZS_OBJECT*>(GetDataExport(l.root))) root->child = nullptr;
        LandAreaMask[0] = keptMask;
        GameFrameCount = keptFrame;
        DataLibraryUnload();
    }
    // Without a task there is no ground spot record: the spot draws nothing.
    Counts Draw(void (*display)(Task*), Task* task = nullptr) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        display(task);
        return fx.VertexCountsSince(before, 1, 400);
    }

    GpuFixture fx;
    DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    std::vector<std::vector<KZS_OBJECT>> chains;
    std::vector<std::unique_ptr<MadeBlock>> lent; // the chains, hung under the module's list roots
    s32 keptMask = 0;
    s32 keptFrame = 0;
};

TEST_F(WendrelSetPieces, EachDisplayDrawsThePiecesOfTheAreaShown) {
    // Frame 5: the chase lamps' first window only (lamps 0 and 5 of each group, 8 a set); each
    // running-light row its first lamp.
    const struct Case {
        const char* what;
        void (*display)(Task*);
        u32 mask;
        Counts expected;
    } cases[] = {
        // 14 machine panels, a chase set; wave set A's four elements at one placement and set B's one.
        {"stage 35 area 8", Stage35BgDisplay, 0x8, {{kBox, 14 + 8}, {kDisc, 4 + 1}}},
        // 6 machine panels, two glow tanks, the ring array of sweep -180 (4 pulses of 8 samples,
        // and a base and an overlay for each of the 6 segments they fall on), the running lights'
        // four dot rows and two arrow rows.
        {"stage 35 area 0x1000", Stage35BgDisplay, 0x1000, {{kBox, 6 + 6}, {kSprite, 2}, {kRing, 32 + 12}}},
        // 7 machine panels, the spinning parts' first node (the chain the data gives is one node
        // long), the ring array as above and a chase set.
        {"stage 35 area 0x8000", Stage35BgDisplay, 0x8000, {{kBox, 7 + 1 + 8}, {kRing, 32 + 12}}},
        // 16 machine panels, the first machine, the six screw machines twice, both placements of
        // lamp set A; the wave elements' four at one placement.
        {"stage 36 area 2", Stage36BgDisplay, 0x2, {{kBox, 16 + 1 + 12 + 16}, {kDisc, 4}}},
        // Nothing but the screw machines before any area is set.
        {"stage 36 no area", Stage36BgDisplay, 0x0, {{kBox, 12}}},
    };
    GameFrameCount = 5;
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
        KzChunkBlendBits = 0;
        EXPECT_EQ(Draw(c.display), c.expected) << c.what;
        // The glowing pieces give the draw state back (the library's own per-frame bit aside) and
        // leave the chunk blend at 0x2500; without an area none of them draws.
        EXPECT_EQ(DrawCtrlFlags & ~(u32)DRAWCTRL_ENVMAP_DONE, flags & ~(u32)DRAWCTRL_ENVMAP_DONE) << c.what;
        EXPECT_EQ(StripFlagAndMask, andMask) << c.what;
        EXPECT_EQ(StripFlagOrMask, orMask) << c.what;
        EXPECT_EQ(KzChunkBlendBits, c.mask ? 0x2500u : 0u) << c.what;
    }
}

// Without their texture lists in the data, the set pieces of every group draw nothing, where
// they took whatever list an earlier display left current (the ground spot has no task here).
class WendrelSetPiecesNoLists : public WendrelSetPieces {
  protected:
    std::string Module() const override {
        return StageDataModuleWithout(
            {"texlist_stg35_machine", "texlist_stg35_poison", "texlist_stg35_spin", "texlist_stg35_wave_a",
             "texlist_stg35_wave_b", "texlist_stg35_red_square", "texlist_stg35_dot", "texlist_stg35_arrow",
             "texlist_stg35_ring_pulse", "texlist_stg35_ring_base", "texlist_stg35_ring_overlay",
             "texlist_stg36_machine", "texlist_stg36_machine_wave", "texlist_stg36_wave", "texlist_stg36_screw",
             "texlist_stg36_red_square", "texlist_stg36_ring_pulse", "texlist_stg36_ring_base",
             "texlist_stg36_ring_overlay"});
    }
};

TEST_F(WendrelSetPiecesNoLists, NoPieceDrawsWithoutItsTextureList) {
    const struct {
        void (*display)(Task*);
        u32 mask;
    } cases[] = {{Stage35BgDisplay, 0x8},    {Stage35BgDisplay, 0x1000}, {Stage35BgDisplay, 0x8000},
                 {Stage36BgDisplay, 0x2},    {Stage36BgDisplay, 0x0},    {Stage36BgDisplay, 0x440}};
    GameFrameCount = 5;
    for (const auto& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        EXPECT_EQ(Draw(c.display), Counts{}) << (c.display == Stage35BgDisplay ? 35 : 36) << " area " << c.mask;
    }
}

// A placed ground spot drawn frame after frame without its stage's land texture list (no data
// module): the missing list is said once, not every frame.
TEST_F(WendrelSetPieces, TheGroundSpotSaysAMissingLandListOnce) {
    const struct Case {
        void (*display)(Task*);
        u32 mask;
        const char* list;
    } cases[] = {{Stage35BgDisplay, 0x2, "texlist_landtx35"}, {Stage36BgDisplay, 0x4, "texlist_landtx36"}};
    DataLibraryUnload();
    TaskData1 player{}, common{};
    TaskData1* keptPlayer = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player;
    common.scale.x = 1.0f;
    GroundSpotRecord spot = {{0.0f, -20.0f, 0.0f}, 2, 0, 0, -20.0f};
    Task bg{};
    bg.data1 = &common;
    SlotSet(bg.userWord, &spot);
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        plat::DebugCaptureStart();
        for (int frame = 0; frame < 4; frame++) {
            kzInitMatrixStack();
            c.display(&bg);
        }
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, c.list), 1u) << log;
    }
    PlayerData1Tbl[0] = keptPlayer;
}

// The spot is drawn under its own matrix: the camera's, then one unit above the floor under the
// placed point. The disc's centre vertex lies there through the world registers, not at the
// camera's origin.
TEST_F(WendrelSetPieces, TheGroundSpotIsDrawnUnderPlayerOne) {
    // The lands' lists hold their archives' textures, as the land manager loads them.
    const TextureListsLoaded lands(DataModuleTextureLists({"texlist_landtx35", "texlist_landtx36"}));
    const struct Case {
        void (*display)(Task*);
        u32 mask;
    } cases[] = {{Stage35BgDisplay, 0x2}, {Stage36BgDisplay, 0x4}};
    TaskData1 player{}, common{};
    TaskData1* keptPlayer = PlayerData1Tbl[0];
    const KZS_VECTOR keptGravity = GravityDir;
    PlayerData1Tbl[0] = &player;
    GravityDir = {0.0f, -1.0f, 0.0f};
    common.scale.x = 1.0f;
    GroundSpotRecord spot = {{30.0f, -18.0f, 40.0f}, 2, 0, 0, -20.0f};
    Task bg{};
    bg.data1 = &common;
    SlotSet(bg.userWord, &spot);
    for (const Case& c : cases) {
        LandAreaMask[0] = (s32)c.mask;
        const size_t before = fx.gpu.draws.size();
        Draw(c.display, &bg);
        size_t disc = fx.gpu.draws.size();
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            if (fx.gpu.draws[i].vertexCount == 97) disc = i;
        ASSERT_LT(disc, fx.gpu.draws.size()) << c.mask;
        const float* world = fx.gpu.extras[disc].world;
        // Camera (0, -5, -60) plus the spot's place (30, -20 + 1, 40).
        EXPECT_NEAR(world[3], 30.0f, 1e-4f) << c.mask;
        EXPECT_NEAR(world[7], -24.0f, 1e-4f) << c.mask;
        EXPECT_NEAR(world[11], -20.0f, 1e-4f) << c.mask;
    }
    PlayerData1Tbl[0] = keptPlayer;
    GravityDir = keptGravity;
}

// A placed list is read only within its data: a sibling link that leads off a word boundary
// (damaged data) ends the list there, for the machine and lamp lists, the spinning parts' chain
// and the node lists, where the node it pointed at was read and drawn.
TEST_F(WendrelSetPieces, AListEndsAtALinkOffAWordBoundary) {
    auto* spin = static_cast<KZS_OBJECT*>(GetDataExport("object_stg35_spin"));
    ASSERT_NE(spin, nullptr);
    // A readable node (the spinning part's model) two bytes into a word-aligned buffer.
    alignas(4) static u8 bad[sizeof(KZS_OBJECT) + 4];
    KZS_OBJECT node = *spin;
    node.child = node.sibling = nullptr;
    std::memcpy(bad + 2, &node, sizeof node);
    KZS_OBJECT* const off = reinterpret_cast<KZS_OBJECT*>(bad + 2);

    KZS_OBJECT root{}, first = node;
    root.child = &first;
    first.sibling = off;
    KZS_OBJECT* out[3] = {off, off, off};
    EXPECT_EQ(SetPieceChainNodes(&root, out, 3), 1);
    EXPECT_EQ(out[0], &first);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr);
    root.child = off;
    EXPECT_EQ(SetPieceChainNodes(&root, out, 3), 0);

    // The node list draws its first node only; a list whose first link is off draws nothing.
    root.child = &first;
    kzInitMatrixStack();
    size_t before = fx.gpu.draws.size();
    NodeListDraw(&root);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (Counts{{kBox, 1}}));
    root.child = off;
    before = fx.gpu.draws.size();
    NodeListDraw(&root);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), Counts{});

    // Stage 35's spinning parts: the data's one-node chain with a bad link after it is not a
    // whole tree, refused when first looked up: its node is not drawn, the rest of the background
    // is (area 0x8000 as in the case above).
    GameFrameCount = 5;
    LandAreaMask[0] = 0x8000;
    spin->sibling = off;
    const Counts drawn = Draw(Stage35BgDisplay);
    spin->sibling = nullptr;
    EXPECT_EQ(drawn, (Counts{{kBox, 7 + 8}, {kRing, 32 + 12}}));
}

TEST(WendrelWaves, TwoRowsOfTwoPhasesStepThroughTheMotion) {
    // A 6-frame motion plays over 16 frames of the game; at frame 10 the rows (y -31 and 31) take
    // the phases q 6 / 1.5 on: q 0 and 2, then 1 and 3.
    const s32 kept = GameFrameCount;
    GameFrameCount = 10;
    KZS_MOTION motion{};
    motion.frameCount = 6;
    struct Call {
        f32 y, phase;
        s32 steps;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    SetPieceWaves(&motion, [&](f32 y, f32 phase, s32 steps) { calls.push_back({y, phase, steps}); });
    const std::vector<Call> expected = {
        {-31.0f, 10.0f, 16}, {-31.0f, 18.0f, 16}, {31.0f, 14.0f, 16}, {31.0f, 22.0f, 16}};
    EXPECT_EQ(calls, expected);
    // The motion frame: the phase's whole frames of the game modulo the steps, at 0.375 a frame.
    EXPECT_EQ(SetPieceWaveFrame(10.0f, 16), 3.75f);
    EXPECT_EQ(SetPieceWaveFrame(18.0f, 16), 0.75f);
    EXPECT_EQ(SetPieceWaveFrame(10.0f + 53.333f, 16), 5.625f);
    // Without a motion: one frame, two steps.
    calls.clear();
    SetPieceWaves(nullptr, [&](f32 y, f32 phase, s32 steps) { calls.push_back({y, phase, steps}); });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].steps, 2);
    GameFrameCount = kept;
}

// The frame count of any size, also one wrapped past the top of an s32, plays the same cycle:
// the motion frame is (frames + q n / 1.5, truncated) modulo the steps, at 0.375 a frame, never
// negative.
TEST(WendrelWaves, AFrameCountOfAnySizeStaysInTheCycle) {
    const s32 kept = GameFrameCount;
    KZS_MOTION motion{};
    motion.frameCount = 6; // 16 steps; rows take q 6 / 1.5 = 4q frames on
    const struct {
        u32 frames;
        f32 first[4]; // each phase's frame, row by row
        f32 later;    // the first phase moved on 53.333 frames
    } cases[] = {
        {0x7FFFFFF0u, {0.0f, 3.0f, 1.5f, 4.5f}, 1.875f}, // 0x7FFFFFF0 mod 16 = 0
        {0xFFFFFFFAu, {3.75f, 0.75f, 5.25f, 2.25f}, 5.625f}, // -6: 0xFFFFFFFA mod 16 = 10
    };
    for (const auto& c : cases) {
        GameFrameCount = (s32)c.frames;
        std::vector<f32> got;
        f32 later = -1.0f;
        SetPieceWaves(&motion, [&](f32, f32 phase, s32 steps) {
            if (got.empty()) later = SetPieceWaveFrame(phase + 53.333f, steps);
            got.push_back(SetPieceWaveFrame(phase, steps));
        });
        ASSERT_EQ(got.size(), 4u);
        for (s32 i = 0; i < 4; i++)
            EXPECT_EQ(got[i], c.first[i]) << c.frames << " " << i;
        EXPECT_EQ(later, c.later) << c.frames;
    }
    GameFrameCount = kept;
}

// A damaged motion length: the displays take twice the frames as a modulus and the frames over
// 0.375 as the wave steps, so a length past the cap is played as the cap, never as a negative
// count or one whose double is zero.
TEST(WendrelWaves, DamagedMotionLengthIsCapped) {
    const struct {
        u32 frames;
        s32 played;
    } cases[] = {{0, 1}, {6, 6}, {0x100000, 0x100000}, {0x100001, 0x100000}, {0x80000000u, 0x100000}, {0xFFFFFFFFu, 0x100000}};
    for (const auto& c : cases) {
        KZS_MOTION motion{};
        motion.frameCount = c.frames;
        EXPECT_EQ(SetPieceMotionFrames(&motion), c.played) << c.frames;
        s32 steps = 0;
        SetPieceWaves(&motion, [&](f32, f32, s32 s) { steps = s; });
        EXPECT_EQ(steps, std::max(1, (s32)((f32)c.played / 0.375f))) << c.frames;
    }
}

} // namespace
