// Stage 5, the pumpkin hill, through the program's own path (direct start, game-mode machine,
// stage frame loop): the module's set-up and free, the updraft below the hill, the scarecrow that
// only the treasure hunter's strike shakes, the drum and shed, the fire statue's fireballs and
// the walls' land flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player_colli.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/particlecore.h"
#include "src/stg05_pumpkin/o_pp_drum.h"
#include "src/stg05_pumpkin/o_pp_gstrain.h"
#include "src/stg05_pumpkin/o_pp_terminal.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg05_pumpkin/o_pp_pumwall.h"
#include "src/stg05_pumpkin/stg05.h"
#include "src/task.h"
#include "src/stage_paths.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// A shaking prop's shake speed, kept as a float in its 16-byte slot.
f32 ShakePropSpeed(const Task* task) {
    return SlotAs<f32>(task->work16);
}

enum : u16 { T_DRMCN = 35, T_FIRZIZ = 37, T_PPSHED = 40, T_GRVSTONE = 41, T_PUMWALL = 49, T_KAKASI = 53 };

class Stage05Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_DRMCN, {0, 0, 3}, {60.0f, -20.0f, 200.0f}, {0, 0, 0}},
                            {T_PPSHED, {0, 0, 0}, {-60.0f, -20.0f, 200.0f}, {0, 0, 0}},
                            {T_KAKASI, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}},
                            {T_FIRZIZ, {0, 0, 0}, {200.0f, -20.0f, 0.0f}, {0, 0, 0}},
                            {T_PUMWALL, {0, 0, 0}, {-200.0f, -20.0f, 0.0f}, {0, 0, 0}}};
    }
};

Task* PlacedTask(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

s32 TasksNamed(const char* name) {
    s32 n = 0;
    for (s32 level = 0; level < TASK_LEVEL_COUNT; level++) {
        Task* head = TaskLevelHeads[level];
        if (!head) continue;
        Task* t = head;
        do {
            if (t->name && std::strcmp(t->name, name) == 0) n++;
            t = t->next;
        } while (t && t != head);
    }
    return n;
}

TEST_F(Stage05Scenario, InitHandsTheHuntTablesOverAndFreeTakesThemBack) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG05   ", 8), 0);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    // Entry n names hint texts 3n..3n+2; kind 10's 41 places close the table.
    EXPECT_EQ(HuntHintTable[8].kind, 1);
    EXPECT_EQ(HuntHintTable[8].id, 0);
    EXPECT_EQ(HuntHintTable[8].hint[2], 26);
    EXPECT_EQ(HuntHintTable[147].kind, 10);
    EXPECT_EQ(HuntHintTable[147].id, 40);
    EXPECT_EQ(HuntHintTable[148].kind, -1);
    EXPECT_EQ(HuntPieceRouteCount, 5);
    ASSERT_NE(HuntPieceRoutes, nullptr);
    EXPECT_EQ(HuntPieceRoutes[3]->count, 31);
    EXPECT_EQ(LandMeshMode, 1); // the land's second pass
    EXPECT_NE(TaskFindByName("BgExec"), nullptr);
    EXPECT_NE(StageDigHookA, nullptr);
    EXPECT_NE(StageDigHookB, nullptr);
    EXPECT_NE(StageHitHook, nullptr);
    EXPECT_NE(Stage05Updraft, nullptr);
    EXPECT_EQ(TasksNamed("ObjSetManExec"), 1);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(HuntPieceRoutes, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
    EXPECT_EQ(StageDigHookA, nullptr);
    EXPECT_EQ(Stage05Updraft, nullptr);
}

TEST_F(Stage05Scenario, UpdraftStopsAFallingPlayerAndPushesHimUp) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* man = Stage05Updraft;
    ASSERT_NE(man, nullptr);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);

    // Exactly 18 under the trigger line nothing happens; below it the player stops.
    d->pos.y = -1482.0f;
    mv->velocity = {1.0f, -5.0f, 2.0f};
    ObjSetManExec(man);
    EXPECT_EQ(Stage05UpdraftState(man, 0), 0);
    d->pos.y = -1500.0f;
    ObjSetManExec(man);
    EXPECT_EQ(Stage05UpdraftState(man, 0), 1);
    EXPECT_EQ(mv->velocity.y, 0.0f);
    EXPECT_EQ(mv->velocity.x, 0.0f);
    // The push grows as the player nears -1600 and stays at 25 below it.
    const struct {
        f32 y, push;
    } cases[] = {{-1500.0f, 0.25f}, {-1599.0f, 25.0f}, {-1700.0f, 25.0f}, {-1550.0f, 0.5f}};
    for (const auto& c : cases) {
        d->pos.y = c.y;
        mv->push = {0, 0, 0};
        ObjSetManExec(man);
        EXPECT_FLOAT_EQ(mv->push.y, c.push) << c.y;
    }

    // In play: the lift ends after at most about 120 frames and re-arms in action 1.
    d->pos = {0.0f, -1550.0f, 0.0f};
    ASSERT_GE(Until(130, [&] { return Stage05UpdraftState(man, 0) == -1; }), 0);

    // Once the stage is cleared nobody is lifted.
    StageCleared = 1;
    d->pos = {0.0f, -1550.0f, 0.0f};
    const s8 before = Stage05UpdraftState(man, 0);
    ObjSetManExec(man);
    EXPECT_EQ(Stage05UpdraftState(man, 0), before);
    StageCleared = 0;
}

TEST_F(Stage05Scenario, ScarecrowShakesOnlyForTheHuntersStrike) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    ASSERT_TRUE(PlayerWorkTbl[0]->baseChar == 4 || PlayerWorkTbl[0]->baseChar == 5);
    Task* crow = PlacedTask(T_KAKASI);
    ASSERT_NE(crow, nullptr);
    ASSERT_EQ(crow->exec, ShakePropExec);
    TaskData1* c = crow->data1;
    ASSERT_NE(c->colli, nullptr);

    // A hit recorded by the player's body outside the strike actions: nothing.
    auto hitBy = [&](u8 action) {
        PlayerData1Tbl[0]->action = action;
        c->colli->hits[0] = {0, 0, 0, PlayerTaskTbl[0]};
        c->colli->hits[1].otherShape = 255;
        c->status |= 4;
        ShakePropExec(crow);
    };
    hitBy(1);
    EXPECT_EQ(c->byte3, 0);
    EXPECT_EQ(ShakePropSpeed(crow), 0.0f);
    // The strike (action 71..76) starts the shake and its 30-frame timer.
    hitBy(72);
    EXPECT_EQ(c->byte3, 30);
    EXPECT_GT(ShakePropOffset(crow), 0.0f); // 0.07 added to the offset at once
    c->byte3 = 12;
    const f32 speed = ShakePropSpeed(crow);
    hitBy(76); // a second strike in time restarts the timer only
    EXPECT_EQ(c->byte3, 30);
    EXPECT_NEAR(ShakePropSpeed(crow), speed * 0.96f - ShakePropOffset(crow) * 0.22f, 1e-6f);
    EXPECT_EQ(c->status & 4, 0);
}

TEST_F(Stage05Scenario, DrumNeedsAnAttackShedAnyHitLinkBreaksBoth) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* drum = PlacedTask(T_DRMCN);
    Task* shed = PlacedTask(T_PPSHED);
    ASSERT_NE(drum, nullptr);
    ASSERT_NE(shed, nullptr);

    // A touch by a player who is not attacking leaves the drum whole.
    PlayerData1Tbl[0]->action = 1;
    drum->data1->colli->flags |= 1;
    drum->data1->colli->hits[0] = {0, 0, 0, PlayerTaskTbl[0]};
    drum->data1->colli->hits[1].otherShape = 255;
    DrumExec(drum);
    EXPECT_EQ(drum->data1->byte3, 0);

    // The shed breaks on any hit.
    shed->data1->status |= 4;
    ShedExec(shed);
    EXPECT_EQ(shed->data1->byte3, 1);

    // The drum's link key (rotation z & 31 = 3) announced: it breaks without contact and gives
    // 20 points on each of its five breaking frames.
    const s32 score = Score;
    const s32 pieces = CrashPieceCount();
    ObjLink* link = nullptr;
    for (ObjLink& l : ObjLinkTable)
        if (l.out && l.key == 3) link = &l;
    ASSERT_NE(link, nullptr);
    static u32 missile = 1;
    *link->out = &missile;
    Frame();
    EXPECT_EQ(drum->data1->byte3, 1);
    ASSERT_GE(Until(10, [] { return PlacedTask(T_DRMCN) == nullptr; }), 0);
    EXPECT_EQ(Score - score, 5 * DRUM_POINTS);
    // The pieces it throws are the data module's piece tree's.
    EXPECT_GT(CrashPieceCount(), pieces);
    // Broken stays broken: the SET entry is spent.
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(PlacedTask(T_DRMCN), nullptr);
}

// A drum freed without its collision record (its attach failed) still gives its link slot back:
// the slot would otherwise name the freed record for the next linked object to write through.
TEST(Stage05Drum, FreedWithoutCollisionGivesItsLinkSlotBack) {
    ObjLinkTableClear();
    TaskData1 d{};
    Task drum{};
    drum.data1 = &d;
    void** out = reinterpret_cast<void**>(&d.scale.x);
    ASSERT_NE(ObjLinkWatch(3, out), nullptr);
    DrumDestroy(&drum);
    for (const ObjLink& l : ObjLinkTable)
        EXPECT_NE(l.out, out);
    ObjLinkTableClear();
}

TEST_F(Stage05Scenario, FireballsLiveAtMostTwentyFramesAndSilentStatuesNeverFire) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* statue = PlacedTask(T_FIRZIZ);
    ASSERT_NE(statue, nullptr);
    // A new statue opens its jaw (44 frames) and fires every frame (rotation z low byte 0).
    ASSERT_GE(Until(60, [] { return TaskFindByName("JizooFireExec") != nullptr; }), 0);
    const KZS_VECTOR at = {0, 0, 0}, v = {0, 0, 0};
    Task* ball = JizooFireCreate(&at, &v, 2.0f);
    ASSERT_NE(ball, nullptr);
    EXPECT_LT(JizooFireAge(ball), 0.5f);
    int frames = 0;
    while (frames < 30 && ball->exec == JizooFireExec && JizooFireAge(ball) < 10.0f) {
        JizooFireExec(ball);
        frames++;
        if (JizooFireAge(ball) >= 10.0f) break;
    }
    EXPECT_LE(frames, 20);

    // A hit on the head silences it: the jaw closes, the head is pushed in, 300 frames of hold.
    statue->data1->status |= 4;
    Frame();
    JizooWork* w = FireJizooWorkOf(statue);
    EXPECT_EQ(statue->data1->action, JIZOO_RESTING);
    EXPECT_FLOAT_EQ(w->headPush, 3.0f);
    EXPECT_EQ(w->hold, JIZOO_HOLD);
    Frame();
    EXPECT_EQ(w->hold, JIZOO_HOLD - 1);

    // Rotation x bit 0: silenced again every frame, never fires.
    statue->data1->ang[0] = 1;
    w->hold = 0;
    w->headPush = 0.0f;
    for (int i = 0; i < 5; i++) FireJizooExec(statue);
    EXPECT_EQ(statue->data1->action, JIZOO_RESTING);
    EXPECT_EQ(w->hold, JIZOO_HOLD);
}

// A phase parameter far below -120 gave a firing phase that ran for some 65000 frames; the
// statue now fires for the shortest phase and rests.
TEST_F(Stage05Scenario, StatueWithAFarOffPhaseRestsAgain) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* statue = PlacedTask(T_FIRZIZ);
    ASSERT_NE(statue, nullptr);
    statue->data1->scale.y = -1000.0f;
    statue->data1->status |= 4;
    Frame();
    ASSERT_EQ(statue->data1->action, JIZOO_RESTING);
    FireJizooWorkOf(statue)->hold = 0;
    ASSERT_GE(Until(60, [&] { return statue->data1->action == JIZOO_FIRING; }), 0);
    ASSERT_GE(Until(120, [&] { return statue->data1->action == JIZOO_RESTING; }), 0);
}

TEST(Stage05Walls, SizeClassOfTheReach) {
    // The reach is the radius plus 15: a radius of 5 or less is 0x20000000, above it none.
    EXPECT_EQ(WallPieceLandFlags(5.0f, 0), 0x20000001u);
    EXPECT_EQ(WallPieceLandFlags(0.0f, 0x20), 0x20000021u);
    EXPECT_EQ(WallPieceLandFlags(5.5f, 0), 0x1u);
    EXPECT_EQ(Stage05SizeClass(10.0f), 0x40000000u);
    EXPECT_EQ(Stage05SizeClass(3.0f), 0x60000000u);
    EXPECT_EQ(Stage05SizeClass(20.0f), 0x20000000u);
}

TEST_F(Stage05Scenario, WallJoinsTheLandWhileItLives) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* wall = PlacedTask(T_PUMWALL);
    ASSERT_NE(wall, nullptr);
    WallWork* w = WallPieceWorkOf(wall);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->registered, 1);
    bool found = false;
    for (s32 i = 0; i < DynColliCount; i++)
        if (DynColliList[i].owner == wall) found = true;
    EXPECT_TRUE(found);
    TaskRelease(wall);
    for (s32 i = 0; i < DynColliCount; i++) EXPECT_NE(DynColliList[i].owner, wall);
}

// The liftable pumpkin culls before it sets itself up: one made beyond the cull distance of every
// player is released without its physics or its routines.
TEST_F(Stage05Scenario, LiftablePumpkinBeyondTheCullDistanceIsNotSetUp) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, PickPumpkinCreate, "PICPUM1");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->data1, nullptr);
    t->data1->pos = {PlayerData1Tbl[0]->pos.x + 5000.0f, PlayerData1Tbl[0]->pos.y, PlayerData1Tbl[0]->pos.z};
    PickPumpkinCreate(t);
    EXPECT_EQ(t->exec, TaskRelease);
    EXPECT_EQ(ComObjPhysOf(t), nullptr);
    EXPECT_EQ(t->data1->colli, nullptr);
    TaskRelease(t);
}

// A gravestone keeps its land node in a record of its own, not in its 56-byte record: that one is
// the carry record the player core reads from the land under a player, and stays clear.
class Stage05Grave : public Stage05Scenario {
  protected:
    void Prepare() override {
        Stage05Scenario::Prepare();
        stage.setObjects.push_back({T_GRVSTONE, {0, 0, 0}, {100.0f, -20.0f, 100.0f}, {0, 0, 0}});
    }
};

TEST_F(Stage05Grave, ItsCarryRecordStaysClear) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* grave = PlacedTask(T_GRVSTONE);
    ASSERT_NE(grave, nullptr);
    ASSERT_EQ(grave->dest, GraveStoneDestroy);
    ASSERT_NE(grave->work56, nullptr);
    const u8 clear[sizeof(TaskWork56)] = {};
    EXPECT_EQ(std::memcmp(grave->work56, clear, sizeof clear), 0);
    TaskRelease(grave);
}

} // namespace

// ---- Ghost trains and their turntable ---------------------------------------------------------

namespace {

enum : u16 { T_GSTRAIN = 36, T_TERMINAL = 42 };

TEST(Stage05Train, RailHeadingAndStraightTrack) {
    const KZS_VECTOR b = {10.0f, 0.0f, 10.0f};
    const KZS_VECTOR behind = {10.0f, 0.0f, 0.0f}, ahead = {10.0f, 0.0f, 20.0f}, right = {20.0f, 0.0f, 10.0f};
    EXPECT_EQ(RailHeading(&behind, &b) & 0xFFFF, 0x8000);
    EXPECT_EQ(RailHeading(&ahead, &b) & 0xFFFF, 0);
    EXPECT_EQ(RailHeading(&right, &b) & 0xFFFF, 0x4000);
    // A 100-unit track: crossing its far end is reported and the lap counted.
    KZS_VECTOR p;
    f32 frac = 0.5f;
    s32 seg = 0, h = 7;
    EXPECT_EQ(LineFollow(&p, &frac, &seg, 1.0f, 30.0f, &h), 0);
    EXPECT_FLOAT_EQ(p.z, 30.0f);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(LineFollow(&p, &frac, &seg, 1.0f, 30.0f, &h), 1);
    EXPECT_EQ(seg, 1);
    EXPECT_NEAR(frac, 0.1f, 1e-5f);
}

// A track far shorter than the distance (a SET length just above -1) is crossed many times in one
// move: every lap is counted, the fraction stays on the track, and the move ends even where one
// track length is below the distance's float step (where subtracting it changes nothing).
TEST(Stage05Train, AStraightTrackFarShorterThanTheDistanceIsCrossedAtOnce) {
    const f32 tiny = 1.0f / 16777216.0f; // the smallest SET length above -1, plus one
    const struct {
        f32 factor, distance;
        double laps; // the laps crossed, counted in double precision
    } cases[] = {
        {0.01f, 250.5f, 250.0},                                        // a 1-unit track, by 250.5
        {0.01f, -250.5f, -251.0},                                      // and back
        {tiny, 200.0f, std::floor(200.0 / (100.0 * (double)tiny))},    // below 200's float step
        {tiny, -200.0f, -std::ceil(200.0 / (100.0 * (double)tiny))},
    };
    for (const auto& c : cases) {
        KZS_VECTOR p;
        f32 frac = 0.0f;
        s32 seg = 0, h = 7;
        EXPECT_EQ(LineFollow(&p, &frac, &seg, c.factor, c.distance, &h), 1) << c.distance;
        EXPECT_NEAR((double)seg, c.laps, 2.0) << c.factor << " " << c.distance;
        EXPECT_GE(frac, 0.0f);
        EXPECT_LE(frac, 1.0f);
        EXPECT_EQ(h, 0);
    }
    KZS_VECTOR p;
    f32 frac = 0.0f;
    s32 seg = 0, h = 0;
    LineFollow(&p, &frac, &seg, 0.01f, 250.5f, &h);
    EXPECT_NEAR(frac, 0.5f, 1e-4f);
    EXPECT_NEAR(p.z, 0.5f - 0.5f + 250.0f, 1e-3f);
}

// A straight track whose length (parameter 3 + 1, times 100) lies beyond the float range has no
// length to run on: the train stands at its place, with one log line, instead of going to
// not-a-number positions (its first point is 0 x infinity along the track).
class Stage05EndlessTrack : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 1.0e37f}}};
    }
};

TEST_F(Stage05EndlessTrack, StandsAtItsPlaceAfterOneLogLine) {
    KZS_VECTOR p;
    f32 frac = 0.0f;
    s32 seg = 0, h = 7;
    EXPECT_EQ(LineFollow(&p, &frac, &seg, 1.0e37f, 50.0f, &h), 0);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(frac, 0.0f);
    EXPECT_EQ(seg, 0);
    plat::DebugCaptureStart();
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (Task* t = SetStatusTask(i); t && t->exec == TrainExec) train = t;
    ASSERT_NE(train, nullptr);
    const TrainWork* w = TrainWorkOf(train);
    for (int f = 0; f < 4; f++)
        Frame();
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "GSTRAIN: straight track"), 1u);
    EXPECT_FLOAT_EQ(w->centre.x, 0.0f);
    EXPECT_FLOAT_EQ(w->centre.z, 300.0f);
    EXPECT_TRUE(std::isfinite(w->node.pos[2]));
}

class Stage05Trains : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects.clear();
        // Ten line-less trains far away fill the table; the eleventh (the one we watch) is last.
        for (int i = 0; i < 10; i++)
            stage.setObjects.push_back({T_GSTRAIN, {0, 0, 0}, {2000.0f + 300.0f * i, -20.0f, 2000.0f}, {0, 0, 0}});
        stage.setObjects.push_back({T_GSTRAIN, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}});
    }
};

TEST_F(Stage05Trains, ShuttlesAtUpToTwoAndTheEleventhIsNotRegistered) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* watched = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++) {
        Task* t = SetStatusTask(i);
        if (t && t->data1 && t->exec == TrainExec && std::fabs(t->data1->pos.x) < 1.0f) watched = t;
    }
    ASSERT_NE(watched, nullptr);
    for (Task* t : TrainTable) EXPECT_NE(t, nullptr);
    for (Task* t : TrainTable) EXPECT_NE(t, watched);
    TrainWork* w = TrainWorkOf(watched);
    f32 last = w->centre.z, lo = last, hi = last, maxStep = 0.0f;
    int reversals = 0;
    f32 lastDir = 0.0f;
    for (int i = 0; i < 200; i++) {
        Frame();
        const f32 dz = w->centre.z - last;
        maxStep = std::fmax(maxStep, std::fabs(dz));
        if (dz * lastDir < 0.0f) reversals++;
        if (dz != 0.0f) lastDir = dz;
        last = w->centre.z;
        lo = std::fmin(lo, last);
        hi = std::fmax(hi, last);
    }
    EXPECT_LE(maxStep, 2.0f + 1e-4f);
    EXPECT_GE(reversals, 2);
    // The bogies stay on the 100-unit track about the SET position (z 250..350): the centre, 25
    // ahead of the back bogie, runs from 275 to 325.
    EXPECT_GE(lo, 275.0f - 2.5f);
    EXPECT_LE(hi, 325.0f + 2.5f);
    EXPECT_GT(hi - lo, 40.0f);

    // Player 1 riding at the coupling is carried by the car's move (a straight track turns
    // nobody; the car's small pitch sway only tilts the carry of points far from the coupling).
    ASSERT_NE(watched->work56, nullptr);
    const PlayerCarryRecord* carry = reinterpret_cast<const PlayerCarryRecord*>(watched->work56);
    for (int i = 0; i < 5; i++) {
        const f32 before = w->centre.z;
        KZS_VECTOR coupling;
        TrainCouplingPoints(watched, nullptr, &coupling);
        PlayerData1Tbl[0]->pos = coupling;
        Frame();
        EXPECT_NEAR(carry[0].move.z, w->centre.z - before, 0.01f);
        EXPECT_EQ(carry[0].angleDelta[1], 0);
    }
}

// A straight-track train whose target speed (parameter 1 + 2) is nothing does not stand for ever:
// it runs forward at 0.01 a frame and turns at the end.
class Stage05SlowTrain : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {-2.0f, 0, 0}}};
    }
};

TEST_F(Stage05SlowTrain, ATargetSpeedOfNothingStillRunsAndTurns) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (Task* t = SetStatusTask(i); t && t->exec == TrainExec) train = t;
    ASSERT_NE(train, nullptr);
    TrainWork* w = TrainWorkOf(train);
    // Its front bogie (50 ahead of the back one) 0.2 short of the end of the 100-unit track.
    w->refSegment = 0;
    w->refFraction = 0.498f;
    w->speed = 0.0f;
    train->data1->timer = 0;
    Frame();
    const f32 from = w->centre.z;
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_NEAR(w->centre.z - from, 0.1f, 1e-3f); // forward, 0.01 a frame
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_FLOAT_EQ(train->data1->scale.x, -2.01f); // turned: its target is now 0.01 backward
    EXPECT_FLOAT_EQ(w->speed, -0.01f);
    EXPECT_LT(w->centre.z, from + 0.2f);
}

// A straight-track train placed to run backward (target speed parameter 1 + 2 = -1) turns at its
// track's back end and shuttles on the track it was laid on, as a forward one does.
class Stage05BackwardTrain : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {-3.0f, 0, 0}}};
    }
};

TEST_F(Stage05BackwardTrain, TurnsAtItsBackEndAndStaysOnItsTrack) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (Task* t = SetStatusTask(i); t && t->exec == TrainExec) train = t;
    ASSERT_NE(train, nullptr);
    const TrainWork* w = TrainWorkOf(train);
    f32 lo = w->centre.z, hi = w->centre.z;
    for (int i = 0; i < 200; i++) {
        Frame();
        lo = std::fmin(lo, w->centre.z);
        hi = std::fmax(hi, w->centre.z);
    }
    // The bogies stay on the 100-unit track about the SET position (z 250..350).
    EXPECT_GE(lo, 275.0f - 2.5f);
    EXPECT_LE(hi, 325.0f + 2.5f);
    EXPECT_GT(hi - lo, 40.0f);
}

// The rails' points come from the data module: the fixture loads the stage data module and
// takes them as a train's creation does, and puts the empty records back afterwards.
class Stage05Rails : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(TrainRailsTake());
    }
    void TearDown() override {
        StagePathsRestore();
        DataLibraryUnload();
    }
    ResourceFolder res;
};

TEST_F(Stage05Rails, RailProgressReadsHundredOnTheClosingSegment) {
    TaskData1 d{};
    d.ang[0] = 1; // rail 1
    const s32 n = TrainRails[1]->count;
    EXPECT_FLOAT_EQ(RailProgress(&d, n - 1, 0.5f), 100.0f);
    EXPECT_FLOAT_EQ(RailProgress(&d, 0, 0.0f), 0.0f);
    // Laps of the rail never report a crossing; the point comes back round.
    s32 seg = 0;
    f32 frac = 0.0f;
    KZS_VECTOR p0, p1;
    s32 h;
    RailFollow(&d, &seg, &frac, 0.0f, &p0, &h);
    RailFollow(&d, &seg, &frac, TrainRails[1]->length, &p1, &h);
    EXPECT_NEAR(p0.x, p1.x, 1e-3f);
    EXPECT_NEAR(p0.z, p1.z, 1e-3f);
}

// A distance of many laps lands where its part beyond the whole laps does, either way round, and
// reports the wrap.
TEST_F(Stage05Rails, ADistanceOfManyLapsLandsWhereItsRestDoes) {
    TaskData1 d{};
    d.ang[0] = 1; // rail 1
    const f32 lap = TrainRails[1]->length;
    for (const f32 rest : {100.0f, -100.0f}) {
        s32 seg = 3, segFar = 3, h = 0, hFar = 0;
        f32 frac = 0.25f, fracFar = 0.25f;
        KZS_VECTOR p, pFar;
        RailFollow(&d, &seg, &frac, rest, &p, &h);
        const s32 wrapped = RailFollow(&d, &segFar, &fracFar, rest + (rest > 0.0f ? 40.0f : -40.0f) * lap, &pFar, &hFar);
        EXPECT_EQ(wrapped, 1) << rest;
        EXPECT_EQ(segFar, seg) << rest;
        EXPECT_NEAR(fracFar, frac, 0.05f) << rest;
        EXPECT_NEAR(pFar.x, p.x, 1.0f) << rest;
        EXPECT_NEAR(pFar.z, p.z, 1.0f) << rest;
        EXPECT_LE(std::abs((s16)(hFar - h)), 512) << rest;
    }
}

// The five rails: rails 0 and 2 are one rail; each rail's closed loop of points has the rail's
// point count and its segments (the last joining the last point to the first) add up to its length;
// a train on it sets off from the rail frame's origin along +z.
TEST_F(Stage05Rails, RailsHaveTheirPointCountsAndLengths) {
    EXPECT_EQ(TrainRails[0], TrainRails[2]);
    const struct {
        s32 rail, count;
        f32 length;
    } cases[] = {{0, 40, 380.0f}, {1, 27, 654.4f}, {3, 70, 971.7f}, {4, 80, 1055.7f}};
    for (const auto& c : cases) {
        const PathData* r = TrainRails[c.rail];
        ASSERT_EQ(r->count, c.count) << c.rail;
        EXPECT_FLOAT_EQ(r->length, c.length);
        const auto* pts = static_cast<const PathPoint0*>(r->points);
        ASSERT_NE(pts, nullptr) << c.rail;
        double sum = 0.0;
        for (s32 i = 0; i < c.count; i++) {
            const KZS_VECTOR a = pts[i].pos, b = pts[(i + 1) % c.count].pos;
            sum += std::sqrt((double)(b.x - a.x) * (b.x - a.x) + (double)(b.y - a.y) * (b.y - a.y) +
                             (double)(b.z - a.z) * (b.z - a.z));
        }
        EXPECT_NEAR(sum, c.length, 0.01) << c.rail;
        EXPECT_FLOAT_EQ(pts[0].pos.x, 0.0f);
        EXPECT_FLOAT_EQ(pts[0].pos.z, 0.0f);
        EXPECT_GT(pts[1].pos.z, 0.0f);
        EXPECT_LT(std::fabs(pts[1].pos.x), pts[1].pos.z);
    }
}

// A train on rail 1 through the stage: its creation takes the rails from the data module and it
// laps the loop (654.4 round, about 208 across) beside its SET position.
class Stage05RailTrain : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {1, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}}};
    }
};

TEST_F(Stage05RailTrain, ItsCreationTakesTheRailsAndItLapsTheLoop) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TrainExec) train = SetStatusTask(i);
    ASSERT_NE(train, nullptr);
    ASSERT_NE(TrainRails[1]->points, nullptr);
    const TrainWork* w = TrainWorkOf(train);
    f32 minX = w->centre.x, maxX = w->centre.x, minZ = w->centre.z, maxZ = w->centre.z;
    for (int f = 0; f < 600; f++) {
        Frame();
        minX = std::fmin(minX, w->centre.x);
        maxX = std::fmax(maxX, w->centre.x);
        minZ = std::fmin(minZ, w->centre.z);
        maxZ = std::fmax(maxZ, w->centre.z);
    }
    EXPECT_GT(maxX - minX, 100.0f);
    EXPECT_LT(maxX - minX, 215.0f);
    EXPECT_GT(maxZ - minZ, 100.0f);
    EXPECT_LT(maxZ - minZ, 215.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(TrainRails[1]->points, nullptr); // the empty records are back
}

// A train whose SET speed is far beyond any rail: it stays on its loop, and it leans against each
// turn as far as the lean goes, to either side.
TEST_F(Stage05RailTrain, AFarTooFastTrainStaysOnItsRailAndLeansAgainstItsTurn) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TrainExec) train = SetStatusTask(i);
    ASSERT_NE(train, nullptr);
    ASSERT_NE(train->work56, nullptr);
    TrainWork* w = TrainWorkOf(train);
    // The last speed falls 50 short of whole laps: a forward speed that puts the train 50 back
    // round its loop each frame, so that it turns against its speed.
    for (const f32 speed : {1.0e6f, -1.0e6f, 3000.0f * TrainRails[1]->length - 50.0f}) {
        train->data1->scale.x = speed * 10.0f;
        w->speed = speed;
        int turns = 0;
        for (int f = 0; f < 20; f++) {
            const s32 before = w->trailHeading;
            Frame();
            EXPECT_LT(std::fabs(w->centre.x), 300.0f) << f;
            EXPECT_LT(std::fabs(w->centre.z - 300.0f), 300.0f) << f;
            const s32 q = (s16)(w->trailHeading - before);
            if (f < 2 || q == 0) continue; // the first frames turn from the last speed's lean
            turns++;
            // 0.5 x speed x turn far beyond the lean's reach, on the side against the turn.
            EXPECT_EQ(w->lean, (speed > 0.0f) == (q > 0) ? -3640 : 3640) << speed << " frame " << f << " turn " << q;
        }
        EXPECT_GT(turns, 10) << speed;
    }
}

// The trailing car's land node takes its place and its turn from the train alone: a template that
// comes tilted, or marked not to be moved or turned, still gives a level car that follows the
// train's heading.
class Stage05TrainLand : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects.clear();
    }
};

TEST_F(Stage05TrainLand, ALevelCarFromATiltedTemplate) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    auto* tmpl = static_cast<KZS_OBJECT*>(GetDataExport("object_stg05_cl_gstrain_trail"));
    ASSERT_NE(tmpl, nullptr);
    ASSERT_NE(tmpl->model, nullptr);
    const KZS_OBJECT kept = *tmpl;
    tmpl->ang[0] = 0x1800;
    tmpl->ang[2] = -0x0C00;
    tmpl->evalFlags |= 0x3u;
    Task* train = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, TrainCreate, "GSTRAIN");
    ASSERT_NE(train, nullptr);
    train->data1->pos = {40.0f, -20.0f, 300.0f};
    train->data1->ang[1] = 0x2000;
    Frame(); // made
    *tmpl = kept;
    Frame(); // and run once
    const TrainWork* w = TrainWorkOf(train);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->node.model, nullptr);
    for (int f = 0; f < 3; f++) {
        EXPECT_EQ(w->node.ang[0], 0) << f;
        EXPECT_EQ(w->node.ang[2], 0) << f;
        EXPECT_EQ(w->node.ang[1], w->trailHeading) << f;
        EXPECT_EQ(w->node.evalFlags & 0x3u, 0u) << f;
        Frame();
    }
    TaskRelease(train);
}

// Without the data the rails stay empty: the missing export is named once, and a train on a rail
// stays where it is.
TEST(Stage05Train, WithoutTheRailDataARailTrainStaysPutAfterOneLogLine) {
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", std::string("not a module"));
    LoadDataLibrary();
    plat::DebugCaptureStart();
    EXPECT_FALSE(TrainRailsTake());
    EXPECT_FALSE(TrainRailsTake());
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "pathlist_stg05_gstrain"), 1u);
    EXPECT_EQ(TrainRails[1]->points, nullptr);
    TaskData1 d{};
    d.ang[0] = 1;
    s32 seg = 3, h = 5;
    f32 frac = 0.25f;
    KZS_VECTOR p = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(RailFollow(&d, &seg, &frac, 40.0f, &p, &h), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(seg, 3);
    EXPECT_EQ(RailProgress(&d, 3, 0.25f), 0.0f);
    DataLibraryUnload();
}

class Stage05Terminal : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_TERMINAL, {0, 0x4000, -0x4000}, {0.0f, -20.0f, 600.0f}, {0, 0, 0}}};
    }
};

TEST_F(Stage05Terminal, SendsItsTrainOutOfExitOneAndSwitchesChooseTheLastExit) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* term = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TerminalExec) term = SetStatusTask(i);
    ASSERT_NE(term, nullptr);
    // No line trains: the recall ends at once and a train of its own fades in along exit 1.
    ASSERT_GE(Until(10, [&] { return term->child != nullptr; }), 0);
    EXPECT_EQ(term->data1->byte3, 1);
    Frame();
    EXPECT_EQ(term->data1->index, TERMINAL_WAITING);
    EXPECT_EQ(term->child->data1->index, 1);
    // Switch lamps: only switch 2 (exit 1) on.
    EXPECT_EQ(SwitchFlags[2] & 1, 1);
    SwitchFlags[1] |= 1;
    SwitchFlags[3] |= 1;
    Frame();
    EXPECT_EQ(term->data1->byte3, 2); // the last one found
    EXPECT_EQ(term->data1->index, TERMINAL_RECALLING);
    EXPECT_EQ(SwitchFlags[1] & 1, 0);
    EXPECT_EQ(SwitchFlags[3] & 1, 1);
}


// The gate throws its sparkles (three colours) only while a train that is not parked has its
// centre within its reach: none beside a parked train, some once the train runs.
class Stage05Gate : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{84, {0, 0, 0}, {0.0f, -20.0f, 100.0f}, {20.0f, 20.0f, 100.0f}}, // GSGATE
                            {T_GSTRAIN, {0, 0, 1}, {0.0f, -20.0f, 100.0f}, {0, 0, 0}}};       // parked
    }
    static s32 Sparkles() {
        s32 n = 0;
        for (const Particle* p = SnowKindB.first; p; p = p->next)
            n += p->colour == 0x908050ffu || p->colour == 0x90ff5080u || p->colour == 0x90ffffffu;
        return n;
    }
};

TEST_F(Stage05Gate, SparklesOnlyWhileATrainRunsThrough) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TrainExec) train = SetStatusTask(i);
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(train->data1->action, TRAIN_PARKED);
    for (int f = 0; f < 10; f++) Frame();
    EXPECT_EQ(Sparkles(), 0);
    train->data1->action = TRAIN_RUNNING;
    ASSERT_GE(Until(60, [] { return Sparkles() > 0; }), 0);
}


// A train that a terminal recalls a few frames into its fade-in parks at the end of its fade,
// also when its alpha steps down onto zero exactly (five fade-in steps are two fade-out steps)
// or is zero already (recalled before its first fade-in step).
class Stage05TrainFade : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {0, 0, 1}, {0.0f, -20.0f, 100.0f}, {0, 0, 0}}}; // parked
    }
};

TEST_F(Stage05TrainFade, RecalledEarlyInItsFadeInItParks) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TrainExec) train = SetStatusTask(i);
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(train->data1->action, TRAIN_PARKED);
    for (const int steps : {5, 0, 1, 40}) {
        train->data1->action = TRAIN_FADE_IN;
        for (int f = 0; f < steps; f++) Frame();
        ASSERT_EQ(train->data1->action, TRAIN_FADE_IN) << steps;
        train->data1->action = TRAIN_FADE_OUT;
        EXPECT_GE(Until(steps + 4, [&] { return train->data1->action == TRAIN_PARKED; }), 0) << steps;
        EXPECT_EQ(TrainWorkOf(train)->alpha, 0.0f) << steps;
    }
}

// The hunt piece a train carries follows the train's state also while the train is parked: hidden
// (action 5) on a train placed parked or parked after its fade-out, shown (4) while it runs, and
// held at the trailing car.
class Stage05ParkedPiece : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 5;
        stage.setObjects = {{T_GSTRAIN, {0, 0, 1}, {0.0f, -20.0f, 100.0f}, {0.0f, 1.0f, 0.0f}}}; // parked, piece 0
    }
};

TEST_F(Stage05ParkedPiece, TheCarriedPieceIsHiddenWhileItsTrainIsParked) {
    ASSERT_TRUE(StartAndPlay(5, 4));
    Task* train = nullptr;
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTask(i) && SetStatusTask(i)->exec == TrainExec) train = SetStatusTask(i);
    ASSERT_NE(train, nullptr);
    ASSERT_EQ(train->data1->action, TRAIN_PARKED);
    Task* piece = nullptr;
    for (Task* c = train->child; c; c = c->next == train->child ? nullptr : c->next)
        if (c->data1 && c->data1->byte3 == 2) piece = c;
    ASSERT_NE(piece, nullptr);
    const TrainWork* w = TrainWorkOf(train);
    for (const u8 state : {TRAIN_PARKED, TRAIN_RUNNING, TRAIN_FADE_OUT}) {
        train->data1->action = state;
        Frame();
        if (state == TRAIN_FADE_OUT) {
            ASSERT_GE(Until(80, [&] { return train->data1->action == TRAIN_PARKED; }), 0);
        }
        Frame();
        EXPECT_EQ(piece->data1->action, train->data1->action == TRAIN_PARKED ? 5 : 4) << (int)state;
        EXPECT_FLOAT_EQ(piece->data1->pos.y, w->node.pos[1] + 15.0f) << (int)state;
    }
}

} // namespace
