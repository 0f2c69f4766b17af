// Stage 21, the desert ruins: the area rules, the quake's fall-off, the turn helper and the tinted
// material copy; then the stage through the program's own path (direct start, game-mode machine,
// stage frame loop): a blown dynamite stick topples its pillar, two shot targets burst a crate
// and the crates above drop onto its remnant; the platforms move their land and carry records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/Enemy/enemy.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/BossCommon/boss_draw.h"
#include "src/stg21_Mirradun/o_so_dynamite.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg21_Mirradun/o_so_fire.h"
#include "src/stg21_Mirradun/o_so_pillar.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "tests/support/made_block.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/task_find.h"

namespace {

// The chunks still alive of a pillar's chunk task (its user word).
s32 Stg21PillarChunksAlive(const Task* task) {
    return (s32)task->userWord;
}
// A fire's flame frame (0-15, its user word).
s32 FireFrame(const Task* task) {
    return (s32)task->userWord;
}

TEST(Stage21Helpers, AreasByTheCameraPosition) {
    struct Case {
        f32 x, z;
        s32 area;
    };
    const Case cases[] = {{0, -1249, 0x2},     {0, -1250, 0x4},     {0, -1925, 0x8},      {0, -2274, 0x8},
                          {3000, -5931, 0x100}, {3000, -5930, 0x80}, {3060, -6000, 0x80}, {2000, -3000, 0x10},
                          {2600, -4000, 0x20}, {2900, -4000, 0x40}, {2900, -4600, 0x80}};
    for (const Case& c : cases) EXPECT_EQ(Stg21AreaOf(c.x, c.z), c.area) << c.x << " " << c.z;
}

TEST(Stage21Helpers, QuakeStrengthTurnAndTintedCopy) {
    const struct {
        f32 d;
        s32 s;
    } quakes[] = {{0.0f, 18}, {10.0f, 18}, {20.0f, 9}, {45.0f, 4}, {200.0f, 0}, {INFINITY, 0}, {NAN, 18}};
    for (const auto& q : quakes) EXPECT_EQ(ExplosionQuakeStrength(q.d), q.s) << q.d;

    f32 x = 0, z = 0;
    RotateXZ(0x4000, 10.0f, 0.0f, &x, &z); // a quarter turn: (x cos + z sin, z cos - x sin)
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(z, -10.0f, 1e-4f);
    RotateXZ(0, 3.0f, 4.0f, &x, &z);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(z, 4.0f);

    // Header (size 40 in the upper half), count 2, two entries of three words and a colour, end.
    u32 list[12] = {40u << 16, 2u << 16, 1, 2, 3, 0xFFFFFFFFu, 4, 5, 6, 0x80402010u, 0xFF, 0};
    u32 out[MATERIAL_CHUNK_COPY_MAX / 4] = {};
    ASSERT_TRUE(MaterialChunkTintCopy(list, out, 0xFF808080u));
    EXPECT_EQ(out[2], 1u);
    EXPECT_EQ(out[5] & 0x00FFFFFFu, 0x00808080u);
    EXPECT_EQ(out[10], 0xFFu);
    // Over 768 bytes, or without the end word: nothing copied.
    u32 fresh[MATERIAL_CHUNK_COPY_MAX / 4] = {};
    list[0] = 765u << 16;
    EXPECT_FALSE(MaterialChunkTintCopy(list, fresh, 0xFF808080u));
    list[0] = 40u << 16;
    list[10] = 0;
    EXPECT_FALSE(MaterialChunkTintCopy(list, fresh, 0xFF808080u));
    EXPECT_EQ(fresh[0], 0u);
    EXPECT_EQ(DaiCountOf(9.0f), 2);
    EXPECT_EQ(DaiCountOf(-7.0f), 8);
    EXPECT_EQ(DaiCountOf(8.0f), 1);
}

// A model of the data module names only lists within the module: one whose list lies elsewhere (a
// damaged word) is drawn without tinting a copy of that list (the light shaft) and is not tinted in
// place (the crates' pieces); its list is left as it is. The list within the module is tinted.
TEST(Stage21Helpers, ADataModuleModelsListOutsideTheModuleIsNeitherTintedNorCopied) {
    // Header (four words an entry plus the count word), count 2, two entries, the end word.
    const std::vector<u32> colours = {35u | (9u << 16), 2u << 16, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, 0xFF};
    std::vector<u32> outside = colours;
    std::vector<u32> module(sizeof(KZS_CHUNK_MODEL) / 4 + colours.size(), 0);
    auto* model = reinterpret_cast<KZS_CHUNK_MODEL*>(module.data());
    u32* held = module.data() + sizeof(KZS_CHUNK_MODEL) / 4;
    std::copy(colours.begin(), colours.end(), held);
    const void* base = module.data();
    const u32 size = (u32)(module.size() * 4);
    ConvertModuleSpansSet(&base, &size, 1);
    kzInitMatrixStack();
    struct Case {
        u32* list;
        bool read;
    };
    for (const Case& c : {Case{outside.data(), false}, Case{held, true}}) {
        model->vertexChunks = c.list;
        EXPECT_EQ(MaterialModelHead(model), c.read);
        MaterialScratch[5] = 0;
        LightShaftModelDraw(model, 1.0f);
        // 0xFF x 0x28 >> 8 = 0x27 on each channel of the copy.
        EXPECT_EQ(MaterialScratch[5], c.read ? 0x27272727u : 0u);
        EXPECT_EQ(model->vertexChunks, c.list);
        MaterialChunkTintInPlace(model);
        EXPECT_EQ(c.list[5] != 0xFFFFFFFFu, c.read);
    }
    EXPECT_EQ(outside, colours);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_FALSE(MaterialModelHead(nullptr));
}

// The smoke of a crate with one target gone: stage 21's puffs leave level along the heading
// turned by 0x1000, stage 23's by 0x400 and rising 0.3 on one side, sinking on the other.
TEST(Stage21Helpers, CrateSmokePuffsFollowTheirStagesRules) {
    const double unit = 3.14159265358979 / 32768.0;
    struct PuffCase {
        const DaiStyle* style;
        s32 facing, side;
        s32 turned; // the puff's direction
        f32 rise, height;
    } const cases[] = {{&Stg21DaiStyle, 0, 1, 0x1000, 0.0f, 42.0f},
                       {&Stg21DaiStyle, 0x4000, -1, 0x5000, 0.0f, 42.0f},
                       {&Stg23DaiStyle, 0, 1, 0x400, 0.3f, 41.0f},
                       {&Stg23DaiStyle, 0x8000, -1, 0x8400, -0.3f, 41.0f}};
    const KZS_VECTOR pos = {100.0f, 10.0f, -50.0f};
    for (const PuffCase& c : cases) {
        KZS_VECTOR at, v;
        DaiSmokePuff(*c.style, pos, c.facing, c.side, &at, &v);
        const f32 sx = (f32)(c.side * std::sin(c.turned * unit)), cz = (f32)(c.side * std::cos(c.turned * unit));
        EXPECT_NEAR(at.x, 100.0f + 16.5f * sx, 1e-2f) << c.turned;
        EXPECT_NEAR(at.y, 10.0f + c.height, 1e-4f) << c.turned;
        EXPECT_NEAR(at.z, -50.0f + 16.5f * cz, 1e-2f) << c.turned;
        EXPECT_NEAR(v.x, 0.2f * sx, 1e-3f) << c.turned;
        EXPECT_NEAR(v.y, c.rise, 1e-6f) << c.turned;
        EXPECT_NEAR(v.z, 0.2f * cz, 1e-3f) << c.turned;
    }
}

TEST(Stage21Helpers, TheDynamiteRegistryHoldsEightyDistinctSticks) {
    static SetFileEntry entries[DYNAMITE_MAX + 1];
    static SetStatus statuses[DYNAMITE_MAX + 1];
    static TaskData1 data[DYNAMITE_MAX + 1];
    static Task tasks[DYNAMITE_MAX + 1];
    for (int i = 0; i <= DYNAMITE_MAX; i++) {
        statuses[i].entry = &entries[i];
        data[i].ang[0] = 0x0103; // group 3 (the low byte)
        tasks[i].setStatus = &statuses[i];
        tasks[i].data1 = &data[i];
    }
    DynamiteTableReset();
    EXPECT_EQ(DynamiteCountGroup(3), 0); // before the table is set up
    for (int i = 0; i <= DYNAMITE_MAX; i++) DynamiteRegister(&tasks[i]);
    EXPECT_EQ(DynamiteCountGroup(3), DYNAMITE_MAX); // the 81st stays out
    DynamiteUnregister(&tasks[0]);
    DynamiteRegister(&tasks[1]); // already in: not added twice
    EXPECT_EQ(DynamiteCountGroup(3), DYNAMITE_MAX - 1);
    DynamiteRegister(&tasks[DYNAMITE_MAX]); // the freed slot takes it now
    EXPECT_EQ(DynamiteCountGroup(3), DYNAMITE_MAX);
    Task loose{};
    loose.data1 = &data[0];
    DynamiteUnregister(&tasks[1]);
    DynamiteRegister(&loose); // no SET record: never registered
    EXPECT_EQ(DynamiteCountGroup(3), DYNAMITE_MAX - 1);
    DynamiteTableReset();
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

std::vector<Task*> Children(Task* t, TaskRoutine exec) {
    std::vector<Task*> out;
    for (Task* c : TaskRingLive(t->child))
        if (c->exec == exec) out.push_back(c);
    return out;
}

class Stage21Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        // Stage data a test lent from its own frame.
        Stg21PillarFallMotion = nullptr;
        for (const UvAnim*& a : Stage21SandUv) a = nullptr;
    }
    void Play() {
        stage.stage = 21;
        stage.objectList = &Stage21Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {21, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    // A hit as a player's shot leaves it: the hit bit and player 1 as the holder.
    static void Hit(Task* t) {
        t->data1->status |= 0x4;
        if (EnemyWork* ew = EnemyWorkOf(t)) ew->holder = 0;
    }
};

TEST(Stage21Helpers, ChunksFadeGreyThenOut) {
    const struct {
        s32 age, life;
        u32 colour;
    } cases[] = {{0, 45, 0xFFFFFFFFu}, {1, 4, 0xFFBFBFBFu}, {3, 4, 0xFF3F3F3Fu}, {7, 8, 0x7F1F1F1Fu}, {45, 45, 0u}};
    for (const auto& c : cases) EXPECT_EQ(Stg21PillarChunkColour(c.age, c.life), c.colour) << c.age << "/" << c.life;
    // The scaled tinted draw scales the matrix, swaps the tinted copy in only for the draw and puts
    // the culling radius back.
    u32 words[7] = {35u | 5u << 16, 1u << 16, 0, 0, 0, 0xFFFFFFFFu, 0xFFu};
    KZS_CHUNK_MODEL model{words, nullptr, {0, 0, 0}, 3.0f};
    kzInitMatrixStack();
    ASSERT_EQ(kzPushMatrix(), 1);
    *kzMatrixStack.current = kzUnitMatrix;
    const KZS_VECTOR scale = {1.0f, 2.0f, 0.5f};
    DrawModelScaledTinted(&scale, 0xFF808080u, &model);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[5], 2.0f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[10], 0.5f);
    kzPopMatrix();
    EXPECT_EQ(model.radius, 3.0f);
    EXPECT_EQ(model.vertexChunks, static_cast<void*>(words));
    EXPECT_EQ(MaterialScratch[5], 0xFE7F7F7Fu); // each channel (255 x 128) >> 8
}

// A sheet of the sand flows draws only with its own texture list: a row without one is passed
// over, where it drew with the list an earlier display left current.
TEST(Stage21Helpers, ASheetWithoutItsTextureListIsNotDrawn) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    DataExportCache cache{};
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&cache, "object_stg21_sky0", "test");
    ASSERT_NE(model, nullptr);
    KZS_TEXTURE_LIST own = {nullptr, 0}, other = {nullptr, 0};
    for (const bool listed : {true, false}) {
        const AreaSheet row = {1u, model, nullptr, listed ? &own : nullptr, false, {0, 0, 0}, 0, 0, false};
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = fx.gpu.draws.size();
        AreaSheetsDraw(&row, 1, 1u, 0);
        if (listed)
            EXPECT_GT(fx.gpu.draws.size(), before);
        else
            EXPECT_EQ(fx.gpu.draws.size(), before);
    }
    DataLibraryUnload();
}

TEST_F(Stage21Scenario, ABlownStickTopplesItsPillarAndTwoShotTargetsBurstACrate) {
    stage.setObjects = {{0, {1, 0, 0}, {0.0f, G, 60.0f}, {0, 0, 0}, "DYNAMITE"},
                        {0, {0, 0, 1}, {0.0f, G, 140.0f}, {0, 0, 0}, "PILLAR"},
                        {0, {0, 0, 0}, {60.0f, G, 0.0f}, {0, 0, 2.0f}, "DAI"}};
    // The fall motion tips the column 0x3000 about x over its 160 frames; the data module's five
    // chunk models get a material list of one white entry.
    KZS_KEY_ANGLE3 keys[2] = {{0, {0, 0, 0}}, {159, {0x3000, 0, 0}}};
    uintptr_t table[2] = {(uintptr_t)keys, 2};
    KZS_MOTION fall = {table, 160, KZMOT_ANGLES, 1};
    u32 words[7] = {35u | 5u << 16, 1u << 16, 0, 0, 0, 0xFFFFFFFFu, 0xFFu};
    const MadeBlock made(words, sizeof words);
    Play();
    KZS_CHUNK_MODEL* chunkModels[5] = {};
    KZS_CHUNK_MODEL keptChunks[5] = {};
    const char* const chunkNames[5] = {"object_stg21_pillar_chunk0", "object_stg21_pillar_chunk1",
                                       "object_stg21_pillar_chunk2", "object_stg21_pillar_chunk3",
                                       "object_stg21_pillar_chunk4"};
    for (int i = 0; i < 5; i++) {
        const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport(chunkNames[i]));
        ASSERT_NE(tree, nullptr) << chunkNames[i];
        chunkModels[i] = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        keptChunks[i] = *chunkModels[i];
        *chunkModels[i] = {words, nullptr, {0, 0, 0}, 0.0f};
    }
    // Lent after the pillar took the data module's motion (none here) at its creation.
    Stg21PillarFallMotion = &fall;
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG21   ", 8) == 0);
    for (const char* name : {"BgClip", "BgExec", "ManTex"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    Task* stick = Placed(stg21::TYPE_DYNAMITE);
    Task* pillar = Placed(stg21::TYPE_PILLAR);
    Task* dai = Placed(stg21::TYPE_DAI);
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(pillar, nullptr);
    ASSERT_NE(dai, nullptr);
    EXPECT_EQ(DynamiteCountGroup(1), 1);
    const KZS_OBJECT* standing = Stg21PillarLand(pillar);
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->model, Stg21PillarTemplate(false)->model);
    Frame();
    EXPECT_EQ(pillar->data1->action, PILLAR_STANDING); // its stick is still in place

    // The stick fires on the hit: 100 points, out of the registry, retired 20 frames later.
    const s32 score = Score;
    Hit(stick);
    Frame();
    EXPECT_EQ(Score, score + 100);
    EXPECT_EQ(DynamiteCountGroup(1), 0);
    // Spent at once: culled during its flash it is not made again (nor registered again).
    ASSERT_NE(stick->setStatus, nullptr);
    EXPECT_FALSE(stick->setStatus->flags & SET_STATUS_MAYSPAWN);
    // The pillar bursts on its next frame: the fallen flag, the cloud and 40 chunks.
    Frame();
    ASSERT_NE(pillar->setStatus, nullptr);
    EXPECT_TRUE(pillar->setStatus->flags & PILLAR_FALLEN_FLAG);
    EXPECT_NE(TaskFindByName("EffectOpaqueExplosionExec"), nullptr);
    const std::vector<Task*> chunks = Children(pillar, Stg21PillarChunksExec);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(Stg21PillarChunksAlive(chunks[0]), PILLAR_CHUNKS);
    std::vector<Task*> column = Children(pillar, Stg21PillarColumnExec);
    ASSERT_EQ(column.size(), 1u);
    // The column follows the motion at the pillar's time (here linear in it).
    EXPECT_NEAR(column[0]->data1->ang[0], Stg21PillarTime(pillar) * 0x3000 / 159.0f, 2.0f);
    // The chunks are drawn tinted grey, darker as they age (their own display is run again after
    // each frame: the frame's later displays, the explosion's among them, set colours of their own).
    u32 grey = 0x100;
    for (int i = 0; i < 3; i++) {
        Frame();
        ASSERT_NE(chunks[0]->disp, nullptr);
        chunks[0]->disp(chunks[0]);
        const u32 c = MaterialScratch[5];
        EXPECT_EQ(c >> 24, 0xFEu);
        EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF);
        EXPECT_EQ((c >> 8) & 0xFF, c & 0xFF);
        EXPECT_LT(c & 0xFF, grey);
        grey = c & 0xFF;
    }
    // Falling: the standing land piece until t = 121, then the fallen one.
    ASSERT_GE(Until(130, [&] { return Stg21PillarTime(pillar) >= 121.0f; }), 0);
    EXPECT_EQ(Stg21PillarLand(pillar)->model, Stg21PillarTemplate(false)->model);
    Frame();
    EXPECT_EQ(Stg21PillarTime(pillar), 122.0f);
    EXPECT_EQ(Stg21PillarLand(pillar)->model, Stg21PillarTemplate(true)->model);
    EXPECT_EQ(Placed(stg21::TYPE_DYNAMITE), nullptr); // retired for good
    EXPECT_EQ(Children(pillar, Stg21PillarChunksExec).size(), 0u); // the chunks lived 45 frames
    ASSERT_GE(Until(40, [&] { return pillar->data1->action == PILLAR_FALLEN; }), 0);
    EXPECT_EQ(Stg21PillarTime(pillar), 159.0f);
    // Down: the column lies as the motion's last frame has it, at the pillar's foot.
    Frame();
    EXPECT_NEAR(column[0]->data1->ang[0], 0x3000, 2);
    EXPECT_NEAR((s16)column[0]->data1->ang[1], 0, 2);
    EXPECT_NEAR((s16)column[0]->data1->ang[2], 0, 2);
    EXPECT_NEAR(column[0]->data1->pos.z, 140.0f, 1e-3f);
    Stg21PillarFallMotion = nullptr;
    for (int i = 0; i < 5; i++) *chunkModels[i] = keptChunks[i];

    // The crate stack: three crates 70 high on each other, two targets on each.
    ASSERT_EQ(DaiCrateCount(dai), 3);
    Task* crate[3] = {DaiCrate(dai, 0), DaiCrate(dai, 1), DaiCrate(dai, 2)};
    EXPECT_EQ(crate[1]->data1->pos.y, G + 70.0f);
    EXPECT_EQ(crate[2]->data1->pos.y, G + 140.0f);
    std::vector<Task*> targets = Children(crate[0], Stg21DaiTargetExec);
    ASSERT_EQ(targets.size(), 2u);
    Hit(targets[0]);
    Frame();
    EXPECT_EQ(crate[0]->data1->index, 1); // one target gone: a jolt and the pulse
    EXPECT_FALSE(DaiCrateBroken(crate[0]));
    EXPECT_EQ(Children(crate[0], Stg21DaiTargetExec).size(), 1u);
    EXPECT_GE(Until(3, [&] { return DaiCrateColour(crate[0]) != 0xFFFFFFFFu; }), 0);
    Hit(targets[1]);
    Frame();
    Frame();
    EXPECT_TRUE(DaiCrateBroken(crate[0]));
    EXPECT_EQ(DaiCrateHeight(crate[0]), 15.0f);
    // The crates above fall 55 each, bounce once on landing and rest.
    bool bounced = false;
    ASSERT_GE(Until(120, [&] {
                  bounced |= crate[1]->data1->action == DAI_SETTLE;
                  return crate[1]->data1->pos.y == G + 15.0f && crate[2]->data1->pos.y == G + 85.0f &&
                         crate[1]->data1->action == DAI_REST && crate[2]->data1->action == DAI_REST;
              }),
              0);
    EXPECT_TRUE(bounced);
    // The broken crate is kept in the SET entry's user byte.
    ASSERT_NE(dai->setStatus, nullptr);
    EXPECT_EQ(dai->setStatus->userByte & 3, 3);
    End();
}

// Sheets of a texture chunk (flags 0xC000, number 5) and a second one that the UV animation's
// index step writes (100 + its time); returns the frame m whose values the sheet shows, or -1.
s32 SheetFrame(const u16* list, bool stepped, s32 uvShift, s32 n) {
    for (s32 m : {n, n - 1}) {
        const u16 number = stepped ? (u16)(0xC000 | ((m >> 1) & 31)) : (u16)0xC005;
        if (list[2] == number && list[4] == 100 + ((m >> uvShift) % 1000)) return m;
    }
    return -1;
}

TEST_F(Stage21Scenario, SandFlowsRunInTheCameraArea) {
    // Flow 0 (areas 0x2, 0x4), flow 1 (0x8) and an edge of flow 0 (0x2, 0x4): the data module's
    // sheets given polygon lists with two texture chunks and a UV animation that writes
    // 100 + its time into the second one.
    u16 lists[3][6] = {};
    const MadeBlock lent(lists, sizeof lists); // lent to a model of the data module
    for (auto& l : lists) {
        const u16 init[6] = {0x0001, 0x0008, 0xC005, 0x0009, 0x0003, 0x00FF};
        std::memcpy(l, init, sizeof(init));
    }
    static const s16 kIndex[] = {1, 4, 100, 1000};
    const UvAnim anim = {0, 0, 1, nullptr, nullptr, nullptr, kIndex};
    const s32 sheets[3] = {0, 1, 8};
    for (s32 k = 0; k < 3; k++) Stage21SandUv[sheets[k]] = &anim;
    Play();
    const char* const names[3] = {"object_stg21_sandflow0", "object_stg21_sandflow1", "object_stg21_sandedge1"};
    KZS_CHUNK_MODEL* models[3] = {};
    void* kept[3] = {};
    for (s32 k = 0; k < 3; k++) {
        const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport(names[k]));
        ASSERT_NE(tree, nullptr) << names[k];
        models[k] = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        kept[k] = models[k]->polygonChunks;
        models[k]->polygonChunks = lists[k];
    }
    Until(4, [] { return false; });
    EXPECT_EQ(LandAreaMask[0], 0x2);
    const s32 n = GameFrameCount;
    ASSERT_GE(n, 4);
    // The flow steps its first texture and runs its UVs at half the frame count, the edge at the
    // full count with its texture untouched; the flow of another area stays as it was.
    const s32 m = SheetFrame(lists[0], true, 1, n);
    EXPECT_GE(m, 0);
    EXPECT_EQ(SheetFrame(lists[2], false, 0, n), m);
    EXPECT_EQ(lists[1][2], 0xC005);
    EXPECT_EQ(lists[1][4], 0x0003);
    for (s32 k = 0; k < 3; k++) {
        models[k]->polygonChunks = kept[k];
        Stage21SandUv[sheets[k]] = nullptr;
    }
    End();
}

// The turntable's collision shape is the data module's record (one shape, list kind 4).
TEST_F(Stage21Scenario, TheTurntableTakesItsCollisionShapeFromTheDataModule) {
    stage.setObjects = {{0, {0, 0, 0}, {200.0f, G, 0.0f}, {0, 0, 0}, "KAITEN"}};
    stage.stage = 21;
    stage.objectList = &Stage21Objects;
    pads.input.SetPadConnected(0, true);
    Start();
    auto* shape = static_cast<ColliShape*>(GetDataExport("collishape_stg21_kaiten"));
    ASSERT_NE(shape, nullptr);
    const ColliShape kept = *shape;
    shape->a = 123.0f; // marked, so that the table's copy shows where it came from
    shape->b = 7.0f;
    DirectStart = {21, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    *shape = kept;
    Task* table = Placed(stg21::TYPE_KAITEN);
    ASSERT_NE(table, nullptr);
    const ColliInfo* info = table->data1->colli;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 4);
    ASSERT_EQ(info->shapeCount, 1);
    EXPECT_EQ(info->shapes[0].form, COLLI_FORM_CYLINDER);
    EXPECT_EQ(info->shapes[0].a, 123.0f);
    EXPECT_EQ(info->shapes[0].b, 7.0f);
    End();
}

TEST_F(Stage21Scenario, FootingsBobBelowTheirRestAndATurntableTurnsItsRecord) {
    // A footing swinging 40 along +z and bobbing 20; a still turntable; one turning 256 a frame.
    stage.setObjects = {{0, {0x4040, 0, 0}, {-200.0f, G + 60.0f, 0.0f}, {0, 20.0f, 40.0f}, "ASHIBA"},
                        {0, {0, 0, 0}, {200.0f, G, 0.0f}, {0, 0, 0}, "KAITEN"},
                        {0, {256, 0, 0}, {0.0f, G, 200.0f}, {0, 0, 0}, "KAITEN"},
                        {0, {0, 0, 0}, {200.0f, G, 200.0f}, {0, 0, -7.0f}, "DAI"}};
    Play();
    Task* footing = Placed(stg21::TYPE_ASHIBA);
    Task* still = Placed(stg21::TYPE_KAITEN, 0);
    Task* turning = Placed(stg21::TYPE_KAITEN, 1);
    ASSERT_NE(footing, nullptr);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(turning, nullptr);
    f32 low = 1e9f, high = -1e9f;
    for (int f = 0; f < 64; f++) {
        Frame();
        const TaskData1* d = footing->data1;
        low = std::fmin(low, d->pos.y);
        high = std::fmax(high, d->pos.y);
        const KZS_OBJECT* node = LandSlotOf(footing);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->pos[1], d->pos.y);
        EXPECT_EQ(node->pos[0], -200.0f); // the heading 0 swings along z only
    }
    EXPECT_GE(low, G + 60.0f - 40.0f - 0.01f);
    EXPECT_LE(high, G + 60.0f + 0.01f);
    EXPECT_LT(low, G + 60.0f - 39.0f);

    // The still table's record is all zero; the turning one hands the turn and the move of the
    // player's offset turned by -256.
    const auto* zero = reinterpret_cast<const PlayerCarryRecord*>(still->work56);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(zero[i].angleDelta[1], 0);
        EXPECT_EQ(zero[i].move.x, 0.0f);
        EXPECT_EQ(zero[i].move.z, 0.0f);
    }
    const KZS_ANGLE a0 = Stg21KaitenAngle(turning);
    Frame();
    EXPECT_EQ((u16)(Stg21KaitenAngle(turning) - a0), 256);
    EXPECT_EQ(Stg21KaitenLand(turning)->ang[1], Stg21KaitenAngle(turning));
    const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(turning->work56);
    EXPECT_EQ(carry[0].angleDelta[1], -256);
    const TaskData1* p = PlayerData1Tbl[0];
    const f32 dx = p->pos.x - turning->data1->pos.x, dz = p->pos.z - turning->data1->pos.z;
    const f32 s = std::sin(256 * 3.14159265f / 32768.0f), c = std::cos(256 * 3.14159265f / 32768.0f);
    EXPECT_NEAR(carry[0].move.x, dx * c + dz * s - dx, 0.05f);
    EXPECT_NEAR(carry[0].move.z, dz * c - dx * s - dz, 0.05f);

    // The table's texture entry follows the frame (n & 15), its stage and address bits kept: the
    // module's table gets a texture parameter after its own for this.
    auto* table = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg21_kaiten"));
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->opaqueCount, 0);
    KZS_MESH& mesh = table->opaqueMeshes[0];
    KZS_MESH_PARAM* const ownParams = mesh.params;
    const s32 ownCount = mesh.paramCount;
    std::vector<KZS_MESH_PARAM> params(ownParams, ownParams + ownCount);
    constexpr u32 kKeptBits = (3u << 18) | (2u << 16) | (1u << 13); // U and V address, stage
    params.push_back({8, {}, kKeptBits | 0x1FFFu});
    mesh.params = params.data();
    mesh.paramCount = (s32)params.size();
    // The parameters lent to the module's mesh are a block the test made.
    const MadeBlock lent(params.data(), (u32)(params.size() * sizeof(KZS_MESH_PARAM)));
    const u32 frame = GameFrameCount;
    for (u32 n : {19u, 32u, 47u}) {
        GameFrameCount = n;
        Stg21KaitenDraw(turning);
        EXPECT_EQ(params.back().value, kKeptBits | (n & 15)) << n;
    }
    GameFrameCount = frame;
    mesh.params = ownParams;
    mesh.paramCount = ownCount;

    // Eight crates: only crates 0-3 have room in the user byte; a broken crate 6 is not kept
    // (and shifts nothing past bit 7).
    Task* tall = Placed(stg21::TYPE_DAI);
    ASSERT_NE(tall, nullptr);
    ASSERT_EQ(DaiCrateCount(tall), 8);
    for (Task* t : Children(DaiCrate(tall, 6), Stg21DaiTargetExec)) Hit(t);
    ASSERT_GE(Until(5, [&] { return DaiCrateBroken(DaiCrate(tall, 6)); }), 0);
    Frame();
    EXPECT_EQ(tall->setStatus->userByte, 0);

    // The quake: power / distance, kept while a stronger shake runs.
    CameraScreen& cs = CameraScreens[0];
    cs.shakeCount = 0;
    const KZS_VECTOR at = {p->pos.x, p->pos.y, p->pos.z + 50.0f};
    ExplosionQuake(&at, 100.0f);
    EXPECT_EQ(cs.shakeState, 1);
    EXPECT_EQ(cs.shakeCount, 3);
    EXPECT_FLOAT_EQ(cs.shakeAmp, 2.0f);
    ExplosionQuake(&at, 50.0f);
    EXPECT_FLOAT_EQ(cs.shakeAmp, 2.0f);
    ExplosionQuake(&at, 200.0f);
    EXPECT_FLOAT_EQ(cs.shakeAmp, 4.0f);
    ExplosionQuake(&p->pos, 30.0f); // within 1: the whole power
    EXPECT_FLOAT_EQ(cs.shakeAmp, 30.0f);
    End();
}

// In two-player play each player's record of a turning table carries that player round the
// centre: player 2 standing on it while player 1 stands elsewhere moves by its own offset turned,
// not by player 1's.
// A footing whose bob or swing is not a number or infinite (a damaged SET value) stays at its
// rest and hands its riders moves that are numbers: its place was no number from its creation,
// and the cull took it at once.
TEST_F(Stage21Scenario, AFootingWithADamagedBobOrSwingStaysAtItsRest) {
    const f32 nan = std::nanf("");
    const KZS_VECTOR scales[] = {{0.0f, nan, 40.0f}, {0.0f, 20.0f, nan}, {0.0f, INFINITY, 0.0f}, {0.0f, 0.0f, -INFINITY}};
    const s32 count = (s32)(sizeof scales / sizeof scales[0]);
    for (s32 i = 0; i < count; i++)
        stage.setObjects.push_back({0,
                                    {0x4040, 0, 0},
                                    {-300.0f + 100.0f * (f32)i, G + 60.0f, 0.0f},
                                    {scales[i].x, scales[i].y, scales[i].z},
                                    "ASHIBA"});
    Play();
    for (s32 i = 0; i < count; i++) {
        Task* footing = Placed(stg21::TYPE_ASHIBA, i);
        ASSERT_NE(footing, nullptr) << i;
        footing->exec(footing);
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(footing->work56);
        ASSERT_NE(carry, nullptr) << i;
        const TaskData1* d = footing->data1;
        EXPECT_TRUE(std::isfinite(d->pos.x) && std::isfinite(d->pos.y) && std::isfinite(d->pos.z)) << i;
        EXPECT_FLOAT_EQ(d->pos.x, -300.0f + 100.0f * (f32)i) << i;
        for (s32 e = 0; e < 2; e++)
            EXPECT_TRUE(std::isfinite(carry[e].move.x) && std::isfinite(carry[e].move.y) && std::isfinite(carry[e].move.z))
                << i << " " << e;
    }
}

// A size that is no number or infinite reads as the plain size 1: the grave, the stand and the
// pillar keep the shapes, and a footing the land, of that size (they were of no number or of
// infinite size, which a player fell through or met from anywhere).
TEST_F(Stage21Scenario, PiecesWithDamagedSizesKeepThePlainShapesAndLand) {
    const f32 bad[2] = {std::nanf(""), INFINITY};
    const char* names[4] = {"GRAVE", "HATADAI", "PILLAR2", "ASHIBA"};
    for (s32 i = 0; i < 2; i++)
        for (s32 k = 0; k < 4; k++)
            stage.setObjects.push_back({0, {0, 0, 0}, {-300.0f + 100.0f * (f32)k, G, 100.0f + 150.0f * (f32)i},
                                        {bad[i], 0.0f, 0.0f}, names[k]});
    Play();
    auto type = [](const char* name) {
        u16 t = 0;
        while (t < Stage21Objects.count && std::string(Stage21Objects.entries[t].name) != name) t++;
        return t;
    };
    for (s32 i = 0; i < 2; i++) {
        Task* grave = Placed(type("GRAVE"), i);
        Task* stand = Placed(type("HATADAI"), i);
        Task* pillar = Placed(type("PILLAR2"), i);
        Task* footing = Placed(stg21::TYPE_ASHIBA, i);
        ASSERT_TRUE(grave && stand && pillar && footing) << i;
        ASSERT_TRUE(grave->data1->colli && stand->data1->colli && pillar->data1->colli) << i;
        const ColliShape& g = grave->data1->colli->shapes[0];
        EXPECT_TRUE(g.a == 25.0f && g.b == 27.5f && g.c == 50.0f && g.centre.y == 27.5f) << i << ": " << g.a;
        EXPECT_EQ(stand->data1->colli->shapes[0].a, 10.0f) << i;
        EXPECT_EQ(stand->data1->colli->shapes[0].centre.y, 50.0f) << i;
        EXPECT_EQ(pillar->data1->colli->shapes[0].b, 80.0f) << i;
        const KZS_OBJECT* node = LandSlotOf(footing);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_TRUE(node->scale[0] == 1.0f && node->scale[2] == 1.0f) << i << ": " << node->scale[0];
    }
}

TEST_F(Stage21Scenario, ATurntableCarriesEachPlayerByItsOwnOffset) {
    stage.setObjects = {{0, {256, 0, 0}, {0.0f, G, 200.0f}, {0, 0, 0}, "KAITEN"}};
    Play();
    Task* turning = Placed(stg21::TYPE_KAITEN);
    ASSERT_NE(turning, nullptr);
    TaskData1 second = {};
    second.pos = {30.0f, G, 210.0f};
    TaskData1* const kept = PlayerData1Tbl[1];
    PlayerData1Tbl[1] = &second;
    Stg21KaitenExec(turning);
    PlayerData1Tbl[1] = kept;
    const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(turning->work56);
    const f32 s = std::sin(256 * 3.14159265f / 32768.0f), c = std::cos(256 * 3.14159265f / 32768.0f);
    const TaskData1* first = PlayerData1Tbl[0];
    const struct {
        f32 dx, dz;
    } offsets[2] = {{first->pos.x - 0.0f, first->pos.z - 200.0f}, {30.0f, 10.0f}};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(carry[i].angleDelta[1], -256) << i;
        EXPECT_NEAR(carry[i].move.x, offsets[i].dx * c + offsets[i].dz * s - offsets[i].dx, 0.01f) << i;
        EXPECT_NEAR(carry[i].move.z, offsets[i].dz * c - offsets[i].dx * s - offsets[i].dz, 0.01f) << i;
    }
    End();
}

TEST_F(Stage21Scenario, FiresCycleChimneysPuffAndBoxesAndPotsBreakForGood) {
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, G, 100.0f}, {0, 0, 0}, "FIRE2"},
                        {0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "CHIMNEY"},
                        {0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "HAKO"},
                        {0, {0, 0, 0}, {50.0f, G, 100.0f}, {0, 0, 0}, "TSUBO"},
                        {0, {0, 0, 0}, {0.0f, G, -150.0f}, {0, 0, 0}, "PILLAR4"},
                        {0, {0, 0, 0}, {0.0f, G, -600.0f}, {-3.0f, 0, 0}, "PILLAR4"}};
    Play();
    Task* fire = Placed(69);
    Task* chimney = Placed(72);
    Task* box = Placed(75);
    Task* pot = Placed(74);
    Task* near = Placed(82, 0);
    Task* far = Placed(82, 1);
    for (Task* t : {fire, chimney, box, pot, near, far}) ASSERT_NE(t, nullptr);
    // The flame steps once a frame through 16 frames.
    const s32 f0 = FireFrame(fire);
    Frame();
    EXPECT_EQ(FireFrame(fire), (f0 + 1) % FIRE_FRAMES);
    // A puff steps on even frames only: ten steps take 20 frames.
    chimney->data1->action = 1;
    chimney->userWord = 0;
    const s32 frames = Until(40, [&] { return chimney->data1->action == 0; });
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 20);
    // The walkable column is near only within 153 s + 15 (s = 1 and -2).
    Frame();
    EXPECT_NE(DynLandSlot(near), nullptr);
    EXPECT_TRUE(near->data1->status & 0x100);
    EXPECT_FALSE(far->data1->status & 0x100);
    // A touch of a player's body does nothing; an attack breaks the box to its stump (kept in
    // the user byte) and bursts the pot for good.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* body = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    Task* attack = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(body, nullptr);
    ASSERT_NE(attack, nullptr);
    body->data1->kind = 1;
    attack->data1->kind = 6;
    ASSERT_EQ(ColliInjectHit(box, 0, body, 0), 1);
    box->exec(box);
    Frame();
    EXPECT_EQ(box->data1->action, HAKO_WHOLE);
    ASSERT_EQ(ColliInjectHit(box, 0, attack, 0), 1);
    ASSERT_EQ(ColliInjectHit(pot, 0, attack, 0), 1);
    box->exec(box);
    pot->exec(pot);
    Frame();
    EXPECT_EQ(box->data1->action, HAKO_BROKEN);
    EXPECT_EQ(box->setStatus->userByte, 1);
    EXPECT_EQ(box->data1->colli->shapes[0].centre.y, 7.5f);
    EXPECT_EQ(Placed(74), nullptr);
    End();
}


// The pillar's base and its column draw with the pillar's own texture list of the data module,
// whatever list an earlier display left current.
TEST_F(Stage21Scenario, ThePillarAndItsColumnDrawWithThePillarsTextureList) {
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G, 140.0f}, {0, 0, 0}, "PILLAR"}};
    Play();
    Task* pillar = Placed(stg21::TYPE_PILLAR);
    ASSERT_NE(pillar, nullptr);
    const std::vector<Task*> column = Children(pillar, Stg21PillarColumnExec);
    ASSERT_EQ(column.size(), 1u);
    auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg21_pillar"));
    ASSERT_NE(list, nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (Task* t : {pillar, column[0]}) {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        t->disp(t);
        EXPECT_EQ(kzCurrentTexState->texList, list) << t->name;
    }
    End();
}

// Without the pillar's texture list neither the base nor the column is drawn.
TEST_F(Stage21Scenario, ThePillarWithoutItsTextureListDrawsNothing) {
    stage.dataModuleWithout = {"texlist_stg21_pillar"};
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G, 140.0f}, {0, 0, 0}, "PILLAR"}};
    Play();
    Task* pillar = Placed(stg21::TYPE_PILLAR);
    ASSERT_NE(pillar, nullptr);
    const std::vector<Task*> column = Children(pillar, Stg21PillarColumnExec);
    ASSERT_EQ(column.size(), 1u);
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (Task* t : {pillar, column[0]}) {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(harness.gpu.draws.size(), before) << t->name;
    }
    End();
}

// A fire's size parameter that is no number or infinite reads as 0: its collision shapes keep the
// plain size (s = 1) instead of spreading no number or infinity through the collision.
TEST_F(Stage21Scenario, AFireWithADamagedSizeKeepsShapesOfThePlainSize) {
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, G, 100.0f}, {inf, 0, 0}, "FIRE2"},
                        {0, {0, 0, 0}, {100.0f, G, 100.0f}, {nan, 0, 0}, "FIRE3"}};
    Play();
    Task* brazier = Placed(69);
    Task* pole = Placed(70);
    ASSERT_TRUE(brazier && pole);
    ASSERT_TRUE(brazier->data1->colli && pole->data1->colli);
    const ColliShape* b = brazier->data1->colli->shapes;
    const ColliShape* p = pole->data1->colli->shapes;
    EXPECT_EQ(b[0].a, 20.0f);
    EXPECT_EQ(b[0].centre.y, 20.0f);
    EXPECT_EQ(p[0].a, 7.5f);
    EXPECT_EQ(p[1].b, 15.0f);
    EXPECT_EQ(p[1].centre.y, 15.0f);
    End();
}

// Without their texture lists a fire's base, a puffing chimney and its smoke, a light shaft and a
// dynamite stick and its fuse draw nothing, whatever list an earlier display left current.
TEST_F(Stage21Scenario, FiresChimneysAndLightShaftsWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg21_fire2", "texlist_stg21_chimney01", "texlist_stg21_smoke0",
                               "texlist_stg21_lightshaft", "texlist_stg21_dynamite"};
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, G, 100.0f}, {0, 0, 0}, "FIRE2"},
                        {0, {0, 0, 0}, {100.0f, G, 100.0f}, {0, 0, 0}, "CHIMNEY"},
                        {0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "LIGHT"},
                        {0, {0, 0, 0}, {50.0f, G, 60.0f}, {0, 0, 0}, "DYNAMITE"}};
    Play();
    Task* fire = Placed(69);
    Task* chimney = Placed(72);
    Task* shaft = Placed(83);
    Task* dynamite = Placed(18);
    for (Task* t : {fire, chimney, shaft, dynamite}) ASSERT_NE(t, nullptr);
    ASSERT_EQ(shaft->disp, LightShaftDraw);
    chimney->data1->action = 1; // puffing, at its first step
    chimney->userWord = 0;
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct {
        Task* task;
        TaskRoutine draw;
    } cases[] = {{fire, FireDraw},
                 {chimney, ChimneyDraw},
                 {chimney, ChimneySmokeDraw},
                 {shaft, LightShaftDraw},
                 {dynamite, Stg21DynamiteDraw}};
    for (const auto& c : cases) {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        c.draw(c.task);
        EXPECT_EQ(harness.gpu.draws.size(), before) << c.task->name;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.task->name;
    }
    End();
}

TEST_F(Stage21Scenario, EachClothFrameBindsATextureListOfItsOwn) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "HATA2"}};
    Play();
    Task* flag = Placed(78);
    ASSERT_NE(flag, nullptr);
    // The stand look's list comes first; the cloth is drawn last, so its frame's list stays bound.
    KZS_TEXTURE_LIST* bound[2] = {};
    for (int i = 0; i < 2; i++) {
        Frame();
        const u32 frame = (flag->userWord + (u32)GameFrameCount) % 90u;
        char name[40];
        std::snprintf(name, sizeof name, "texlist_stg21_hata_cloth%02u", frame);
        kzInitMatrixStack();
        ASSERT_EQ(kzPushMatrix(), 1);
        *kzMatrixStack.current = kzUnitMatrix;
        flag->disp(flag);
        kzPopMatrix();
        bound[i] = kzCurrentTexState->texList;
        ASSERT_NE(bound[i], nullptr);
        EXPECT_EQ(bound[i], GetDataExport(name)) << name;
    }
    EXPECT_NE(bound[0], bound[1]);
    End();
}

// A flag whose frame list, pole list and stand lists the data module lacks draws nothing: the cloth
// was drawn with no list at all, untextured.
TEST_F(Stage21Scenario, FlagsWithoutTheirTextureListsDrawNothing) {
    static std::vector<std::string> names;
    if (names.empty()) {
        char name[40];
        for (int f = 0; f < 90; f++) {
            std::snprintf(name, sizeof name, "texlist_stg21_hata_cloth%02d", f);
            names.push_back(name);
        }
        for (const char* n : {"texlist_stg21_hata_pole", "texlist_stg21_hata2_stand0", "texlist_stg21_hata2_stand1"})
            names.push_back(n);
    }
    for (const std::string& n : names) stage.dataModuleWithout.push_back(n.c_str());
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "HATA"},
                        {0, {0, 0, 0}, {50.0f, G, 100.0f}, {0, 0, 0}, "HATA2"}};
    Play();
    GpuFixture harness;
    for (Task* flag : {Placed(77), Placed(78)}) {
        ASSERT_NE(flag, nullptr);
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        flag->disp(flag);
        EXPECT_EQ(harness.gpu.draws.size(), before) << flag->name;
    }
    End();
}
} // namespace
