// Stage 46, the water-world race for two: its object list over stage 18's, the butterflies'
// swarm (count, wing cells, an allocation failing part-way) and the waterfall's volume, then the
// stage through the program's own path with its light shafts and butterflies placed, and its free.
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <limits>
#include <map>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg18_Teskara/o_ts_butterfly.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg46_teskara_2p/o_dl2_butterfly.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {
using namespace stg46;

TEST(Stage46List, Stage18sObjectsWithRingsAndItsOwn) {
    ASSERT_EQ(Stage46Objects.count, 100u);
    for (u32 i = 0; i < stg18::TYPE_COUNT; i++) {
        const bool ring = i == 25 || i == 33 || i == 34 || i == 53 || i == 60 || i == 61 || i == 63 || i == 76 ||
                          i == 77;
        const SetObjListEntry& own = Stage46Objects.entries[i];
        const SetObjListEntry& twin = Stage18Objects.entries[ring ? 0 : i];
        EXPECT_STREQ(own.name, i == 87 ? "DLCONT" : twin.name) << i; // stage 18's crate under its own name
        if (i != TYPE_BUTTERFLY) {
            EXPECT_EQ(own.create, twin.create) << i;
        }
    }
    EXPECT_EQ(Stage46Objects.entries[TYPE_BUTTERFLY].create, stg46::ButterflyCreate);
    const struct {
        u32 index;
        u16 flags;
        f32 distance;
    } rows[] = {{19, 0, 0}, {37, 1, 640000}, {60, 0x10, 0}, {68, 0, 0}, {69, 1, 1000000}, {82, 1, 90000}, {98, 0, 0}, {99, 1, 360000}};
    for (const auto& r : rows) {
        EXPECT_EQ(Stage46Objects.entries[r.index].clipFlags, r.flags) << r.index;
        EXPECT_FLOAT_EQ(Stage46Objects.entries[r.index].clip, r.distance) << r.index;
    }
    EXPECT_STREQ(Stage46Objects.entries[TYPE_LIGHTING].name, "LIGHTING");
    EXPECT_STREQ(Stage46Objects.entries[TYPE_BUTTERFLY_F].name, "BUTTERFLY_F");
}

TEST(Stage46Swarm, WingCellsCountsAndAFailedAllocation) {
    // The wing cell advances every second frame, offset by the phase.
    const s32 cells[][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0, 2}, {6, 0, 0}, {0, 1, 1}, {2, 65535, 1}};
    for (const auto& c : cells) EXPECT_EQ(ButterflyWingCell(c[0], c[1]), c[2]) << c[0] << " " << c[1];

    Task task{};
    TaskData1 d{};
    task.data1 = &d;
    for (s32 count : {0, -3}) {
        d.ang[2] = count;
        EXPECT_EQ(ButterfliesMake(&task, 2.0f, 0.5f, "test", 1), 0);
        EXPECT_EQ(stg18::ButterfliesOf(&task), nullptr);
    }
    d.ang[2] = 5;
    {
        MemoryProbe probe;
        probe.failAfter(3);
        EXPECT_EQ(ButterfliesMake(&task, 2.0f, 0.5f, "test", 1), 3);
        probe.failAfter(-1);
        s32 n = 0;
        for (Butterfly* b = stg18::ButterfliesOf(&task); b; b = b->next) {
            n++;
            EXPECT_GE(b->scale, 2.0f);
            EXPECT_LT(b->scale, 2.5f);
            EXPECT_EQ(b->owner, &task);
        }
        EXPECT_EQ(n, 3);
        stg18::ButterflyFree(&task);
        EXPECT_EQ(stg18::ButterfliesOf(&task), nullptr);
        probe.flushAll();
    }
    d.ang[2] = 100000; // capped
    EXPECT_EQ(ButterfliesMake(&task, 2.0f, 0.5f, "test", 1), BUTTERFLIES_MAX);
    stg18::ButterflyFree(&task);

    EXPECT_FLOAT_EQ(Stage46FallVolume(0.0f), 30.0f);
    EXPECT_FLOAT_EQ(Stage46FallVolume(150.0f), -75.0f);
    EXPECT_LE(Stage46FallVolume(151.0f), -1000.0f);
}

s32 CountOf(const Task* t) {
    s32 n = 0;
    for (Butterfly* b = stg18::ButterfliesOf(t); b; b = b->next) n++;
    return n;
}

TEST(Stage46Swarm, AHeightThatIsNoNumberKeepsTheSwarmAtItsCentre) {
    // With no swing and no height wave (rate 0) a butterfly hangs at 0.667 of the height above
    // the centre; a damaged height reads as none.
    const f32 inf = std::numeric_limits<f32>::infinity();
    const struct {
        f32 height, rise;
    } cases[] = {{30.0f, 20.01f}, {0.0f, 0.0f}, {std::nanf(""), 0.0f}, {inf, 0.0f}, {-inf, 0.0f}};
    for (const auto& c : cases) {
        Task task{};
        TaskData1 d{};
        task.data1 = &d;
        d.pos = {10.0f, 5.0f, -7.0f};
        d.scale.x = c.height;
        Butterfly b{};
        b.owner = &task;
        b.pos = d.pos;
        ButterflyMove(&b);
        EXPECT_FLOAT_EQ(b.pos.x, 10.0f) << c.height;
        EXPECT_NEAR(b.pos.y, 5.0f + c.rise, 1e-3f) << c.height;
        EXPECT_FLOAT_EQ(b.pos.z, -7.0f) << c.height;
    }
}

class Stage46Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 46;
        stage.objectList = &Stage46Objects;
        stage.setObjects = {{0, {0x800, 0, 4}, {0.0f, 0.0f, 60.0f}, {40.0f, 0, 0}, "BUTTERFLY"},
                            {0, {0x800, 0, 0}, {20.0f, 0.0f, 60.0f}, {40.0f, 0, 0}, "BUTTERFLY"},
                            {0, {0, 0, 2}, {-20.0f, 0.0f, 60.0f}, {30.0f, 0, 0}, "BUTTERFLY_F"},
                            {0, {0, 0x4000, 0}, {0.0f, 50.0f, 80.0f}, {1.0f, 0, 0}, "LIGHTING"}};
    }
    // The stage's own archives that the set piece, the water and the waterfall draw with.
    void ArchivesPut() {
        u32 index = 940;
        for (const char* name : {"objtex_stg46", "stg46_water", "stg46_boko"}) {
            const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamedChunks(
                {name}, index++, [](int) { return GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12)); }));
            res.Put(std::string(name) + ".PRS", std::string(archive.begin(), archive.end()));
        }
    }
};

TEST_F(Stage46Scenario, ButterfliesLightShaftsAndTheFree) {
    ASSERT_TRUE(StartAndPlay(46, 0, 0));
    Until(3, [] { return false; });
    for (const char* name : {"BgClip", "FogExec", "BgExec", "Bg2Exec", "Bg3Exec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(Stage46BgTask, TaskFindByName("FogExec"));
    EXPECT_EQ(Stage46Bg3Task, TaskFindByName("Bg3Exec"));
    EXPECT_EQ(PlayerMotionTbl[117].motion, Stage46Motions[0].motion);
    EXPECT_EQ(PlayerMotionTbl[187].motion, Stage46Motions[11].motion);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 8);

    std::vector<s32> counts;
    Task* swarm = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++) {
        Task* t = SetStatusTask(i);
        const u32 type = SetStatusTbl[i].entry->id & 0x7FFF;
        if (type == TYPE_LIGHTING) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->disp, LightingDisplay);
        } else if (t) {
            counts.push_back(CountOf(t));
            if (CountOf(t) == 4) swarm = t;
        }
    }
    EXPECT_EQ(counts, (std::vector<s32>{4, 0, 2}));
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->dest, stg46::ButterflyFree);
    // The swarm flutters round its centre within its height (scale x 40) and swing.
    const KZS_VECTOR before = stg18::ButterfliesOf(swarm)->pos;
    Frame();
    Frame();
    const Butterfly* b = stg18::ButterfliesOf(swarm);
    EXPECT_NE(b->pos.x + b->pos.y + b->pos.z, before.x + before.y + before.z);
    const f32 dx = b->pos.x, dy = b->pos.y, dz = b->pos.z - 60.0f;
    const f32 r = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_GE(r, 40.0f * 0.334f - 0.01f);
    EXPECT_LE(r, 40.0f + 0.01f);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "FogExec", "BgExec", "Bg2Exec", "Bg3Exec"}) EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(Stage46BgTask, nullptr);
    EXPECT_EQ(Stage46Bg2Task, nullptr);
    EXPECT_EQ(Stage46Bg3Task, nullptr);
    EXPECT_NE(PlayerMotionTbl[117].motion, Stage46Motions[0].motion);
    EXPECT_EQ(HuntHintIndex, nullptr);
}
// The set piece, the three water layers, the waterfall, the light shaft and the butterflies draw
// the data module's models (the writers' set piece, area pieces and wings boxes of 34 vertices,
// the water pieces discs of 70, the shaft a sprite of 10); the land mask 0x1C00 shows all five
// area pieces; under water only the lowest layer draws; the waterfall draws its fall, overlay and
// spray; a swarm of four draws four wings, and the draw and strip states are given back.
TEST_F(Stage46Scenario, TheSetPieceWaterLayersAndWaterfallDrawTheDataModulesModels) {
    ArchivesPut();
    ASSERT_TRUE(StartAndPlay(46, 0, 0));
    ASSERT_NE(Stage46Bg2Task, nullptr);
    ASSERT_NE(Stage46Bg3Task, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    LandAreaMask[0] = 0x1C00;
    Task* bg2 = Stage46Bg2Task;
    Task* bg3 = Stage46Bg3Task;
    Task* shaft = nullptr;
    Task* swarm = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++) {
        Task* t = SetStatusTask(i);
        if (t && t->disp == LightingDisplay) shaft = t;
        if (t && CountOf(t) == 4) swarm = t;
    }
    ASSERT_NE(shaft, nullptr);
    ASSERT_NE(swarm, nullptr);
    const struct {
        const char* what;
        f32 cameraY;
        void (*draw)(Task*);
        Task* task;
        std::map<uint32_t, int> draws;
    } cases[] = {{"water above", 1000.0f, Stage46WaterDisplay, nullptr, {{70, 3}, {34, 5}}},
                 {"water under", -100.0f, Stage46WaterDisplay, nullptr, {{70, 1}, {34, 5}}},
                 {"set piece", 1000.0f, bg2->disp3, bg2, {{34, 1}}},
                 {"waterfall", 1000.0f, Stage46Bg3Display, bg3, {{70, 3}}},
                 {"light shaft", 1000.0f, LightingDisplay, shaft, {{10, 1}}},
                 {"butterflies", 1000.0f, ButterflyDisplay, swarm, {{34, 4}}}};
    for (const auto& c : cases) {
        CameraViewPtr[0]->pos = {0.0f, c.cameraY, 0.0f};
        // A view that has the pieces (z 1450) some 1500 ahead.
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -300.0f, -3000.0f);
        const size_t before = harness.gpu.draws.size();
        const u32 flags = DrawCtrlFlags, orMask = StripFlagOrMask;
        c.draw(c.task);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), c.draws) << c.what;
        EXPECT_EQ(DrawCtrlFlags & 0xAC30u, flags & 0xAC30u) << c.what;
        EXPECT_EQ(StripFlagOrMask, orMask) << c.what;
        if (c.draw == Stage46WaterDisplay) {
            // The area pieces and the water layers are added to what lies behind.
            for (size_t i = before; i < harness.gpu.draws.size(); i++)
                EXPECT_EQ(harness.gpu.draws[i].destBlend, (uint32_t)plat::GpuBlendOne) << c.what << " " << i;
            EXPECT_EQ(KzChunkBlendBits, 0x2500u) << c.what;
        }
        if (c.draw == ButterflyDisplay) {
            // The wings are added to what lies behind; the ordinary blend comes back after them.
            for (size_t i = before; i < harness.gpu.draws.size(); i++)
                EXPECT_EQ(harness.gpu.draws[i].destBlend, (uint32_t)plat::GpuBlendOne) << i;
            EXPECT_EQ(KzChunkBlendBits, 0x2500u);
        }
    }
}
// Without the stage's archives they draw with, the set piece, the water's pieces and layers and
// the waterfall draw nothing and leave the current list alone (they drew untextured, the water
// layers and the overlay added as white over what lay behind).
TEST_F(Stage46Scenario, WithoutTheirArchivesTheSetPieceWaterAndWaterfallDrawNothing) {
    // The stage archive the fixture writes for the data module's lists is left out as well.
    std::remove((res.Folder() / "resource/gd_PC/objtex_stg46.PRS").c_str());
    ASSERT_TRUE(StartAndPlay(46, 0, 0));
    ASSERT_NE(Stage46Bg2Task, nullptr);
    ASSERT_NE(Stage46Bg3Task, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    LandAreaMask[0] = 0x1C00;
    CameraViewPtr[0]->pos = {0.0f, 1000.0f, 0.0f};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (Task* t : {(Task*)nullptr, Stage46Bg2Task, Stage46Bg3Task}) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -300.0f, -3000.0f);
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        if (t)
            t->disp3(t);
        else
            Stage46WaterDisplay(nullptr);
        EXPECT_EQ(harness.gpu.draws.size(), before) << (t ? t->name : "BgExec");
        EXPECT_EQ(kzCurrentTexState->texList, &other) << (t ? t->name : "BgExec");
    }
}

// Which area pieces a land mask shows: each piece has its own bits (0x1C00, 0xC00, 0x1400,
// 0x601C00, 0x1000).
TEST_F(Stage46Scenario, AreaPiecesFollowTheLandMask) {
    ASSERT_TRUE(StartAndPlay(46, 0, 0));
    GpuFixture harness;
    const struct {
        u32 mask;
        s32 pieces;
    } cases[] = {{0x1000, 4}, {0x800, 3}, {0x400, 4}, {0x200000, 1}, {0x2, 0}, {0x601C00, 5}};
    for (const auto& c : cases) {
        kzInitMatrixStack();
        EXPECT_EQ(Stage46AreaPieces(c.mask), c.pieces) << std::hex << c.mask;
    }
}

} // namespace
