// Stage 8, the vault hall, through the program's own path (direct start, game-mode machine, stage
// frame loop): the cash-box switches, the timed voice, the fall below the hall, a cash box opened
// by the heroine's move and retired for 20 points, the far table's bounds and the two-player land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_switch.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/ef_sh_paper.h"
#include "src/stg08_rendel/o_sh_bombe.h"
#include "src/stg08_rendel/o_sh_cashbox.h"
#include "src/stg08_rendel/o_sh_cont.h"
#include "src/stg08_rendel/o_sh_dobj.h"
#include "src/stg08_rendel/o_sh_fogsw.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/stg08_rendel/o_sh_stage.h"
#include "src/stg08_rendel/o_sh_lazer.h"
#include "src/stg08_rendel/o_sh_tank.h"
#include "src/stg08_rendel/stg08.h"
#include "src/path.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/list_draws.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {

constexpr u16 kCashBoxType = 64;

// The live object of the n-th placement of a type (0-based), or null.
Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}
SetStatus* PlacedStatus(u16 type, s32 n) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return &SetStatusTbl[i];
    return nullptr;
}

// Requests of a voice clip since the last call (each taken off its channel).
s32 VoiceRequests(s32 clip) {
    s32 n = 0;
    if (!MusicStatePtr) return 0;
    for (VoiceChannel& v : MusicStatePtr->voice)
        if (v.clip == clip) {
            n++;
            v.clip = -1;
        }
    return n;
}

s32 ChildCount(const Task* t) {
    s32 n = 0;
    if (t && t->child) {
        const Task* c = t->child;
        do {
            n++;
            c = c->next;
        } while (c != t->child && n < 100);
    }
    return n;
}

class Stage8Scenario : public GameScenario {
  protected:
    // Switches 1 and 3 (toggles) 80 away, a group-0 box and a group-2 box beside the start.
    void Play(s32 mission = 0) {
        CashBoxGroup = 0;
        stage.stage = 8;
        stage.objectList = &Stage8Objects;
        stage.fogFiles = true;
        stage.setObjects = {{0, {0, 0, 0}, {80.0f, -20.0f, 80.0f}, {0.0f, 1.0f, 0.0f}, "SWITCH"},
                            {0, {0, 0, 0}, {-80.0f, -20.0f, 80.0f}, {0.0f, 3.0f, 0.0f}, "SWITCH"},
                            {0, {0x00, 0, 0}, {40.0f, -20.0f, 0.0f}, {0, 0, 0}, "CASHBOX"},
                            {0, {0x20, 0, 0}, {-40.0f, -20.0f, 0.0f}, {0, 0, 0}, "CASHBOX"}};
        Start();
        DirectStart = {8, 0, mission};
        voices = 0;
        ASSERT_GE(Until(400,
                        [this] {
                            voices += VoiceRequests(2019);
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                        }),
                  0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    s32 voices = 0;
};

TEST_F(Stage8Scenario, SwitchThreeMakesGroupTwoActiveAndTheBoxOpensForTwentyPoints) {
    Play();
    EXPECT_EQ(CurrentMode->init, Stage8Init);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(LateLightLift, 50.0f);
    EXPECT_NE(Stg08BgTask, nullptr);
    // The hooks this stage installs: the hunt's piece and sign, but not the dust puff.
    for (s32 slot : {STAGE_HOOK_DAMAGE, STAGE_HOOK_ITEM, STAGE_HOOK_HUNT_TOUCH, STAGE_HOOK_HUNT_FOUND})
        EXPECT_TRUE(StageHookIsDefault(slot)) << slot;
    EXPECT_EQ(StageParticleHook, nullptr);
    // The hunt pieces' look: the stage's piece model, a list per kind, spin 192, bob 1.0 at 384.
    const auto* piece = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg08_hunt_piece"));
    ASSERT_NE(piece, nullptr);
    const char* const lists[3] = {"zud64_sh014", "zud64_sh015", "zud64_sh013"};
    for (s32 k = 0; k < 3; k++) {
        EXPECT_EQ(EmeraldLook.model[k], piece->model) << k;
        ASSERT_NE(EmeraldLook.texList[k], nullptr) << k;
        EXPECT_STREQ(EmeraldLook.texList[k]->entries[0].name, lists[k]) << k;
    }
    EXPECT_EQ(EmeraldLook.spin, 192);
    EXPECT_EQ(EmeraldLook.bobRate, 384);
    EXPECT_FLOAT_EQ(EmeraldLook.bobAmplitude, 1.0f);
    // The voice at 0:00:10, once.
    Until(20, [this] {
        voices += VoiceRequests(2019);
        return false;
    });
    EXPECT_EQ(voices, 1);
    EXPECT_EQ(KzBackColour.rgb, (90u << 16) | (130u << 8) | 130u);
    EXPECT_EQ(FogRecordA != nullptr, true);

    Task* box0 = Placed(kCashBoxType, 0);
    Task* box2 = Placed(kCashBoxType, 1);
    ASSERT_NE(box0, nullptr);
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(box0->data1->index, 1); // group 0 is the chosen one
    EXPECT_EQ(box2->data1->index, 0);
    EXPECT_EQ(SwitchFlags[1] & SWITCH_ON, SWITCH_ON);
    EXPECT_EQ(SwitchFlags[3] & SWITCH_ON, 0);

    // Switch 3 pressed: group 2 is chosen and switch 1 goes off in the same step.
    SwitchSet(3, true);
    Frame();
    EXPECT_EQ(CashBoxGroup, 2);
    EXPECT_EQ(SwitchFlags[1] & SWITCH_ON, 0);
    EXPECT_EQ(SwitchFlags[3] & SWITCH_ON, SWITCH_ON);
    // Both boxes are made again with their new activity.
    ASSERT_GE(Until(10, [] {
                  const Task* a = Placed(kCashBoxType, 0);
                  const Task* b = Placed(kCashBoxType, 1);
                  return a && b && a->data1->index == 0 && b->data1->index == 1;
              }),
              0);

    // Another action against the box does nothing; the heroine's opening move spins the dial,
    // swings the doors and opens it.
    Until(6, [] {
        PlayerData1Tbl[0]->action = 61;
        PlayerData1Tbl[0]->pos = {-40.0f, -20.0f, 8.0f};
        return false;
    });
    ASSERT_NE(Placed(kCashBoxType, 1), nullptr);
    EXPECT_EQ(Placed(kCashBoxType, 1)->data1->action, CASHBOX_CLOSED);
    TaskData1* p = PlayerData1Tbl[0];
    p->pos = {-40.0f, -20.0f, 8.0f};
    PlayerWorkTbl[0]->spd = {0, 0, 0};
    p->action = CASHBOX_OPEN_ACTION_A;
    ASSERT_GE(Until(10,
                    [] {
                        PlayerData1Tbl[0]->action = CASHBOX_OPEN_ACTION_A;
                        PlayerData1Tbl[0]->pos = {-40.0f, -20.0f, 8.0f};
                        const Task* b = Placed(kCashBoxType, 1);
                        return b && b->data1->action == CASHBOX_DIAL;
                    }),
              0);
    Task* box = Placed(kCashBoxType, 1);
    ASSERT_NE(box, nullptr);
    // The dial's sound (stage sound 2) was asked for in that frame.
    ASSERT_NE(SeTable, nullptr);
    int dialSounds = 0;
    for (const SeSlot& slot : SeTable->slots)
        dialSounds += slot.id == 2;
    EXPECT_EQ(dialSounds, 1);
    const s32 score = Score;
    ASSERT_GE(Until(130, [box] { return box->data1->action == CASHBOX_WAITING; }), 100);
    EXPECT_EQ(box->data1->byte3, 0); // the flash has ended
    // Nobody leaves: no points yet.
    Until(5, [] {
        PlayerData1Tbl[0]->pos = {-40.0f, -20.0f, 8.0f};
        return false;
    });
    EXPECT_EQ(Score, score);
    // The heroine steps away: 20 points and the box is gone for good.
    ASSERT_GE(Until(10,
                    [] {
                        PlayerData1Tbl[0]->pos = {-40.0f, -20.0f, 120.0f};
                        return Placed(kCashBoxType, 1) == nullptr;
                    }),
              0);
    EXPECT_EQ(Score, score + CASHBOX_POINTS);
    SetStatus* s = PlacedStatus(kCashBoxType, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & SET_STATUS_MAYSPAWN, 0);
    PlayerData1Tbl[0]->pos = {-40.0f, -20.0f, 8.0f};
    Until(10, [] { return false; });
    EXPECT_EQ(Placed(kCashBoxType, 1), nullptr);
    EXPECT_EQ(Score, score + CASHBOX_POINTS);

    // The fall below the hall: at the limit nothing, below it one miss.
    ASSERT_NE(FallKillTask, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, -1100.0f, 0.0f};
    Stg08FrameRoutine(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 0);
    PlayerData1Tbl[0]->pos.y = -1101.0f;
    Stg08FrameRoutine(nullptr);
    Stg08FrameRoutine(nullptr);
    EXPECT_EQ(ChildCount(FallKillTask), 1);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(LateLightLift, 150.0f);
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(Stg08BgTask, nullptr);
    EXPECT_EQ(EmeraldLook.model[0], nullptr); // the default look back
    EXPECT_EQ(EmeraldLook.texList[0], nullptr);
    EXPECT_EQ(EmeraldLook.spin, EmeraldLookDefault.spin);
    EXPECT_EQ(CashBoxGroup, 2); // kept for the next visit
}

// A box that has begun to open ends for good even when the heroine leaves its clip distance at
// once: it is not culled while it opens, so it neither comes back closed to be opened again nor
// loses its points.
TEST_F(Stage8Scenario, ABoxOpeningWhileTheHeroineLeavesGoesForGoodWithItsPoints) {
    Play();
    Task* box = Placed(kCashBoxType, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->data1->index, 1); // group 0 is the chosen one
    const u8 spawns = box->setStatus->spawnCount;
    PlayerWorkTbl[0]->spd = {0, 0, 0};
    ASSERT_GE(Until(10,
                    [box] {
                        PlayerData1Tbl[0]->action = CASHBOX_OPEN_ACTION_A;
                        PlayerData1Tbl[0]->pos = {40.0f, -20.0f, 8.0f};
                        return box->data1->action == CASHBOX_DIAL;
                    }),
              0);
    const s32 score = Score;
    Until(140, [] {
        PlayerData1Tbl[0]->action = 1;
        PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 3000.0f};
        return false;
    });
    Until(10, [] {
        PlayerData1Tbl[0]->pos = {40.0f, -20.0f, 60.0f};
        return false;
    });
    EXPECT_EQ(Placed(kCashBoxType, 0), nullptr);
    EXPECT_EQ(Score, score + CASHBOX_POINTS);
    SetStatus* s = PlacedStatus(kCashBoxType, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spawnCount, spawns);
    EXPECT_EQ(s->flags & SET_STATUS_MAYSPAWN, 0);
}

// A restart clears the boxes' SET status bytes: a box that left a far picture before the miss and
// is made again at once after it drops its picture all the same, and a second visit of the stage
// starts with an empty far table.
TEST_F(Stage8Scenario, BoxesMadeAfterARestartDropTheirFarPictures) {
    Play();
    ASSERT_NE(Placed(kCashBoxType, 0), nullptr);
    ASSERT_NE(Placed(kCashBoxType, 1), nullptr);
    EXPECT_EQ(CashBoxFarCount, 0);
    ASSERT_GE(Until(20,
                    [] {
                        PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 3000.0f};
                        return !Placed(kCashBoxType, 0) && !Placed(kCashBoxType, 1);
                    }),
              0);
    EXPECT_EQ(CashBoxFarCount, 2);
    Lives[0] = 3;
    StageEndCode = 2; // a miss: the stage restarts
    ASSERT_GE(Until(200, [] { return StageLoopState != 16; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && Placed(kCashBoxType, 0) && Placed(kCashBoxType, 1); }),
              0);
    EXPECT_EQ(CashBoxFarCount, 0);
    for (const CashBoxFarRecord& r : CashBoxFarTable)
        EXPECT_EQ(r.set, 0u);

    // Away again, then the stage is left and played anew: the new visit's table is its own.
    ASSERT_GE(Until(20,
                    [] {
                        PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 3000.0f};
                        return !Placed(kCashBoxType, 0) && !Placed(kCashBoxType, 1);
                    }),
              0);
    EXPECT_EQ(CashBoxFarCount, 2);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    TearDown();
    Play();
    EXPECT_EQ(CashBoxFarCount, 0);
}

// The data module is loaded once for the run: the battle's land change of the upper hall is undone
// when the battle leaves the stage, so a later one-player visit stands on the land as it is made.
TEST_F(Stage8Scenario, AVisitAfterABattleFindsTheUpperHallAsTheModuleHasIt) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.fogFiles = true;
    stage.setObjects = {};
    pads.input.SetPadConnected(1, true);
    Start();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0008"));
    ASSERT_NE(land, nullptr);
    ASSERT_GE(land->count, 1);
    ASSERT_GT(land->entries[0].centre.y, (f32)STG08_HALL_DIVIDE); // the upper hall
    land->entries[0].flags = 0x40000001u; // a detail-class entry that collides
    const BattleBState settingsWere = BattleBRec;
    BattleBRec.settings[1] = 0; // no time limit
    DirectStart = {8, 4, 0, 0, 5};
    ASSERT_GE(Until(120,
                    [] {
                        return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0] &&
                               PlayerData1Tbl[1];
                    }),
              0);
    BattleBRec = settingsWere;
    ASSERT_EQ(StageNumber, 8);
    ASSERT_NE(TwoPlayerMode, 0);
    EXPECT_EQ(land->entries[0].flags, 0x40000000u); // the battle's hall: no upper land

    StageEndCode = 1;
    ASSERT_GE(Until(200, [] { return GameModeState == GM_TO_TITLE || GameModeState == GM_TITLE_ENTRY; }), 0);
    TwoPlayerMode = 0;
    DirectStart = {8, 4, 0};
    ASSERT_GE(Until(400,
                    [] {
                        return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0] &&
                               !PlayerData1Tbl[1];
                    }),
              0);
    EXPECT_EQ(StageNumber, 8);
    EXPECT_EQ(TwoPlayerMode, 0);
    EXPECT_EQ(land->entries[0].flags, 0x40000001u);
}

// A miss on the very frame of a timed voice holds the clock there: the voice still speaks once.
TEST_F(Stage8Scenario, ATimedVoiceSpeaksOnceWhileAMissHoldsTheClockOnItsFrame) {
    Play();
    ClockSet(0, 59, 55);
    s32 heard = 0;
    ASSERT_GE(Until(30,
                    [&] {
                        heard += VoiceRequests(2020);
                        return TimeMinutes == 1;
                    }),
              0);
    PlayerMissStart(0);
    Until(20, [&] {
        heard += VoiceRequests(2020);
        return false;
    });
    EXPECT_EQ(TimeMinutes, 1);
    EXPECT_EQ(TimeSeconds, 0);
    EXPECT_EQ(TimeFrames, 0);
    EXPECT_EQ(heard, 1);
}

TEST_F(Stage8Scenario, NoVoiceInAMission) {
    Play(1);
    Until(20, [this] {
        voices += VoiceRequests(2019);
        return false;
    });
    EXPECT_EQ(voices, 0);
}

// The fog switch, an updraft and the lamp list, met by player 1.
class Stage8Air : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Stage8Air, FogSwitchUpdraftAndLampList) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.fogFiles = true;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 0.0f}, {40.0f, 40.0f, 40.0f}, "FOGSW"},
                        {0, {0, 0x4000, 0}, {200.0f, 0.0f, 0.0f}, {30.0f, 30.0f, 60.0f}, "WIND2"},
                        {0, {0, 0, 0}, {-200.0f, -20.0f, 0.0f}, {0, 0, 0}, "FUN"},
                        {0, {0, 0, 0}, {0.0f, -20.0f, -60.0f}, {0, 0, 0}, "LIGHT"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Until(6, [] { return false; });
    ASSERT_NE(Stg08BgTask, nullptr);
    // Player 1 inside the fog switch: the second fog; outside: the first.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 10.0f};
    Frame();
    Frame();
    EXPECT_EQ(Stg08BgTask->data1->index & 1, 1);
    FogRecord* inside = FogRecordA;
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 45.0f};
    Frame();
    Frame();
    EXPECT_EQ(Stg08BgTask->data1->index & 1, 0);
    EXPECT_NE(FogRecordA, inside);
    ASSERT_NE(FogRecordA, nullptr);

    // The updraft box is turned a quarter: its own z runs along world x. A player inside with no
    // upward speed gets 9 frames of push, counted down after it leaves.
    Task* wind = TaskFindByName("WIND2");
    ASSERT_NE(wind, nullptr);
    TaskData1 probe = *wind->data1;
    const KZS_VECTOR inX = {250.0f, 0.0f, 0.0f}, outZ = {200.0f, 0.0f, 40.0f};
    EXPECT_EQ(Stg08WindInside(&probe, &inX), 1);
    EXPECT_EQ(Stg08WindInside(&probe, &outZ), 0);
    probe.index = 0; // the fixed box: no lower bound
    const KZS_VECTOR deep = {200.0f, -5000.0f, 0.0f}, high = {200.0f, 21.0f, 0.0f};
    EXPECT_EQ(Stg08WindInside(&probe, &deep), 1);
    EXPECT_EQ(Stg08WindInside(&probe, &high), 0);

    auto* w64 = reinterpret_cast<PlayerWork64*>(PlayerWork64Tbl[0]);
    ASSERT_NE(w64, nullptr);
    PlayerData1Tbl[0]->pos = {250.0f, 0.0f, 0.0f};
    w64->velocity.y = 1.0f;
    Stg08WindExec(wind);
    EXPECT_EQ(wind->data1->timer, WIND_PUSH_FRAMES - 1);
    PlayerData1Tbl[0]->pos = {900.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; i++)
        Stg08WindExec(wind);
    EXPECT_EQ(wind->data1->timer, 0);
    PlayerData1Tbl[0]->pos = {250.0f, 0.0f, 0.0f};
    w64->velocity.y = 1.5f; // rising faster: no new counter
    Stg08WindExec(wind);
    EXPECT_EQ(wind->data1->timer, 0);

    // Lamps: more than 256 on a screen, the rest undrawn.
    Task* lamp = TaskFindByName("LIGHT");
    ASSERT_NE(lamp, nullptr);
    const s16 spin = lamp->data1->timer;
    Frame();
    EXPECT_EQ((u16)(lamp->data1->timer - spin), 512u);
    ManDrawCount = 0;
    for (int i = 0; i < MANDRAW_MAX + 5; i++)
        LightLampCollect(lamp);
    EXPECT_EQ(ManDrawCount, MANDRAW_MAX);
    ASSERT_NE(ManDrawTask, nullptr);
    Frame(); // drawn and emptied
    EXPECT_LE(ManDrawCount, 1);
}

// An updraft box whose half sizes are infinite (damaged SET values) is a box of no size: it pushes
// no player 300 away, where it took in the stage around it.
TEST_F(Stage8Air, AnUpdraftBoxOfDamagedSizesPushesNoPlayerFarFromIt) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 300.0f}, {INFINITY, INFINITY, INFINITY}, "WIND2"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(
        Until(400,
              [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
        0);
    Task* wind = TaskFindByName("WIND2");
    ASSERT_NE(wind, nullptr);
    ASSERT_EQ(wind->exec, static_cast<TaskRoutine>(Stg08WindExec));
    auto* w64 = reinterpret_cast<PlayerWork64*>(PlayerWork64Tbl[0]);
    ASSERT_NE(w64, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, 0.0f, 0.0f};
    w64->velocity.y = 0.0f;
    Stg08WindExec(wind);
    EXPECT_EQ(wind->data1->timer, 0);
    EXPECT_EQ(wind->data1->scale.x, 0.0f);
}

// A tank struck by an attack: the first strike counts, one 3 frames later does not (and restarts
// the wait), one 6 frames after that does; the next frame it bursts for 20 points for good.
TEST_F(Stage8Air, TankBurstsAtTheSecondStrikeAndStrikesWithinFiveFramesCountOnce) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {0, 0, 0}, "TANK"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Task* tank = TaskFindByName("TANK");
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->exec, GasTankExec);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* attack = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6; // counts as an attack
    auto strike = [&] {
        ASSERT_EQ(ColliInjectHit(tank, 0, attack, 0), 1);
        GasTankExec(tank);
    };
    auto quiet = [&](int n) {
        for (int i = 0; i < n; i++)
            GasTankExec(tank);
    };
    strike();
    EXPECT_EQ(tank->data1->index, 1);
    EXPECT_GT(GasTankWorkOf(tank)->vel.y, 0.0f); // it wobbles
    quiet(3);
    strike();
    EXPECT_EQ(tank->data1->index, 1);
    quiet(6);
    const s32 score = Score;
    strike();
    EXPECT_EQ(tank->data1->index, 2);
    EXPECT_EQ(Score, score);
    GasTankExec(tank);
    EXPECT_EQ(Score, score + TANK_POINTS);
    ASSERT_NE(tank->setStatus, nullptr);
    EXPECT_EQ(tank->setStatus->flags & SET_STATUS_MAYSPAWN, 0);
    TaskRelease(attack);
    Until(5, [] { return false; });
    EXPECT_EQ(TaskFindByName("TANK"), nullptr);
}

// A tank that has just appeared takes no strike for its first five frames: its wait starts at 0
// with the fresh record, and every strike restarts it.
TEST_F(Stage8Air, ANewTankTakesNoStrikeInItsFirstFiveFramesAndTheHuntRoutesAreTheModules) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* attack = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6; // counts as an attack

    // The stage hands over its eight hunt routes from the data module.
    const auto* routes = static_cast<const PathData*>(GetDataExport("pathlist_stg08_hunt"));
    ASSERT_NE(routes, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, 8);
    ASSERT_NE(HuntPieceRoutes, nullptr);
    EXPECT_EQ(HuntPieceRoutes[7]->points, routes[7].points);

    Task* tank = TaskSpawn(TASK_DATA1, 2, GasTankCreate, "new tank");
    ASSERT_NE(tank, nullptr);
    tank->data1->pos = {0.0f, -20.0f, 60.0f};
    GasTankCreate(tank);
    ASSERT_EQ(tank->exec, GasTankExec);
    for (int frame = 0; frame < 6; frame++) {
        ASSERT_EQ(ColliInjectHit(tank, 0, attack, 0), 1);
        GasTankExec(tank);
        EXPECT_EQ(tank->data1->index, 0) << frame; // each strike restarts the wait
    }
    for (int frame = 0; frame < 6; frame++)
        GasTankExec(tank);
    ASSERT_EQ(ColliInjectHit(tank, 0, attack, 0), 1);
    GasTankExec(tank);
    EXPECT_EQ(tank->data1->index, 1);
    TaskRelease(tank);

    TaskRelease(attack);
}

// Two lasers: opposite blink parity; the still one (p2 = 0) spans 20 x (p1 + 1) and grows its
// collision child only while player 1 is within 50 of the beam; a touch of the beam holds the
// spark countdown at 38 and sparks fly for 33 frames after it ends. The other sweeps a quarter
// turn per frame (p3 = 90) with amplitude p2 = 10.
TEST_F(Stage8Air, LaserChildSparksParityAndSweep) {
    constexpr u16 kLaserType = 61;
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 100.0f}, {1.0f, 0.0f, 0.0f}, "LAZER"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, -300.0f}, {0.0f, 10.0f, 90.0f}, "LAZER"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 900.0f}, {NAN, INFINITY, 90.0f}, "LAZER"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Task* still = Placed(kLaserType, 0);
    Task* sweep = Placed(kLaserType, 1);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(sweep, nullptr);
    ASSERT_EQ(still->exec, LaserExec);
    EXPECT_EQ(still->data1->action ^ sweep->data1->action, 1);

    PlayerData1Tbl[0]->pos = {5.0f, 0.0f, 400.0f};
    LaserExec(still);
    const LaserWork* w = LaserWorkOf(still);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->worldA.x, 20.0f, 1e-4f);
    EXPECT_NEAR(w->worldB.x, -20.0f, 1e-4f);
    EXPECT_NEAR(w->centre.z, 100.0f, 1e-4f);
    EXPECT_EQ(still->child, nullptr);

    PlayerData1Tbl[0]->pos = {5.0f, 0.0f, 130.0f}; // 30 from the beam
    LaserExec(still);
    Task* child = still->child;
    ASSERT_NE(child, nullptr);
    ColliInfo* ci = child->data1->colli;
    ASSERT_NE(ci, nullptr);
    ASSERT_GE(ci->shapeCount, 3);
    EXPECT_NEAR(ci->shapes[2].b, 20.0f, 1e-4f);
    EXPECT_NEAR(ci->shapes[0].centre.x, 20.0f, 1e-4f);

    // Touched on the beam for two frames, then left alone.
    Task* toucher = PlayerTaskTbl[0];
    ASSERT_NE(toucher, nullptr);
    auto clear = [&] {
        ci->flags = (u16)(ci->flags & ~COLLI_HIT);
        ci->hitCount = 0;
    };
    for (int i = 0; i < 2; i++) {
        clear();
        ASSERT_EQ(ColliInjectHit(child, 2, toucher, 0), 1);
        LaserExec(still);
        EXPECT_EQ(still->data1->byte3, LASER_SPARK_FRAMES);
    }
    clear();
    for (int i = 0; i < 33; i++)
        LaserExec(still);
    EXPECT_EQ(still->data1->byte3, LASER_SPARK_MIN);
    // The sparks after contact: kind-E puffs of size 10 at the touch point, their draw's depth
    // offset 1.2 to 1.7.
    ASSERT_NE(DustKindE.first, nullptr);
    EXPECT_FLOAT_EQ(DustKindE.first->size, 10.0f);
    EXPECT_GE(DustKindE.first->depthOffset, 1.2f);
    EXPECT_LT(DustKindE.first->depthOffset, 1.7f);
    for (int i = 0; i < 10; i++)
        LaserExec(still);
    EXPECT_EQ(still->data1->byte3, 0);

    PlayerData1Tbl[0]->pos = {5.0f, 0.0f, 160.0f}; // 60 away: the child goes
    LaserExec(still);
    EXPECT_EQ(still->child, nullptr);

    // The sweep: sin(quarter turn x frame) x 10 along the laser's z.
    for (int i = 0; i < 4; i++) {
        Frame();
        LaserExec(sweep); // with this frame's count
        const f32 want[4] = {0.0f, 10.0f, 0.0f, -10.0f};
        EXPECT_NEAR(LaserSweepOffset(sweep), want[GameFrameCount & 3], 1e-3f);
        EXPECT_NEAR(LaserWorkOf(sweep)->centre.z, -300.0f + want[GameFrameCount & 3], 1e-3f);
    }

    // A damaged span and amplitude (not a number, infinite) read as none: the beam spans 20 and
    // stands still.
    Task* broken = Placed(kLaserType, 2);
    ASSERT_NE(broken, nullptr);
    LaserExec(broken);
    EXPECT_NEAR(LaserWorkOf(broken)->worldA.x, 10.0f, 1e-4f);
    EXPECT_NEAR(LaserWorkOf(broken)->worldB.x, -10.0f, 1e-4f);
    EXPECT_NEAR(LaserWorkOf(broken)->centre.z, 900.0f, 1e-4f);
}

// Containers with p1 = 20 and p2 = 1.9 travel 40 in 20 frames, then settle for 30: one with
// rotation x bit 0 moves in opposite phase, the frame's move is the carry of both players and
// the collision box follows. p2 < 0 stands still without a box; one in the lower hall is off
// while the camera is upstairs.
TEST_F(Stage8Air, ContainersSlideInOppositePhaseAndCarry) {
    constexpr u16 kContType = 69;
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 200.0f}, {20.0f, 1.9f, 0.0f}, "CONT"},
                        {0, {1, 0, 0}, {0.0f, 0.0f, 300.0f}, {20.0f, 1.9f, 0.0f}, "CONT"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 400.0f}, {20.0f, -1.0f, 0.0f}, "CONT"},
                        {0, {0, 0, 0}, {0.0f, -400.0f, 200.0f}, {20.0f, 1.9f, 0.0f}, "CONT"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Task* a = Placed(kContType, 0);
    Task* b = Placed(kContType, 1);
    Task* still = Placed(kContType, 2);
    Task* below = Placed(kContType, 3);
    ASSERT_TRUE(a && b && still && below);
    ASSERT_EQ(a->exec, ContExec);
    ASSERT_NE(a->child, nullptr);
    // Its land is the data module's container template.
    const auto* contLand = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg08_cl_cont"));
    ASSERT_NE(contLand, nullptr);
    EXPECT_EQ(ContWorkOf(a)->node.model, contLand->model);
    EXPECT_EQ(still->child, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    ASSERT_GT(CameraViewPtr[0]->pos.y, -210.0f);
    PlayerData1Tbl[0]->pos = {0.0f, 0.0f, -500.0f};

    const s32 saved = GameFrameCount;
    for (s32 f = 200; f < 300; f++) { // two full cycles of 2 x (20 + 30) frames
        GameFrameCount = f;
        const f32 before = ContWorkOf(a)->slide.x;
        ContExec(a);
        ContExec(b);
        ContExec(still);
        ContExec(below);
        const s32 t = f % 100;
        EXPECT_NE(a->data1->action, b->data1->action) << f;
        if (t < 20) {
            EXPECT_NEAR(ContWorkOf(a)->slide.x, 2.0f * t - 20.0f, 1e-3f) << f;
            EXPECT_NEAR(ContWorkOf(b)->slide.x, 20.0f - 2.0f * t, 1e-3f) << f;
        }
        if (t >= 50 && t < 70) {
            EXPECT_NEAR(ContWorkOf(a)->slide.x, 20.0f - 2.0f * (t - 50), 1e-3f) << f;
        }
        EXPECT_LE(std::fabs(ContWorkOf(a)->slide.x), 20.0f + 1e-3f);
        if (f > 200) {
            const auto* rec = reinterpret_cast<const FloorCarryWork*>(a->work56);
            ASSERT_NE(rec, nullptr);
            EXPECT_NEAR(rec[0].move.x, ContWorkOf(a)->slide.x - before, 1e-3f) << f;
            EXPECT_NEAR(rec[1].move.x, rec[0].move.x, 1e-6f);
        }
        EXPECT_NEAR(a->child->data1->pos.x, ContWorkOf(a)->slide.x, 1e-3f);
        EXPECT_EQ(ContWorkOf(still)->slide.x, 0.0f);
    }
    GameFrameCount = saved;
    EXPECT_EQ(a->data1->byte3, 1);
    EXPECT_EQ(below->data1->byte3, 0);
    EXPECT_EQ(below->data1->status & 0x100, 0);
    EXPECT_EQ(a->data1->status & 0x100, 0); // no player near
    PlayerData1Tbl[0]->pos = a->child->data1->pos;
    Frame(); // the player's shapes follow it
    PlayerData1Tbl[0]->pos = a->child->data1->pos;
    ContExec(a);
    EXPECT_EQ(a->data1->status & 0x100, 0x100);
}

// A money emitter with a zero box throws banknotes from its own place, with their floor 10 below
// it, as does one whose box sizes are not numbers (damaged SET values); banknotes never stop on
// the floor but sink while they fade; a piece that vanishes on the floor goes at its first
// contact; the manager goes with its last piece.
TEST_F(Stage8Air, MoneyThrowsBanknotesThatSinkAndFade) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, "MONEY"},
                        {0, {0, 0, 0}, {40.0f, 0.0f, 100.0f}, {NAN, INFINITY, -INFINITY}, "MONEY"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    ASSERT_GE(Until(60, [] { return PaperList != nullptr; }), 0);
    ASSERT_NE(PaperManager, nullptr);
    EXPECT_STREQ(PaperManager->name, "EfShPaper3DExec");
    // The damaged emitter's banknotes come from its place too.
    auto fromSecond = [] {
        for (const PaperPiece* p = PaperList; p; p = p->next)
            if (std::fabs(p->pos.x - 40.0f) < 2.0f) return true;
        return false;
    };
    ASSERT_GE(Until(60, fromSecond), 0);
    for (const PaperPiece* p = PaperList; p; p = p->next) {
        EXPECT_TRUE(std::isfinite(p->pos.x) && std::isfinite(p->pos.y) && std::isfinite(p->pos.z));
        EXPECT_EQ(p->flags, PAPER_BANKNOTE_FLAGS);
        EXPECT_GE(p->life, 0);
        EXPECT_LE(p->life, 84);
        EXPECT_FLOAT_EQ(p->floor, -10.0f);
        EXPECT_GT(p->pos.y, -10.0f);
        ASSERT_NE(p->node, nullptr); // the banknote, drawn with the data module's model and list
        EXPECT_EQ(p->node->model, GetDataExport("mesh_stg08_banknote"));
        EXPECT_EQ(p->tex, GetDataExport("texlist_stg08_banknote"));
    }
    const s32 ang[3] = {0, 0, 0};
    const KZS_VECTOR at = {500.0f, 0.0f, 0.0f}, down = {0.0f, -0.5f, 0.0f};
    PaperPiece* note = PaperPieceAdd(&at, ang, 0.0f, &down, nullptr, &BanknoteNode);
    ASSERT_NE(note, nullptr);
    EXPECT_GE(note->life, 80);
    EXPECT_LE(note->life, 84);
    PaperPiece* vanish = PaperPieceAdd(&at, ang, 0.0f, &down, nullptr, &BanknoteNode);
    ASSERT_NE(vanish, nullptr);
    vanish->flags = PAPER_VANISH_ON_FLOOR;
    note->life = 3;
    auto listed = [](const PaperPiece* q) {
        for (const PaperPiece* p = PaperList; p; p = p->next)
            if (p == q) return true;
        return false;
    };
    PaperExec(PaperManager); // both below the floor at once
    EXPECT_FALSE(listed(vanish));
    ASSERT_TRUE(listed(note));
    f32 y = note->pos.y;
    EXPECT_LT(y, 0.0f);
    for (int i = 0; i < 10 && listed(note); i++) {
        PaperExec(PaperManager);
        if (!listed(note)) break;
        EXPECT_LT(note->pos.y, y); // no stop on the floor
        y = note->pos.y;
    }
    // Life 3 then 15 frames of fading: gone within 3 + 15 frames of the first pass.
    for (int i = 0; i < 10 && PaperManager; i++)
        PaperExec(PaperManager);
    EXPECT_FALSE(PaperManager && listed(note));
}

// A breakable piece bursts at the first strike of an attack for 20 points, for good; the picture
// is placed as a holdable object.
TEST_F(Stage8Air, BombeBurstsAtTheFirstStrikeAndThePictureIsHoldable) {
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {0, 0, 0}, "BOMBE"},
                        {0, {0, 0, 0}, {40.0f, -20.0f, 60.0f}, {0, 0, 0}, "PIC"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Task* pic = TaskFindByName("PIC");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->exec, HoldableExec);
    EXPECT_NE(pic->disp, nullptr);
    // It holds the module's picture model and list.
    EXPECT_EQ(SlotAs<void*>(pic->work16), GetDataExport("mesh_stg08_pic"));
    EXPECT_EQ(SlotAs<void*>(pic->userWord), GetDataExport("texlist_stg08_pic"));
    EXPECT_NE(GetDataExport("mesh_stg08_pic"), nullptr);
    Task* bombe = TaskFindByName("BOMBE");
    ASSERT_NE(bombe, nullptr);
    ASSERT_EQ(bombe->exec, Stg08BombeExec);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* attack = ColliTestObject(3, &ball, 1, {0.0f, 0.0f, 60.0f});
    ASSERT_NE(attack, nullptr);
    attack->data1->kind = 6; // counts as an attack
    const s32 score = Score;
    ASSERT_NE(bombe->setStatus, nullptr);
    SetStatus* status = bombe->setStatus;
    ASSERT_EQ(ColliInjectHit(bombe, 0, attack, 0), 1);
    Stg08BombeExec(bombe);
    EXPECT_EQ(Score, score + BOMBE_POINTS);
    EXPECT_EQ(status->flags & SET_STATUS_MAYSPAWN, 0);
    TaskRelease(attack);
    Until(5, [] { return false; });
    EXPECT_EQ(TaskFindByName("BOMBE"), nullptr);
}

// Floor pieces: the one on the camera's storey draws and is land while a player is near; the one
// in the lower hall is off while the camera is upstairs. A decorative piece of kind 7 is kind 4
// and follows the same storey rule.
TEST_F(Stage8Air, FloorPiecesFollowTheCamerasStorey) {
    constexpr u16 kStageType = 84;
    stage.stage = 8;
    stage.objectList = &Stage8Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -30.0f, 300.0f}, {0, 0, 0}, "STAGE"},
                        {0, {0, 0, 0}, {0.0f, -400.0f, 300.0f}, {0, 0, 0}, "STAGE"},
                        {0, {0, 0, 0}, {150.0f, -30.0f, 300.0f}, {7.0f, 0, 0}, "DOBJF"},
                        {0, {0, 0, 0}, {150.0f, -400.0f, 300.0f}, {-2.0f, 0, 0}, "DOBJF"}};
    Start();
    DirectStart = {8, 0, 0};
    ASSERT_GE(Until(400,
                    [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
              0);
    Task* upper = Placed(kStageType, 0);
    Task* lower = Placed(kStageType, 1);
    ASSERT_TRUE(upper && lower);
    ASSERT_EQ(upper->exec, StageFloorExec);
    const auto* floorLand = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg08_cl_stage"));
    ASSERT_NE(floorLand, nullptr);
    EXPECT_EQ(reinterpret_cast<const StageFloorWork*>(upper->work64)->node.model, floorLand->model);
    ASSERT_GT(CameraViewPtr[0]->pos.y, -210.0f);
    PlayerData1Tbl[0]->pos = {0.0f, 200.0f, 300.0f}; // in range of both, near neither
    StageFloorExec(upper);
    StageFloorExec(lower);
    EXPECT_EQ(upper->data1->byte3, 1);
    EXPECT_EQ(upper->data1->status & 0x100, 0);
    EXPECT_EQ(lower->data1->byte3, 0);
    PlayerData1Tbl[0]->pos = {0.0f, -25.0f, 300.0f};
    Frame(); // the player's shapes follow it
    ASSERT_EQ(Placed(kStageType, 0), upper);
    PlayerData1Tbl[0]->pos = {0.0f, -25.0f, 300.0f};
    StageFloorExec(upper);
    StageFloorExec(lower);
    EXPECT_EQ(upper->data1->status & 0x100, 0x100);
    EXPECT_EQ(lower->data1->status & 0x100, 0);

    Task* dobj = Placed(77, 0);
    Task* dobjLow = Placed(77, 1);
    ASSERT_TRUE(dobj && dobjLow);
    ASSERT_EQ(dobj->exec, DobjExec);
    EXPECT_EQ(DobjKindOf(dobj), 4);
    EXPECT_EQ(DobjKindOf(dobjLow), 0);
    ASSERT_NE(DobjKindLand(4), nullptr);
    EXPECT_EQ(DobjKindLand(4), GetDataExport("object_stg08_cl_dobj4"));
    EXPECT_EQ(reinterpret_cast<const DobjWork*>(dobj->work64)->node.model, DobjKindLand(4)->model);
    EXPECT_EQ(reinterpret_cast<const DobjWork*>(dobjLow->work64)->node.model, DobjKindLand(0)->model);
    DobjExec(dobj);
    DobjExec(dobjLow);
    EXPECT_EQ(dobj->data1->byte3, 1);
    EXPECT_EQ(dobjLow->data1->byte3, 0);
    EXPECT_EQ(dobjLow->data1->status & 0x100, 0);
}

// The container, the tank, the breakable piece, a decorative piece and a floor piece draw with
// their own texture lists of the data module and draw nothing where the module lacks that list
// (with another list current, they drew their models with it).
TEST(Stage8Draws, EachPieceDrawsOnlyWithItsOwnTextureList) {
    struct Case {
        const char* list;
        void (*display)(Task*);
    };
    const Case cases[] = {
        {"texlist_stg08_cont", ContDisplay},        {"texlist_stg08_tank", GasTankDisplay},
        {"texlist_stg08_bombe", Stg08BombeDisplay}, {"texlist_stg08_dobj0", DobjDisplay},
        {"texlist_stg08_stage", StageFloorDisplay},
    };
    for (const Case& c : cases) {
        const ListDraws draws = DrawsWithAndWithoutList(c.list, [&] {
            // A piece on the camera's storey with the work record its display reads (the
            // container's and the tank's are known by their routines).
            Task task{};
            TaskData1 data{};
            task.data1 = &data;
            data.pos = {0.0f, 0.0f, -60.0f};
            data.byte3 = 1;
            ContWork cont{};
            GasTankWork tank{};
            if (c.display == ContDisplay) {
                task.dest = ContDestruct;
                task.work64 = reinterpret_cast<TaskWork64*>(&cont);
            } else if (c.display == GasTankDisplay) {
                task.exec = GasTankExec;
                task.work64 = reinterpret_cast<TaskWork64*>(&tank);
            }
            c.display(&task);
        });
        EXPECT_GT(draws.whole, 0u) << c.list;
        EXPECT_EQ(draws.lacking, 0u) << c.list << " lacking";
    }
}

// ---- Far table and land change on their own --------------------------------------------------

TEST(Stage8CashBox, GroupAndColourCodesAndTheFullFarTable) {
    EXPECT_EQ(CashBoxGroupOf(0x21), 2);
    EXPECT_EQ(CashBoxColourOf(0x21), 1);
    EXPECT_EQ(CashBoxGroupOf(0x5F), 2); // 5 mod 3
    EXPECT_EQ(CashBoxColourOf(0x5F), 0); // 15 mod 3
    EXPECT_EQ(CashBoxGroupOf(-1), 0);    // 15 mod 3
    EXPECT_EQ(CashBoxColourOf(-1), 0);

    static SetFileEntry entries[CASHBOX_FAR_MAX + 1];
    static SetStatus statuses[CASHBOX_FAR_MAX + 1];
    static TaskData1 data[CASHBOX_FAR_MAX + 1];
    static Task tasks[CASHBOX_FAR_MAX + 1];
    CashBoxFarCount = 0;
    for (s32 i = 0; i <= CASHBOX_FAR_MAX; i++) {
        data[i] = {};
        data[i].ang[0] = 0x12; // group 1, colour 2: texture set 0
        data[i].pos = {(f32)i, 0.0f, 0.0f};
        statuses[i] = {};
        statuses[i].entry = &entries[i];
        tasks[i] = {};
        tasks[i].data1 = &data[i];
        tasks[i].setStatus = &statuses[i];
        CashBoxFarPut(&tasks[i]);
    }
    EXPECT_EQ(CashBoxFarCount, CASHBOX_FAR_MAX);
    EXPECT_EQ(statuses[0].userByte, 1);
    EXPECT_EQ(statuses[CASHBOX_FAR_MAX - 1].userByte, CASHBOX_FAR_MAX);
    EXPECT_EQ(statuses[CASHBOX_FAR_MAX].userByte, 0); // full: undrawn
    EXPECT_EQ(CashBoxFarTable[0].set, 1u);
    EXPECT_FLOAT_EQ(CashBoxFarTable[5].v[0].x, 5.0f - 20.0f);
    EXPECT_FLOAT_EQ(CashBoxFarTable[5].v[0].y, 40.0f);
    // The same box again keeps its record; a dropped one frees it for the next.
    CashBoxFarPut(&tasks[3]);
    EXPECT_EQ(CashBoxFarCount, CASHBOX_FAR_MAX);
    CashBoxFarDrop(&tasks[3]);
    EXPECT_EQ(statuses[3].userByte, 0);
    EXPECT_EQ(CashBoxFarCount, CASHBOX_FAR_MAX - 1);
    CashBoxFarPut(&tasks[CASHBOX_FAR_MAX]);
    EXPECT_EQ(statuses[CASHBOX_FAR_MAX].userByte, 4);
    CashBoxFarCount = 0;
    std::memset(CashBoxFarTable, 0, sizeof(CashBoxFarTable));
}

TEST(Stage8Land, TwoPlayerUpperHallLosesItsDetailBits) {
    LandEntry e[6] = {};
    struct Case {
        f32 y;
        u32 flags, expect;
    } cases[6] = {
        {-100.0f, 0x40000001u, 0x40000000u},  // detail class, upper: bit 0 cleared
        {-210.0f, 0x20000000u, 0x20000001u},  // detail class at the divide: lower, bit 0 set
        {-100.0f, 0x80000001u, 0x00000001u},  // plain upper: bit 31 cleared
        {-300.0f, 0x00000001u, 0x80000001u},  // plain lower: bit 31 set
        {-100.0f, 0x80000200u, 0x80000200u},  // flag 0x200: left alone
        {-300.0f, 0x00000200u, 0x00000200u},
    };
    for (s32 i = 0; i < 6; i++) {
        e[i].centre = {0.0f, cases[i].y, 0.0f};
        e[i].flags = cases[i].flags;
    }
    LandTable land{};
    land.count = 6;
    land.entries = e;
    Stage8TwoPlayerLand(&land);
    for (s32 i = 0; i < 6; i++)
        EXPECT_EQ(e[i].flags, cases[i].expect) << i;
    Stage8TwoPlayerLand(nullptr);

    // A count that runs past the entries' image: only the entries inside it change.
    LandEntry image[4] = {};
    for (LandEntry& x : image)
        x = {{0.0f, -300.0f, 0.0f}, 1.0f, nullptr, 0, 0, 1u};
    ASSERT_EQ(ConvertImageRegister(image, 2 * sizeof(LandEntry)), 1);
    land.count = 4;
    land.entries = image;
    Stage8TwoPlayerLand(&land);
    ConvertRegionRelease(image);
    EXPECT_EQ(image[1].flags, 0x80000001u);
    EXPECT_EQ(image[2].flags, 1u);
    EXPECT_EQ(image[3].flags, 1u);
}

} // namespace
