// The player rules on synthetic land with the test character run through the task levels and the
// collision pass: requests and queries, the damage test, the shared standing, running, teetering
// and ledge rules, the fall-out watcher, pits and two-player respawns, and the item effects.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/audio_headless.h"
#include "platform/input.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_item.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/player_hooks.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

int g_hookCalls = 0;
s16 g_hookMotion = -1; // the motion request the damage step had set when it called the hook
void CountHook(s32 player) {
    g_hookCalls++;
    g_hookMotion = PlayerWorkTbl[player]->motion.request;
}

// A sphere that touches player bodies with a tag; it attacks when attack is set.
Task* Attacker(KZS_VECTOR pos, u8 tag, f32 radius) {
    Task* t = TaskSpawn(
        TASK_DATA1, 2, [](Task* task) { ColliEnlist(task); }, "Attacker");
    t->data1->pos = pos;
    ColliShape s{};
    s.form = COLLI_FORM_SPHERE;
    s.tag = tag;
    s.state = 0x20 | 3;
    s.centre = {0.0f, 5.0f, 0.0f};
    s.a = radius;
    ColliAttach(t, &s, 1, 3);
    return t;
}

class PlayerRules : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        LandGravityReset();
        ground = MakeObject(FlatGround(groundM, 4000.0f), {0, 0, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 5700.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        d = PlayerData1Tbl[0];
        pw = PlayerWorkTbl[0];
        d->status = PLST_GROUND;
        LandPolyCacheUpdate();
        pads.input.SetPadConnected(0, true);
        ASSERT_TRUE(pads.Start());
        PadInputOn = 1;
        PlayerPadOn[0] = 1;
        VibrationOn = 1;
        TwoPlayerMode = 0;
        StageCleared = 0;
        g_hookCalls = 0;
        PlayerDamageHook = CountHook;
    }
    void TearDown() override {
        PlayerDamageHook = nullptr;
        PadInputOn = 0;
        PlayerPadOn[0] = 0;
        TwoPlayerMode = 0;
        StageEndCode = 0;
        LandTestBase::TearDown();
        PlayerTablesFree();
    }
    void Frame() {
        pads.Step();
        for (s32 level = 0; level <= 5; level++)
            TaskRunLevel(level);
        ColliFrameRun();
        LandPolyCacheUpdate();
    }
    int MissTasks() {
        int n = 0;
        if (FallKillTask && FallKillTask->child) {
            Task* c = FallKillTask->child;
            do {
                n += c->exec == GamePlayerMissed;
                c = c->next;
            } while (c != FallKillTask->child);
        }
        return n;
    }
    TestColliModel groundM;
    KZS_OBJECT ground{};
    std::vector<LandEntry> entries;
    LandTable table{};
    ScriptedPads pads;
    TaskData1* d = nullptr;
    PlayerWork* pw = nullptr;
};

// ---- Requests and queries ----

TEST_F(PlayerRules, ARequestPostedBetweenTwoExecsIsSeenByOneExec) {
    Frame();
    PlayerRequest(0, PLREQ_PIT, 0);
    EXPECT_EQ(d->index, PLREQ_PIT);
    EXPECT_TRUE(d->status & PLST_REQUEST);
    Frame();
    EXPECT_EQ(d->action, PLACT_PIT);
    EXPECT_FALSE(d->status & PLST_REQUEST);
    EXPECT_EQ(d->index, 0);
    d->action = PLACT_STAND;
    Frame();
    EXPECT_EQ(d->action, PLACT_STAND);
}

TEST_F(PlayerRules, LaunchesAreDroppedWhileAStopIsPending) {
    const KZS_VECTOR speed = {3.0f, 2.0f, 0.0f};
    const KZS_ANGLE angles[3] = {0, 0x1000, 0};
    const KZS_VECTOR dir = {1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        void (*launch)(const KZS_VECTOR*, const KZS_ANGLE*, const KZS_VECTOR*);
        bool refused;
    } cases[] = {
        {"local",
         [](const KZS_VECTOR* s, const KZS_ANGLE* a, const KZS_VECTOR*) { PlayerLaunchLocal(0, s, a, 20); },
         true},
        {"velocity",
         [](const KZS_VECTOR*, const KZS_ANGLE*, const KZS_VECTOR*) {
             PlayerRequestWithVelocity(0, 1, 2, 3);
         },
         true},
        {"spring",
         [](const KZS_VECTOR*, const KZS_ANGLE* a, const KZS_VECTOR*) { PlayerSpringLaunch(0, a, 5.0f, 20); },
         true},
        {"toward",
         [](const KZS_VECTOR*, const KZS_ANGLE*, const KZS_VECTOR* v) { PlayerLaunchToward(0, v, 4.0f); },
         true},
        {"push",
         [](const KZS_VECTOR*, const KZS_ANGLE*, const KZS_VECTOR*) { PlayerRequestWithPush(0, 1, 0, 0); },
         true},
        {"local30",
         [](const KZS_VECTOR* s, const KZS_ANGLE* a, const KZS_VECTOR*) { PlayerLaunchLocal30(0, s, a); },
         false},
        {"knock back",
         [](const KZS_VECTOR*, const KZS_ANGLE*, const KZS_VECTOR*) { PlayerKnockBack(0, 1, 0, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRequest(0, PLREQ_STOP, 0);
        pw->spd = {0.0f, 0.0f, 0.0f};
        pw->noCtrl = 0;
        d->ang[1] = 0;
        PlayerMove(PlayerWork64Tbl[0])->velocity = {0.0f, 0.0f, 0.0f};
        PlayerMove(PlayerWork64Tbl[0])->push = {0.0f, 0.0f, 0.0f};
        c.launch(&speed, angles, &dir);
        if (c.refused) {
            EXPECT_EQ(d->index, PLREQ_STOP);
            EXPECT_EQ(pw->spd.x, 0.0f);
            EXPECT_EQ(pw->noCtrl, 0);
            EXPECT_EQ(d->ang[1], 0);
            EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->push.x, 0.0f);
        } else {
            EXPECT_NE(d->index, PLREQ_STOP);
        }
    }
}

TEST_F(PlayerRules, AStopStandsThePlayerAndResetsItsMotion) {
    d->action = PLACT_FALL;
    pw->actCount = 40;
    pw->motion.request = PLMOTION_FALL;
    pw->status = PLWS_NBARRIER | PLWS_INVINCIBLE;
    PlayerRespawnReset(0);
    EXPECT_EQ(d->index, PLREQ_STOP);
    Frame();
    EXPECT_EQ(d->action, PLACT_STAND);
    EXPECT_EQ(pw->motion.request, PLMOTION_STAND);
    EXPECT_LE(pw->actCount, 1);
    EXPECT_EQ(pw->status & (PLWS_NBARRIER | PLWS_INVINCIBLE), 0);
}

TEST_F(PlayerRules, SphereAndNearestQueries) {
    // A point 5 away from the centre of the body shape.
    KZS_VECTOR body;
    ColliShapeWorldCenter(d, &d->colli->shapes[0], &body);
    const KZS_VECTOR c = {body.x + 3.0f, body.y, body.z + 4.0f};
    EXPECT_EQ(PlayerInSphere(&c, 5.0f), 0);
    EXPECT_EQ(PlayerInSphere(&c, 5.01f), 1);
    EXPECT_EQ(NearestPlayer(&c), 0);
    TaskReleaseAll();
    EXPECT_EQ(PlayerInSphere(&c, 100.0f), 0);
    EXPECT_EQ(NearestPlayer(&c), 0);
}

TEST_F(PlayerRules, FaceVectorGivesFiniteAnglesForDegenerateVectors) {
    struct Case {
        KZS_VECTOR v;
        KZS_ANGLE x, y, z;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, 0, 0},      // all zero: every ratio's denominator is 0
        {{0.0f, 5.0f, 0.0f}, 0, 0, 0x4000}, // straight up: no sideways part, asin(1) for z
        {{3.0f, 0.0f, 0.0f}, 0, 0, 0},      // flat along x: dz 0
        {{-3.0f, 0.0f, 0.0f}, 0, 0x8000, 0},
    };
    for (const Case& c : cases) {
        PlayerFaceVector(0, c.v.x, c.v.y, c.v.z);
        EXPECT_EQ(d->ang[0], c.x) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(d->ang[1], c.y);
        EXPECT_EQ(d->ang[2], c.z);
        EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->target[1], c.y);
    }
    // A flat vector with |dz| > |dx|: finite, heading toward +z.
    PlayerFaceVector(0, 1.0f, 0.0f, 5.0f);
    EXPECT_NEAR(d->ang[1], 14325, 1); // atan2(5, 1) = 1.3734 rad
    EXPECT_GE(d->ang[0], -0x4000);
    EXPECT_LE(d->ang[0], 0x4000);
}

TEST_F(PlayerRules, EventTakeOverUsesTheFirstEmptySlot) {
    ASSERT_NE(TestCharacterCreate(2, 4, 4), nullptr);
    PlayerEventParts parts{};
    PlayerWork* w = PlayerEventTakeOver(1, &parts);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlayerWorkTbl[1], w);
    EXPECT_EQ(PlayerWorkTbl[2]->baseChar, 4);
    EXPECT_EQ(w->baseChar, 1);
    EXPECT_TRUE(w->status & PLWS_EVENT);
    EXPECT_EQ(PlayerData1Tbl[1]->action, 54);
    EXPECT_EQ(w->parts, &parts);
    // An existing player of the base is taken as it is.
    EXPECT_EQ(PlayerEventTakeOver(4, &parts), PlayerWorkTbl[2]);
    EXPECT_FALSE(PlayerWorkTbl[2]->status & PLWS_EVENT);
    // No base above 7, and nothing without a free slot.
    EXPECT_EQ(PlayerEventTakeOver(9, &parts), nullptr);
    for (s32 i = 3; i < PLAYER_MAX; i++)
        ASSERT_NE(TestCharacterCreate(i, 0, 0), nullptr);
    EXPECT_EQ(PlayerEventTakeOver(5, &parts), nullptr);
    PlayerEventRelease(1);
    EXPECT_EQ(w->parts, nullptr);
    EXPECT_EQ(PlayerTaskTbl[1]->exec, TaskRelease);
}

// A suspended player 0 that goes takes its suspension with it: the next player 0 is suspended
// and resumed with its own routines, never with those saved from the one before.
TEST_F(PlayerRules, ASuspensionGoesWithItsPlayer) {
    PlayerTaskSuspend();
    EXPECT_EQ(PlayerTaskTbl[0]->exec, nullptr);
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_EQ(PlayerTaskTbl[0], nullptr);
    Task* next = TestCharacterCreate(0, 0, 0);
    ASSERT_NE(next, nullptr);
    const TaskRoutine exec = next->exec, disp = next->disp;
    next->exec = next->disp = [](Task*) {}; // routines of a body of another kind
    const TaskRoutine own = next->exec;
    PlayerTaskSuspend();
    EXPECT_EQ(next->exec, nullptr);
    PlayerTaskResume();
    EXPECT_EQ(next->exec, own);
    next->exec = exec;
    next->disp = disp;
}

TEST_F(PlayerRules, HitClassificationByActionAndUpgrade) {
    // An object whose last hitter was the player's body.
    Task* obj = Attacker({100.0f, 0.0f, 0.0f}, 0, 2.0f);
    obj->data1->colli->lastOther = d->colli;
    struct Case {
        s8 base;
        u8 action;
        u16 status;
        s32 attack;
    } cases[] = {
        {PLBASE_HERO, 60, 0, 1},   {PLBASE_RIVAL, 68, 0, 1},   {PLBASE_HERO, 69, 0, 0},
        {PLBASE_HUNTER, 71, 0, 1}, {PLBASE_HEROINE, 77, 0, 0}, {PLBASE_FOX, 0, PLWS_INVINCIBLE, 1},
        {PLBASE_FOX, 64, 0, 0},
    };
    for (const Case& c : cases) {
        pw->baseChar = c.base;
        d->action = c.action;
        pw->status = c.status;
        EXPECT_EQ(PlayerHitByAttackMove(obj), c.attack) << (int)c.base << " " << (int)c.action;
    }
    obj->data1->colli->lastOther = nullptr;
    EXPECT_EQ(PlayerHitByAttackMove(obj), 0);
    // The object-breaking upgrade by base character; the fox never has one.
    const struct {
        s8 base;
        u32 bit;
    } upgrades[] = {{PLBASE_HERO, 0x8},
                    {PLBASE_RIVAL, 0x40000},
                    {PLBASE_HUNTER, 0x1000},
                    {PLBASE_VILLAIN_WALKER, 0x200000}};
    for (const auto& u : upgrades) {
        pw->baseChar = u.base;
        pw->upgrades = ~u.bit;
        EXPECT_EQ(PlayerHasPowerUpgrade(PlayerTaskTbl[0]), 0) << (int)u.base;
        pw->upgrades = u.bit;
        EXPECT_EQ(PlayerHasPowerUpgrade(PlayerTaskTbl[0]), 1) << (int)u.base;
    }
    pw->baseChar = PLBASE_FOX;
    pw->upgrades = ~0u;
    EXPECT_EQ(PlayerHasPowerUpgrade(PlayerTaskTbl[0]), 0);
    EXPECT_EQ(TaskPlayerBaseChar(PlayerTaskTbl[0]), PLBASE_FOX);
    EXPECT_EQ(TaskPlayerBaseChar(obj), -1);
}

TEST_F(PlayerRules, MissingPlayersAndBadIndicesAreLeftAlone) {
    for (s32 i : {-1, 3, 8, 200}) {
        PlayerRequest(i, PLREQ_PIT, 0);
        PlayerSetPosition(i, 1, 2, 3);
        PlayerSetVelocity(i, 1, 2, 3);
        PlayerSetSpeed(i, 1, 2, 3);
        PlayerSetAngles(i, 1, 2, 3);
        PlayerFaceVector(i, 1, 2, 3);
        PlayerKnockBack(i, 1, 2, 3);
        PlayerMiss(i);
        PlayerMissStart(i);
        PlayerRespawnReset(i);
        PlayerSpeedUpGive(i == 3 ? 3 : -5); // an unknown player counts as player 0
        EXPECT_EQ(PlayerCharGet(i), -1);
        EXPECT_EQ(PlayerStandsOn(i, nullptr), 0);
    }
    EXPECT_EQ(d->index, 0);
    EXPECT_EQ(PlayerCount(), 1);
}

TEST_F(PlayerRules, ARiderIsLostWhenItsPlayerIsGoneOrHasMissed) {
    struct Case {
        const char* what;
        s32 index;
        u16 status;
        bool lost;
    };
    const Case cases[] = {
        {"standing", 0, 0, false},
        {"with a barrier", 0, PLWS_NBARRIER, false},
        {"missed", 0, PLWS_MISSED, true},
        {"no such player", 1, 0, true},
        {"no rider", 0xFF, 0, true},
        {"below the range", -1, 0, true},
        {"past the range", PLAYER_MAX, 0, true},
    };
    for (const Case& c : cases) {
        pw->status = c.status;
        EXPECT_EQ(PlayerRiderLost(c.index), c.lost) << c.what;
    }
    // Only hurt, it is still held.
    pw->status = 0;
    d->action = PLACT_HURT;
    EXPECT_FALSE(PlayerRiderLost(0));
    // The respawn's reset takes the mark away: the player is nobody's lost rider any more.
    pw->status = PLWS_MISSED;
    TwoPlayerMode = 1;
    PlayerRespawnReset(0);
    EXPECT_FALSE(PlayerRiderLost(0));
}

// ---- Damage ----

TEST_F(PlayerRules, DamageOutcomes) {
    struct Case {
        const char* name;
        u8 action;
        u16 barrier;
        s32 result;
        u8 actionAfter;
        s16 timer;
        int hookCalls;
    } cases[] = {
        {"barrier", PLACT_RUN, PLWS_NBARRIER, 1, PLACT_HURT, 120, 0},
        {"thunder barrier", PLACT_RUN, PLWS_TBARRIER, 1, PLACT_HURT, 120, 0},
        {"drowned", PLACT_DROWNED, 0, 0, PLACT_DROWNED, 0, 0},
        {"pit", PLACT_PIT, 0, 0, PLACT_PIT, 0, 0},
        {"knocked out", PLACT_KNOCKED_OUT, 0, 0, PLACT_KNOCKED_OUT, 0, 0},
        {"plain", PLACT_RUN, 0, 1, PLACT_HURT, 120, 1},
    };
    Frame(); // the pads are read: player 0 has a port
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_hookCalls = 0;
        d->action = c.action;
        d->timer = 0;
        d->status = PLST_GROUND | PLST_HIT;
        pw->status = c.barrier;
        pw->spd = {2.0f, 0.0f, 0.0f};
        if (VibTasks[0]) TaskRelease(VibTasks[0]);
        EXPECT_EQ(PlayerDamageCheck(d, pw), c.result);
        EXPECT_EQ(d->action, c.actionAfter);
        EXPECT_EQ(d->timer, c.timer);
        EXPECT_EQ(g_hookCalls, c.hookCalls);
        EXPECT_EQ(pw->status & (PLWS_NBARRIER | PLWS_TBARRIER), 0);
        EXPECT_EQ(VibTasks[0] != nullptr, c.timer != 0);
        if (c.actionAfter == PLACT_HURT) {
            EXPECT_EQ(pw->motion.request, PLMOTION_HURT);
            EXPECT_FLOAT_EQ(pw->spd.x, -pw->phys.jogSpeed);
            EXPECT_FLOAT_EQ(pw->spd.y, pw->phys.jumpSpeed);
        }
    }
}

// A stream kit whose streams all play, recording the ones stopped.
class PlayingStreams : public plat::HeadlessStreamKit {
  public:
    void Stop(plat::StreamHandle handle) override { stopped.insert(handle); }
    plat::StreamState State(plat::StreamHandle handle) override {
        return stopped.count(handle) ? plat::StreamState::Stopped : plat::StreamState::Playing;
    }
    std::set<plat::StreamHandle> stopped;
};

// A battle player's hurt voice talks over the rest: a channel playing a voice of class 3 gives
// way, one of class 2 goes on; an ordinary player's hurt leaves the talk alone.
TEST_F(PlayerRules, ABattlePlayersHurtVoiceTalksOverTheRest) {
    Frame();
    MusicState music{};
    MusicStatePtr = &music;
    VoiceOn = 1;
    PlayingStreams kit;
    plat::StreamKitSet(&kit);
    const s16 stageWas = StageNumber;
    StageNumber = 19;
    for (const u8 kind : {3, 0}) {
        SCOPED_TRACE(kind);
        kit.stopped.clear();
        const s8 classes[2] = {3, 2};
        for (int k = 0; k < 2; k++) {
            music.voice[k].handle = (plat::StreamHandle)(0x70 + k);
            music.voice[k].lastStatus = 3; // playing
            music.voice[k].cls = classes[k];
            music.voice[k].clip = -1;
        }
        d->kind = kind;
        d->action = PLACT_RUN;
        d->status = PLST_GROUND | PLST_HIT;
        pw->status = 0;
        pw->life = 5.0f;
        EXPECT_EQ(PlayerDamageCheck(d, pw), 1);
        if (kind == 3) {
            EXPECT_EQ(kit.stopped, std::set<plat::StreamHandle>{(plat::StreamHandle)0x70});
            EXPECT_EQ(music.voice[0].clip, 2237); // life 4, above 2
            EXPECT_EQ(music.voice[0].cls, 3);
        } else {
            EXPECT_TRUE(kit.stopped.empty());
            EXPECT_EQ(music.voice[0].clip, -1);
        }
        EXPECT_EQ(music.voice[1].clip, -1);
    }
    plat::StreamKitSet(nullptr);
    StageNumber = stageWas;
    d->kind = 0;
    VoiceOn = 0;
    MusicStatePtr = nullptr;
}

TEST_F(PlayerRules, PoseRequestsAndThePendingKnockOut) {
    struct Case {
        u8 action;
        s32 arg;
        u8 twoPlayer;
        u8 after;
    } cases[] = {
        {PLACT_DROWNED, 54, 0, PLACT_POSE},
        {PLACT_KNOCKED_OUT, 85, 0, PLACT_KNOCKED_OUT}, // 85 only in two-player play
        {PLACT_KNOCKED_OUT, 85, 1, PLACT_POSE},
        {PLACT_RUN, 54, 0, PLACT_RUN},
        {PLACT_DROWNED, 12, 0, PLACT_DROWNED},
    };
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        d->action = c.action;
        d->timer = 50;
        pw->spd = {1.0f, 0.0f, 0.0f};
        pw->motion.request = 0;
        PlayerRequest(0, PLREQ_POSE, c.arg);
        PlayerPreExec(PlayerTaskTbl[0], d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ(d->action, c.after) << (int)c.action << " " << c.arg;
        if (c.after == PLACT_POSE) {
            EXPECT_EQ(pw->motion.request, c.arg);
            EXPECT_EQ(pw->spd.x, 0.0f);
            EXPECT_EQ(d->timer, 0);
        }
    }
    TwoPlayerMode = 0;
    // A hit while the miss request is pending knocks the player out.
    d->action = PLACT_RUN;
    d->status = PLST_GROUND | PLST_HIT;
    PlayerRequest(0, PLREQ_MISSED, 0);
    EXPECT_EQ(PlayerDamageCheck(d, pw), 1);
    EXPECT_EQ(d->action, PLACT_KNOCKED_OUT);
    EXPECT_EQ(pw->motion.request, PLMOTION_KNOCKED_OUT);
}

TEST_F(PlayerRules, AnAttackKnocksThePlayerAway) {
    Attacker({10.0f, 0.0f, 0.0f}, 7, 8.0f);
    Frame(); // the pass records the hit
    Frame(); // the damage test reads it
    EXPECT_EQ(d->action, PLACT_KNOCKED_AWAY);
    EXPECT_EQ(g_hookMotion, PLMOTION_KNOCKED_AWAY);
    EXPECT_EQ(pw->noCtrl, 59); // 60, counted once by the frame start
    EXPECT_NEAR(PlayerMove(PlayerWork64Tbl[0])->velocity.x, -8.0f, 0.5f);
    EXPECT_EQ(g_hookCalls, 1);
}

TEST_F(PlayerRules, AWalkerHitByAHeavyShotBetweenTwoId14Walkers) {
    TaskReleaseAll();
    PlayerTablesReset();
    ASSERT_NE(TestCharacterCreate(0, 14, PLBASE_VILLAIN_WALKER), nullptr);
    ASSERT_NE(TestCharacterCreate(1, 14, PLBASE_VILLAIN_WALKER), nullptr);
    PlayerData1Tbl[1]->pos = {500.0f, 0.0f, 0.0f};
    pw = PlayerWorkTbl[0];
    d = PlayerData1Tbl[0];
    pw->life = 10.0f;
    Attacker({10.0f, 0.0f, 0.0f}, 8, 12.0f);
    Frame();
    Frame();
    EXPECT_NEAR(pw->life, 10.0f - 5.88f * 0.7f, 1e-4f); // 4.116
}

TEST_F(PlayerRules, AWalkerHitFromAnEnemyListLosesOnlyAnEnemyRecordsDamageValue) {
    // The hitter on the enemies' list 3 with: the record enemies make (its walker damage 2.5);
    // a plain 64-byte record, as a boss keeps (shorter than an enemy record: never read); none.
    enum Record { ENEMY, PLAIN, NONE };
    struct Case {
        Record record;
        f32 lost;
    } const cases[] = {{ENEMY, 2.5f}, {PLAIN, 3.0f}, {NONE, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.record));
        TaskReleaseAll();
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 6, PLBASE_FOX_WALKER), nullptr);
        pw = PlayerWorkTbl[0];
        d = PlayerData1Tbl[0];
        pw->life = 10.0f;
        Task* hitter = Attacker({10.0f, 0.0f, 0.0f}, 0, 12.0f);
        if (c.record == ENEMY) {
            EnemyWork* work = EnemyWorkNew(hitter);
            ASSERT_NE(work, nullptr);
            work->walkerDamage = 2.5f;
        } else if (c.record == PLAIN) {
            hitter->work64 = TaskWork64New();
            ASSERT_NE(hitter->work64, nullptr);
        }
        Frame();
        Frame();
        EXPECT_NEAR(pw->life, 10.0f - c.lost, 1e-5f);
    }
}

// ---- Standing, running, teetering, ledges ----

TEST_F(PlayerRules, AnIdleMotionAfter901StillFrames) {
    ScriptedRandom random({0});
    pw->motion.request = 0;
    pw->actCount = 0;
    for (int n = 0; n < 901; n++)
        PlayerStandMotion(d, pw);
    EXPECT_EQ(pw->motion.request, 0);
    EXPECT_EQ(pw->actCount, 901);
    PlayerStandMotion(d, pw);
    EXPECT_EQ(pw->motion.request, 88); // the hero's first idle motion
    EXPECT_LE(pw->actCount, 1);
    // Request 1 returns to 0 after 180 frames.
    pw->motion.request = 1;
    pw->actCount = 181;
    PlayerStandMotion(d, pw);
    EXPECT_EQ(pw->motion.request, 0);
}

TEST_F(PlayerRules, BothTreasureHuntersKeepTheirClimbAndDiveLanding) {
    // Base characters 4 and 5 are both treasure hunters: a wall climb (action 69) is not snapped
    // to the ground just below, and the dive's landing motion 116 stays while they stand.
    const struct {
        s32 base;
        bool hunter;
    } cases[] = {{PLBASE_HUNTER, true}, {PLBASE_HEROINE, true}, {PLBASE_HERO, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        pw->baseChar = c.base;
        pw->up = {0.0f, 1.0f, 0.0f};
        d->status = 0;
        d->action = 69;
        d->pos = {0.0f, 0.05f, 0.0f};
        pw->probe.floorHeight = 0.0f;
        pw->probe.floorFlags = 0;
        pw->probe.floorAngleX = pw->probe.floorAngleZ = 0;
        PlayerPreExec(PlayerTaskTbl[0], d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ((d->status & PLST_GROUND) != 0, !c.hunter);
        EXPECT_EQ(d->pos.y, c.hunter ? 0.05f : 0.0f);

        d->status = PLST_GROUND;
        pw->motion.request = 116;
        pw->actCount = 0;
        PlayerStandMotion(d, pw);
        EXPECT_EQ(pw->motion.request, c.hunter ? 116 : 0);
    }
}

TEST_F(PlayerRules, TheRoundObjectIdleEndsInStandingAfterItsLongWait) {
    d->action = 41;
    pw->contact = nullptr;
    pw->motion.request = 70;
    pw->actCount = 0;
    for (int n = 0; n < 299; n++)
        PlayerObjectIdle(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(pw->motion.request, 70);
    PlayerObjectIdle(d, PlayerWork64Tbl[0], pw); // the 300th frame
    EXPECT_EQ(pw->motion.request, 71);
    EXPECT_EQ(pw->motion.next, 0);
    PlayerObjectIdle(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(pw->motion.request, 71);
    EXPECT_EQ(d->action, 41);
    pw->motion.request = 0; // motion 71 has run out into its follow-up
    PlayerObjectIdle(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(d->action, PLACT_STAND);
}

TEST_F(PlayerRules, RunMotionsByStrictSpeedThresholds) {
    const PlayerPhysics& p = pw->phys;
    const struct {
        f32 speed;
        s16 motion;
    } cases[] = {{p.walkSpeed, 6},        {p.jogSpeed, 7},  {p.jogSpeed + 0.01f, 8},
                 {p.runSpeed + 0.01f, 9}, {p.dashSpeed, 9}, {p.dashSpeed + 0.01f, 10}};
    for (const auto& c : cases) {
        pw->motion.request = 0;
        pw->spd.x = c.speed;
        pw->wheelSpin = 0.0f;
        PlayerRunMotionSelect(d, pw);
        EXPECT_EQ(pw->motion.request, c.motion) << c.speed;
    }
}

TEST_F(PlayerRules, LedgeWithinFourAboveTheHands) {
    d->status = 0;
    d->pos = {0.0f, 0.0f, 0.0f};
    pw->probe.floorHeight = -10.0f;
    const f32 hands = pw->phys.height - 3.0f;
    for (const auto& c :
         {std::pair<f32, s32>{hands + 4.0f, 1}, {hands + 4.01f, 0}, {hands, 1}, {hands - 0.01f, 0}}) {
        pw->probeAbove = {0, 0, 0, c.first};
        EXPECT_EQ(PlayerLedgeFound(d, pw), c.second) << c.first;
    }
}

class PlayerTeeter : public PlayerRules, public ::testing::WithParamInterface<std::pair<f32, u8>> {};

TEST_P(PlayerTeeter, ADropAbove60Teeters) {
    // A ledge at x 100; below it a floor at the drop's depth.
    TaskReleaseAll();
    PlayerTablesReset();
    TestColliModel topM, lowM;
    topM.Quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, -100}, {100, 0, 100});
    lowM.Quad({100, 0, -100}, {100, 0, 100}, {300, 0, -100}, {300, 0, 100});
    KZS_OBJECT top = MakeObject(topM.Finish({0, 0, 0}, 150.0f), {0, 0, 0});
    KZS_OBJECT low = MakeObject(lowM.Finish({200, 0, 0}, 150.0f), {0, -GetParam().first, 0});
    std::vector<LandEntry> e = {MakeEntry(&top, {0, 0, 0}, 150.0f, 1),
                                MakeEntry(&low, {200, -GetParam().first, 0}, 150.0f, 1)};
    LandTable t = MakeTable(e, 0);
    Use(&t);
    ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
    d = PlayerData1Tbl[0];
    pw = PlayerWorkTbl[0];
    d->pos = {60.0f, 0.0f, 0.0f};
    d->status = PLST_GROUND;
    for (int n = 0; n < 4; n++)
        PlayerHistoryRecord(0);
    LandPolyCacheUpdate();
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    KZS_VECTOR twoBack{};
    int left = -1;
    for (int n = 0; n < 400 && left < 0; n++) {
        PlayerHistoryGet(0, &twoBack, nullptr, 2); // as the exec will read it
        Frame();
        if (d->action != TESTCHAR_RUN && d->action != TESTCHAR_STAND) left = n;
    }
    ASSERT_GE(left, 0);
    EXPECT_EQ(d->action, GetParam().second);
    if (GetParam().second == PLACT_TEETER) {
        EXPECT_EQ(pw->spd.x, 0.0f);
        EXPECT_FLOAT_EQ(d->pos.x, twoBack.x); // the position of 2 frames before that exec
        EXPECT_LT(d->pos.x, 100.0f + pw->phys.radius);
    }
}
INSTANTIATE_TEST_SUITE_P(Drops, PlayerTeeter,
                         ::testing::Values(std::pair<f32, u8>{50.0f, PLACT_FALL},
                                           std::pair<f32, u8>{61.0f, PLACT_TEETER}));

TEST_F(PlayerRules, UnderUpwardGravityTheSurfaceAboveDecidesTheTeeter) {
    // Driven by hand: a runner just off its ground (status cleared), its up against the gravity,
    // and the probe's results written as the ground probe leaves them. Under upward gravity the
    // player walks under a surface, so the drop is measured to the surface above it.
    const struct {
        f32 gravityY, floor, above;
        u8 action;
    } cases[] = {
        {-1.0f, -61.0f, LAND_NO_CEILING, PLACT_TEETER}, {-1.0f, -50.0f, LAND_NO_CEILING, PLACT_FALL},
        {1.0f, LAND_NO_FLOOR, 61.0f, PLACT_TEETER},     {1.0f, LAND_NO_FLOOR, 50.0f, PLACT_FALL},
        {1.0f, -61.0f, 50.0f, PLACT_FALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gravityY << " " << c.floor << " " << c.above);
        GravityDir = {0.0f, c.gravityY, 0.0f};
        pw->up = {0.0f, -c.gravityY, 0.0f};
        d->status = 0;
        d->action = PLACT_RUN;
        d->pos = {0.0f, 0.0f, 0.0f};
        pw->noCtrl = 0;
        pw->wallNormal = {0.0f, 0.0f, 0.0f};
        pw->surfaceFlagsPrev = 0;
        pw->spd.x = pw->phys.walkSpeed;
        pw->probe.floorHeight = c.floor;
        pw->probe.upperHeight = c.above;
        pw->probe.upperFlags = 0;
        EXPECT_EQ(PlayerCheckFall(d, pw), 1);
        EXPECT_EQ((int)d->action, (int)c.action);
    }
    LandGravityReset();
}

// ---- Fall-out, pits and respawns ----

class PlayerMissRules : public PlayerRules {
  protected:
    void SetUp() override {
        PlayerRules::SetUp();
        plane = MakeObject(FlatGround(planeM, 500.0f, 0.0f), {0, 0, 0});
    }
    void Watch(u32 flags) {
        zones[0] = {flags, &plane};
        zones[1] = {0, nullptr};
        ASSERT_EQ(KillPlayerFallingCreate(zones), 1);
    }
    TestColliModel planeM;
    KZS_OBJECT plane{};
    FallZone zones[2];
};

TEST_F(PlayerMissRules, ZoneKillsByItsBitsAndTheDistanceAbove) {
    struct Case {
        u32 flags;
        f32 y;
        bool dies;
    } cases[] = {
        {0x1, -30.0f, true},
        {0x1, -30.01f, false},
        {0x1, 10.0f, false},                    // plane below, no kill-any bit
        {0x1 | FALLZONE_KILL_ANY, 10.0f, true}, // any hit below
        {0x1 | FALLZONE_KILL_ABOVE, -500.0f, true},
        {0x2 | FALLZONE_KILL_ANY, -5.0f, false}, // the mask lacks character 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Watch(c.flags);
        d->pos = {0.0f, c.y, 0.0f};
        KillPlayerFallingDownStageP(FallKillTask);
        EXPECT_EQ(MissTasks(), c.dies ? 1 : 0) << c.flags;
        KillPlayerFallingDownStageP(FallKillTask); // a second pass while the miss runs
        EXPECT_EQ(MissTasks(), c.dies ? 1 : 0);
        TaskRelease(FallKillTask);
        EXPECT_EQ(FallKillTask, nullptr);
    }
}

TEST_F(PlayerMissRules, APitMissesOnTheTimersFrame122) {
    Watch(0x1 | FALLZONE_PIT);
    d->pos = {0.0f, -10.0f, 0.0f};
    KillPlayerFallingDownStageP(FallKillTask);
    EXPECT_EQ(d->index, PLREQ_PIT);
    ASSERT_NE(FallKillTask->child, nullptr);
    Task* timer = FallKillTask->child;
    d->action = PLACT_PIT;
    for (int n = 1; n <= 121; n++) {
        timer->exec(timer);
        ASSERT_FALSE(pw->status & PLWS_MISSED) << n;
    }
    EXPECT_EQ(StageEndCode, 0);
    timer->exec(timer);
    EXPECT_TRUE(pw->status & PLWS_MISSED);
    EXPECT_EQ(StageEndCode, 2);
}

TEST_F(PlayerMissRules, ATwoPlayerRespawnTakesTheRings) {
    TwoPlayerMode = 1;
    ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
    Rings[0] = 7;
    Watch(0x1);
    PlayerMissStart(0);
    ASSERT_EQ(MissTasks(), 1);
    Task* miss = FallKillTask->child;
    for (int n = 0; n < 122; n++)
        miss->exec(miss);
    EXPECT_EQ(Rings[0], 0);
    EXPECT_FALSE(pw->status & PLWS_MISSED); // the respawn clears it
    EXPECT_EQ(d->index, PLREQ_STOP);
    EXPECT_EQ(StageEndCode, 0);
}

// A restart puts the players back while a miss of the life before still counts (a two-player
// pause and restart within a miss's 122 frames): that miss ends with the restart, so it neither
// respawns the player in its new life nor takes the rings it gathers, and no sink lifts it.
TEST_F(PlayerMissRules, ARestartEndsTheMissesOfTheLifeBefore) {
    TwoPlayerMode = 1;
    ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
    PlayerWork* p2 = PlayerWorkTbl[1];
    Watch(0x2); // a zone for another character: the misses below are all started by hand
    for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(way);
        if (way == 0) PlayerMissStart(1);
        if (way == 1) PlayerMissSink(1);
        if (way == 2) {
            p2->life = 0.0f;
            PlayerMiss(1);
        }
        Frame();
        PlayersRestart();
        Frame();
        Rings[1] = 7;
        for (int n = 0; n < 130; n++)
            Frame();
        EXPECT_EQ(Rings[1], 7);
        EXPECT_FALSE(p2->status & PLWS_MISSED);
        EXPECT_EQ(MissTasks(), 0);
        for (Task* t = TaskLevelHeads[0]; t; t = t->next == TaskLevelHeads[0] ? nullptr : t->next)
            EXPECT_NE(t->exec, GamePlayerMissed);
    }
}

// On the stages that still watch a player who has missed (so that a pit holds the falling body),
// a player whose miss is already counting (hit without rings, its miss task on level 0) and who
// then falls through a kill or water zone gets no second miss: in two-player play a second one
// would put the respawned player back at the start once more. A pit still holds the body.
TEST_F(PlayerMissRules, AMissedPlayerOnAHoldingStageMissesOnce) {
    const s16 stageWas = StageNumber;
    StageNumber = 45;
    TwoPlayerMode = 1;
    ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
    for (const u32 kind : {0u, (u32)FALLZONE_WATER, (u32)FALLZONE_PIT}) {
        SCOPED_TRACE(kind);
        PlayerData1Tbl[1]->pos = {1000.0f, 0.0f, 0.0f}; // off the zone
        Watch(0x1 | kind);
        pw->life = 0.0f;
        d->pos = {1000.0f, 0.0f, 0.0f};
        PlayerMiss(0);
        ASSERT_TRUE(pw->status & PLWS_MISSED);
        for (int n = 0; n < 30; n++)
            Frame();
        d->pos = {0.0f, -10.0f, 0.0f}; // the body falls into the zone
        KillPlayerFallingDownStageP(FallKillTask);
        EXPECT_EQ(MissTasks(), 0);
        EXPECT_EQ(FallKillTask->child != nullptr, kind == FALLZONE_PIT); // the pit's hold
        for (int n = 0; n < 92; n++)
            Frame(); // the first miss respawns the player
        EXPECT_FALSE(pw->status & PLWS_MISSED);
        Rings[0] = 5;
        for (int n = 0; n < 130; n++) {
            d->pos = {1000.0f, 0.0f, 0.0f};
            Frame();
        }
        EXPECT_EQ(Rings[0], 5); // not respawned a second time
        EXPECT_FALSE(pw->status & PLWS_MISSED);
        TaskRelease(FallKillTask);
        Frame();
    }
    StageNumber = stageWas;
}

TEST_F(PlayerMissRules, CatchUpLevelByDistance) {
    TwoPlayerMode = 1;
    ASSERT_NE(TestCharacterCreate(1, 1, 1), nullptr);
    for (const auto& c : {std::pair<f32, int>{999.0f, 1}, {1000.0f, 2}, {1500.0f, 2}, {2500.0f, 3}}) {
        // Levels left from before the respawn: the award leaves exactly one set.
        SpecialAttackLevel[0][0] = SpecialAttackLevel[0][1] = SpecialAttackLevel[0][2] = 1;
        SpecialAttackTimer[0] = 0;
        PlayerData1Tbl[1]->pos = {c.first, 0.0f, 0.0f};
        d->pos = {0.0f, 0.0f, 0.0f};
        PlayerCatchUpAttack(0);
        for (int l = 1; l <= 3; l++)
            EXPECT_EQ(SpecialAttackLevel[0][l - 1], l == c.second ? 1 : 0) << c.first;
        EXPECT_EQ(SpecialAttackTimer[0], 60);
    }
}

// An entry marked to be drawn is a model of the stage: the watcher's display draws it where it
// stands, and it never kills a player standing inside it, whatever its other bits.
TEST_F(PlayerMissRules, ADrawnEntryIsDrawnAndNeverTested) {
    GpuFixture harness;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -50.0f, -50.0f, -50.0f, 50.0f, 50.0f, 50.0f, 0xFF4080C0u);
    ChunkShape shape = ChunkShapeBuild(quads);
    KZS_CHUNK_MODEL model{shape.vertexWords.data(), shape.polyWords.data(), {0.0f, 0.0f, 0.0f}, 0.0f};
    KZS_OBJECT box = MakeObject(&model, {0.0f, 0.0f, -300.0f});
    zones[0] = {FALLZONE_DRAW | 0x1 | FALLZONE_KILL_ANY | FALLZONE_KILL_ABOVE, &box};
    zones[1] = {0, nullptr};
    ASSERT_EQ(KillPlayerFallingCreate(zones), 1);
    d->pos = {0.0f, 0.0f, -300.0f};
    Frame();
    EXPECT_EQ(MissTasks(), 0);
    EXPECT_FALSE(pw->status & PLWS_MISSED);
    ASSERT_EQ(FallKillTask->disp, KillPlayerFallingDraw);
    for (const bool cleared : {false, true}) {
        StageCleared = cleared ? 1 : 0;
        kzInitMatrixStack();
        harness.gpu.draws.clear();
        FallKillTask->disp(FallKillTask);
        EXPECT_EQ(harness.VertexCountsSince(0, 1, 1000), (cleared ? std::map<uint32_t, int>{}
                                                                  : std::map<uint32_t, int>{{34, 1}}))
            << cleared; // the six faces in one joined strip
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    StageCleared = 0;
}

// ---- Items ----

TEST_F(PlayerRules, SpeedUpsDoubleAndTakeBackTheirOwnDoubling) {
    // The tasks' execs are run directly: the player's own surface rules also set runAccel.
    const f32 accel = pw->phys.runAccel, cap = pw->phys.speedCap, stop = pw->phys.frictionStop;
    auto values = [&](f32 k) {
        EXPECT_FLOAT_EQ(pw->phys.runAccel, k * accel);
        EXPECT_FLOAT_EQ(pw->phys.speedCap, k * cap);
        EXPECT_FLOAT_EQ(pw->phys.frictionStop, k * stop);
    };
    PlayerSpeedUpGive(0);
    Task* a = TaskFindByName("PlayerSpeedUp");
    ASSERT_NE(a, nullptr);
    a->exec(a); // first frame: doubled
    values(2.0f);
    for (int n = 0; n < 600; n++)
        a->exec(a);
    EXPECT_NE(a->exec, TaskRelease);
    a->exec(a); // the 601st timer frame
    EXPECT_EQ(a->exec, TaskRelease);
    values(2.0f);
    TaskRelease(a);
    values(1.0f);

    // Stacked: the second doubles the doubled values; each end takes back its own doubling, so
    // the player is back at its own values once both have ended, in either order.
    for (bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst);
        PlayerSpeedUpGive(0);
        a = TaskFindByName("PlayerSpeedUp");
        a->exec(a);
        for (int n = 0; n < 100; n++)
            a->exec(a);
        a->name = "first";
        PlayerSpeedUpGive(0);
        Task* b = TaskFindByName("PlayerSpeedUp");
        ASSERT_NE(b, nullptr);
        b->exec(b);
        values(4.0f);
        TaskRelease(firstEndsFirst ? a : b);
        values(2.0f);
        TaskRelease(firstEndsFirst ? b : a);
        values(1.0f);
    }
    // A boost of another kind that takes back its own factor (the hero's two-player speed-up)
    // ending after the shoe leaves the player's own values too.
    PlayerSpeedUpGive(0);
    a = TaskFindByName("PlayerSpeedUp");
    a->exec(a);
    pw->phys.speedCap *= 2.5f;
    TaskRelease(a);
    pw->phys.speedCap *= 0.4f;
    EXPECT_FLOAT_EQ(pw->phys.speedCap, cap);
}

TEST_F(PlayerRules, AirCounterSurfacingAt719StopsIt720Drowns) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    for (u32 surface : {719u, 720u}) {
        SCOPED_TRACE(surface);
        pw->status = 0;
        d->index = 0;
        d->status = PLST_GROUND;
        Task* t = TaskSpawn(TASK_WORK16, 0, BreathCounterP, "BreathCounterP");
        ASSERT_NE(t, nullptr);
        pw->breath = 1140;
        for (u32 c = 0; c < surface; c++) {
            t->exec(t);
            if (c < 359 || c > 660 || !t->disp) continue;
            // The countdown digit 5 - (c - 360) / 60 from count 360 to 659.
            const s32 drawn = DigitsDrawCount;
            t->disp(t);
            const bool shown = c >= 360 && c < 660;
            EXPECT_EQ(DigitsDrawCount - drawn, shown ? 1 : 0) << c;
            if (shown && DigitsDrawCount > drawn) {
                EXPECT_EQ(DigitsDrawLast.value, 5u - (c - 360) / 60) << c;
                // Twice the size, growing by the second's fraction up to 0.3.
                EXPECT_TRUE(DigitsDrawLast.flags & DIGITS_SCALE) << c;
                const u32 within = (c - 360) % 60;
                const f32 scale = within == 0 ? 2.0f : within == 6 ? 2.2f : within >= 18 ? 2.6f : 0.0f;
                if (scale > 0.0f) {
                    EXPECT_NEAR(DigitsDrawLast.scale, scale, 1e-5f) << c;
                }
            }
        }
        pw->breath = 0; // surfaced
        t->exec(t);
        if (surface == 719) {
            EXPECT_EQ(t->exec, TaskRelease);
            EXPECT_FALSE(pw->status & PLWS_MISSED);
        } else {
            EXPECT_NE(t->exec, TaskRelease);
            EXPECT_TRUE(pw->status & PLWS_MISSED);
            EXPECT_EQ(d->index, PLREQ_DROWNED);
            for (u32 c = 721; c < 900; c++)
                t->exec(t);
            EXPECT_EQ(StageEndCode, 0);
            t->exec(t);
            EXPECT_EQ(StageEndCode, 2);
        }
        TaskRelease(t);
    }
}

// The air counter's countdown digit is 48 wide at scale 1 (44 on a screen 1.6 wide or wider),
// times its scale: 2 at the second's start, 2.2 six frames on.
TEST_F(PlayerRules, AirCounterDigitIsWiderThanTheHudsAndNarrowerOnWideScreens) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    struct Case {
        f32 width, height;
        u32 frames;
        f32 quadWidth;
    } cases[] = {
        {640.0f, 480.0f, 361, 96.0f}, {640.0f, 480.0f, 367, 105.6f}, {768.0f, 480.0f, 361, 88.0f},
        {854.0f, 480.0f, 367, 96.8f}, {700.0f, 480.0f, 361, 96.0f},
    };
    raster::DrawHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        pw->status = 0;
        Task* t = TaskSpawn(TASK_WORK16, 0, BreathCounterP, "BreathCounterP");
        ASSERT_NE(t, nullptr);
        pw->breath = 1140;
        for (u32 n = 0; n < c.frames; n++)
            t->exec(t);
        harness.gpu.draws.clear();
        ASSERT_NE(t->disp, nullptr);
        t->disp(t);
        const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].x1 - q[0].x0, c.quadWidth, 1e-3f);
        EXPECT_NEAR(q[0].y1 - q[0].y0, c.quadWidth, 1e-3f);
        TaskRelease(t);
    }
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
}

// The countdown digit stands 96 pixels above the player's own projected position, wherever its
// drawn body nodes are (the head node is where the drowning sound plays, not the digit).
TEST_F(PlayerRules, AirCounterDigitStandsAboveThePlayersPosition) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    raster::DrawHarness harness; // a 640 x 480 view
    struct Kept {
        KZS_MATRIX_STACK stack = kzMatrixStack;
        KZS_SCREEN screen = kzScreen;
        ~Kept() {
            kzMatrixStack = stack;
            kzScreen = screen;
        }
    } kept;
    kzInitMatrixStack();
    kzScreenInitDefaults();
    kzSetProjectionFromAngle(0x3000, 1.0f, 1.0f, 10000.0f);
    KZS_CAMERA cam;
    kzInitCamera(&cam);
    cam.pos = {0.0f, 10.0f, -80.0f};
    cam.vector = {0.0f, 0.0f, 1.0f};
    kzSetCamera(&cam);
    ASSERT_TRUE(kzPushMatrixFrom(kzMatrixStack.base));
    d->pos = {5.0f, 2.0f, 0.0f};
    pw->nodePos[4] = {-20.0f, 14.0f, 30.0f};
    f32 own[2] = {0.0f, 0.0f}, node[2] = {0.0f, 0.0f};
    kzProjectPoint(own, &d->pos);
    kzProjectPoint(node, &pw->nodePos[4]);
    ASSERT_GT(std::fabs(own[0] - node[0]) + std::fabs(own[1] - node[1]), 1.0f);
    pw->status = 0;
    Task* t = TaskSpawn(TASK_WORK16, 0, BreathCounterP, "BreathCounterP");
    ASSERT_NE(t, nullptr);
    pw->breath = 1140;
    for (u32 n = 0; n < 361; n++)
        t->exec(t);
    const s32 drawn = DigitsDrawCount;
    ASSERT_NE(t->disp, nullptr);
    // The digit is the HUD's, whatever list an earlier display left current (given back after).
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    t->disp(t);
    ASSERT_EQ(DigitsDrawCount, drawn + 1);
    EXPECT_NEAR(DigitsDrawLast.x, own[0], 1e-3f);
    EXPECT_NEAR(DigitsDrawLast.y, own[1] - 96.0f, 1e-3f);
    EXPECT_EQ(DigitsDrawList, HudTexListGet());
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    TaskRelease(t);
}

// An air counter past its drowning whose player has been put back (a one-player restart after
// a miss declared meanwhile, a two-player respawn) ends there: it declares no second miss.
TEST_F(PlayerRules, AirCounterEndsWhenItsDrownedPlayerIsPutBack) {
    for (s32 two : {0, 1}) {
        SCOPED_TRACE(two);
        TwoPlayerMode = two;
        StageEndCode = 0;
        pw->status = 0;
        Task* t = TaskSpawn(TASK_WORK16, 0, BreathCounterP, "BreathCounterP");
        ASSERT_NE(t, nullptr);
        pw->breath = 1140;
        for (u32 c = 0; c <= 760; c++)
            t->exec(t);
        ASSERT_TRUE(pw->status & PLWS_MISSED);
        if (two) {
            PlayerRespawnAfterMiss(0);
        } else {
            PlayersRestart();
        }
        pw->breath = 1140; // still under water at the restart point
        d->pos = {123.0f, 0.0f, 0.0f};
        for (u32 c = 761; c <= 900 && t->exec != TaskRelease; c++)
            t->exec(t);
        EXPECT_EQ(t->exec, TaskRelease);
        EXPECT_EQ(StageEndCode, 0);
        EXPECT_EQ(d->pos.x, 123.0f); // not respawned a second time
        TaskRelease(t);
    }
}

TEST_F(PlayerRules, WalkerLifeIsHeldWithinItsMaximum) {
    EXPECT_EQ((WalkerLifeAdd(0, 5.0f), pw->life), 0.0f); // not a walker
    pw->baseChar = PLBASE_FOX_WALKER;
    pw->life = 8.0f;
    WalkerLifeAdd(0, 5.0f);
    EXPECT_EQ(pw->life, 10.0f);
    WalkerLifeAdd(0, -20.0f);
    EXPECT_EQ(pw->life, 0.0f);
    pw->upgrades |= 0x800000;
    WalkerLifeAdd(0, 20.0f);
    EXPECT_EQ(pw->life, 12.0f);
}

// The maximum stops a repair only: a walker started above it (the stage 29 opponent's 12 on a
// 10-life walker) keeps its life through a ring, and a hit takes its own amount from it.
TEST_F(PlayerRules, WalkerLifeAboveTheMaximumIsKept) {
    struct Case {
        bool armour; // the villain walker's upgrade: maximum 12 instead of 10
        f32 before, amount, after;
    };
    const Case cases[] = {
        {false, 8.0f, 0.1f, 8.1f},     // below the maximum
        {false, 9.95f, 0.1f, 10.0f},   // crossing it: held there
        {false, 10.0f, 0.1f, 10.0f},   // at it
        {false, 12.0f, 0.1f, 12.0f},   // above it: kept, not lowered to 10
        {false, 12.0f, 12.0f, 12.0f},  // a full repair above it
        {false, 12.0f, -1.0f, 11.0f},  // a hit above it takes only its amount
        {false, 10.5f, -20.0f, 0.0f},  // and never goes below 0
        {true, 11.95f, 0.1f, 12.0f},   // the armour's maximum
        {true, 12.0f, 0.1f, 12.0f},
    };
    pw->baseChar = PLBASE_FOX_WALKER;
    for (const Case& c : cases) {
        pw->upgrades = c.armour ? 0x800000 : 0;
        pw->life = c.before;
        WalkerLifeAdd(0, c.amount);
        EXPECT_FLOAT_EQ(pw->life, c.after) << c.armour << " " << c.before << " " << c.amount;
    }
}

// A walker repaired up to its maximum says its full-repair line once; at the maximum already, or
// short of it, nothing is said.
TEST_F(PlayerRules, AFullRepairSaysItsLineOnce) {
    MusicState music{};
    for (VoiceChannel& ch : music.voice)
        ch.lastStatus = -1;
    MusicStatePtr = &music;
    VoiceOn = 1;
    auto said = [&] {
        std::vector<s32> out;
        for (VoiceChannel& ch : music.voice) {
            if (ch.clip > 0) out.push_back(ch.clip);
            ch.clip = -1;
        }
        return out;
    };
    for (const s8 id : {13, 14}) {
        SCOPED_TRACE(id);
        pw->baseChar = PLBASE_VILLAIN_WALKER;
        pw->charId = id;
        pw->life = 8.0f;
        said();
        WalkerLifeAdd(0, 1.0f); // 9: short of the maximum
        EXPECT_TRUE(said().empty());
        WalkerLifeAdd(0, 5.0f); // overshoots: held at 10
        EXPECT_EQ(said(), std::vector<s32>{id == 13 ? 2696 : 2707});
        WalkerLifeAdd(0, 1.0f); // at the maximum already
        EXPECT_TRUE(said().empty());
    }
    VoiceOn = 0;
    MusicStatePtr = nullptr;
}

} // namespace
