// Stage 6, the rail mountain, through the program's own path (direct start, game-mode machine,
// stage frame loop): its music and motion, the propeller pad, the drum and the props.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/particlecore.h"
#include "src/OBJECT/ef_spark.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/player_hooks.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg06_mountain/o_drum.h"
#include "src/stg06_mountain/o_firjiz.h"
#include "src/stg06_mountain/o_kazani.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg06_mountain/o_propeller.h"
#include "src/stg06_mountain/o_railobj.h"
#include "src/stg06_mountain/stg06.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/list_draws.h"
#include "tests/support/task_find.h"

namespace {

class Stage6 : public GameScenario {
  protected:
    void Play(std::vector<StageFixtureSetObject> objects) {
        stage.stage = 6;
        stage.objectList = &Stage6Objects;
        stage.setObjects = std::move(objects);
        Start();
        DirectStart = {6, 0, 0, 1};
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                        }),
                  0);
    }
    void Leave() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        TimeStopMask = 0;
    }
    static Task* Placed(const char* name, s32 n = 0) {
        for (s32 i = 0; i < SetStatusCount; i++) {
            const SetFileEntry* e = SetStatusTbl[i].entry;
            if (!e) continue;
            const u16 type = e->id & 0x7FFF;
            if (type < Stage6Objects.count && std::strcmp(Stage6Objects.entries[type].name, name) == 0 && n-- == 0)
                return SetStatusTask(i);
        }
        return nullptr;
    }
    static std::string Music() {
        return MusicStatePtr && MusicStatePtr->fileName ? MusicStatePtr->fileName : "";
    }
};

TEST_F(Stage6, InitPlaysTheRailThemeLendsTheRailMotionAndStandsThePlayersOnLeaving) {
    Play({});
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG06   ", 8), 0);
    EXPECT_EQ(CurrentMode->init, Stage6Init);
    EXPECT_EQ(Music(), "s_rail.adx");
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr); // one-player play
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->disp, static_cast<TaskRoutine>(Stage6SkyDisplay));
    EXPECT_EQ(bg->disp3, static_cast<TaskRoutine>(Stage6CloudDisplay));
    EXPECT_EQ(TaskCountByName("SmokeExec"), 1);
    EXPECT_EQ(PlayerMotionTbl[86].nodeCount, 62);
    ASSERT_NE(PlayerMotionTbl[86].motion, nullptr);
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    // The stage's own sounds 0-3 are in its table (an empty table left them silent).
    for (SeId id = 0; id <= 3; id++)
        EXPECT_NE(SeParamLookup(id), nullptr) << id;
    // The background's frame counter runs 0..13.
    for (int i = 0; i < 20; i++) {
        Frame();
        EXPECT_LE(bg->data1->timer, 13);
    }

    // Leaving in a blended motion: the player stands again and the slot is empty.
    PlayerWorkTbl[0]->motion.mode = 2;
    PlayerData1Tbl[0]->action = 12;
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    Stage6PlayersReset();
    EXPECT_NE(pw->motion.mode, 2);
    EXPECT_EQ(p->action, 0);
    EXPECT_EQ(PlayerMotionTbl[86].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[86].nodeCount, 0);
    Leave();
    EXPECT_EQ(PlayerDamageHook, nullptr);
}

// A slot already holding another module's motion keeps it through the stage's add and reset.
TEST_F(Stage6, MotionSlotTakenByAnotherModuleIsLeftAlone) {
    Play({});
    static KZS_MOTION other = {nullptr, 5, 0, 0};
    PlayerMotionTbl[86] = {86, 7, &other};
    Stage6MotionsAdd();
    EXPECT_EQ(PlayerMotionTbl[86].motion, &other);
    EXPECT_EQ(PlayerMotionTbl[86].nodeCount, 7);
    Stage6PlayersReset();
    EXPECT_EQ(PlayerMotionTbl[86].motion, &other);
    EXPECT_EQ(PlayerMotionTbl[86].nodeCount, 7);
    Leave();
    EXPECT_EQ(PlayerMotionTbl[86].motion, &other);
    PlayerMotionTbl[86] = {86, 0, nullptr};
}

// A pad 30 ahead of the start; player 0 dropped onto it fast and moving sideways is thrown back
// up with at most 0.4 of horizontal speed, reversed; the pad recoils and never sinks below its
// rest height.
TEST_F(Stage6, PropellerThrowsAFastFallBackUpAndRestsAtItsHeight) {
    Play({{0, {0, 0, 0}, {0.0f, -20.0f, 40.0f}, {30.0f, 0, 0}, "PNP"}});
    Task* pad = nullptr;
    ASSERT_GE(Until(5, [&] { return (pad = Placed("PNP")) != nullptr; }), 0);
    ASSERT_EQ(pad->exec, static_cast<TaskRoutine>(PropellerExec));
    EXPECT_EQ(pad->data1->kind, 9);
    EXPECT_FLOAT_EQ(pad->data1->pos.y, -1.0f);
    const PropellerWork* w = PropellerWorkOf(pad);
    ASSERT_NE(w, nullptr);

    // Above the hub, falling at 4 with 1.5 sideways.
    PlayerSetPosition(0, 0.0f, 12.0f, 40.0f);
    PlayerSetVelocity(0, 1.5f, -4.0f, 0.0f);
    ASSERT_GE(Until(20, [&] { return pad->data1->byte3 != 0; }), 0);
    EXPECT_LE(pad->data1->byte3, 23);
    const KZS_VECTOR v = reinterpret_cast<const PlayerWork64*>(PlayerWork64Tbl[0])->velocity;
    EXPECT_GT(v.y, 1.0f);
    EXPECT_LE(v.x, 0.0f);
    EXPECT_GE(v.x, -0.45f);
    EXPECT_GT(w->spinSpeed, 0.0f);
    for (int i = 0; i < 120; i++) {
        Frame();
        ASSERT_GE(pad->data1->pos.y, w->baseY + 19.0f - 1e-4f);
        ASSERT_LE(pad->data1->pos.y, w->baseY + 30.0f + 50.0f + 1e-4f);
    }
    Leave();
}

// A top height that is no number or infinite reads as 0 (the plain top, 50 above the rest): a pad
// of such a height rests at its height with its blades' shapes at numbers; one of minus infinity
// was put, with its shapes and any rider, at no height.
TEST_F(Stage6, APropellerWithADamagedTopRestsAtItsHeight) {
    Play({{0, {0, 0, 0}, {0.0f, -20.0f, 40.0f}, {-INFINITY, 0, 0}, "PNP"},
          {0, {0, 0, 0}, {40.0f, -20.0f, 40.0f}, {std::nanf(""), 0, 0}, "PNP"},
          {0, {0, 0, 0}, {-40.0f, -20.0f, 40.0f}, {INFINITY, 0, 0}, "PNP"}});
    for (int i = 0; i < 10; i++) Frame();
    for (s32 n = 0; n < 3; n++) {
        Task* pad = Placed("PNP", n);
        ASSERT_TRUE(pad && pad->data1->colli) << n;
        EXPECT_FLOAT_EQ(pad->data1->pos.y, -1.0f) << n;
        EXPECT_EQ(pad->data1->scale.x, 0.0f) << n;
        for (s32 k = 0; k < pad->data1->colli->shapeCount; k++)
            EXPECT_TRUE(std::isfinite(pad->data1->colli->shapes[k].centre.x)) << n << " " << k;
    }
    Leave();
}

// A time stop freezes the pad unless it was touched during it.
TEST_F(Stage6, PropellerFreezesInATimeStop) {
    Play({{0, {0, 0, 0}, {200.0f, -20.0f, 40.0f}, {30.0f, 0, 0}, "PNP"}});
    Task* pad = nullptr;
    ASSERT_GE(Until(5, [&] { return (pad = Placed("PNP")) != nullptr; }), 0);
    PropellerWork* w = PropellerWorkOf(pad);
    w->riseSpeed = 3.0f;
    TimeStopMask = 1;
    const f32 y = pad->data1->pos.y;
    Until(5, [] { return false; });
    EXPECT_EQ(pad->data1->pos.y, y);
    TimeStopMask = 0;
    Frame();
    EXPECT_GT(pad->data1->pos.y, y);
    Leave();
}

// A drum whose key (rotation z & 31) is announced breaks with no contact: 20 points, gone, and
// it does not come back.
TEST_F(Stage6, DrumBrokenByItsLinkGivesPointsAndStaysGone) {
    Play({{0, {0, 0, 37}, {60.0f, -20.0f, 60.0f}, {0, 0, 0}, "DRMCN"}});
    Task* drum = nullptr;
    ASSERT_GE(Until(5, [&] { return (drum = Placed("DRMCN")) != nullptr; }), 0);
    ASSERT_EQ(drum->exec, static_cast<TaskRoutine>(Stage6DrumExec));
    Until(3, [] { return false; });
    EXPECT_EQ(drum->data1->byte3, 0);
    ObjLink* link = nullptr;
    for (ObjLink& l : ObjLinkTable)
        if (l.out == DrumLinkWord(drum)) link = &l;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->key, 5);
    static KZS_VECTOR blast = {60.0f, -20.0f, 60.0f};
    *link->out = &blast;
    const s32 score = Score;
    // The break throws 17 kind-D dust puffs of scale 6 to 9 (1 to 1.7 is their start distance).
    auto puffs = [](f32 lo, f32 hi) {
        s32 n = 0;
        for (const Particle* p = DustKindD.first; p; p = p->next)
            n += p->size >= lo && p->size < hi;
        return n;
    };
    const s32 small = puffs(0.5f, 2.5f), large = puffs(5.9f, 9.5f);
    Frame();
    EXPECT_EQ(Score, score + 20);
    EXPECT_GE(puffs(5.9f, 9.5f), large + 17);
    EXPECT_EQ(puffs(0.5f, 2.5f), small);
    ASSERT_GE(Until(10, [] { return Placed("DRMCN") == nullptr; }), 0);
    Until(30, [] { return false; });
    for (ObjLink& l : ObjLinkTable)
        EXPECT_FALSE(l.key == 5 && l.out != nullptr);
    EXPECT_EQ(Placed("DRMCN"), nullptr);
    EXPECT_EQ(Score, score + 20);
    Leave();
}

// A drum that has begun to break ends for good even when every player leaves its clip distance
// in those frames: it is not culled mid-break, so it neither comes back whole nor scores again.
TEST_F(Stage6, ADrumBreakingWhileThePlayerLeavesStaysGone) {
    Play({{0, {0, 0, 37}, {60.0f, -20.0f, 60.0f}, {0, 0, 0}, "DRMCN"}});
    Task* drum = nullptr;
    ASSERT_GE(Until(5, [&] { return (drum = Placed("DRMCN")) != nullptr; }), 0);
    static KZS_VECTOR blast = {60.0f, -20.0f, 60.0f};
    *DrumLinkWord(drum) = &blast;
    const s32 score = Score;
    Frame();
    ASSERT_EQ(drum->data1->byte3, 1);
    PlayerSetPosition(0, 5000.0f, -20.0f, 5000.0f);
    Until(10, [] { return false; });
    PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
    Until(10, [] { return false; });
    EXPECT_EQ(Placed("DRMCN"), nullptr);
    EXPECT_EQ(Score, score + 20);
    Leave();
}

TEST_F(Stage6, PropsCollideByKindAndGrassHasNone) {
    Play({{0, {0, 0, 0}, {40.0f, -20.0f, 200.0f}, {0, 0, 0}, "KUSA"},
          {0, {0, 0, 0}, {80.0f, -20.0f, 200.0f}, {0, 0, 0}, "FENCE"},
          {0, {0, 0, 0}, {120.0f, -20.0f, 200.0f}, {0, 0, 0}, "RCROSS"},
          {0, {0, 0, 0}, {160.0f, -20.0f, 200.0f}, {0, 0, 0}, "TIMF"}});
    Frame();
    struct Case {
        const char* name;
        s32 shapes;
        u8 index;
    };
    for (const Case& c : {Case{"KUSA", 0, 3}, Case{"FENCE", 1, 0}, Case{"RCROSS", 2, 3}, Case{"TIMF", 2, 0}}) {
        Task* t = Placed(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->data1->colli ? t->data1->colli->shapeCount : 0, c.shapes) << c.name;
        EXPECT_EQ(t->data1->index, c.index) << c.name;
    }
    Leave();
}

TEST_F(Stage6, TwoPlayerMusicStartsWhenTheStartCountdownReaches198) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    stage.stage = 6;
    stage.objectList = &Stage6Objects;
    stage.setObjects = {};
    Start();
    DirectStart = {6, 0, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    ASSERT_EQ(PlayerData1Tbl[0]->action, 54);
    Frame(); // the start poses set their countdown
    ASSERT_GT(PoseStart2PCountdown, 199);
    ASSERT_GE(Until(400, [] { return PoseStart2PCountdown <= 199; }), 0);
    EXPECT_NE(Music(), "s_rail.adx");
    ASSERT_GE(Until(3, [] { return Music() == "s_rail.adx"; }), 0);
    EXPECT_GE(PoseStart2PCountdown, 197);
    EXPECT_LE(PoseStart2PCountdown, 198);
    TwoPlayerMode = 0;
}

// The rail scenery: RAILOBJBR has no collision, MOTOOL one shape; every moving part turns while
// time runs and stands during a time stop; a deck raised 30 above the ground carries a player.
TEST_F(Stage6, RailPartsFreezeInATimeStopAndTheDeckStaysSolid) {
    Play({{0, {0, 0, 0}, {60.0f, -20.0f, 60.0f}, {10.0f, 0, 0}, "MOTOOL"},
          {0, {0, 0, 0}, {-60.0f, -20.0f, 60.0f}, {10.0f, 0, 0}, "RAILOBJBR"},
          {0, {0, 0, 0}, {60.0f, -20.0f, -60.0f}, {0, 0, 0}, "RAILOBJCL"},
          {0, {0, 0, 0}, {-60.0f, -20.0f, -60.0f}, {0, 0, 0}, "MOVENT"},
          {0, {0, 0, 0}, {200.0f, 10.0f, 0.0f}, {0, 0, 0}, "MOASIBA"}});
    PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
    const char* moving[4] = {"MOTOOL", "RAILOBJBR", "RAILOBJCL", "MOVENT"};
    ASSERT_GE(Until(5,
                    [&] {
                        for (const char* n : moving)
                            if (!Placed(n)) return false;
                        return Placed("MOASIBA") != nullptr;
                    }),
              0);
    EXPECT_EQ(Placed("RAILOBJBR")->data1->colli, nullptr);
    ASSERT_NE(Placed("MOTOOL")->data1->colli, nullptr);
    EXPECT_EQ(Placed("MOTOOL")->data1->colli->shapeCount, 1);
    EXPECT_NE(Placed("RAILOBJCL")->data1->colli, nullptr);
    s16 before[4];
    for (int k = 0; k < 4; k++)
        before[k] = Placed(moving[k])->data1->timer;
    Frame();
    EXPECT_EQ((s16)(Placed("MOTOOL")->data1->timer - before[0]), 1820); // 10 degrees a frame
    EXPECT_EQ((s16)(Placed("RAILOBJBR")->data1->timer - before[1]), 1820);
    EXPECT_EQ((s16)(Placed("RAILOBJCL")->data1->timer - before[2]), 768);
    EXPECT_NE(Placed("MOVENT")->data1->timer, before[3]);
    TimeStopMask = 1;
    for (int k = 0; k < 4; k++)
        before[k] = Placed(moving[k])->data1->timer;
    Until(3, [] { return false; });
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(Placed(moving[k])->data1->timer, before[k]) << moving[k];
    TimeStopMask = 0;

    // On the deck: the player stands on its top (30 above the ground) and is near it.
    PlayerSetPosition(0, 200.0f, 15.0f, 0.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    Until(30, [] { return false; });
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 10.0f, 0.5f);
    EXPECT_NE(Placed("MOASIBA")->data1->status & RAILPIECE_NEAR, 0);
    Leave();
}

// Each rail piece and lamp, made through its own create routine, draws its parts only with its
// own texture list: where the data module lacks it, nothing of the piece is drawn (with another
// list current, the piece and its moving parts were drawn with that one).
TEST(Stage6Draws, EachRailPieceDrawsOnlyWithItsOwnTextureList) {
    const struct Case {
        const char* name;
        TaskRoutine create;
        const char* list;
    } cases[] = {
        {"RAILOBJA", RailObjACreate, "texlist_stg06_railobja"},
        {"MOASIBA", MoAsibaCreate, "texlist_stg06_moasiba"},
        {"MOTOOL", MoToolCreate, "texlist_stg06_motool"},
        {"RAILOBJBL", RailObjBLCreate, "texlist_stg06_railobjbl"},
        {"RAILOBJBR", RailObjBRCreate, "texlist_stg06_railobjbr"},
        {"MOVENT", MoVentCreate, "texlist_stg06_movent"},
        {"RAILOBJCL", RailLampLCreate, "texlist_stg06_railobjcl"},
        {"RAILOBJCR", RailLampRCreate, "texlist_stg06_railobjcr"},
    };
    for (const Case& c : cases) {
        const ListDraws draws = CreatedObjectDrawsWithAndWithoutList(c.list, TASK_DATA1 | TASK_WORK56, c.create, c.name);
        EXPECT_GT(draws.whole, 0u) << c.name;
        EXPECT_EQ(draws.lacking, 0u) << c.name << " lacking";
    }
}

// Swarms: rotation x 0 gives one member, 9 gives ten; members never fly faster than 3, are never
// left within 70 of their target, and hang still during a time stop. A swarm whose extents are
// no number or infinite keeps its members at places (its targets at its centre in those axes).
TEST_F(Stage6, SwarmMembersKeepTheirLimitsAndHangStillInATimeStop) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    Play({{0, {0, 0, 0}, {100.0f, 30.0f, 100.0f}, {100.0f, 40.0f, 100.0f}, "KAZANI"},
          {0, {9, 0, 0}, {-100.0f, 30.0f, 100.0f}, {100.0f, 40.0f, 100.0f}, "KAZANI"},
          {0, {4, 0, 0}, {0.0f, 30.0f, 150.0f}, {nan, inf, 100.0f}, "KAZANI"}});
    Task* one = nullptr;
    Task* ten = nullptr;
    Task* damaged = nullptr;
    ASSERT_GE(Until(10,
                    [&] {
                        one = ten = damaged = nullptr;
                        for (s32 i = 0; i < SetStatusCount; i++) {
                            Task* t = SetStatusTask(i);
                            if (t && t->exec == SwarmExec)
                                (t->data1->pos.x > 0 ? one : t->data1->pos.x < 0 ? ten : damaged) = t;
                        }
                        return one && ten && damaged;
                    }),
              0);
    EXPECT_EQ(SwarmWorkOf(one)->count, 1);
    EXPECT_EQ(SwarmWorkOf(ten)->count, 10);
    std::vector<KZS_VECTOR> targets(10);
    for (int f = 0; f < 200; f++) {
        const SwarmWork* w = SwarmWorkOf(ten);
        for (s32 i = 0; i < w->count; i++)
            targets[i] = w->members[i].target;
        Frame();
        for (s32 i = 0; i < w->count; i++) {
            const SwarmMember& m = w->members[i];
            ASSERT_LE(std::sqrt(m.vel.x * m.vel.x + m.vel.y * m.vel.y + m.vel.z * m.vel.z), 3.0f + 1e-4f);
            // Within 70 of the old target: a new one was taken at once.
            const KZS_VECTOR& t = targets[i];
            const f32 dx = t.x - m.pos.x, dy = t.y - m.pos.y, dz = t.z - m.pos.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 70.0f - 1e-3f) {
                ASSERT_FALSE(m.target.x == t.x && m.target.y == t.y && m.target.z == t.z) << f << " " << i;
            }
        }
    }
    for (s32 i = 0; i < SwarmWorkOf(damaged)->count; i++) {
        const SwarmMember& m = SwarmWorkOf(damaged)->members[i];
        EXPECT_EQ(m.target.x, 0.0f) << i;
        EXPECT_EQ(m.target.y, 0.0f) << i;
        EXPECT_TRUE(std::isfinite(m.pos.x) && std::isfinite(m.pos.y) && std::isfinite(m.pos.z)) << i;
    }
    TimeStopMask = 1;
    const KZS_VECTOR at = SwarmWorkOf(ten)->members[3].pos;
    Until(5, [] { return false; });
    EXPECT_EQ(SwarmWorkOf(ten)->members[3].pos.x, at.x);
    EXPECT_EQ(SwarmWorkOf(ten)->members[3].pos.y, at.y);
    TimeStopMask = 0;
    Leave();
}

// The fire statue: fireballs live at most 20 frames; a hit on the head silences it for 300
// frames; a time stop freezes the statue and its fireballs.
TEST_F(Stage6, FireStatueFiresIsSilencedByAHitAndFreezesInATimeStop) {
    Play({{0, {0, 0x4000, 0}, {0.0f, -20.0f, 80.0f}, {0, 0, 0}, "FIRZIZ"}});
    Task* statue = nullptr;
    ASSERT_GE(Until(5, [&] { return (statue = Placed("FIRZIZ")) != nullptr; }), 0);
    ASSERT_EQ(statue->exec, static_cast<TaskRoutine>(StatueExec));
    Task* ball = nullptr;
    ASSERT_GE(Until(120, [&] { return (ball = TaskFindByName("JizooFireExec")) != nullptr; }), 0);
    EXPECT_EQ(ball->exec, static_cast<TaskRoutine>(FireballExec));
    // Every fireball is gone within 20 frames of its birth: at most 20 alive while one leaves a frame.
    s32 most = 0;
    for (int i = 0; i < 40; i++) {
        Frame();
        most = std::max(most, TaskCountByName("JizooFireExec"));
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 20);

    // A hit on the head: quiet for 300 frames (the fireballs in the air die within 20).
    statue->data1->status |= 4;
    Frame();
    EXPECT_EQ(statue->data1->action, 2);
    EXPECT_EQ(StatueWorkOf(statue)->hold, 300);
    Until(25, [] { return false; });
    for (int i = 0; i < 250; i++) {
        Frame();
        ASSERT_EQ(TaskCountByName("JizooFireExec"), 0) << i;
    }

    // A time stop: nothing of the statue changes.
    const StatueWork before = *StatueWorkOf(statue);
    const s16 timer = statue->data1->timer;
    TimeStopMask = 1;
    Until(10, [] { return false; });
    EXPECT_EQ(StatueWorkOf(statue)->hold, before.hold);
    EXPECT_EQ(statue->data1->timer, timer);
    TimeStopMask = 0;
    Leave();
}

// A phase parameter far below -120 (or far above 32647) gave a phase that never ran out: the
// statue fired without end. It now rests after the shortest phase and fires again.
// A speed parameter that is not a number is read as the SET floats are (as stage 5's statue
// reads it): the fireballs fly at the speed of a 0, not at NaN.
TEST_F(Stage6, FireStatueWithASpeedThatIsNotANumberBreathesFireAtTheSpeedOfZero) {
    Play({{0, {0, 0x4000, 0}, {0.0f, -20.0f, 80.0f}, {std::numeric_limits<f32>::quiet_NaN(), 0.0f, 0.0f}, "FIRZIZ"}});
    Task* statue = nullptr;
    ASSERT_GE(Until(5, [&] { return (statue = Placed("FIRZIZ")) != nullptr; }), 0);
    Task* ball = nullptr;
    ASSERT_GE(Until(120, [&] { return (ball = TaskFindByName("JizooFireExec")) != nullptr; }), 0);
    ASSERT_NE(ball->data1, nullptr);
    EXPECT_TRUE(std::isfinite(ball->data1->pos.x) && std::isfinite(ball->data1->pos.z));
    Frame();
    if ((ball = TaskFindByName("JizooFireExec")) != nullptr) {
        EXPECT_TRUE(std::isfinite(ball->data1->pos.x) && std::isfinite(ball->data1->pos.z));
    }
    Leave();
}

TEST_F(Stage6, FireStatueWithAFarOffPhaseStillRestsAndFiresAgain) {
    Play({{0, {0, 0x4000, 0}, {0.0f, -20.0f, 80.0f}, {0.0f, -1000.0f, 0.0f}, "FIRZIZ"}});
    Task* statue = nullptr;
    ASSERT_GE(Until(5, [&] { return (statue = Placed("FIRZIZ")) != nullptr; }), 0);
    // Each cycle: the jaw opens (44 frames) and the phase ends; the jaw closes (35 frames) and
    // the rest ends. Over 300 frames the statue goes to rest at least twice.
    s32 rests = 0;
    u8 last = statue->data1->action;
    for (int i = 0; i < 300; i++) {
        Frame();
        if (statue->data1->action == 2 && last == 1) rests++;
        last = statue->data1->action;
    }
    EXPECT_GE(rests, 2);
    Leave();
}

} // namespace
