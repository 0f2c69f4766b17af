// Stage 42, the rival race: the opponent's tests and the course rules on their own, then the
// stage through the program's own path (direct start, game-mode machine, stage frame loop) with
// the real opponent driving player 2, the platform generator laying the course and player 1 on
// scripted pads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/scripted_input.h"
#include "src/BossCommon/boss.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg42_tarvovsdravik2/control_dravik2.h"
#include "src/stg42_tarvovsdravik2/o_ss2_dodai.h"
#include "src/stg42_tarvovsdravik2/o_ss2_fireball.h"
#include "src/stg42_tarvovsdravik2/stg42.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {
using namespace stg42;

// A platform's node copy after its set-up (its user word; null before or when the set-up failed).
KZS_OBJECT* DodaiNodeOf(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->userWord) : nullptr;
}

TEST(Stage42Rules, SlowFactorAndWrap) {
    const struct {
        f32 life, factor;
    } slow[] = {{0.5f, 0.999f}, {1.99f, 0.999f}, {2.0f, 0.985f}, {2.99f, 0.985f}, {3.0f, 0.972f}, {4.0f, 0.96f}, {5.0f, 0.96f}};
    for (const auto& c : slow) EXPECT_FLOAT_EQ(RivalSlowFactor(c.life), c.factor) << c.life;

    // The window is (centre - 1200, centre + 1200] (its lower edge lies outside): 5000 behind
    // moves 4800 forward.
    const struct {
        f32 x, centre, expect;
    } wrap[] = {
        {-1000.0f, 4000.0f, 3800.0f}, {2800.0f, 4000.0f, 5200.0f}, {2801.0f, 4000.0f, 2801.0f},
        {5200.0f, 4000.0f, 5200.0f}, {5201.0f, 4000.0f, 2801.0f}, {100000.0f, 0.0f, -800.0f},
    };
    for (const auto& c : wrap) EXPECT_FLOAT_EQ(Stage42WrapX(c.x, c.centre), c.expect) << c.x << " " << c.centre;
    // A SET x so far off that a float step of 2400 changes nothing stays where it is (it used to
    // loop for ever); one just within the reach still comes into the window.
    for (const f32 far : {0x1.2c192cp+60f, -0x1.2c192cp+60f, 1.0e30f, 1.0e9f + 4096.0f})
        EXPECT_EQ(Stage42WrapX(far, 0.0f), far) << far;
    const f32 near = Stage42WrapX(9.99e8f, 0.0f);
    EXPECT_TRUE(near > -1200.0f && near <= 1200.0f) << near;
}

TaskData1 At(f32 x, f32 z, KZS_ANGLE heading, u8 action) {
    TaskData1 d{};
    d.pos = {x, 0.0f, z};
    d.ang[1] = heading;
    d.action = action;
    return d;
}

// Player 2 stands at the origin facing +x (angle 0); player 1 ahead at +x is faced head on.
TEST(Stage42Rules, OpeningAndFacingTests) {
    PlayerWork w2{};
    w2.phys.runSpeed = 3.0f;
    struct Case {
        f32 x, z;
        u8 action;
        KZS_ANGLE heading;
        f32 life, speed;
        s32 opening, facingOrSlow;
    };
    const Case cases[] = {
        {100, 0, 0, 0, 5.0f, 5.0f, 1, 1},        // standing player ahead, faced
        {100, 0, 0, 0x8000, 5.0f, 5.0f, 0, 0},   // turned away and fast
        {100, 0, 0, 0x8000, 5.0f, 3.0f, 0, 1},   // turned away but not faster than a run
        {10, 10, 1, 0x8000, 5.0f, 5.0f, 1, 0},   // turned away but closer than 19
        {100, 0, 13, 0, 5.0f, 5.0f, 0, 1},       // a dash only opens at life 2 or less
        {100, 0, 13, 0, 2.0f, 5.0f, 1, 1},
        {100, 0, 66, 0x4FFF, 5.0f, 5.0f, 1, 1},  // just inside 0x5000
        {100, 0, 67, 0x5000, 5.0f, 5.0f, 0, 0},  // just outside
        {100, 0, 5, 0, 5.0f, 5.0f, 0, 1},        // other actions never open
    };
    for (const Case& c : cases) {
        const TaskData1 p1 = At(c.x, c.z, 0, c.action);
        const TaskData1 p2 = At(0, 0, c.heading, 1);
        w2.life = c.life;
        w2.spd.x = c.speed;
        EXPECT_EQ(RivalCanJumpAttack(&p1, &p2, &w2), c.opening) << c.x << " " << (int)c.action << " " << c.heading;
        EXPECT_EQ(RivalFacingOrSlow(&p1, &p2, &w2), c.facingOrSlow) << c.x << " " << (int)c.action << " " << c.heading;
    }
}

class Stage42Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        stage.stage = 42;
        stage.objectList = &Stage42Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "DODAIGEN"}};
    }
    void Run(bool on) {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, on ? 32000 : 0);
    }
};

// A platform draws the data module's tree of mesh models ("meshobject_stg42_dodai") at its place;
// the fire ball its model ("object_stg42_fireball"), plainly while idle and tinted toward red
// while its fuse runs (the same strips); the background its five models.
TEST(Stage42Pieces, APlatformAFireBallAndTheBackgroundDrawTheDataModulesModels) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const struct {
        const char* what;
        void (*draw)(Task*);
        s16 timer;
    } cases[] = {{"platform", stg42::DodaiDisp, 0}, {"fire ball", stg42::FireBallDisp, 0}, {"fire ball in its fuse", stg42::FireBallDisp, 13}};
    for (const auto& c : cases) {
        Task task{};
        TaskData1 data{};
        task.data1 = &data;
        data.pos = {0.0f, 0.0f, -60.0f};
        data.timer = c.timer;
        KZS_OBJECT node{};
        if (c.draw == stg42::DodaiDisp) SlotSet(task.userWord, &node);
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        c.draw(&task);
        EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}})) << c.what;
    }
    // The background round the camera: six copies of the space structure, the star field and the
    // two nebulae (boxes), the planet (a sprite).
    CameraView view{};
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    kzInitMatrixStack();
    const StageListsLoaded lists({42}); // the background's lists, as after the stage's archive load
    const size_t before = fx.gpu.draws.size();
    Stage42BgDisp(nullptr);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 9}, {10, 1}}));
    CameraViewPtr[0] = kept;
    DataLibraryUnload();
}

// The planet's, the star field's and the nebulae's lists bind by name to the background archive
// at the start and lose it at the free; the structure draws with the data module's list.
class Stage42Textures : public Stage42Scenario {
  protected:
    FakeTextureSlots textureSlots; // kept until the tear-down has released what holds slots of it
};

TEST_F(Stage42Textures, TheBackgroundModelsListsBindToTheBackgroundArchiveByName) {
    const std::vector<uint8_t> archive = PrsEncode(
        TextureArchiveNamed({"earth512_2", "y_co8_11", "space512_1", "space512_2", "spacenbg128", "spacenbg64"}, 700));
    res.Put("bgtex42.PRS", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(StartAndPlay(42, 0, 0));
    const struct {
        s32 list;
        u32 entry;
        s32 id;
    } cases[] = {{0, 0, 700}, {0, 1, 701}, {1, 0, 702}, {1, 1, 703}, {2, 0, 704}, {2, 1, 705}, {3, 0, 705}};
    for (const auto& c : cases) {
        const KZS_TEXTURE_LIST* list = BgTextureLists[c.list];
        ASSERT_NE(list, nullptr);
        ASSERT_LT(c.entry, list->count);
        const KZS_TEXTURE_SLOT* slot = list->entries[c.entry].slot;
        ASSERT_NE(slot, nullptr) << list->entries[c.entry].name;
        ASSERT_NE(slot->surface, nullptr);
        EXPECT_EQ(slot->surface->id, c.id) << list->entries[c.entry].name;
    }
    EXPECT_EQ(BgTextureLists[4], nullptr);
    StageLeave();
    for (const auto& c : cases)
        EXPECT_EQ(BgTextureLists[c.list]->entries[c.entry].slot, nullptr) << c.list;
}

std::vector<Task*> Platforms() {
    return TaskRingLive(TaskLevelHeads[2], "ObjectSS2Dodai");
}

TEST_F(Stage42Scenario, RaceAlongGeneratedPlatforms) {
    ASSERT_TRUE(StartAndPlay(42, 0, 0));
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_RIVAL);
    EXPECT_EQ(PlayerData1Tbl[1]->kind, 3);
    Task* control = TaskFindByName("ControlDravik");
    ASSERT_NE(control, nullptr);
    RivalWork* w = RivalWorkOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(control->child, nullptr);
    EXPECT_EQ(BossGaugeWatched(control->child), &PlayerWorkTbl[1]->life);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 5.0f);

    // The introduction: both run at speed 6 without their pads, then the race (state 5).
    Frame();
    EXPECT_EQ(w->state, RIVAL_INTRO);
    EXPECT_EQ(PlayerPadOn[0], 0);
    ASSERT_GE(Until(400, [&] { return w->state != RIVAL_INTRO; }), 200);
    EXPECT_EQ(w->state, RIVAL_RACE);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(VoiceRequests(2224), 1); // the rival's line at count 120, once

    // Holding right: player 1 runs along the course; platforms lie every 300 up to 2100 ahead of
    // the player further along; each platform player 1 stands on drops 181 frames later.
    Run(true);
    Task* watched = nullptr;
    int triggered = -1, dropped = -1;
    for (int i = 0; i < 320 && dropped < 0; i++) {
        Frame();
        if (!watched) {
            for (Task* t : Platforms())
                if (t->data1->byte3 && t->data1->action == DODAI_STANDING && t->data1->timer == DODAI_TRIGGERED + 1 &&
                    DodaiNodeOf(t) == PlayerWorkTbl[0]->floorObj) {
                    watched = t;
                    triggered = i;
                }
        } else if (watched->data1->action == DODAI_FALLING) {
            dropped = i;
        }
    }
    ASSERT_GE(triggered, 0);
    EXPECT_EQ(dropped - triggered, 181);
    const f32 front = std::fmax(PlayerData1Tbl[0]->pos.x, PlayerData1Tbl[1]->pos.x);
    f32 last = -1e9f;
    for (Task* t : Platforms()) {
        last = std::fmax(last, t->data1->pos.x);
        if (!t->data1->byte3) { // nobody stood on it: no drop
            EXPECT_EQ(t->data1->action, DODAI_STANDING) << t->data1->pos.x;
        }
        EXPECT_EQ(std::fmod(t->data1->pos.x, 300.0f), 0.0f);
    }
    EXPECT_GE(last, front + 1800.0f);
    EXPECT_LT(last, front + 2100.0f);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 5.0f);
    EXPECT_EQ(control->child != nullptr, true);

    // Pad released: player 2 runs on to a lead of more than 150 and stays in the race.
    Run(false);
    bool removed = false;
    ASSERT_GE(Until(200, [&] {
                  removed |= w->state == RIVAL_OUT;
                  return PlayerData1Tbl[1]->pos.x > PlayerData1Tbl[0]->pos.x + 150.0f;
              }),
              0);
    EXPECT_FALSE(removed);

    // More than 150 behind: player 2 leaves the race 800 below the course and is back 20 above it
    // at frame 330, with the appearance effect at frame 300.
    Run(true);
    PlayerData1Tbl[1]->pos.x = PlayerData1Tbl[0]->pos.x - 200.0f;
    Frame();
    ASSERT_EQ(w->state, RIVAL_OUT);
    f32 lowest = 0.0f;
    bool appeared = false;
    const int back = Until(400, [&] {
        lowest = std::fmin(lowest, PlayerData1Tbl[1]->pos.y);
        if (w->count == 301) appeared = TaskFindByName("Player2Appear") != nullptr;
        return w->state != RIVAL_OUT;
    });
    EXPECT_EQ(back, 330);
    EXPECT_LT(lowest, -700.0f);
    EXPECT_TRUE(appeared);
    EXPECT_EQ(w->state, RIVAL_CHASE);
    EXPECT_GT(PlayerData1Tbl[1]->pos.y, 10.0f);
    EXPECT_LE(PlayerData1Tbl[1]->pos.y, 20.0f);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
// The status of the placed object of a type nearest to x (-1 when none).
s32 StatusOf(u16 type, f32 x) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type &&
            std::fabs(SetStatusTbl[i].entry->pos[0] - x) < 1.0f)
            return i;
    return -1;
}

class Stage42Mines : public Stage42Scenario {
  protected:
    void Prepare() override {
        Stage42Scenario::Prepare();
        // A mine beside the course armed from 130 away, one on the course that the runners touch
        // (both inside the 2400 window round the start), and one 5000 behind that never spawned.
        stage.setObjects.push_back({0, {0, 0, 0}, {1000.0f, 60.0f, 45.0f}, {100.0f, 0, 0}, "FIREBALL"});
        stage.setObjects.push_back({0, {0, 0, 0}, {1400.0f, 8.0f, 0.0f}, {0, 0, 0}, "FIREBALL"});
        stage.setObjects.push_back({0, {0, 0, 0}, {-5000.0f, 500.0f, 0.0f}, {0, 0, 0}, "FIREBALL"});
    }
};

// The sparks the two near mines shed (their places are at heights 60 and 8), by direction.
std::vector<KZS_VECTOR> g_mineSparks;
void MineSparkSeen(const KZS_VECTOR* at, const void* direction, f32 size, f32) {
    if (at && direction && size >= 20.0f && size < 50.0f && (at->y == 60.0f || at->y == 8.0f))
        g_mineSparks.push_back(*static_cast<const KZS_VECTOR*>(direction));
}

TEST_F(Stage42Mines, FusesBurstsWrapAndHurry) {
    ASSERT_TRUE(StartAndPlay(42, 0, 0));
    auto* const keptHook = SparkHook;
    g_mineSparks.clear();
    SparkHook = MineSparkSeen;
    const s32 armed = StatusOf(TYPE_FIREBALL, 1000.0f), touched = StatusOf(TYPE_FIREBALL, 1400.0f);
    ASSERT_GE(armed, 0);
    ASSERT_GE(touched, 0);
    // The one behind was moved forward into the window round player 1 by multiples of 2400.
    s32 behind = -1;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && SetStatusTbl[i].entry->pos[1] == 500.0f) behind = i;
    ASSERT_GE(behind, 0);
    const f32 moved = SetStatusTbl[behind].entry->pos[0] + 5000.0f;
    EXPECT_EQ(std::fmod(moved, 2400.0f), 0.0f);
    EXPECT_GT(SetStatusTbl[behind].entry->pos[0], PlayerData1Tbl[0]->pos.x - 1200.0f - 6.0f * 2);

    int frame = 0, armedAt = -1, armedBurst = -1, touchedBurst = -1, touchedTimer = -1;
    Task* touchedTask = nullptr;
    while (frame < 400 && (armedBurst < 0 || touchedBurst < 0)) {
        Frame();
        frame++;
        if (Task* t = SetStatusTask(armed)) {
            if (armedAt < 0 && t->data1->timer == 1) armedAt = frame;
        } else if (armedAt >= 0 && armedBurst < 0) {
            armedBurst = frame;
            EXPECT_EQ(SetStatusTbl[armed].task->data1->index, 1);
            EXPECT_EQ(SetStatusTbl[armed].flags & (SET_STATUS_ALIVE | SET_STATUS_MAYSPAWN), 0);
        }
        if (Task* t = SetStatusTask(touched)) {
            touchedTask = t;
            touchedTimer = t->data1->timer;
            ASSERT_NE(FireBallCameraEntry(t), nullptr);
            EXPECT_FLOAT_EQ(FireBallCameraEntry(t)->size.x, 55.0f);
        } else if (touchedTask && touchedBurst < 0) {
            touchedBurst = frame;
        }
    }
    SparkHook = keptHook;
    // Each spark's direction takes a random number of its own for x, y and z.
    ASSERT_FALSE(g_mineSparks.empty());
    for (const KZS_VECTOR& v : g_mineSparks)
        EXPECT_NE(v.x, v.z) << v.x << " " << v.y << " " << v.z;
    ASSERT_GE(armedAt, 0);
    EXPECT_EQ(armedBurst - armedAt, 61);
    ASSERT_GE(touchedBurst, 0);
    EXPECT_LT(touchedTimer, 60); // touched before its fuse ran out

    // Hurry mode: once the generator's play time passes ten minutes every new platform drops at
    // once.
    s32 gen = -1;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == TYPE_DODAIGEN) gen = i;
    ASSERT_GE(gen, 0);
    Task* g = SetStatusTask(gen);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->data1->status & DODAIGEN_HURRY_BIT, 0);
    g->data1->timer = (s16)(u16)DODAIGEN_HURRY;
    Frame();
    EXPECT_NE(g->data1->status & DODAIGEN_HURRY_BIT, 0);
    EXPECT_EQ((u16)g->data1->timer, DODAIGEN_HURRY);
    const f32 before = g->data1->pos.x;
    ASSERT_GE(Until(120, [&] { return g->data1->pos.x > before; }), 0);
    Frame();
    Frame();
    int fresh = 0;
    for (Task* t : Platforms())
        if (t->data1->pos.x >= before) {
            fresh++;
            EXPECT_EQ(t->data1->action, DODAI_FALLING) << t->data1->pos.x;
        }
    EXPECT_GT(fresh, 0);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
// With life 5.0 and player 2 100 ahead of a fast player 1, the race state takes 4 percent of
// player 2's forward speed a frame until it is within 45; a jump at player 1 only when facing it.
TEST_F(Stage42Scenario, RivalSlowsDownWhenAheadAndJumpsOnlyWhenFacing) {
    ASSERT_TRUE(StartAndPlay(42, 0, 0));
    RivalWork* w = RivalWorkOf(TaskFindByName("ControlDravik"));
    ASSERT_NE(w, nullptr);
    Run(true);
    ASSERT_GE(Until(420, [&] { return w->state == RIVAL_RACE; }), 0);
    Frame();
    TaskData1* p1 = PlayerData1Tbl[0];
    TaskData1* p2 = PlayerData1Tbl[1];
    PlayerWork* w2 = PlayerWorkTbl[1];
    ASSERT_GT(PlayerWorkTbl[0]->spd.x, PlayerWorkTbl[0]->phys.runSpeed);
    w->limit = 1000; // stay in the race state
    p2->pos.x = p1->pos.x + 100.0f;
    w2->spd.x = PlayerWorkTbl[0]->spd.x + 0.5f;
    const f32 run = w2->phys.runSpeed;
    f32 lead = p2->pos.x - p1->pos.x;
    for (int i = 0; i < 8; i++) {
        const f32 before = w2->spd.x;
        Frame();
        ASSERT_EQ(w->state, RIVAL_RACE);
        // 0.96 from the race rule, a little more from the body's own drag.
        EXPECT_GT(w2->spd.x / before, 0.95f) << i;
        EXPECT_LT(w2->spd.x / before, 0.965f) << i;
        ASSERT_GT(w2->spd.x, run);
    }
    EXPECT_LT(p2->pos.x - p1->pos.x, lead);
    // Within 45 the rule speeds player 2 up instead.
    p2->pos.x = p1->pos.x + 30.0f;
    w2->spd.x = PlayerWorkTbl[0]->spd.x;
    lead = w2->spd.x;
    Frame();
    EXPECT_GT(w2->spd.x, lead * 0.99f);

    // Player 1 dashing (action 13) at a fast player 2 that looks away: no jump; facing it within
    // 0x5000: a jump at once.
    p2->pos.x = p1->pos.x + 30.0f;
    p2->ang[1] = 0; // along +x, away from player 1 behind it
    w2->spd.x = run + 2.0f;
    p1->action = 13;
    Frame();
    EXPECT_EQ(w->state, RIVAL_RACE);
    p2->ang[1] = RivalAngleTo(p2->pos, p1->pos);
    w2->spd.x = run + 2.0f;
    p1->action = 13;
    Frame();
    EXPECT_EQ(w->state, RIVAL_JUMP_RISE);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
} // namespace
