// Ectoplasm aura and black waves: the aura emits one glow a frame for 60 frames and stops at once
// when its player misses; a time stop freezes the glows' count but not their motion; glows and
// rings on the camera plane or behind it are not drawn; a three-wave generator makes its rings
// 13 frames apart and ends after the last one is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/task.h"
#include "src/texture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"
#include "tests/support/texture_archive.h"

namespace {

int Count(s32 level, const char* name) {
    return (int)TaskRingLive(TaskLevelHeads[level], name).size();
}

class Ecto : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
        ASSERT_NE(TestFigureCreate(1, 4, PLBASE_HUNTER), nullptr);
        TimeStopMask = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        TimeStopMask = 0;
    }
};

TEST_F(Ecto, TheAuraEmitsSixtyGlowsOrStopsWhenItsPlayerMisses) {
    for (bool miss : {false, true}) {
        EctoplasmAuraSpawn(0);
        int frames = 0;
        while (Count(2, "PlayerEffectEctoplasmExecutor") && frames < 100) {
            if (miss && frames == 10) PlayerWorkTbl[0]->status |= PLWS_MISSED;
            TaskRunLevel(2);
            frames++;
        }
        EXPECT_EQ(Count(3, "EffectEctoplasmExecutor"), miss ? 10 : 60);
        PlayerWorkTbl[0]->status = 0;
        TaskReleaseStageLevels();
    }
}

TEST_F(Ecto, ATimeStopFreezesTheGlowsCountOnly) {
    const KZS_VECTOR vel = {0.0f, 0.1f, 0.0f}, pos = {0.0f, 0.0f, 0.0f};
    EctoplasmGlowSpawn(&vel, &pos);
    Task* g = TaskLevelHeads[3];
    TimeStopMask = 2;
    for (int i = 0; i < 50; i++)
        g->exec(g);
    EXPECT_NE(g->exec, TaskRelease);
    const f32* rec = reinterpret_cast<const f32*>(g->work16);
    EXPECT_NEAR(rec[6], 5.0f, 1e-3f); // pos.y
    TimeStopMask = 0;
    int execs = 0;
    while (g->exec != TaskRelease && execs < 100) {
        g->exec(g);
        execs++;
    }
    EXPECT_EQ(execs, 31);
}

// The wave ring is a picture of its owner's effect list: while that list holds no texture (its
// archive did not load) the ring draws nothing, where it drew white; once loaded, it draws.
TEST_F(Ecto, TheWaveRingDrawsOnlyWithItsOwnersPictures) {
    GpuFixture fx;
    KZS_TEXTURE_NAME names[8] = {};
    KZS_TEXTURE_LIST effTex = {names, 8};
    reinterpret_cast<GrothaWork*>(PlayerWorkTbl[1])->effTexList = &effTex;
    const KZS_VECTOR at = {0.0f, 0.0f, -50.0f};
    for (const bool loaded : {false, true}) {
        std::optional<TextureListsLoaded> pictures;
        if (loaded) pictures.emplace(std::vector<KZS_TEXTURE_LIST*>{&effTex});
        Task* gen = BlackWaveGenerator();
        ASSERT_NE(gen, nullptr);
        BlackWaveRecord* r = reinterpret_cast<BlackWaveRecord*>(gen->work16);
        r->texOwner = 1;
        r->pos = at;
        BlackWaveRing(gen);
        Task* ring = gen->child;
        ASSERT_NE(ring, nullptr);
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        ring->disp4(ring);
        EXPECT_EQ(fx.gpu.draws.size() > before, loaded);
        TaskReleaseStageLevels();
    }
}

TEST_F(Ecto, NothingIsDrawnOnTheCameraPlaneOrBehindIt) {
    GpuFixture fx;
    PlayerEffectPicturesLoaded pictures;
    KZS_TEXTURE_LIST effTex{};
    const TextureListsLoaded owned({&effTex}, 8); // the owner's pictures, as after their load
    reinterpret_cast<GrothaWork*>(PlayerWorkTbl[1])->effTexList = &effTex;
    struct Case {
        f32 z;
        bool drawn;
    } cases[] = {{-50.0f, true}, {-0.5f, true}, {0.0f, false}, {30.0f, false}};
    const KZS_VECTOR up = {0.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        const KZS_VECTOR at = {0.0f, 0.0f, c.z};
        EctoplasmGlowSpawn(&up, &at);
        Task* glow = TaskLevelHeads[3];
        Task* gen = BlackWaveGenerator();
        ASSERT_NE(gen, nullptr);
        BlackWaveRecord* r = reinterpret_cast<BlackWaveRecord*>(gen->work16);
        r->texOwner = 1;
        r->pos = at;
        BlackWaveRing(gen);
        Task* ring = gen->child;
        ASSERT_NE(ring, nullptr);
        kzInitMatrixStack();
        size_t before = fx.gpu.draws.size();
        glow->disp2(glow);
        EXPECT_EQ(fx.gpu.draws.size() > before, c.drawn) << c.z;
        before = fx.gpu.draws.size();
        ring->disp4(ring);
        EXPECT_EQ(fx.gpu.draws.size() > before, c.drawn) << c.z;
        TaskReleaseStageLevels();
    }
}

// The glow and the wave ring draw with the fog off, on a fogged pass too, and give it back as they
// found it: on a stage or pass drawn without fog, what is drawn after them stays unfogged.
TEST_F(Ecto, GlowAndRingGiveTheFogBackAsTheyFoundIt) {
    GpuFixture fx;
    PlayerEffectPicturesLoaded pictures;
    KZS_TEXTURE_LIST effTex{};
    const TextureListsLoaded owned({&effTex}, 8); // the owner's pictures, as after their load
    reinterpret_cast<GrothaWork*>(PlayerWorkTbl[1])->effTexList = &effTex;
    const KZS_VECTOR up = {0.0f, 0.0f, 0.0f}, at = {0.0f, 0.0f, -50.0f};
    EctoplasmGlowSpawn(&up, &at);
    Task* glow = TaskLevelHeads[3];
    Task* gen = BlackWaveGenerator();
    ASSERT_NE(gen, nullptr);
    BlackWaveRecord* r = reinterpret_cast<BlackWaveRecord*>(gen->work16);
    r->texOwner = 1;
    r->pos = at;
    BlackWaveRing(gen);
    Task* ring = gen->child;
    ASSERT_NE(ring, nullptr);
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    for (u8 fog : {0, 1}) {
        for (Task* t : {glow, ring}) {
            KzFogEnable = fog;
            kzUpdateFog();
            kzInitMatrixStack();
            const size_t before = fx.gpu.draws.size();
            t == glow ? glow->disp2(glow) : ring->disp4(ring);
            ASSERT_GT(fx.gpu.draws.size(), before);
            for (size_t i = before; i < fx.gpu.draws.size(); i++)
                EXPECT_EQ(fx.gpu.draws[i].fog, 0.0f) << (t == glow ? "glow" : "ring");
            EXPECT_EQ(KzFogEnable, fog) << (t == glow ? "glow" : "ring");
        }
    }
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
}

// A glow's quad lies at the glow's own view depth, in front of the camera: its screen vertices
// carry the depth 1 / distance, which the screen-space set-up turns back into the view z.
TEST_F(Ecto, AGlowsQuadLiesAtItsViewDepth) {
    GpuFixture fx;
    PlayerEffectPicturesLoaded pictures;
    for (const f32 z : {-50.0f, -400.0f}) {
        const KZS_VECTOR up = {0.0f, 0.0f, 0.0f}, at = {0.0f, 0.0f, z};
        EctoplasmGlowSpawn(&up, &at);
        Task* glow = TaskLevelHeads[3];
        ASSERT_NE(glow, nullptr);
        kzInitMatrixStack();
        fx.gpu.draws.clear();
        glow->disp2(glow);
        ASSERT_EQ(fx.gpu.draws.size(), 1u) << z;
        ASSERT_GE(fx.gpu.draws[0].vertices.size(), 4 * sizeof(KzWorldTexVertex));
        for (int i = 0; i < 4; i++) {
            KzWorldTexVertex v;
            std::memcpy(&v, fx.gpu.draws[0].vertices.data() + i * sizeof v, sizeof v);
            EXPECT_NEAR(v.z, z, 1e-3f * -z) << z << " vertex " << i;
        }
        TaskReleaseStageLevels();
    }
}

// The common player-effect list comes with the stage's textures: a glow drawn while a stage
// table holds "efftex_common" draws with that archive's "barria_t10"; released with the table.
TEST_F(Ecto, GlowsDrawWithTheStagesCommonEffectTextures) {
    ResourceFolder res;
    FakeTextureSlots slots;
    const std::vector<u8> archive = PrsEncode(TextureArchiveNamed({"bubble", "barria_n08", "barria_t10", "other"}));
    res.Put("efftex_common.PRS", std::string(archive.begin(), archive.end()));
    KZS_TEXTURE_LIST stageList{};
    TexTableEntry table[] = {{"efftex_common", &stageList}, {nullptr, nullptr}};
    TexTableLoad(table, nullptr);
    ASSERT_EQ(stageList.count, 4u);
    GpuFixture fx;
    const KZS_VECTOR up = {0.0f, 0.0f, 0.0f}, at = {0.0f, 0.0f, -50.0f};
    EctoplasmGlowSpawn(&up, &at);
    Task* glow = TaskLevelHeads[3];
    ASSERT_NE(glow, nullptr);
    kzInitMatrixStack();
    glow->disp2(glow);
    ASSERT_NE(kzCurrentTexState, nullptr);
    EXPECT_EQ(kzCurrentTexState->texList, &PlayerEffTexList);
    ASSERT_NE(stageList.entries[2].slot, nullptr);
    EXPECT_EQ(PlayerEffTexList.entries[PLEFFTEX_BARRIA_T10].slot, stageList.entries[2].slot);
    EXPECT_EQ(PlayerEffTexList.entries[PLEFFTEX_BUBBLE].slot, stageList.entries[0].slot);
    EXPECT_NE(kzCurrentTexState->surface, nullptr);
    TexTableRelease(nullptr, table);
    EXPECT_EQ(PlayerEffTexList.entries[PLEFFTEX_BARRIA_T10].slot, nullptr);
}

TEST_F(Ecto, AThreeWaveGeneratorEndsAfterItsLastRing) {
    Task* gen = BlackWaveGenerator();
    ASSERT_NE(gen, nullptr);
    BlackWaveRecord* r = reinterpret_cast<BlackWaveRecord*>(gen->work16);
    r->texOwner = 1;
    r->pl = 0;
    r->waves = 3;
    std::vector<int> made;
    int frames = 0, lastRingGone = -1;
    Task* last = nullptr;
    while (gen->exec != TaskRelease && frames < 200) {
        Task* before = gen->child ? gen->child->prev : nullptr;
        TaskRunLevel(2);
        frames++;
        Task* newest = gen->child ? gen->child->prev : nullptr;
        if (newest && newest != before) {
            made.push_back(frames);
            last = newest;
        }
        if (last && !gen->child && lastRingGone < 0) lastRingGone = frames;
    }
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1] - made[0], 13);
    EXPECT_EQ(made[2] - made[1], 13);
    EXPECT_EQ(lastRingGone - made[2], 31);
    EXPECT_EQ(frames, lastRingGone + 1);
    EXPECT_GE(frames, 26 + 31);
}

} // namespace
