// The mech-boss library one part at a time: the arena rules and the tint, steering, flames and
// the roar, shape levels, the voice lines, the cockpit, the gun turret, the cursor and its fire,
// the missiles, the name title, the 3D cursor and the energy gun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossGuardRobo/Varkel/varkel.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/Kzutil/kztexture.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/src/BossGuardRobo/grobo_egun_probe.h"

namespace {
class GroboParts : public ::testing::Test {
  protected:
    void SetUp() override {
        player = {};
        PlayerData1Tbl[0] = &player;
        boss = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "boss");
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        PlayerData1Tbl[0] = nullptr;
        if (MusicStatePtr == &music) MusicStatePtr = nullptr;
        VoiceOn = voiceWas;
        probe.flushAll();
    }
    static void Run(Task* t, int n) {
        for (int i = 0; i < n && t->exec != TaskRelease; i++)
            t->exec(t);
    }
    TaskData1 player{};
    Task* boss = nullptr;
    MusicState music{};
    u8 voiceWas = VoiceOn;
    MemoryProbe probe;
};

TEST_F(GroboParts, ArenaRulesPutThePlayerBackAndTheTintPulsesEvery64Frames) {
    const struct {
        bool box;
        KZS_VECTOR at, expect;
    } cases[] = {
        {true, {250.0f, 7.0f, -300.0f}, {200.0f, 7.0f, -175.0f}},
        {true, {-150.0f, 0.0f, 100.0f}, {-150.0f, 0.0f, 100.0f}},
        {false, {90.0f, 10.0f, 120.0f}, {72.0f, 10.0f, 96.0f}}, // distance 150 -> 120
        {false, {60.0f, 3.0f, -80.0f}, {60.0f, 3.0f, -80.0f}},
    };
    for (const auto& c : cases) {
        player.pos = c.at;
        (c.box ? ArenaKeepInBox : ArenaKeepInCircle)(nullptr);
        EXPECT_NEAR(player.pos.x, c.expect.x, 1e-3f) << c.at.x;
        EXPECT_EQ(player.pos.y, c.expect.y);
        EXPECT_NEAR(player.pos.z, c.expect.z, 1e-3f) << c.at.x;
    }
    // A at the sine's peaks (frames 32, 96), B where it is 0 (frames 0, 64).
    const u32 a = 0x30FF0000u, b = 0x0EFF3010u;
    EXPECT_EQ(SkavverTintColour(0), b);
    EXPECT_EQ(SkavverTintColour(32), a);
    EXPECT_EQ(SkavverTintColour(64), b);
    EXPECT_EQ(SkavverTintColour(96), a);
    EXPECT_EQ(SkavverTintColour(16), SkavverTintColour(16 + 64));
}

TEST_F(GroboParts, SteeringAGoalStraightBehindSaturatesTheTurn) {
    MoveWork* m = static_cast<MoveWork*>(MemCallocG(1, sizeof(MoveWork), "test", 1));
    SlotSet(boss->work64, m);
    // Just left and just right of straight behind: the doubled error wraps past +-32768.
    const struct {
        f32 goalX;
        f32 rate;
    } cases[] = {{0.001f, 1.0f}, {-0.001f, -1.0f}};
    for (const auto& c : cases) {
        *m = {};
        boss->data1->ang[0] = boss->data1->ang[1] = boss->data1->ang[2] = 0;
        m->goal = {c.goalX, 0.0f, -10.0f};
        GroboSteer(boss, 0.081f);
        const GroboFlight* f = GroboFlightOf(boss);
        EXPECT_FLOAT_EQ(f->yawRate, c.rate * 0.081f) << c.goalX;
        EXPECT_EQ(boss->data1->ang[1], (s32)(c.rate * 0.081f * 182.04445f)) << c.goalX;
        EXPECT_EQ(f->sway[0], 528);
        EXPECT_EQ(f->sway[2], 768);
    }
}

TEST_F(GroboParts, FlamesFadeOutAndTheRoarLives240Frames) {
    const KZS_VECTOR at = {1.0f, 2.0f, 3.0f}, v = {0.0f, 1.0f, 0.0f};
    // Type 1: 1.0 -> 0.75 -> 0.5 -> 0.25 -> 0, then the frame that sees 0 retires it.
    Task* f = GroboBurnCreate(boss, &at, GROBO_FLAME_A, &v);
    ASSERT_NE(f, nullptr);
    Run(f, 4);
    EXPECT_EQ(f->data1->scale.x, 0.0f);
    EXPECT_NE(f->exec, TaskRelease);
    // Still in place for its first two frames, then moving by 2 x (1 + 0.2 (r - 0.5)) a frame.
    EXPECT_GT(f->data1->pos.y, 2.0f + 2.0f * 1.8f - 0.01f);
    Run(f, 1);
    EXPECT_EQ(f->exec, TaskRelease);

    Task* roar = GroboRoarCreate(boss);
    ASSERT_NE(roar, nullptr);
    EXPECT_EQ(GroboRoarCreate(boss), roar); // one at a time
    Run(roar, 100);
    GroboRoarFade();
    EXPECT_EQ(roar->data1->action, 1);
    Run(roar, 139);
    EXPECT_NE(roar->exec, TaskRelease);
    Run(roar, 1);
    EXPECT_EQ(roar->exec, TaskRelease);
    // A take-off before the retired roar is freed gets a roar of its own.
    Task* next = GroboRoarCreate(boss);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, roar);
    EXPECT_EQ(GroboRoarTask, next);
    TaskRelease(roar);
    EXPECT_EQ(GroboRoarTask, next);
    TaskRelease(next);
    EXPECT_EQ(GroboRoarTask, nullptr);
}

TEST_F(GroboParts, ShapeLevelsAndDebrisCounts) {
    ColliShape s[2] = {};
    s[0].state = 0xA1;
    s[1].state = 0xE6;
    ColliAttach(boss, s, 2, 3);
    GroboShapesMark(boss);
    EXPECT_EQ(boss->data1->colli->shapes[0].state, 0xAC);
    EXPECT_EQ(boss->data1->colli->shapes[1].state, 0xEC);
    const u8 levels[4] = {1, 0, 7, 6}; // masked to 3 and 2
    GroboShapesSet(boss, levels);
    EXPECT_EQ(boss->data1->colli->shapes[0].state, 0xA1);
    EXPECT_EQ(boss->data1->colli->shapes[1].state, 0xEB);

    const struct {
        s8 count;
        s32 step;
    } rings[] = {{4, 0x4000}, {6, 0x2AAA}, {8, 0x2000}, {16, 0x1000}, {5, 0}, {0, 0}, {-8, 0}};
    for (const auto& r : rings)
        EXPECT_EQ(GroboDebrisStep(r.count), r.step) << (int)r.count;
    // Six steps of 0x2AAA fall 4 short of a full turn.
    EXPECT_EQ(65536 - 6 * GroboDebrisStep(6), 4);
    plat::DebugCaptureStart();
    const GroboDebrisDesc bad = {5, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f}};
    const KZS_VECTOR c = {0.0f, 0.0f, 0.0f};
    GroboDebrisRing(&bad, &c);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "debris ring of 5"), 1u);
}

// The voice lines over a music state of the test's own: clips started are read off the channels.
class GroboVoice : public GroboParts {
  protected:
    void SetUp() override {
        GroboParts::SetUp();
        for (VoiceChannel& ch : music.voice) {
            ch.clip = -1;
            ch.lastStatus = -1;
        }
        MusicStatePtr = &music;
        VoiceOn = 1;
        task = GroboAdxCreate(GROBO_BROMMIK, &health);
        ASSERT_NE(task, nullptr);
    }
    // One frame; the clips the frame started (the channels' pending clips, then cleared).
    std::vector<s32> Frame() {
        if (task->exec != TaskRelease) task->exec(task);
        std::vector<s32> started;
        for (VoiceChannel& ch : music.voice) {
            if (ch.clip >= 0) started.push_back(ch.clip);
            ch.clip = -1;
        }
        return started;
    }
    s32 FramesUntilClip(s32 clip, int limit) {
        for (int f = 1; f <= limit; f++)
            for (s32 c : Frame())
                if (c == clip) return f;
        return -1;
    }
    void Playing(s32 status) {
        for (VoiceChannel& ch : music.voice)
            ch.lastStatus = status;
    }
    f32 health = 4.0f;
    Task* task = nullptr;
};

TEST_F(GroboVoice, TheReplyFollowsFifteenFramesAfterTheFirstClipEnds) {
    EXPECT_EQ(FramesUntilClip(2091, 10), 6);
    Playing(1);
    for (int i = 0; i < 30; i++)
        EXPECT_TRUE(Frame().empty());
    Playing(0); // the clip ended
    Frame();
    EXPECT_EQ(FramesUntilClip(2092, 30), 16);
    health = 1.0f;
    EXPECT_EQ(FramesUntilClip(2093, 3), 1);
    health = 0.5f; // counts as 0: line 2 is taken at once and starts the frame after
    EXPECT_EQ(FramesUntilClip(2094, 3), 2);
}

TEST_F(GroboVoice, TheLastHitWhileTheFirstClipPlaysSkipsTheReply) {
    EXPECT_EQ(FramesUntilClip(2091, 10), 6);
    Playing(1);
    health = 1.0f;
    std::vector<s32> all;
    for (int i = 0; i < 40; i++)
        for (s32 c : Frame())
            all.push_back(c);
    Playing(0);
    for (int i = 0; i < 40; i++)
        for (s32 c : Frame())
            all.push_back(c);
    EXPECT_EQ(all, std::vector<s32>({2093}));
}

TEST_F(GroboVoice, ALineWithoutAChannelCountsAsEndedAtOnce) {
    VoiceOn = 0; // every start gives channel -1
    for (int i = 0; i < 6; i++)
        Frame();
    EXPECT_EQ(task->data1->action, 2);
    EXPECT_EQ(task->data1->ang[2], -1);
    Frame(); // the clip "ended": the gap starts
    EXPECT_EQ(task->data1->action, 3);
    for (int i = 0; i < 16; i++)
        Frame();
    EXPECT_EQ(task->data1->index, 1); // the reply's turn went by; line 1 waits for its trigger
    health = 1.0f;
    for (int i = 0; i < 20; i++)
        Frame();
    health = 0.0f;
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(task->data1->action, 4); // all three lines done: the closing wait of 90
    for (int i = 0; i < 91; i++)
        Frame();
    EXPECT_EQ(task->exec, TaskRelease);
}

TEST_F(GroboParts, TheCockpitIsLockableOnlyWithinItsLimitAndNotAfterAHit) {
    KZS_VECTOR point = {0.0f, 20.0f, 0.0f};
    s32 angles[3] = {0, 0x1000, 0};
    const GroboPitDesc desc = {GROBO_BROMMIK, &point, angles, 120.0f};
    Task* pit = GroboPitCreate(boss, &desc);
    ASSERT_NE(pit, nullptr);
    auto lockable = [&] { return (pit->data1->colli->flags & 0x40) != 0 && (pit->data1->status & 0x100) != 0; };
    EXPECT_TRUE(lockable());
    const struct {
        f32 x;
        bool expect;
    } steps[] = {{119.0f, true}, {120.0f, true}, {121.0f, false}, {120.0f, false}, {100.0f, true}};
    for (const auto& s : steps) {
        point.x = s.x;
        pit->exec(pit);
        EXPECT_EQ(lockable(), s.expect) << s.x;
    }
    EXPECT_EQ(pit->data1->ang[1], 0x1000);
    GroboPitHit(pit);
    point.x = 10.0f;
    pit->exec(pit);
    EXPECT_FALSE(lockable());
    EXPECT_EQ(pit->data1->colli->shapes[0].state & 0xF, 0xC);
    GroboPitRestore(pit);
    EXPECT_TRUE(lockable());
    EXPECT_EQ(pit->data1->colli->shapes[0].state, 0xA1);
    EXPECT_EQ(pit->data1->status & 0x4, 0);
    EXPECT_EQ(GroboPitCreate(nullptr, &desc), nullptr);
}

TEST_F(GroboParts, TheTurretTurnsByItsStepWithinItsLimits) {
    KZS_OBJECT node = {};
    KZS_VECTOR muzzle = {0.0f, 10.0f, 0.0f};
    GroboGun* gun = GroboGunCreate(&node, &muzzle);
    ASSERT_NE(gun, nullptr);
    const s32 limits[9] = {0, 0x20, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00};
    GroboGunSetLimits(gun, limits);
    // Straight behind (a hair to the left): 0x20 a call up to 0x1400 = 160 calls.
    const KZS_VECTOR behind = {0.01f, 10.0f, -100.0f};
    int calls = 0;
    while (node.ang[1] < 0x1400 && calls < 400) {
        const s32 before = node.ang[1];
        GroboGunTrack(&behind, gun, boss, 500.0f);
        EXPECT_EQ(node.ang[1] - before, 0x20);
        calls++;
    }
    EXPECT_EQ(calls, 160);
    GroboGunTrack(&behind, gun, boss, 500.0f);
    EXPECT_EQ(node.ang[1], 0x1400);
    // Beyond range the pitch goes back to 0 at 0x20 a call.
    node.ang[2] = 0x100;
    GroboGunTrack(&behind, gun, boss, 50.0f);
    EXPECT_EQ(node.ang[2], 0xE0);
    // Rest reports 1 only when all current angles are 0, whatever the rest angles.
    KZS_OBJECT tilted = {};
    tilted.ang[1] = 0x40;
    GroboGun* g2 = GroboGunCreate(&tilted, &muzzle);
    GroboGunSetLimits(g2, limits);
    EXPECT_EQ(GroboGunStep(g2), 0);
    EXPECT_EQ(GroboGunStep(g2), 0);
    EXPECT_EQ(g2->current[1], 0x40);
    const s32 aim[3] = {1, 2, -0x2000};
    GroboGunAim(gun, aim);
    EXPECT_EQ(node.ang[2], -0xC00);
    GroboGunFree(gun);
    GroboGunFree(g2);
    EXPECT_EQ(tilted.ang[1], 0x40);
    EXPECT_EQ(GroboGunCreate(nullptr, &muzzle), nullptr);
}

// A turret on its way back to rest from the left (its yaw stored as an unsigned 16-bit value)
// tracks on from where it is when the boss aims it again, instead of jumping to its right limit.
TEST_F(GroboParts, ATurretAimedAgainOnItsWayToRestTurnsOnFromWhereItIs) {
    KZS_OBJECT node = {};
    KZS_VECTOR muzzle = {0.0f, 10.0f, 0.0f};
    GroboGun* gun = GroboGunCreate(&node, &muzzle);
    ASSERT_NE(gun, nullptr);
    const s32 limits[9] = {0, 0x20, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00};
    GroboGunSetLimits(gun, limits);
    gun->current[1] = -0x200; // turned left, then sent home
    GroboGunStep(gun);
    EXPECT_EQ(node.ang[1], 0xFE20);
    const KZS_VECTOR ahead = {0.0f, 10.0f, 100.0f}; // straight ahead: the yaw turns toward it by a step
    GroboGunTrack(&ahead, gun, boss, 500.0f);
    EXPECT_EQ(node.ang[1], -0x1C0);
    GroboGunFree(gun);
}

TEST_F(GroboParts, TheCursorSwingsAtItsStepAndItsBeamHurtsOnlyBelowTheGun) {
    KZS_VECTOR gun = {0.0f, 20.0f, 0.0f};
    const GroboCursorDesc desc = {40.0f, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00, &gun};
    Task* cursor = GroboCursorCreate(&desc, boss);
    ASSERT_NE(cursor, nullptr);
    cursor->data1->action = GROBO_CURSOR_TRACK;
    cursor->data1->ang[1] = -0x1400;
    // Player far off to the boss's right: the yaw runs up to its maximum at 0x20 a frame.
    player.pos = {300.0f, 0.0f, 10.0f};
    int frames = 0;
    while (cursor->data1->ang[1] < 0x1400 && frames < 1000) {
        cursor->exec(cursor);
        frames++;
    }
    EXPECT_EQ(frames, 0x2800 / 0x20);
    EXPECT_NEAR(std::sqrt(cursor->data1->pos.x * cursor->data1->pos.x + cursor->data1->pos.z * cursor->data1->pos.z),
                40.0f, 1e-3f);
    EXPECT_EQ(cursor->data1->pos.y, 1.0f);

    const KZS_VECTOR at = {30.0f, 1.0f, 0.0f};
    const struct {
        KZS_VECTOR p;
        bool hit;
    } beams[] = {
        {{15.0f, 10.0f, 0.0f}, true},  // on the line
        {{15.0f, 10.0f, 9.0f}, true},  // 9 off it
        {{15.0f, 10.0f, 11.0f}, false}, // 11 off it
        {{0.0f, 21.0f, 0.0f}, false},  // above the gun
        {{0.0f, 20.0f, 0.0f}, true},   // at the gun's height
    };
    for (const auto& b : beams)
        EXPECT_EQ(GroboCursorBeamHits(&at, &gun, &b.p), b.hit) << b.p.y << " " << b.p.z;

    // The fire: a tracer every third frame.
    KZS_VECTOR velocity = {0.0f, 0.0f, 0.0f};
    const GroboMarkerDesc fire = {2, &gun, &cursor->data1->pos, &velocity};
    Task* marker = GroboMarkerCreate(&fire, cursor);
    ASSERT_NE(marker, nullptr);
    auto tracers = [&] {
        int n = 0;
        for (Task* c = marker->child; c; c = c->next == marker->child ? nullptr : c->next)
            n += c->exec == GroboTracerExec;
        return n;
    };
    const int counts[9] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int f = 0; f < 9; f++) {
        marker->exec(marker);
        EXPECT_EQ(tracers(), counts[f]) << f;
    }
}

// The cursor's yaw is relative to the boss, whose own yaw may be any whole number (0xA000 after a
// put-back, or past a turn): a player straight ahead keeps the cursor ahead, a player a little to
// the right turns it right, whichever way round the angles wrap.
TEST_F(GroboParts, TheCursorTracksAPlayerAheadWhateverTheBossYawHolds) {
    KZS_VECTOR gun = {0.0f, 20.0f, 0.0f};
    const GroboCursorDesc desc = {40.0f, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00, &gun};
    const struct {
        s32 bossYaw;
        f32 offDegrees; // the player's direction from the boss's facing
        s32 yaw;        // the cursor's yaw after one frame from 0
    } cases[] = {
        {0xA000, 0.0f, 0},        // ahead, boss yaw above a half turn
        {0x7000, 0.0f, 0},        // ahead, on the far side of the half-turn seam
        {0x7000, 11.25f, 0x20},   // 0x800 to the right across the seam: one step right
        {-0x9000, -11.25f, -0x20},
        {0x4000, 0.0f, 0},
    };
    for (const auto& c : cases) {
        boss->data1->ang[1] = c.bossYaw;
        Task* cursor = GroboCursorCreate(&desc, boss);
        ASSERT_NE(cursor, nullptr);
        cursor->data1->action = GROBO_CURSOR_TRACK;
        const f32 a = ((f32)(u16)c.bossYaw / 65536.0f * 360.0f + c.offDegrees) * 3.14159265f / 180.0f;
        player.pos = {200.0f * std::sin(a), 0.0f, 200.0f * std::cos(a)};
        cursor->exec(cursor);
        EXPECT_EQ(cursor->data1->ang[1], c.yaw) << std::hex << c.bossYaw << " " << c.offDegrees;
        TaskRelease(cursor);
    }
}

TEST_F(GroboParts, ATracerTenBelowItsMuzzleReachesTheGroundInAbout14Frames) {
    KZS_VECTOR muzzle = {0.0f, 10.2f, 0.0f}, target = {-2.0f, 0.0f, 30.0f}, v = {};
    Task* cursor = TaskSpawn(TASK_DATA1, 3, NullRoutine, "cursor");
    const GroboMarkerDesc fire = {2, &muzzle, &target, &v};
    Task* marker = GroboMarkerCreate(&fire, cursor);
    for (int f = 0; f < 3; f++)
        marker->exec(marker);
    Task* tracer = marker->child;
    ASSERT_NE(tracer, nullptr);
    int frames = 0;
    while (tracer->exec != TaskRelease && frames < 100) {
        tracer->exec(tracer);
        frames++;
    }
    // 10 below, 0.07 of it a frame: below the ground after 1 / 0.07 = 14.3 steps.
    EXPECT_EQ(frames, 16);
}

TEST_F(GroboParts, MissilesFlyOutCurveOntoTheTargetAndExplode) {
    KZS_VECTOR launcher = {0.0f, 30.0f, 0.0f};
    s32 angles[3] = {0, 0, 0};
    Task* m = GroboMissileCreate(boss, &launcher, angles, 1000.0f);
    ASSERT_NE(m, nullptr);
    GroboMissileWork* w = GroboMissileWorkOf(m);
    Run(m, 3);
    EXPECT_EQ(m->data1->action, GROBO_MISSILE_LOADED);
    // Target 200 ahead of where the straight flight ends: step 1.8 / 200 = 0.009.
    GroboMissileLaunch(m, 0.0f, 30.0f, 0.0f, 0, 1.8f);
    Run(m, 1); // phase 0
    const f32 vz = w->velocity.z;
    EXPECT_NEAR(vz, 0.8f * 1.8f, 1e-4f);
    w->target = {0.0f, 30.0f, 6.0f * vz + 200.0f};
    Run(m, 6);
    EXPECT_EQ(m->data1->index, 2);
    EXPECT_NEAR(w->step, 0.009f, 1e-5f);
    int curve = 0;
    while (w->t <= 1.0f && curve < 400) {
        Run(m, 1);
        curve++;
    }
    EXPECT_GE(curve, 111);
    EXPECT_LE(curve, 112);
    // Straight on along the last displacement of the curve, until it leaves the arena (+ 40).
    const KZS_VECTOR last = w->velocity, from = m->data1->pos;
    EXPECT_GT(last.z, 0.0f);
    Run(m, 1);
    EXPECT_NEAR(m->data1->pos.z - from.z, last.z, 1e-4f);
    m->data1->scale.x = m->data1->pos.z - 40.0f; // the arena ends just behind it
    Run(m, 1);
    EXPECT_EQ(m->exec, TaskRelease);
}

TEST_F(GroboParts, AMissileAtItsTargetAlreadyFliesOnInsteadOfHovering) {
    KZS_VECTOR launcher = {0.0f, 30.0f, 0.0f};
    s32 angles[3] = {0, 0, 0};
    Task* m = GroboMissileCreate(boss, &launcher, angles, 1000.0f);
    GroboMissileWork* w = GroboMissileWorkOf(m);
    GroboMissileLaunch(m, 0.0f, 30.0f, 0.0f, 0, 1.0f);
    Run(m, 1);
    w->target = {0.0f, 30.0f, 6.0f * w->velocity.z}; // where the straight frames end
    Run(m, 6);
    const f32 z = m->data1->pos.z;
    Run(m, 1);
    EXPECT_NEAR(m->data1->pos.z - z, 0.8f, 1e-4f);
    // Down onto the floor: it explodes.
    w->velocity = {0.0f, -31.0f, 0.0f};
    Run(m, 1);
    EXPECT_EQ(m->exec, TaskRelease);
}

TEST_F(GroboParts, TheTitleTypesAfter60FramesSilentSpacesAndEndsAtABadGlyph) {
    const KZS_VECTOR at = {370.0f, 280.0f, -1.5f};
    // (glyph, delay): A 60, space 3, B 3, then glyph 40 (bad) 5, C ...
    const u8 seq[] = {0, 60, 19, 3, 1, 3, 40, 5, 2, 3, 20, 20};
    Task* holder = GroboTitleCreateWith(boss, &at, GROBO_BROMMIK, seq);
    ASSERT_NE(holder, nullptr);
    Task* type = holder->child;
    Task* bar = type->next;
    Task* pic = bar->next;
    ASSERT_EQ(type->exec, GroboTitleTypeExec);
    ASSERT_EQ(pic->exec, GroboTitlePictureExec);
    Run(type, 59);
    EXPECT_EQ(type->data1->action, 0);
    Run(type, 1);
    EXPECT_EQ(type->data1->action, 1);
    Run(type, 3);
    EXPECT_EQ(type->data1->action, 2); // the space
    plat::DebugCaptureStart();
    Run(type, 100);
    EXPECT_EQ(type->data1->action, 3); // B; the bad glyph ends it
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "glyph 40"), 1u);
    Run(bar, 200);
    EXPECT_EQ(bar->data1->scale.x, 1.0f);
    {
        // Drawn on the recording device with blank lists standing in for the letter and title
        // archives: the typed A and B are two letter sprites (the space draws nothing), the bar
        // its eight tiles.
        GpuFixture harness;
        KZS_TEXTURE_NAME letters[20] = {}, tiles[9] = {};
        const KZS_TEXTURE_LIST keptLetters = GroboTitleMojiTex, keptTiles = GroboTitleTex[GROBO_BROMMIK];
        GroboTitleMojiTex = {letters, 20};
        GroboTitleTex[GROBO_BROMMIK] = {tiles, 9};
        const struct {
            const char* what;
            Task* task;
            size_t draws;
        } parts[] = {{"letters", type, 2}, {"bar", bar, 8}};
        for (const auto& part : parts) {
            const size_t before = harness.gpu.draws.size();
            part.task->disp(part.task);
            EXPECT_EQ(harness.gpu.draws.size() - before, part.draws) << part.what;
        }
        GroboTitleMojiTex = keptLetters;
        GroboTitleTex[GROBO_BROMMIK] = keptTiles;
    }
    int frames = 0;
    while (pic->exec != TaskRelease && frames < 1000) {
        pic->exec(pic);
        frames++;
    }
    EXPECT_EQ(frames, 334);
    // The shipped sequences: 12, 12 and 14 glyphs, each opening with 60 and closing with (20, 20).
    const int glyphs[3] = {12, 12, 14};
    for (int k = 0; k < 3; k++) {
        const u8* s = GroboTitleSequences[k];
        int n = 0;
        while (s[2 * n] != 20)
            n++;
        EXPECT_EQ(n, glyphs[k]);
        EXPECT_EQ(s[1], 60);
        EXPECT_EQ(s[2 * n + 1], 20);
    }
}
} // namespace

namespace {
TEST_F(GroboParts, The3DCursorChasesWhereThePlayerStoodAFrameAgoAndSitsOnAStillTarget) {
    player.pos = {0.0f, 0.0f, 0.0f};
    Task* c = Grobo3DCursorCreate(boss, &player.pos, 2.0f);
    ASSERT_NE(c, nullptr);
    Grobo3DCursorWork* w = Grobo3DCursorWorkOf(c);
    EXPECT_EQ(w->animSpeed, 0.05f);
    player.pos = {10.0f, 0.0f, 0.0f};
    // The first frame still chases the old place; then 2 a frame until it sits on the player.
    const f32 xs[] = {0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 10.0f, 10.0f};
    for (f32 x : xs) {
        Run(c, 1);
        EXPECT_NEAR(c->data1->pos.x, x, 1e-5f);
    }
    // Far away the step is 0.97 of the maximum.
    player.pos = {200.0f, 0.0f, 0.0f};
    Run(c, 2);
    EXPECT_NEAR(c->data1->pos.x, 10.0f + 1.94f, 1e-4f);
    // The animation speeds up by 0.01 after 61 frames.
    w->frames = 0;
    w->animSpeed = 0.05f;
    Run(c, 60);
    EXPECT_EQ(w->animSpeed, 0.05f);
    Run(c, 1);
    EXPECT_NEAR(w->animSpeed, 0.06f, 1e-6f);
    EXPECT_EQ(w->frames, 0);
    // Locked: 0.6 frames a frame (wrapped below 3), the counter held at 0, the speed back to 0.05.
    w->locked = 1;
    w->animFrame = 0.0f;
    w->frames = 30;
    const KZS_VECTOR at = c->data1->pos;
    Run(c, 4);
    EXPECT_NEAR(w->animFrame, 2.4f, 1e-5f);
    Run(c, 1);
    EXPECT_NEAR(w->animFrame, 0.0f, 1e-5f);
    EXPECT_EQ(w->frames, 0);
    EXPECT_EQ(w->animSpeed, 0.05f);
    EXPECT_EQ(c->data1->pos.x, at.x); // no chase while locked
    EXPECT_EQ(Grobo3DCursorHide(c), 0);
    EXPECT_FALSE(c->data1->status & GROBO_3DCUR_HIDDEN);
    // A fire request without a touch only clears itself.
    StageLightPlayer[0] = 4;
    c->data1->status |= GROBO_3DCUR_FIRE;
    player.status = 0;
    Run(c, 1);
    EXPECT_FALSE(c->data1->status & GROBO_3DCUR_FIRE);
    EXPECT_EQ(player.status, 0);
    EXPECT_EQ(StageLightPlayer[0], 0);
    w->locked = 0;
    EXPECT_EQ(Grobo3DCursorHide(c), 1);
    EXPECT_TRUE(c->data1->status & GROBO_3DCUR_HIDDEN);
    // Its end gives player 1 the plain light back.
    StageLightPlayer[0] = 4;
    TaskRelease(c);
    EXPECT_EQ(StageLightPlayer[0], 0);
}

TEST_F(GroboParts, TheEnergyBallChargesTo3AndAShotEightAwayArrivesInTwoFrames) {
    KZS_VECTOR point = {0.0f, 20.0f, 0.0f};
    s32 angles[3] = {0, 0x4000, 0};
    Task* gun = GroboEGunCreate(boss, &point, angles);
    ASSERT_NE(gun, nullptr);
    Task* ball = GroboEGunBall(gun);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->data1->scale.x, 0.05f);
    Run(ball, 294);
    EXPECT_LT(ball->data1->scale.x, 3.0f);
    Run(ball, 1);
    EXPECT_EQ(ball->data1->scale.x, 3.0f);
    Run(ball, 20);
    EXPECT_EQ(ball->data1->scale.x, 3.0f);
    // Fired, the ball fades (action 2) and the gun forgets it.
    KZS_VECTOR target = {0.0f, 0.0f, 0.0f};
    GroboEGunFire(gun, nullptr, &target);
    EXPECT_EQ(GroboEGunBall(gun), nullptr);
    EXPECT_EQ(ball->data1->action, 2);

    const KZS_VECTOR from = {0.0f, 10.0f, 0.0f};
    KZS_VECTOR near = {8.0f, 10.0f, 0.0f};
    Task* shot = GroboEShotCreate(boss, &from, angles, &near, nullptr);
    ASSERT_NE(shot, nullptr);
    Run(shot, 1);
    EXPECT_NEAR(shot->data1->pos.x, 4.0f, 1e-5f);
    Run(shot, 1);
    EXPECT_NEAR(shot->data1->pos.x, 8.0f, 1e-5f);
    EXPECT_NEAR(shot->data1->pos.y, 10.0f, 1e-5f);
    // A far target: 10 a frame along the shot's heading first.
    KZS_VECTOR far = {0.0f, 10.0f, 100.0f};
    Task* s2 = GroboEShotCreate(boss, &from, angles, &far, nullptr);
    Run(s2, 1);
    EXPECT_NEAR(s2->data1->pos.x, 10.0f, 1e-4f); // heading 0x4000: +x
    EXPECT_NEAR(s2->data1->pos.z, 0.0f, 1e-4f);
}

TEST_F(GroboParts, TheBombGrowsThenRaisesItsPillarAndClearsTheLockOnlyOfTheLiveCursor) {
    player.pos = {0.0f, 0.0f, 0.0f};
    const KZS_VECTOR at = {0.0f, 5.0f, 0.0f};
    for (bool live : {true, false}) {
        Task* c = Grobo3DCursorCreate(boss, &player.pos, 2.0f);
        ASSERT_NE(c, nullptr);
        Grobo3DCursorLive = live ? c : nullptr;
        Grobo3DCursorWorkOf(c)->locked = 1;
        Task* bomb = GroboEBombCreate(&at, c);
        ASSERT_NE(bomb, nullptr);
        Run(bomb, 7);
        EXPECT_LT(bomb->data1->scale.x, 0.8f);
        EXPECT_EQ(TaskFindByName("BossGroboEHasiraExec"), nullptr);
        Run(bomb, 1);
        EXPECT_EQ(bomb->data1->scale.x, 0.8f);
        EXPECT_EQ(bomb->data1->timer, 30);
        EXPECT_NE(TaskFindByName("BossGroboEHasiraExec"), nullptr);
        EXPECT_NE(TaskFindByName("BossGroboETorusExec"), nullptr);
        Run(bomb, 1);
        EXPECT_NEAR(bomb->data1->scale.x, 0.84f, 1e-5f);
        EXPECT_EQ(Grobo3DCursorWorkOf(c)->locked, 1); // not at its creation
        // 29 more frames of the timer, then the alpha falls 0.1 a frame below -1.
        int frames = 0;
        while (bomb->exec != TaskRelease && frames < 100) {
            Run(bomb, 1);
            frames++;
        }
        EXPECT_NEAR(frames, 29 + 21, 1); // the alpha's float steps end on either side of -1
        TaskRelease(bomb);
        EXPECT_EQ(Grobo3DCursorWorkOf(c)->locked, live ? 0 : 1) << live;
        TaskReleaseAll();
        boss = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "boss");
    }
    Grobo3DCursorLive = nullptr;
}
} // namespace

namespace {
// The boss's displays draw under the boss's own lists while those hold their archives'
// textures; without an archive they draw nothing and leave the list another object's display
// left current (they never draw under it). The body's node points then follow it from the rest
// pose, as no draw takes them.
TEST_F(GroboParts, DisplaysDrawUnderTheBossListsOnlyWithTheirArchivesTextures) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    GpuFixture harness;
    const KZS_TEXTURE_LIST keptEff = GroboEff2Tex, keptBody = GroboTex;
    KZS_VECTOR gun = {0.0f, 20.0f, 0.0f};
    s32 angles[3] = {0, 0, 0};
    const GroboCursorDesc desc = {40.0f, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00, &gun};
    Task* cursor3D = Grobo3DCursorCreate(boss, &player.pos, 2.0f);
    Task* cursor = GroboCursorCreate(&desc, boss);
    Task* missile = GroboMissileCreate(boss, &gun, angles, 1000.0f);
    const KZS_VECTOR at = {0.0f, 10.0f, -60.0f};
    Task* body = VarkelCreate(&at);
    ASSERT_NE(cursor3D, nullptr);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(body, nullptr);
    Run(missile, 1);
    auto* pillar = static_cast<KZS_OBJECT*>(GetDataExport("object_grobo_ehasira"));
    ASSERT_NE(pillar, nullptr);
    const struct {
        const char* what;
        std::function<void()> draw;
        const KZS_TEXTURE_LIST* list;
    } kCases[] = {
        {"3D cursor", [&] { cursor3D->disp(cursor3D); }, &GroboEff2Tex},
        {"gun cursor", [&] { cursor->disp(cursor); }, &GroboEff2Tex},
        {"energy effect",
         [&] {
             GroboEffectModel(pillar, &gun, angles, {1.0f, 1.0f, 1.0f}, KzColourF{1.0f, 1.0f, 1.0f, 1.0f});
         },
         &GroboEff2Tex},
        {"missile", [&] { missile->disp(missile); }, &GroboTex},
        {"body", [&] { body->disp(body); }, &GroboTex},
    };
    KZS_TEXTURE_SLOT slot = {};
    KZS_TEXTURE_NAME effName[1] = {{"eff", 0, &slot}}, bodyName[1] = {{"body", 0, &slot}};
    for (const bool loaded : {true, false}) {
        GroboEff2Tex = loaded ? KZS_TEXTURE_LIST{effName, 1} : KZS_TEXTURE_LIST{nullptr, 0};
        GroboTex = loaded ? KZS_TEXTURE_LIST{bodyName, 1} : KZS_TEXTURE_LIST{nullptr, 0};
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + (loaded ? " with its archive" : " without its archive"));
            KZS_TEXTURE_LIST other = {};
            kzInitMatrixStack();
            kzSetTextureList(&other);
            const size_t before = harness.gpu.draws.size();
            c.draw();
            if (loaded)
                EXPECT_GT(harness.gpu.draws.size(), before);
            else
                EXPECT_EQ(harness.gpu.draws.size(), before);
            EXPECT_EQ(kzCurrentTexState->texList, loaded ? c.list : &other);
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        }
    }
    // Undrawn, the body's point is its rest point (11.5 above its place) wherever it moves.
    body->data1->pos = {40.0f, 10.0f, -60.0f};
    GroboBodyFrameStep(body);
    const GroboNodes* n = GroboBodyNodes(body);
    ASSERT_NE(n, nullptr);
    const KZS_VECTOR& p = body->data1->pos;
    EXPECT_NEAR(n->body.x, p.x, 1e-3f);
    EXPECT_NEAR(n->body.y, p.y + 11.5f, 1e-3f);
    EXPECT_NEAR(n->body.z, p.z, 1e-3f);
    GroboEff2Tex = keptEff;
    GroboTex = keptBody;
    TaskReleaseAll();
    DataLibraryUnload();
}
} // namespace
