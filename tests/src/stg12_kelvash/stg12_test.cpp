// Stage 12, the weapons base on the sea: the sea's flowing colours and texture cycle on a small
// grid of our own, and the stage through the program's own path (direct start, game-mode machine,
// stage frame loop) with its background task, music and hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzchunk.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/stage_session.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/set.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_enefig.h"
#include "src/random.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/comobj.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "tests/support/colli_inject.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/object_stage.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/stg12_kelvash/sea.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/Kzutil/kzconvert.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The stage's "BrokenDownSmokeExec" task, or null: player 1's damage-smoke slot, which its
// destructor empties.
Task*& Stage12SmokeTask = FootstepTasks[FOOTSTEP_BLACKSMOKE][0];

// A vertex list of n type-35 vertices whose colour is 0xFF000000 | (10 x row of a 3-wide grid).
struct Grid {
    u32 words[2 + 4 * 16 + 1];
};
Grid MakeGrid(s32 n) {
    Grid g{};
    g.words[0] = 35u | ((u32)(1 + 4 * n) << 16);
    g.words[1] = (u32)n << 16;
    for (s32 i = 0; i < n; i++) {
        const f32 p[3] = {(f32)i, -2.0f, (f32)(2 * i)};
        std::memcpy(&g.words[2 + 4 * i], p, 12);
        g.words[2 + 4 * i + 3] = 0xFF000000u | (u32)(10 * (i / 3));
    }
    g.words[2 + 4 * n] = 0xFFu;
    return g;
}

u32 WorkColour(s32 r, s32 c) {
    return SeaWorkVertices[2 + 4 * (r * 3 + c) + 3];
}

class Sea : public ::testing::Test {
  protected:
    void Use(Grid& g) {
        model = {g.words, polys, {0.0f, 0.0f, 0.0f}, 0.0f};
        node.model = &model;
        Stage12SeaObject = &node;
    }
    void TearDown() override {
        Stage12SeaObject = nullptr;
        GameFrameCount = 0;
    }
    u16 polys[8] = {0x00FF, 0, 0, 0, 0, 0, 0, 0xC007};
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT node{};
    FakeTextureSlots slots;
    TextureListsLoaded sea{{&Stage12SeaTextures}}; // the sea's pictures, as after their archive's load
};

// A sea model of the data module names its lists only within the module: a grid that lies
// elsewhere is not read, nor is a node's model word that leads out of the module.
TEST_F(Sea, ADataModuleSeaWhoseGridLiesOutsideTheModuleIsNotRead) {
    Grid g = MakeGrid(9);
    Use(g);
    SeaGrid grid{};
    const void* base = &model;
    const u32 size = (u32)((const u8*)(&node + 1) - (const u8*)&model);
    ConvertModuleSpansSet(&base, &size, 1);
    EXPECT_FALSE(SeaGridOf(&model, &grid, "test"));
    // A word that leads to memory of no image (a heap block: where the program's own image lies
    // depends on the machine, so no fixed number is used).
    std::vector<u8> elsewhere(sizeof(KZS_CHUNK_MODEL));
    node.model = elsewhere.data();
    EXPECT_EQ(kzNodeChunkModel(&node, "test"), nullptr);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    node.model = &model;
    EXPECT_EQ(kzNodeChunkModel(&node, "test"), &model);
    EXPECT_TRUE(SeaGridOf(&model, &grid, "test"));
}

TEST_F(Sea, ColoursMoveOnARowEveryFiftyFramesAndTheTextureEverySecondFrame) {
    Grid g = MakeGrid(9);
    Use(g);
    struct Case {
        s32 frame;
        u32 row0, row2; // colour low byte of work rows 0 and 2
    } cases[] = {
        {0, 0, 20},     // row r shows source row r
        {25, 5, 10},    // half way: rows 0->1 and 2->0
        {50, 10, 0},    // one row on; the last row shows row 0
        {150, 0, 20},   // the cycle lasts 3 x 50 frames
    };
    for (const Case& k : cases) {
        GameFrameCount = k.frame;
        WaterMeshRipplesUpdate();
        EXPECT_EQ(WorkColour(0, 1), 0xFF000000u | k.row0) << k.frame;
        EXPECT_EQ(WorkColour(2, 2), 0xFF000000u | k.row2) << k.frame;
        f32 p[3];
        std::memcpy(p, &SeaWorkVertices[2 + 4 * 5], 12);
        EXPECT_EQ(p[0], 5.0f); // positions unchanged
        EXPECT_EQ(p[2], 10.0f);
        EXPECT_EQ(SeaWorkVertices[2 + 4 * 9], 0xFFu) << k.frame; // the end word
    }
    EXPECT_EQ(model.vertexChunks, g.words); // the model's own list is back
    const s32 textures[][2] = {{0, 0}, {1, 0}, {2, 1}, {39, 19}, {40, 0}, {41, 0}, {43, 1}};
    for (const auto& t : textures) {
        GameFrameCount = t[0];
        WaterMeshRipplesUpdate();
        EXPECT_EQ(polys[7] & 0x3FFF, t[1]) << t[0];
        EXPECT_EQ(polys[7] & 0xC000, 0xC000) << t[0]; // flag bits kept
    }
}

TEST_F(Sea, ACountThatIsNoSquareUsesTheFirstSquare) {
    Grid g = MakeGrid(11); // 3 x 3 used; vertex 9 and 10 are not
    Use(g);
    GameFrameCount = 0;
    WaterMeshRipplesUpdate();
    EXPECT_EQ(SeaWorkVertices[1] >> 16, 9u);         // the copy says what it holds
    EXPECT_EQ(SeaWorkVertices[0] >> 16, 1u + 4 * 9); // and its chunk size
    EXPECT_EQ(SeaWorkVertices[2 + 4 * 9], 0xFFu); // the copy ends there (not with vertex 9)
    EXPECT_EQ(WorkColour(2, 0), 0xFF000000u | 20u);

    Grid none = MakeGrid(0);
    Use(none);
    WaterMeshRipplesUpdate(); // nothing to blend
    EXPECT_EQ(SeaWorkVertices[1] >> 16, 0u);
}

// A grid the data module does not hold whole is not drawn, by either sea: a chunk past its image,
// a count beyond the chunk's own size, a chunk of another kind.
TEST_F(Sea, AGridNotHeldWholeDrawsNothing) {
    struct Draw {
        void (*draw)();
        KZS_OBJECT** object;
        u32* work;
    } draws[] = {{WaterMeshRipplesUpdate, &Stage12SeaObject, SeaWorkVertices},
                 {MhSeaDraw, &MhSeaObject, MhSeaScratch}};
    struct Case {
        const char* what;
        u32 header;      // first word of the list
        u32 imageWords;  // words of the list inside its registered image
    } cases[] = {{"past its image", 35u | (37u << 16), 18},
                 {"count beyond its chunk", 35u | (17u << 16), 39},
                 {"another kind of chunk", 41u | (37u << 16), 39}};
    for (const Draw& d : draws)
        for (const Case& c : cases) {
            Grid g = MakeGrid(9);
            g.words[0] = c.header;
            ASSERT_EQ(ConvertImageRegister(g.words, c.imageWords * 4), 1);
            Use(g);
            *d.object = &node;
            d.work[1] = 0xDEADu;
            d.draw();
            ConvertRegionRelease(g.words);
            EXPECT_EQ(d.work[1], 0xDEADu) << c.what;
            EXPECT_EQ(model.vertexChunks, g.words) << c.what;
            *d.object = nullptr;
        }
}

// ---- The stage through the program ----------------------------------------------------------

class Stage12Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 12;
        stage.objectList = &Stage12Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 100.0f}, {0, 0, 0}, "RING"},
                            {0, {0, 0, 0}, {60.0f, -20.0f, 100.0f}, {0, 0, 0}, "LIGHTW"},
                            {0, {0, 0, 0}, {-60.0f, -20.0f, 100.0f}, {0, 0, 0}, "RADER"}};
    }
};

TEST_F(Stage12Scenario, RunsItsOwnModuleWithSkyAndSeaAndLeavesClean) {
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    EXPECT_EQ(CurrentMode->init, Stage12Init);
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, Stg12BgExec);
    EXPECT_EQ(bg->disp, Stg12BgDisplay);
    EXPECT_EQ(bg->disp3, Stg12SeaDisplay);
    ASSERT_NE(MusicStatePtr, nullptr);
    const bool music = (MusicStatePtr->fileName && MusicNameEqual(MusicStatePtr->fileName, "W_BED.ADX")) ||
                       MusicNameEqual(DeferredMusicName, "W_BED.ADX");
    EXPECT_TRUE(music);
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_SPLASH));
    EXPECT_NE(TaskFindByName("RING"), nullptr); // placed from the stage's own list
    Task* lamp = TaskFindByName("LIGHTW");
    Task* radar = TaskFindByName("RADER");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(lamp->exec, LightLampExec); // stage 8's lamp exec
    const s16 spin = lamp->data1->timer, dish = radar->data1->timer;
    for (int i = 0; i < 5; i++)
        Frame(); // the sky and the sea drawn in the frames' display passes
    EXPECT_EQ((u16)(lamp->data1->timer - spin), (u16)(5 * 512));
    EXPECT_EQ((u16)(radar->data1->timer - dish), (u16)(5 * 144));
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_FALSE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
}

// The stage's sky, sea, lamp and radar draw with the lists its archives fill: with the archives
// each draws; without them none draws and the current list stays (they drew untextured).
TEST_F(Stage12Scenario, WithoutItsArchivesTheSkySeaLampAndRadarDrawNothing) {
    for (const bool archives : {true, false}) {
        stage.stageArchives = archives;
        ASSERT_TRUE(StartAndPlay(12, 0, 0)) << archives;
        Task* bg = TaskFindByName("BgExec");
        Task* lamp = TaskFindByName("LIGHTW");
        Task* radar = TaskFindByName("RADER");
        ASSERT_NE(bg, nullptr);
        ASSERT_NE(lamp, nullptr);
        ASSERT_NE(radar, nullptr);
        ASSERT_NE(CameraViewPtr[0], nullptr);
        CameraCurScreen = 0;
        GpuFixture harness;
        KZS_TEXTURE_LIST other = {nullptr, 0};
        const struct {
            const char* what;
            Task* task;
            TaskRoutine display;
        } cases[] = {{"sky", bg, bg->disp},
                     {"sea", bg, bg->disp3},
                     {"lamp", lamp, lamp->disp},
                     {"radar", radar, radar->disp}};
        for (const auto& c : cases) {
            kzInitMatrixStack();
            kzSetTextureList(&other);
            const size_t before = harness.gpu.draws.size();
            c.display(c.task);
            LateDrawFlush();
            if (archives) {
                EXPECT_GT(harness.gpu.draws.size(), before) << c.what;
            } else {
                EXPECT_EQ(harness.gpu.draws.size(), before) << c.what;
                EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
            }
        }
        StageLeave();
    }
}

// Shutters: group 0 (never breaks), a wide one of group 1 and a narrow one of group 2, neither
// group with a charge: both break on their first frame, only the wide one scores, and both go
// for good 7 frames later with their user byte kept.
class Stage12Shutters : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 12;
        stage.objectList = &Stage12Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 150.0f}, {0, 0, 0}, "SHUT"},
                            {0, {1, 0, 0}, {150.0f, -20.0f, 150.0f}, {0, 0, 0}, "SHUT"},
                            {0, {0x102, 0, 0}, {-150.0f, -20.0f, 150.0f}, {0, 0, 0}, "SHUTS"}};
    }
    static SetStatus* Status(s32 n) {
        for (s32 i = 0; i < SetStatusCount; i++)
            if (SetStatusTbl[i].entry && n-- == 0) return &SetStatusTbl[i];
        return nullptr;
    }
};

TEST_F(Stage12Shutters, GroupZeroStandsEmptyGroupsBreakAndOnlyTheWideScores) {
    const s32 score = Score;
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    // By now all three were made; the two of empty groups broke at once.
    Task* keep = SetStatusTask(0);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->data1->action, 0);
    EXPECT_EQ(Score - score, SHUTTER_POINTS);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(SetStatusTask(1), nullptr);
    EXPECT_EQ(SetStatusTask(2), nullptr);
    ASSERT_NE(Status(1), nullptr);
    EXPECT_EQ(Status(1)->userByte, 1);
    EXPECT_EQ(Status(2)->userByte, 1);
    EXPECT_EQ(Status(1)->flags & SET_STATUS_MAYSPAWN, 0);
    EXPECT_EQ(Score - score, SHUTTER_POINTS);
    EXPECT_NE(SetStatusTask(0), nullptr); // group 0 still stands
    EXPECT_EQ(SetStatusTask(0)->data1->action, 0);
}

// A broken shutter's last frame (its exec already the release, as a cull makes it too) still draws
// its own model: the wide one does not turn narrow as it goes. Two shutters of empty groups stand
// far off, made only once player 1 comes near.
class Stage12GoingShutters : public Stage12Shutters {
  protected:
    void Prepare() override {
        Stage12Shutters::Prepare();
        stage.setObjects = {{0, {3, 0, 0}, {0.0f, -20.0f, 4000.0f}, {0, 0, 0}, "SHUT"},
                            {0, {4, 0, 0}, {60.0f, -20.0f, 4000.0f}, {0, 0, 0}, "SHUTS"}};
    }
};

TEST_F(Stage12GoingShutters, AGoingShutterDrawsItsOwnModelToTheLast) {
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    auto* wide = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg12_shutter_wide"));
    auto* narrow = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg12_shutter_narrow"));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, narrow);
    ASSERT_EQ(SetStatusTask(0), nullptr);
    Task* going[2] = {nullptr, nullptr};
    for (int i = 0; i < 30 && !(going[0] && going[0]->exec == TaskRelease); i++) {
        PlayerData1Tbl[0]->pos = {30.0f, -20.0f, 3950.0f};
        Frame();
        if (!going[0]) going[0] = SetStatusTask(0);
        if (!going[1]) going[1] = SetStatusTask(1);
    }
    ASSERT_NE(going[0], nullptr);
    ASSERT_NE(going[1], nullptr);
    ASSERT_EQ(going[0]->exec, TaskRelease); // broken, and gone on the next frame
    ASSERT_EQ(going[1]->exec, TaskRelease);
    EXPECT_EQ(BlastShutterModel(going[0]), wide);
    EXPECT_EQ(BlastShutterModel(going[1]), narrow);
}

// The signal post's head follows a player within 300 at most 160 a frame and flies off for 20
// points when its part is hit; the post remembers it.
class Stage12SignalPost : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 12;
        stage.objectList = &Stage12Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 150.0f}, {0, 0, 0}, "SIGNL"}};
    }
};

TEST_F(Stage12SignalPost, HeadTurnsAtMost160AFrameWithinReachAndFliesOffOnce) {
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    Task* post = SetStatusTask(0);
    ASSERT_NE(post, nullptr);
    ASSERT_EQ(post->exec, SignalPostExec);
    TaskData1* d = post->data1;
    TaskData1* p = PlayerData1Tbl[0];
    // Out of reach: the head stays.
    p->pos = {0.0f, -20.0f, 150.0f - 400.0f};
    Frame(); // the player's collision follows it
    p->pos = {0.0f, -20.0f, 150.0f - 400.0f};
    d->timer = 0;
    SignalPostExec(post);
    EXPECT_EQ(d->timer, 0);
    // A player to the side: the head turns toward it, 160 a frame, and stops there.
    p->pos = {200.0f, -20.0f, 150.0f};
    Frame();
    d->timer = 0;
    for (int i = 1; i <= 5; i++) {
        SignalPostExec(post);
        EXPECT_EQ(d->timer, 160 * i) << i;
    }
    d->timer = 16384 - 100; // almost there: the last step is the rest
    SignalPostExec(post);
    EXPECT_NEAR(d->timer, 16384, 2);
    // Shot off: 20 points once, and remembered.
    const s32 score = Score;
    d->index = 1;
    SignalPostExec(post);
    SignalPostExec(post);
    EXPECT_EQ(Score - score, SIGNL_POINTS);
    EXPECT_EQ(d->byte3, 2);
    SignalPostDestruct(post);
    EXPECT_EQ(post->setStatus->userByte, 1);
    EXPECT_EQ(post->work56, nullptr);
}

// The post's head target sits at the head's node of the data module, in the post's frame.
TEST_F(Stage12SignalPost, HeadTargetSitsAtTheHeadNode) {
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    Task* post = SetStatusTask(0);
    ASSERT_NE(post, nullptr);
    const auto* head = static_cast<const KZS_OBJECT*>(GetDataExport("meshobject_stg12_mast_head"));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->model, nullptr);
    Task* target = nullptr;
    for (Task* c = post->child; c && !target; c = c->next == post->child ? nullptr : c->next)
        if (c->exec == HitPartExec) target = c;
    ASSERT_NE(target, nullptr);
    EXPECT_FLOAT_EQ(target->data1->pos.x, 0.0f + head->pos[0]);
    EXPECT_FLOAT_EQ(target->data1->pos.y, -20.0f + head->pos[1]);
    EXPECT_FLOAT_EQ(target->data1->pos.z, 150.0f + head->pos[2]);
}

// A head node whose place in the data module is no number (a damaged module) gives no angle
// toward a player within reach: the head turns back to rest, 160 a frame, instead of following.
TEST_F(Stage12SignalPost, AHeadNodeAtNoPlaceTurnsTheHeadBackToRest) {
    ASSERT_TRUE(StartAndPlay(12, 0, 0));
    Task* post = SetStatusTask(0);
    ASSERT_NE(post, nullptr);
    auto* head =
        const_cast<KZS_OBJECT*>(static_cast<const KZS_OBJECT*>(GetDataExport("meshobject_stg12_mast_head")));
    ASSERT_NE(head, nullptr);
    const f32 kept[3] = {head->pos[0], head->pos[1], head->pos[2]};
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct { f32 x, y, z; } places[] = {{nan, 0.0f, 0.0f}, {0.0f, 0.0f, nan}, {nan, nan, nan}};
    for (const auto& at : places) {
        head->pos[0] = at.x, head->pos[1] = at.y, head->pos[2] = at.z;
        post->data1->timer = 1000;
        for (int i = 1; i <= 3; i++) {
            PlayerData1Tbl[0]->pos = {200.0f, -20.0f, 150.0f};
            Frame();
            ASSERT_EQ(SetStatusTask(0), post);
            EXPECT_EQ(post->data1->timer, 1000 - 160 * i) << at.x << " " << at.z << " frame " << i;
        }
    }
    std::memcpy(head->pos, kept, sizeof kept);
}

// ---- Equipment met by the walker ---------------------------------------------------------------

// The stage's own objects by name, with the test character as player 1 on the ground at the
// origin.
class Stage12Equipment : public ObjectStage {
  protected:
    void SetUp() override {
        playStage = 12;
        stage.objectList = &Stage12Objects;
    }
    static ColliShape AttackBall() { return ColliTestShape(COLLI_FORM_SPHERE, 3.0f); }
};

// The land node the stopper and the big walker copy from a data template keeps its collision
// model only where the template may lead it: one named outside the module's data registers
// nothing, where the node read its radius from there and entered it as land.
TEST_F(Stage12Equipment, ALandNodeKeepsOnlyAModelWithinTheData) {
    Start({});
    TestColliModel inside, outside;
    FlatGround(inside, 20.0f);
    FlatGround(outside, 20.0f);
    KZS_OBJECT tmpl = MakeObject(&inside.model, {0, 0, 0});
    const void* bases[] = {&tmpl, &inside.model};
    const u32 sizes[] = {sizeof tmpl, sizeof inside.model};
    for (void* model : {static_cast<void*>(&inside.model), static_cast<void*>(&outside.model)}) {
        const bool held = model == &inside.model;
        SCOPED_TRACE(held);
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "land node");
        ASSERT_NE(t, nullptr);
        tmpl.model = model;
        const s32 before = DynColliCount;
        ConvertModuleSpansSet(bases, sizes, 2);
        Stg12LandNode* rec = Stg12LandNodeNew(t, tmpl);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->node.model, held ? model : nullptr);
        EXPECT_EQ(DynColliCount - before, held ? 1 : 0);
        Stg12LandNodeFree(t);
        TaskRelease(t);
    }
}

TEST_F(Stage12Equipment, StopperSignalSmallRadarSignsAndTheSmokeWatcher) {
    Start({{0, {0, 0, 0}, {0.0f, kObjectGround, 80.0f}, {0, 0, 0}, "STOPPER"},
           {0, {0, 0, 0}, {-100.0f, kObjectGround, 60.0f}, {0, 0, 0}, "SIGNAL"},
           {0, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 0, 0}, "RADERS"},
           {0, {0, 0, 0}, {0.0f, kObjectGround, -100.0f}, {0, 0, 0}, "DUMMY"},
           {0, {0, 0, 0}, {30.0f, kObjectGround, -100.0f}, {0, 0, 0}, "SIGN"},
           {0, {0, 0, 0}, {250.0f, kObjectGround, 0.0f}, {0, 0, 0}, "WALL"}});
    // The damaged-walker smoke of player 1, made once by the stage.
    Task* smoke = TaskFindByName("BrokenDownSmokeExec");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(Stage12SmokeTask, smoke);
    EXPECT_EQ(smoke->exec, BlackSmokeWatchExec);
    EXPECT_EQ(smoke->data1->byte3, 0);

    Task* stopper = Placed(0);
    Task* signal = Placed(1);
    Task* radar = Placed(2);
    ASSERT_TRUE(stopper && signal && radar && Placed(3) && Placed(4) && Placed(5));
    EXPECT_EQ(Placed(3)->exec, SetObjExecCullEnlist);
    EXPECT_EQ(Placed(4)->exec, SetObjExecCullEnlist);
    EXPECT_EQ(Placed(5)->exec, ComObjSimpleExec); // the wall: culled, then enlisted

    // The stopper is land: the walker stands on its top (20 up) and is seen near it.
    EXPECT_EQ(stopper->data1->status & STG12_NEAR, 0);
    Put(0, {0.0f, kObjectGround + 22.0f, 80.0f}, false);
    ASSERT_GE(Until(30, [&] { return PlayerStandsOn(0, stopper) != 0; }), 0);
    Frame();
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, kObjectGround + 20.0f, 0.5f);
    EXPECT_EQ(stopper->data1->status & STG12_NEAR, STG12_NEAR);
    const struct {
        s32 frame;
        u32 colour;
    } lamp[] = {{0, 0xFF808080u}, {20, 0xFF808080u}, {21, 0xFFFFFFFFu}, {47, 0xFFFFFFFFu}, {48, 0xFF808080u}};
    for (const auto& l : lamp)
        EXPECT_EQ(Stg12StopperLampColour(l.frame), l.colour) << l.frame;
    Put(0, {0.0f, kObjectGround, -300.0f});

    // Two attacks in one frame topple the signal once.
    const ColliShape ball = AttackBall();
    Task* a1 = ColliTestObject(1, &ball, 1, signal->data1->pos);
    Task* a2 = ColliTestObject(1, &ball, 1, signal->data1->pos);
    ASSERT_TRUE(a1 && a2);
    ASSERT_EQ(ColliInjectHit(signal, 0, a1, 0), 1);
    ASSERT_EQ(ColliInjectHit(signal, 0, a2, 0), 1);
    s32 score = Score;
    Frame();
    EXPECT_EQ(Score - score, SIGNAL_POINTS);
    EXPECT_EQ(signal->data1->action, 2); // toppling from the hit frame on
    TaskRelease(a1);
    TaskRelease(a2);
    for (int f = 0; f < 70; f++) {
        Frame();
        EXPECT_GE(SignalPostTilt(signal), 0.0f);
        EXPECT_LE(SignalPostTilt(signal), 1.0f);
    }
    EXPECT_EQ(signal->data1->action, SIGNAL_DUST_FRAMES);
    EXPECT_EQ(Score - score, SIGNAL_POINTS);
    EXPECT_EQ(Stg12SignalLampColour(signal, 5), 0xFF808080u); // toppled: the lamp stays grey
    TaskRelease(signal);
    EXPECT_EQ(SetStatusTbl[1].userByte, SIGNAL_DUST_FRAMES);

    // The small radar: its part shot, it bursts once for 20 points and keeps that.
    ASSERT_NE(radar->child, nullptr);
    const s16 dish = radar->data1->timer;
    radar->child->data1->status |= 0x4;
    score = Score;
    const s32 pieces = CrashPieceCount();
    ASSERT_GE(Until(5, [&] { return radar->data1->byte3 != 0; }), 0);
    Frame();
    EXPECT_EQ(Score - score, RADERS_POINTS);
    EXPECT_EQ(CrashPieceCount() - pieces, 3);
    EXPECT_NE(radar->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(radar->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(radar->data1->timer, dish); // the dish still turns
    for (int f = 0; f < 120; f++)
        Frame();
    EXPECT_EQ(radar->data1->byte3, RADERS_BROKEN_DONE);
    EXPECT_EQ(Score - score, RADERS_POINTS);
    TaskRelease(radar);
    EXPECT_EQ(SetStatusTbl[2].userByte, 1);
}

// The bare deck stands exactly at its end: it arrives and stands 31 more frames before it turns;
// the walker rides it. The container deck hums in one-player play, is shot off while settling
// (twelve pieces, 20 points once) and slides on broken, remembered.
TEST_F(Stage12Equipment, ContainersSlideStopCarryAndBreak) {
    Start({{0, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {20.0f, 1.9f, 0.0f}, "CONTB"},
           {0, {1, 0, 0}, {-100.0f, kObjectGround, 100.0f}, {20.0f, 1.9f, 0.0f}, "CONTA"}});
    Task* b = Placed(0);
    Task* a = Placed(1);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->exec, Stg12ContExec);
    ASSERT_NE(Stg12PlatformWorkOf(b), nullptr);
    const f32& ob = Stg12PlatformWorkOf(b)->offset.z;
    const f32& oa = Stg12PlatformWorkOf(a)->offset.z;
    // From the turn at -p1: the walker on the bare deck (its top 2 up) is carried along.
    ASSERT_GE(Until(200, [&] { return b->data1->action == 1; }), 0);
    Put(0, {100.0f, kObjectGround + 4.0f, 100.0f + ob}, false);
    ASSERT_GE(Until(10, [&] { return PlayerStandsOn(0, b) != 0; }), 0);
    const f32 riderFrom = PlayerData1Tbl[0]->pos.z, deckFrom = ob;
    ObjectStage::Sounds(4);
    int atEnd = 0, run = 0;
    for (int f = 0; f < 120 && b->data1->action != SLIDE_BACK; f++) {
        const f32 before = ob;
        Frame();
        const auto* carry = reinterpret_cast<const FloorCarryWork*>(b->work56);
        ASSERT_NE(carry, nullptr);
        EXPECT_NEAR(carry[0].move.z, ob - before, 1e-4f) << f;
        EXPECT_EQ(carry[1].move.z, carry[0].move.z);
        EXPECT_LE(ob, 20.0f);
        if (ob == 20.0f) atEnd++;
        if (ob == 20.0f && before == 20.0f) run++;
    }
    EXPECT_EQ(b->data1->action, SLIDE_BACK);
    EXPECT_EQ(atEnd, 32); // the arriving frame and 31 standing frames
    EXPECT_EQ(run, 31);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z - riderFrom, ob - deckFrom, 2.5f); // carried along (within a frame)
    EXPECT_EQ(b->data1->status & 0x100, 0x100);
    Frame();
    EXPECT_LT(ob, 20.0f); // on its way back
    EXPECT_GE(ObjectStage::Sounds(4), 1); // the container deck's hum

    // The container deck, shot while it settles at an end.
    Put(0, {0.0f, kObjectGround, -300.0f});
    ASSERT_GE(Until(200, [&] { return a->data1->timer != 0; }), 0);
    ASSERT_NE(a->child, nullptr);
    const ColliShape ball = AttackBall();
    Task* shot = ColliTestObject(1, &ball, 1, a->child->data1->pos);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(ColliInjectHit(a->child, 1, shot, 0), 1);
    const s32 score = Score, pieces = CrashPieceCount();
    const void* intact = Stg12PlatformWorkOf(a)->node.model;
    Frame();
    TaskRelease(shot);
    EXPECT_EQ(a->data1->byte3, 1);
    EXPECT_EQ(Score - score, CONT_POINTS);
    EXPECT_EQ(CrashPieceCount() - pieces, CONT_PARTS);
    EXPECT_NE(a->child->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(Stg12PlatformWorkOf(a)->node.model, intact); // the broken deck
    const auto* broken = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg12_cl_conta_broken"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(intact, static_cast<const KZS_OBJECT*>(GetDataExport("object_stg12_cl_conta"))->model);
    EXPECT_EQ(Stg12PlatformWorkOf(a)->node.model, broken->model);
    const f32 was = oa;
    for (int f = 0; f < 80; f++)
        Frame();
    EXPECT_NE(oa, was); // it slides on
    EXPECT_EQ(a->data1->byte3, CONT_BREAK_DONE);
    EXPECT_EQ(Score - score, CONT_POINTS);
    TaskRelease(a);
    EXPECT_EQ(SetStatusTbl[1].userByte, 1);
}

TEST_F(Stage12Equipment, ContainersSlideSilentlyInTwoPlayerPlay) {
    Start({{0, {0, 0, 0}, {-100.0f, kObjectGround, 100.0f}, {20.0f, 1.9f, 0.0f}, "CONTA"},
           {0, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {20.0f, 1.9f, 0.0f}, "CONTC"}},
          true);
    ASSERT_TRUE(Placed(0) && Placed(1));
    ObjectStage::Sounds(4);
    for (int f = 0; f < 8; f++)
        Frame();
    EXPECT_NE(Stg12PlatformWorkOf(Placed(0))->offset.z, 0.0f);
    EXPECT_NE(Stg12PlatformWorkOf(Placed(1))->offset.x, 0.0f); // "CONTC" slides along its x
    EXPECT_EQ(Stg12PlatformWorkOf(Placed(1))->offset.z, 0.0f);
    EXPECT_EQ(ObjectStage::Sounds(4), 0);
}

// A top speed at or below nothing, or no number, still brings every sliding deck and the truck to
// the end of its track: at least 0.01 a frame, a speed of no number read as 0 (so 0.1).
TEST_F(Stage12Equipment, ASlideWhoseTopSpeedIsNothingOrNoNumberStillReachesItsEnd) {
    const char* kinds[] = {"CONTA", "CONTB", "CONTC", "TRUCK"};
    const f32 tops[] = {-0.1f, -3.0f, std::numeric_limits<f32>::quiet_NaN()};
    std::vector<StageFixtureSetObject> set;
    for (s32 k = 0; k < 4; k++)
        for (s32 t = 0; t < 3; t++)
            set.push_back({0, {0, 0, 0}, {-300.0f + 200.0f * k, kObjectGround, 150.0f + 150.0f * t}, {0.5f, tops[t], 0.0f}, kinds[k]});
    Start(set);
    auto offset = [](Task* task, s32 k) -> f32& {
        if (k == 3) return Stg12TruckWorkOf(task)->offset.z;
        return k == 2 ? Stg12PlatformWorkOf(task)->offset.x : Stg12PlatformWorkOf(task)->offset.z;
    };
    s32 arrived[12] = {};
    for (s32 i = 0; i < 12; i++) { // from the middle of the track, toward +p1
        Task* task = Placed(i);
        ASSERT_NE(task, nullptr) << i;
        offset(task, i / 3) = 0.0f;
        task->data1->action = 0;
        task->data1->timer = 0;
        Stg12SlideSpeedSet(task, 0.0f);
    }
    for (s32 f = 1; f <= 80; f++) {
        Frame();
        for (s32 i = 0; i < 12; i++) {
            Task* task = Placed(i);
            ASSERT_NE(task, nullptr) << i;
            if (!arrived[i] && offset(task, i / 3) == 0.5f) arrived[i] = f;
        }
    }
    for (s32 i = 0; i < 12; i++) {
        const s32 t = i % 3;
        // Ten frames of ramp to the top speed, then 0.01 a frame: 55 frames; to 0.1: 10 frames.
        if (t < 2) EXPECT_NEAR(arrived[i], 55, 2) << kinds[i / 3] << " " << tops[t];
        else EXPECT_NEAR(arrived[i], 10, 2) << kinds[i / 3] << " no number";
    }
}

// The truck drives to its end, settles 31 frames and turns, carrying the walker on its bed; one
// hit makes it hop, burst for 20 points and land hard; the wreck drifts but never turns again
// and comes back a wreck.
TEST_F(Stage12Equipment, TruckDrivesCarriesAndIsWreckedByOneHit) {
    Start({{0, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {100.0f, 0.9f, 0.0f}, "TRUCK"}});
    Task* truck = Placed(0);
    ASSERT_NE(truck, nullptr);
    ASSERT_EQ(truck->exec, Stg12TruckExec);
    Stg12TruckWork* w = Stg12TruckWorkOf(truck);
    ASSERT_NE(w, nullptr);
    const auto* bed = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg12_cl_truck"));
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(w->node.model, bed->model);
    Put(0, {0.0f, kObjectGround + 11.0f, 150.0f + w->offset.z}, false);
    ASSERT_GE(Until(30, [&] { return PlayerStandsOn(0, truck) != 0; }), 0);
    const f32 riderFrom = PlayerData1Tbl[0]->pos.z, bedFrom = w->offset.z;
    ASSERT_GE(Until(200, [&] { return truck->data1->timer != 0; }), 0);
    EXPECT_EQ(w->offset.z, 100.0f);
    const s32 arrived = Until(60, [&] { return truck->data1->action == SLIDE_BACK; });
    EXPECT_EQ(arrived, 31);
    EXPECT_LE(w->offset.z, 100.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z - riderFrom, w->offset.z - bedFrom, 1.5f); // carried (within a frame)
    EXPECT_EQ(truck->data1->status & 0x100, 0x100);
    const s32 wheels = w->wheelAngle;
    Frame();
    Frame();
    EXPECT_LT(w->wheelAngle, wheels); // the wheels turn back

    // One hit.
    Put(0, {0.0f, kObjectGround, -300.0f});
    Task* part = truck->child;
    ASSERT_NE(part, nullptr);
    part->data1->status |= 0x4;
    const s32 score = Score, pieces = CrashPieceCount();
    ASSERT_GE(Until(5, [&] { return truck->data1->byte3 != 0; }), 0);
    EXPECT_EQ(Score - score, TRUCK_POINTS);
    EXPECT_EQ(CrashPieceCount() - pieces, 4);
    ObjectStage::Sounds(2);
    f32 high = 0.0f;
    for (int f = 0; f < 60; f++) {
        Frame();
        high = std::max(high, w->offset.y);
    }
    EXPECT_GT(high, 10.0f);                     // the hop
    EXPECT_GE(ObjectStage::Sounds(2), 1);       // it came down faster than 1.5 a frame
    EXPECT_NE(w->tilt, 0);
    EXPECT_EQ(truck->child, nullptr);           // no part left to hit
    const u8 heading = truck->data1->action;
    for (int f = 0; f < 200; f++)
        Frame();
    EXPECT_EQ(truck->data1->action, heading);
    EXPECT_EQ(truck->data1->timer, 0);
    EXPECT_EQ(truck->data1->byte3, TRUCK_WRECK_DONE);
    EXPECT_EQ(Score - score, TRUCK_POINTS);
    TaskRelease(truck);
    EXPECT_EQ(SetStatusTbl[0].userByte, 1);
}

// A top speed beyond any wheel angle turns the wheels by the largest step a frame, with
// wrap-around, not by an undefined cast.
TEST_F(Stage12Equipment, TruckWithAHugeTopSpeedTurnsItsWheelsByADefinedWrap) {
    Start({{0, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {100.0f, 3.0e9f, 0.0f}, "TRUCK"}});
    Task* truck = Placed(0);
    ASSERT_NE(truck, nullptr);
    Stg12TruckWork* w = Stg12TruckWorkOf(truck);
    ASSERT_NE(w, nullptr);
    truck->data1->timer = 0; // on the move again from the centre, toward +p1
    truck->data1->action = 0;
    w->offset.z = 0.0f;
    Stg12SlideSpeedSet(truck, 0.0f);
    const s32 before = w->wheelAngle;
    Frame();
    EXPECT_EQ((u32)w->wheelAngle, (u32)before + 0x7FFFFFFFu);
}

// The figures: the walker stands on the large one, which stays shootable; a hit breaks a figure
// into one piece per node of its tree for 20 points and it never returns; with 10 or more pieces
// flying each node gives its piece only with probability 0.4; the large one uses its far tree from
// 300 units on.
s32 TreeNodes(const KZS_OBJECT* n) {
    s32 count = 0;
    for (; n; n = n->sibling ? n->sibling : n->child)
        count++;
    return count;
}
s32 g_random = 0;
s32 FixedRandom() {
    return g_random;
}

TEST_F(Stage12Equipment, FiguresBreakIntoTheirNodesAtTheFirstHit) {
    Start({{0, {0, 0, 0}, {0.0f, kObjectGround, 100.0f}, {0, 0, 0}, "FIG_AI"},
           {0, {0, 0, 0}, {150.0f, kObjectGround, 100.0f}, {0, 0, 0}, "FIG_ENE"},
           {0, {0, 0, 0}, {-150.0f, kObjectGround, 100.0f}, {0, 0, 0}, "FIG_AI2"}});
    Task* guard = Placed(0);
    Task* big = Placed(1);
    Task* guard2 = Placed(2);
    ASSERT_TRUE(guard && big && guard2);
    ASSERT_EQ(guard->exec, Stg12FigureExec);
    EXPECT_EQ(guard->data1->byte3, FIG_AI);
    EXPECT_EQ(big->data1->byte3, FIG_ENE);
    EXPECT_EQ(guard2->data1->byte3, FIG_AI2);
    EXPECT_EQ(Stg12LandNodeOf(guard), nullptr);
    ASSERT_NE(Stg12LandNodeOf(big), nullptr);
    ASSERT_NE(big->data1->colli, nullptr);
    EXPECT_EQ(big->data1->colli->kind, 2);
    // The trees are the data module's: a guard's four parts, the large figure's five.
    EXPECT_EQ(Stg12FigureTree(FIG_AI), GetDataExport("meshobject_stg12_fig"));
    EXPECT_EQ(Stg12FigureTree(FIG_AI2), GetDataExport("meshobject_stg12_fig"));
    EXPECT_EQ(Stg12FigureTree(FIG_ENE), GetDataExport("meshobject_stg12_figene"));
    EXPECT_EQ(TreeNodes(Stg12FigureTree(FIG_AI)), 4);
    EXPECT_EQ(TreeNodes(Stg12FigureTree(FIG_ENE)), 5);

    // Far tree: only the large figure, from 300 on.
    const struct {
        Task* figure;
        f32 distance;
        s32 far;
    } eyes[] = {{big, 299.0f, 0}, {big, 300.0f, 1}, {big, 900.0f, 1}, {guard, 900.0f, 0}};
    for (const auto& e : eyes) {
        const KZS_VECTOR eye = {e.figure->data1->pos.x, e.figure->data1->pos.y, e.figure->data1->pos.z - e.distance};
        EXPECT_EQ(Stg12FigureFarTree(e.figure, &eye), e.far) << e.distance;
    }

    // The walker on the large figure's top (60 up).
    Put(0, {150.0f, kObjectGround + 62.0f, 100.0f}, false);
    ASSERT_GE(Until(30, [&] { return PlayerStandsOn(0, big) != 0; }), 0);
    Frame();
    EXPECT_EQ(big->data1->status & STG12_NEAR, STG12_NEAR);
    EXPECT_EQ(big->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    Put(0, {0.0f, kObjectGround, -300.0f});
    Frame();

    // A hit with few pieces flying: every node.
    ASSERT_LT(CrashPieceCount(), FIG_CROWD);
    s32 score = Score, pieces = CrashPieceCount();
    guard->data1->status |= 0x4;
    Frame();
    EXPECT_EQ(CrashPieceCount() - pieces, TreeNodes(Stg12FigureTree(FIG_AI)));
    EXPECT_EQ(Score - score, FIG_POINTS);
    // Two of its nodes (the legs and the gun) drop where they stand: no start speed, no spin.
    s32 dropped = 0;
    for (const CrashPiece* c = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; c; c = c->next)
        if (c->flags == 0x83C0u) dropped++;
    EXPECT_EQ(dropped, 2);
    Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);

    // A crowd of pieces (the manager counts them as it moves them): each node draws its chance
    // (0.5 fails, 0 passes).
    static KZS_MESH_MODEL chip = {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f};
    for (int i = 0; i < FIG_CROWD; i++) {
        const KZS_VECTOR at = {0.0f, 500.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
        const KZS_ANGLE ang[3] = {0, 0, 0};
        ASSERT_NE(CrashPieceAdd(&at, ang, &chip, nullptr, -100000.0f, nullptr, &still, 0x8000), nullptr);
    }
    Frame();
    pieces = CrashPieceCount();
    ASSERT_GE(pieces, FIG_CROWD);
    GameRandomHook = FixedRandom;
    g_random = 16384;
    score = Score;
    guard2->data1->status |= 0x4;
    Stg12FigureExec(guard2);
    EXPECT_EQ(Score - score, FIG_POINTS);
    GameRandomHook = nullptr;
    Frame();
    EXPECT_EQ(CrashPieceCount(), pieces);
    GameRandomHook = FixedRandom;
    g_random = 0;
    big->data1->status |= 0x4;
    Stg12FigureExec(big);
    GameRandomHook = nullptr;
    EXPECT_EQ(Score - score, 2 * FIG_POINTS);
    Frame();
    EXPECT_EQ(CrashPieceCount() - pieces, TreeNodes(Stg12FigureTree(FIG_ENE)));
    EXPECT_EQ(Placed(1), nullptr);
    EXPECT_EQ(Placed(2), nullptr);
}

} // namespace
