// The two prison stages through the program's own path: stage 11's shutters, last shutters and
// rocket missiles, its alarm and light bombs; stage 9's cage gates, clear colour and props.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/shader_manager.h"
#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/player_colli.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/adx.h"
#include "src/stage_play.h"
#include "src/stg09_pibboprison/o_pi_cage.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg09_pibboprison/o_tp_elv.h"
#include "src/stg09_pibboprison/stg09.h"
#include "src/player_request.h"
#include "src/stg11_prison/o_rn_elv.h"
#include "src/stg11_prison/o_rn_lstshelt.h"
#include "src/stg11_prison/o_rn_rocketmissile.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/stg11_prison/o_rn_shelt.h"
#include "src/stg11_prison/o_rn_tank.h"
#include "src/stg11_prison/stg11.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/colli_inject.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {
constexpr f32 kPi = 3.14159265f;
// Object-list indices of stage 11 and stage 9.
constexpr u16 kShelth = 58, kSheltv = 57, kRMissile = 70, kLSheltv = 74;
constexpr u16 kCageB = 76, kCage = 75, kRoll = 92, kSe = 98;

bool ModeIs(const char* name) {
    return CurrentMode && std::memcmp(CurrentMode->name, name, 8) == 0;
}

s32 Children(const Task* t) {
    s32 n = 0;
    if (!t || !t->child) return 0;
    const Task* c = t->child;
    do {
        n++;
        c = c->next;
    } while (c && c != t->child);
    return n;
}

class Stage11 : public ObjectStage {
  protected:
    void SetUp() override { playStage = 11; }
    // Marks the hit bit of every shutter target of the shutter.
    static s32 HitTargets(Task* shutter) {
        s32 n = 0;
        if (!shutter || !shutter->child) return 0;
        Task* c = shutter->child;
        do {
            if (c->exec == ShutterTargetExec && c->data1) c->data1->status |= 0x4, n++;
            c = c->next;
        } while (c && c != shutter->child);
        return n;
    }
};

TEST_F(Stage11, ModuleInstallsItsHooksAndReleasesThem) {
    Start({{kShelth, {0, 0, 0}, {0.0f, kObjectGround, 2000.0f}, {0, 0, 50}}});
    EXPECT_TRUE(ModeIs("STG11   "));
    EXPECT_EQ(SparkHook, LightBombSpawn);
    EXPECT_NE(Stage11BgTask, nullptr);
    const Task* smoke = TaskFindByName("BrokenDownSmokeExec");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->exec, BlackSmokeWatchExec);
    EXPECT_EQ(Stg11Objects.count, STG11_OBJECT_COUNT);
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    // The background task played the opening voice on the stage's first frames.
    EXPECT_EQ(ShutManFlagTest(SHUTMAN_OPENING_VOICE), 1);
    EXPECT_EQ(KzSpriteAltPixelPath, 1); // screen sprites on blend preset 3
    // Player 1 holding a special-move pose alone keeps it through the motion release.
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    PlayerData1Tbl[0]->action = 54;
    FrozenPlayer = 1;
    Stage11Free();
    FrozenPlayer = 0;
    EXPECT_EQ(PlayerData1Tbl[0]->action, 54);
    EXPECT_EQ(SparkHook, nullptr);
    EXPECT_EQ(KzSpriteAltPixelPath, 0);
    EXPECT_FALSE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
}

// The scenario of the stage: a shutter closes in front of the walker and breaks when its four
// targets are shot; the last shutter closes, the missile rises, its gadget is shot, and the
// shutter breaks after the blast's countdown. A missile whose key has no shutter never moves.
TEST_F(Stage11, ShutterLastShutterAndMissile) {
    Start({{kShelth, {0, 0, 0}, {0.0f, kObjectGround, 200.0f}, {0, 0, 50}},
           {kRMissile, {0, 0, 3}, {100.0f, kObjectGround, 500.0f}, {0.0f, kObjectGround, 700.0f}},
           {kLSheltv, {3, 0, 0}, {0.0f, kObjectGround, 800.0f}, {0, 0, 50}},
           {kRMissile, {0, 0, 5}, {-100.0f, kObjectGround, 500.0f}, {0.0f, kObjectGround, 700.0f}}});
    Task* shutter = Placed(0);
    ASSERT_NE(shutter, nullptr);
    ASSERT_EQ(shutter->exec, ShutterExec);
    EXPECT_EQ(shutter->data1->action, SHUTTER_OPEN);
    const s32 scoreBefore = Score;

    Put(0, {0.0f, kObjectGround, 120.0f});
    ASSERT_GE(Until(5, [&] { return shutter->data1->action == SHUTTER_STEP1; }), 0);
    // Hold time 0: the slide passes 25 and goes on; closed after (50 / 0.05) frames at most.
    ASSERT_GE(Until(1100, [&] { return shutter->data1->action == SHUTTER_CLOSED; }), 0);
    EXPECT_EQ(ShutterWorkOf(shutter)->slide, 0.0f);
    // Four targets by its timer 18, and the wall.
    ASSERT_GE(Until(20, [&] { return ShutterWorkOf(shutter)->made == 0x0F; }), 0);
    EXPECT_EQ(shutter->data1->timer, 19);
    EXPECT_EQ(Children(shutter), 5);
    // Target k sits at node k of the data module's targets tree (the panel slides along x only).
    const auto* nodes = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg11_shutter_targets"));
    ASSERT_NE(nodes, nullptr);
    for (s32 k = 0; k < 4; k++, nodes = nodes->sibling) {
        ASSERT_NE(nodes, nullptr);
        const Task* t = shutter->child;
        for (s32 n = 0; t && n < 5 && !(t->exec == ShutterTargetExec && t->data1->byte3 == k); n++)
            t = t->next;
        ASSERT_TRUE(t && t->exec == ShutterTargetExec && t->data1->byte3 == k) << k;
        EXPECT_FLOAT_EQ(t->data1->pos.y, kObjectGround + nodes->pos[1]) << k;
        EXPECT_FLOAT_EQ(t->data1->pos.z, 200.0f + nodes->pos[2]) << k;
    }
    // Targets only count once they have popped out (offset 0, ten frames after the last).
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(HitTargets(shutter), 4);
    ASSERT_GE(Until(3, [&] { return shutter->data1->action == SHUTTER_BROKEN; }), 0);
    EXPECT_EQ(Score - scoreBefore, 20);
    EXPECT_EQ(ShutManFlagTest(SHUTMAN_GROUP_BROKEN + 0), 1);

    Task* missile = Placed(1);
    Task* other = Placed(3);
    Task* last = Placed(2);
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(missile->data1->action, RMISSILE_WAITING); // an open last shutter of its key
    EXPECT_EQ(other->data1->action, RMISSILE_ARMING);    // none of key 5

    Put(0, {0.0f, kObjectGround, 720.0f});
    ASSERT_GE(Until(3, [&] { return last->data1->action == SHUTTER_STEP1; }), 0);
    EXPECT_EQ(LastShutterStarted, 1);
    EXPECT_EQ(LastShutterCamOwner, last);
    EXPECT_EQ(PlayerPadOn[0], 0); // the camera sweep holds player 1's controller
    ASSERT_GE(Until(1100, [&] { return last->data1->action == SHUTTER_CLOSED; }), 0);
    ASSERT_GE(Until(3, [&] { return missile->data1->action == RMISSILE_RISING; }), 0);
    const s32 rise = Until(200, [&] { return missile->data1->action == RMISSILE_ARMED; });
    EXPECT_EQ(rise, 180);
    EXPECT_EQ(other->data1->action, RMISSILE_ARMING);
    ASSERT_GE(Until(200, [] { return PlayerPadOn[0] == 1; }), 0); // the sweep ended
    EXPECT_EQ(LastShutterCamOwner, last);                         // one sweep per start

    // Shoot the gadget (the hit part under the missile body).
    Task* body = missile->child;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->child, nullptr);
    body->child->data1->status |= 0x4;
    ASSERT_GE(Until(5, [&] { return missile->data1->action == RMISSILE_AIMING; }), 0);
    ASSERT_GE(Until(600, [&] { return missile->data1->action == RMISSILE_FLIGHT; }), 0);
    ASSERT_GE(Until(100, [&] { return missile->data1->action == RMISSILE_SPENT; }), 0);
    // Blast 100 away: a countdown of 10 to 19 frames.
    const s32 countdown = Until(40, [&] { return last->data1->action == SHUTTER_BROKEN; });
    EXPECT_GE(countdown, 9);
    EXPECT_LE(countdown, 20);
    EXPECT_EQ(other->data1->action, RMISSILE_ARMING);
}

// A shutter's trigger radius is a SET number: one that is infinite no longer closes a shutter, or
// the last shutter, while player 1 stands 300 away (the plain radius is 100).
TEST_F(Stage11, ShuttersOfAnInfiniteRadiusStayOpenWithNoPlayerNear) {
    Start({{kShelth, {0, 0, 0}, {0.0f, kObjectGround, 300.0f}, {0, 0, INFINITY}},
           {kLSheltv, {3, 0, 0}, {0.0f, kObjectGround, -300.0f}, {0, 0, INFINITY}}});
    Put(0, {0.0f, kObjectGround, 0.0f});
    Until(5, [] { return false; });
    for (s32 i = 0; i < 2; i++) {
        const Task* shutter = Placed(i);
        ASSERT_NE(shutter, nullptr) << i;
        EXPECT_EQ(shutter->data1->action, SHUTTER_OPEN) << i;
    }
}

// A shutter culled closed comes back closed with its wall, though it makes its targets first;
// once broken the wall goes.
TEST_F(Stage11, ShutterRespawnedClosedKeepsItsWall) {
    Start({{kShelth, {0, 0, 0}, {0.0f, kObjectGround, 200.0f}, {5.0f, 5.0f, 50.0f}}});
    const auto wall = [] {
        const Task* s = Placed(0);
        const Task* c = s ? s->child : nullptr;
        for (s32 n = 0; c && n < 8; n++, c = c->next)
            if (c->exec == ComObjChildExec) return true;
        return false;
    };
    Put(0, {0.0f, kObjectGround, 120.0f});
    ASSERT_GE(Until(40, [] { return Placed(0)->data1->action == SHUTTER_CLOSED; }), 0);
    EXPECT_TRUE(wall());
    Put(0, {0.0f, kObjectGround, 5000.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) == nullptr; }), 0);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) != nullptr; }), 0);
    ASSERT_EQ(Placed(0)->data1->action, SHUTTER_CLOSED);
    ASSERT_GE(Until(30, [] { return ShutterWorkOf(Placed(0))->made == 0x0F; }), 0);
    EXPECT_TRUE(wall());
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(HitTargets(Placed(0)), 4);
    ASSERT_GE(Until(3, [] { return Placed(0)->data1->action == SHUTTER_BROKEN; }), 0);
    Frame();
    EXPECT_FALSE(wall());
}

// A closing step whose SET speed is -0.05 or less, or no number, still closes the shutter and the
// last shutter, at least 0.01 a frame (no number reads as 0, so 0.05): one that never closed left
// its panel sliding away for ever and, for a last shutter, its missile waiting.
TEST_F(Stage11, AClosingStepOfNothingOrNoNumberStillCloses) {
    constexpr u16 kLShelth = 73;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        u16 kind;
        f32 first, second;
        s32 framesPerUnit; // the frames for one unit of slide
    } const cases[] = {{kShelth, -0.05f, -1.0f, 100}, {kShelth, nan, nan, 20}, {kLShelth, -3.0f, -0.05f, 100},
                       {kLSheltv, nan, nan, 20}};
    std::vector<StageFixtureSetObject> set;
    for (s32 i = 0; i < 4; i++)
        set.push_back({cases[i].kind, {0, 0, 0}, {-150.0f + 100.0f * i, kObjectGround, 200.0f}, {cases[i].first, cases[i].second, 100.0f}});
    Start(set);
    auto slide = [](s32 i) -> f32& {
        return i < 2 ? ShutterWorkOf(Placed(i))->slide : LastShutterWorkOf(Placed(i))->slide;
    };
    Put(0, {0.0f, kObjectGround, 120.0f});
    ASSERT_GE(Until(5, [] {
        for (s32 i = 0; i < 4; i++)
            if (!Placed(i) || Placed(i)->data1->action != SHUTTER_STEP1) return false;
        return true;
    }), 0);
    // Each step from one unit short of its end.
    for (const u8 step : {SHUTTER_STEP1, SHUTTER_STEP2}) {
        for (s32 i = 0; i < 4; i++)
            slide(i) = step == SHUTTER_STEP1 ? 26.0f : 1.0f;
        s32 reached[4] = {};
        for (s32 f = 1; f <= 110; f++) {
            Frame();
            for (s32 i = 0; i < 4; i++)
                if (!reached[i] && Placed(i)->data1->action > step) reached[i] = f;
        }
        for (s32 i = 0; i < 4; i++)
            EXPECT_NEAR(reached[i], cases[i].framesPerUnit + 1, 2) << i << " step " << (s32)step;
    }
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(Placed(i)->data1->action, SHUTTER_CLOSED) << i;
        EXPECT_GE(slide(i), 0.0f) << i;
        EXPECT_LE(slide(i), 1.0f) << i; // its bounce at the end
    }
}

// A blast hands its point for one frame: the countdown is the distance / 10 plus 0 to 9 frames,
// cut to 254 (read after its first decrement). The shutter, still open, closes at once without
// its approach sound, holds, and breaks when the countdown runs out.
TEST_F(Stage11, LastShutterBlastCountdown) {
    constexpr u16 kLShelth = 73;
    Start({{kLShelth, {7, 0, 2}, {0.0f, kObjectGround, 900.0f}, {0, 0, 50}}});
    Task* last = Placed(0);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->data1->action, SHUTTER_OPEN);
    Sounds(SE_SHUTTER_START);
    // The later blast's point replaces the countdown.
    const struct {
        f32 distance;
        s32 low, high;
    } cases[] = {{3000.0f, 253, 253}, {1000.0f, 99, 108}};
    for (const auto& c : cases) {
        KZS_VECTOR blast = {c.distance, kObjectGround, 900.0f};
        LastShutterWorkOf(last)->linkPos = &blast;
        Frame();
        LastShutterWorkOf(last)->linkPos = nullptr;
        EXPECT_GE(last->data1->byte3, c.low) << c.distance;
        EXPECT_LE(last->data1->byte3, c.high) << c.distance;
        EXPECT_EQ(last->data1->action, SHUTTER_OPEN) << c.distance;
    }
    const s32 countdown = last->data1->byte3;
    EXPECT_EQ(Until(300, [&] { return last->data1->action != SHUTTER_OPEN; }), countdown);
    // The first step is forced to the half (25) and holds 2 frames (the third exceeds it); the
    // second step is forced shut; the closed shutter breaks on the next frame.
    EXPECT_EQ(Until(8, [&] { return last->data1->action == SHUTTER_BROKEN; }), 5);
    EXPECT_EQ(Sounds(SE_SHUTTER_START), 0);
}

// The missile that blasts a last shutter fires once: a shutter culled between the blast and its
// break (0: triggered and holding its first step; 1: still counting down) breaks once it has
// closed again after its respawn.
TEST_F(Stage11, LastShutterCulledAfterTheBlastStillBreaks) {
    constexpr u16 kLShelth = 73;
    Start({{kLShelth, {7, 0, 300}, {0.0f, kObjectGround, 900.0f}, {0, 0, 50}},
           {kLShelth, {7, 0, 300}, {300.0f, kObjectGround, 900.0f}, {0, 0, 50}}});
    KZS_VECTOR blasts[2] = {{0.0f, kObjectGround, 905.0f}, {1300.0f, kObjectGround, 900.0f}};
    for (s32 i = 0; i < 2; i++) {
        ASSERT_NE(Placed(i), nullptr) << i;
        LastShutterWorkOf(Placed(i))->linkPos = &blasts[i];
    }
    Frame();
    for (s32 i = 0; i < 2; i++)
        LastShutterWorkOf(Placed(i))->linkPos = nullptr;
    for (s32 f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(Placed(0)->data1->action, SHUTTER_STEP1);
    EXPECT_EQ(Placed(0)->data1->index, 1);
    EXPECT_GT(Placed(1)->data1->byte3, 0);
    Put(0, {0.0f, kObjectGround, 5000.0f});
    ASSERT_GE(Until(5, [] { return !Placed(0) && !Placed(1); }), 0);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) && Placed(1); }), 0);
    // Out of their trigger radius, they close only for the kept blast: hold 300, then broken.
    for (s32 i = 0; i < 2; i++)
        EXPECT_GE(Until(320, [i] { return Placed(i)->data1->action == SHUTTER_BROKEN; }), 0) << i;
}

// A player who does not read the controller when the row starts gets no camera sweep.
TEST_F(Stage11, NoSweepWithoutTheController) {
    Start({{kLSheltv, {3, 0, 0}, {0.0f, kObjectGround, 800.0f}, {0, 0, 50}}});
    Task* last = Placed(0);
    ASSERT_NE(last, nullptr);
    const s32 top = CameraScreens[0].top;
    PlayerPadOn[0] = 0;
    Put(0, {0.0f, kObjectGround, 720.0f});
    ASSERT_GE(Until(3, [&] { return last->data1->action == SHUTTER_STEP1; }), 0);
    Frame();
    EXPECT_EQ(Children(last), 0);
    EXPECT_EQ(CameraScreens[0].top, top);
    EXPECT_EQ(PlayerPadOn[0], 0);
}

// Culling the shutter that owns the sweep ends it at once: the camera level and player 1's
// controller come back, and the owner is cleared.
TEST_F(Stage11, CullingTheOwnerEndsTheSweep) {
    Start({{kLSheltv, {3, 0, 0}, {0.0f, kObjectGround, 800.0f}, {0, 0, 50}}});
    Task* last = Placed(0);
    ASSERT_NE(last, nullptr);
    const s32 top = CameraScreens[0].top;
    Put(0, {0.0f, kObjectGround, 720.0f});
    ASSERT_GE(Until(3, [&] { return LastShutterCamOwner == last; }), 0);
    Frame();
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_EQ(CameraScreens[0].top, top + 1);
    Put(0, {0.0f, kObjectGround, 4000.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) == nullptr; }), 0);
    EXPECT_EQ(LastShutterCamOwner, nullptr);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(CameraScreens[0].top, top);
}

TEST_F(Stage11, AlarmPulsesEvery55Frames) {
    Start({});
    ShutManFlagSet(SHUTMAN_ALARM_A_ON);
    Sounds(STG11_SE_ALARM);
    int n = 0;
    for (int f = 0; f < 110; f++) {
        Frame();
        n += Sounds(STG11_SE_ALARM);
    }
    EXPECT_EQ(n, 2);
    ShutManFlagSet(SHUTMAN_ALARM_A_STOP);
    n = 0;
    for (int f = 0; f < 60; f++) {
        Frame();
        n += Sounds(STG11_SE_ALARM);
    }
    EXPECT_EQ(n, 0);
}

// The background display lights player 1's headlight (slot 1) and, while the alarm sounds, two
// spot lights sweeping about y (slots 2 and 3); with the alarm stopped they are switched off.
// (The frame's late line batches reset the draw state, so the background task's own display is
// run once more after each frame to read the lights it leaves.)
TEST_F(Stage11, HeadlightAndSweepingAlarmLights) {
    Start({});
    Task* bg = Stage11BgTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->disp, nullptr);
    const auto frame = [&] {
        Frame();
        KzLightMask = 0xCu; // the alarm lights left on: the display must switch them off
        bg->disp(bg);
    };
    frame();
    EXPECT_NE(KzLightMask & 0x2u, 0u);
    EXPECT_EQ(KzLightMask & 0xCu, 0u);
    const LightRecord* head = kzLightRecord(1);
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->f[13], std::cos(35.0f * kPi / 180.0f), 1e-5f);
    EXPECT_FLOAT_EQ(head->f[16], 0.00005833333f);
    EXPECT_FLOAT_EQ(head->f[8], 204.0f / 255.0f);

    ShutManFlagSet(SHUTMAN_ALARM_A_ON);
    frame();
    EXPECT_EQ(KzLightMask & 0xEu, 0xEu);
    const struct {
        s32 slot;
        f32 dy, cutOff, px, py, pz, g, b;
        s32 step;
    } lights[] = {{2, -0.2f, 35.0f, 0.0f, -10.0f, 100.0f, 25.0f, 76.0f, 768},
                  {3, -0.1f, 30.0f, 0.0f, -50.0f, 0.0f, 76.0f, 25.0f, -1136}};
    for (const auto& c : lights) {
        const LightRecord* l = kzLightRecord(c.slot);
        ASSERT_NE(l, nullptr);
        EXPECT_FLOAT_EQ(l->f[0], c.px) << c.slot;
        EXPECT_FLOAT_EQ(l->f[1], c.py) << c.slot;
        EXPECT_FLOAT_EQ(l->f[2], c.pz) << c.slot;
        // A turn about y keeps the unit direction's height; the horizontal part lies the frame's
        // angle (GameFrameCount x step, low 15 bits) away from +z.
        const f32 len = std::sqrt(1.0f + c.dy * c.dy);
        EXPECT_NEAR(l->f[4], c.dy / len, 1e-5f) << c.slot;
        const f32 turn = (f32)(((s32)GameFrameCount * c.step) & 0x7FFF) * 2.0f * kPi / 65536.0f;
        EXPECT_NEAR(std::acos(std::max(-1.0f, std::min(1.0f, l->f[5] * len))), turn, 1e-3f) << c.slot;
        EXPECT_NEAR(l->f[13], std::cos(c.cutOff * kPi / 180.0f), 1e-5f) << c.slot;
        EXPECT_FLOAT_EQ(l->f[15], 0.00125f) << c.slot;
        EXPECT_FLOAT_EQ(l->f[6], 1.0f) << c.slot;
        EXPECT_FLOAT_EQ(l->f[7], c.g / 255.0f) << c.slot;
        EXPECT_FLOAT_EQ(l->f[8], c.b / 255.0f) << c.slot;
    }
    ShutManFlagSet(SHUTMAN_ALARM_A_STOP);
    frame();
    EXPECT_EQ(KzLightMask & 0xEu, 0x2u);
}

TEST_F(Stage11, LightBombs) {
    Start({});
    const KZS_VECTOR a = {0, 0, 0}, near = {100, 0, 0}, far = {300, 0, 0};
    SparkHook(&a, nullptr, 1.0f, 0.0f); // s = 0.1: no light
    EXPECT_EQ(LightBombMask, 0u);
    SparkHook(&a, nullptr, 40.0f, 0.0f); // s = 4: 2 x min(4, 3) = 6
    ASSERT_NE(LightSlotTasks[3], nullptr);
    EXPECT_FLOAT_EQ(LightBombIntensity(LightSlotTasks[3]), 6.0f);
    Frame();
    EXPECT_FLOAT_EQ(LightBombIntensity(LightSlotTasks[3]), 5.0f); // capped by its exec
    SparkHook(&near, nullptr, 20.0f, 0.0f);                  // within 130: brightens (already >= 2)
    EXPECT_EQ(LightSlotTasks[4], nullptr);
    SparkHook(&far, nullptr, 30.0f, 0.0f); // 300 away: the second light, min(3, 2)
    ASSERT_NE(LightSlotTasks[4], nullptr);
    EXPECT_FLOAT_EQ(LightBombIntensity(LightSlotTasks[4]), 2.0f);
    EXPECT_EQ(LightBombMask, 0x18u);
    ASSERT_GE(Until(200, [] { return LightBombMask == 0; }), 0);
    EXPECT_EQ(LightSlotTasks[3], nullptr);
}

// A light bomb lives while its intensity stays at or above 0.1: the first one (6.0, held to 5.0
// by its first step, then 3 % less each step) goes in the step that takes it below 0.1
// (5 x 0.97^128 = 0.101, 5 x 0.97^129 = 0.098: its 130th), taking its light and slot with it.
TEST_F(Stage11, LightBombGoesInTheStepItFallsBelowATenth) {
    Start({});
    const KZS_VECTOR at = {0, 0, 0};
    SparkHook(&at, nullptr, 40.0f, 0.0f);
    Task* bomb = LightSlotTasks[3];
    ASSERT_NE(bomb, nullptr);
    for (int f = 1; f < 130; f++) {
        Frame();
        ASSERT_EQ(LightSlotTasks[3], bomb) << f;
    }
    Frame();
    EXPECT_EQ(LightSlotTasks[3], nullptr);
    EXPECT_EQ(LightBombMask & 0x8u, 0u);
    EXPECT_EQ(KzLightMask & 0x8u, 0u);
}

TEST(ShutterCodes, GroupAndAlarmFromRotationX) {
    struct Case {
        s32 rotX, group, alarm;
    } cases[] = {{0x0000, 0, 0}, {0x0007, 2, 0}, {0x00FF, 0, 0},  {0x1004, 4, 1},
                 {0x2001, 1, 2}, {0x3000, 0, 0}, {-0x1000, 0, -1}};
    for (const Case& c : cases) {
        TaskData1 d{};
        d.ang[0] = c.rotX;
        EXPECT_EQ(ShutterGroup(&d), c.group) << c.rotX;
        EXPECT_EQ(ShutterAlarmCode(&d), c.alarm) << c.rotX;
    }
}

class Stage9 : public ObjectStage {
  protected:
    void SetUp() override {
        playStage = 9;
        DemoKind = 0;
        kzEnableBackColor3(); // the library's three-colour clear is on
    }
    void TearDown() override {
        ObjectStage::TearDown();
        kzDisableBackColor3();
    }
};

TEST_F(Stage9, CageGatesFollowTheirGuards) {
    Start({{kCageB, {7, 0, 0}, {0.0f, kObjectGround, 100.0f}, {39.0f, 0, 0}},
           {kCage, {8, 0, 0}, {50.0f, kObjectGround, 100.0f}, {1.0f, 0, 0}},
           {kRoll, {0, 0, 0}, {-80.0f, kObjectGround, 100.0f}, {0, 0, 0}},
           {kSe, {0, 0, 0}, {-80.0f, kObjectGround, 50.0f}, {0, 0, 0}}});
    EXPECT_TRUE(ModeIs("STG09   "));
    EXPECT_EQ(KzBackColour.rgb, 0x250D00u);
    Task* gate = Placed(0);
    Task* rising = Placed(1);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(rising, nullptr);
    // An empty group: open at once; parameter 39 opens CAGEB in one frame.
    EXPECT_EQ(gate->data1->action, CAGE_OPEN);
    EXPECT_GT(CageWorkOf(gate)->travel, 37.0f); // settling against its stop
    EXPECT_LE(CageWorkOf(gate)->travel, 39.0f);
    // A guard comes back: shut in the same frame, panel at 0.
    EnemyGroupCount[7] = 1;
    EnemyGroupCount[8] = 1;
    Frame();
    EXPECT_EQ(gate->data1->action, CAGE_CLOSED);
    EXPECT_EQ(CageWorkOf(gate)->travel, 0.0f);
    EXPECT_EQ(rising->data1->action, CAGE_CLOSED);
    EnemyGroupCount[7] = 0;
    EnemyGroupCount[8] = 0;
    Frame();
    EXPECT_EQ(gate->data1->action, CAGE_OPENING);
    ASSERT_GE(Until(60, [&] { return rising->data1->action == CAGE_OPEN; }), 47);
    // The roller stands still at parameter 0 and still sounds; the emitter sounds.
    Task* roll = Placed(2);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->data1->timer, 0);
    Sounds(SE_PI_ROLL);
    Sounds(SE_PI_EMITTER_A);
    Frame();
    EXPECT_GE(Sounds(SE_PI_ROLL), 1);
    EXPECT_GE(Sounds(SE_PI_EMITTER_A), 1);
    Stage09Free();
    EXPECT_EQ(KzBackColour.rgb, 0u);
}

TEST_F(Stage9, StartsWithItsListAndBackgroundTask) {
    Start({});
    EXPECT_EQ(Stg09Objects.count, STG09_OBJECT_COUNT);
    EXPECT_NE(Stage09BgTask, nullptr);
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "morrath.adx");
}
} // namespace

namespace {
constexpr u16 kTank = 66, kCam = 64, kBombe = 69, kFluo = 63, kSe11 = 89;

Task* ChildWith(Task* parent, TaskRoutine exec, u8 byte3) {
    if (!parent || !parent->child) return nullptr;
    Task* c = parent->child;
    do {
        if (c->exec == exec && c->data1 && c->data1->byte3 == byte3) return c;
        c = c->next;
    } while (c && c != parent->child);
    return nullptr;
}

class Stage11Props : public ObjectStage {
  protected:
    void SetUp() override { playStage = 11; }
};

TEST_F(Stage11Props, TankCameraAndLamp) {
    Start({{kTank, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 0, 0}},
           {kCam, {0, 0, 0}, {-200.0f, kObjectGround, 300.0f}, {0, 0, 0}},
           {kFluo, {0, 0, 0}, {0.0f, kObjectGround, 50.0f}, {0, 0, 0}},
           {kSe11, {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {0, 0, 0}}});
    Task* tank = Placed(0);
    Task* cam = Placed(1);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(tank->exec, TankExec);
    Task* v0 = ChildWith(tank, TankTargetExec, 0);
    Task* v1 = ChildWith(tank, TankTargetExec, 1);
    ASSERT_NE(v0, nullptr);
    ASSERT_NE(v1, nullptr);
    // Both valves hit in one frame: the tank bursts on the next.
    const s32 score = Score;
    v0->data1->status |= 0x4;
    v1->data1->status |= 0x4;
    Frame();
    EXPECT_EQ(tank->data1->index, 3);
    EXPECT_NE(tank->exec, TaskRelease);
    Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(Score - score, 20);

    // The camera (360 away from the walker) does not turn; within 300 it turns 128 a frame.
    const s16 pan = cam->data1->timer;
    Frame();
    EXPECT_EQ(cam->data1->timer, pan);
    Put(0, {-200.0f, kObjectGround, 150.0f});
    Frame();
    const s16 step = (s16)(cam->data1->timer - pan);
    EXPECT_EQ(step < 0 ? -step : step, CAM_TURN_MAX);
    // Its head target shot: destroyed once; the score counts once. The target sits at the data
    // module's head node, turned by the mount's yaw.
    Task* head = cam->child;
    ASSERT_NE(head, nullptr);
    const auto* headNode = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg11_cam_head"));
    ASSERT_NE(headNode, nullptr);
    EXPECT_FLOAT_EQ(head->data1->pos.y, kObjectGround + headNode->pos[1]);
    EXPECT_FLOAT_EQ(head->data1->pos.z, 300.0f + headNode->pos[2]);
    head->data1->status |= 0x4;
    const s32 before = Score;
    Frame();
    Frame();
    EXPECT_EQ(cam->data1->action, 1);
    EXPECT_EQ(Score - before, 20);

    // The lamp: its first lit phase lasts 52 frames, then a dark one of 2 or 3.
    Task* fluo = Placed(2);
    ASSERT_NE(fluo, nullptr);
    EXPECT_EQ(fluo->data1->action, FLUO_LIT);
    // The emitter keeps its sound alive.
    Sounds(SE_RN_EMITTER);
    Frame();
    EXPECT_GE(Sounds(SE_RN_EMITTER), 1);
}

// A tank that finds no memory for its record tries again every frame and says so once, not on
// every try; with memory back it is built.
TEST_F(Stage11Props, TankWithoutMemoryRetriesAndSaysItOnce) {
    Start({});
    TaskData1 d{};
    d.pos = {100.0f, kObjectGround, 100.0f};
    Task tank{};
    tank.data1 = &d;
    tank.exec = TankCreate;
    constexpr s32 kTries = 10;
    plat::DebugCaptureStart();
    {
        MemoryProbe probe;
        probe.failAfter(0);
        for (s32 f = 0; f < kTries; f++)
            TankCreate(&tank);
        probe.failAfter(-1);
    }
    const std::string log = plat::DebugCaptureTake();
    const size_t said = Occurrences(log, "tank: no memory for its record");
    EXPECT_GE(said, 1u);
    EXPECT_LT(said, (size_t)kTries / 2); // rate-limited, not once a try
    EXPECT_EQ(tank.exec, TankCreate);    // still trying
}

TEST_F(Stage11Props, BarrelBreaksOnceOnAPlayerAttack) {
    Start({{kBombe, {0, 0, 0}, {0.0f, kObjectGround, 40.0f}, {0, 0, 0}}});
    Task* barrel = Placed(0);
    ASSERT_NE(barrel, nullptr);
    ASSERT_EQ(barrel->exec, BombeExec);
    // A player standing against it is no attack.
    Put(0, {0.0f, kObjectGround, 30.0f});
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_NE(Placed(0), nullptr);
    // A player's attack (collision kind 1) breaks it for good.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* attack = ColliTestObject(1, &ball, 1, {0.0f, kObjectGround, 35.0f});
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(ColliInjectHit(barrel, 0, attack, 0), 1);
    const s32 score = Score;
    Frame();
    EXPECT_EQ(Score - score, 20);
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    TaskRelease(attack);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(Placed(0), nullptr);
}
} // namespace

namespace {
constexpr u16 kTank9 = 68, kSearchlight9 = 72, kFluo9 = 65;

class Stage9Props : public ObjectStage {
  protected:
    void SetUp() override { playStage = 9; }
};

// Stage 9's list places the shared tank, its own lamp (a sphere it never enlists) and the
// searchlight, which with rotation x 0 never swings.
TEST_F(Stage9Props, TankLampAndSearchlight) {
    Start({{kTank9, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 0, 0}},
           {kSearchlight9, {0, 0, 0}, {0.0f, kObjectGround, 80.0f}, {0, 0, 0}},
           {kSearchlight9, {64, 0, 0}, {20.0f, kObjectGround, 80.0f}, {0, 0, 0}},
           {kFluo9, {0, 0, 0}, {-20.0f, kObjectGround, 80.0f}, {0, 0, 0}}});
    Task* tank = Placed(0);
    Task* still = Placed(1);
    Task* swinging = Placed(2);
    Task* lamp = Placed(3);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(swinging, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(tank->exec, TankExec);
    const s16 t0 = swinging->data1->timer;
    Frame();
    EXPECT_EQ(still->data1->timer, 0);
    EXPECT_EQ((s16)(swinging->data1->timer - t0), 64);
    ASSERT_NE(lamp->data1->colli, nullptr);
    EXPECT_EQ(lamp->data1->colli->shapeCount, 1);
    // One valve shot: the top jumps and the red pulse starts from white.
    Task* valve = tank->child;
    ASSERT_NE(valve, nullptr);
    valve->data1->status |= 0x4;
    Frame();
    Frame();
    EXPECT_NE(tank->data1->index, 0);
    EXPECT_NE(tank->data1->action, 0);
    EXPECT_NE(Placed(0), nullptr);
}

// The burst is heard as the valve hits are, unplaced: its request carries no position whose
// distance would lower it (or leave it unheard).
TEST_F(Stage9Props, TheBurstSoundsUnplaced) {
    Start({{kTank9, {0, 0, 0}, {100.0f, kObjectGround, 300.0f}, {0, 0, 0}}});
    Task* tank = Placed(0);
    ASSERT_NE(tank, nullptr);
    for (Task* valve : {ChildWith(tank, TankTargetExec, 0), ChildWith(tank, TankTargetExec, 1)}) {
        ASSERT_NE(valve, nullptr);
        valve->data1->status |= 0x4;
    }
    Frame();
    Frame();
    ASSERT_EQ(Placed(0), nullptr);
    s32 bursts = 0;
    for (const SeSlot& s : SeTable->slots) {
        if (s.id != SE_TANK_BURST) continue;
        bursts++;
        EXPECT_EQ(s.flags & (SE_POSITIONAL | SE_DIST_VOLUME), 0);
    }
    EXPECT_EQ(bursts, 1);
}

// Stage 9's camera, tank and barrel run the prison devices' routines with the stage's own look; its
// camera leaves its mount out of the collision list in the frame its head flies off, where stage
// 11's keeps it in.
TEST_F(Stage9Props, DevicesTakeTheStagesOwnLook) {
    constexpr u16 kCam9 = 66, kBombe9 = 73;
    Start({{kCam9, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 0, 0}},
           {kTank9, {0, 0, 0}, {-100.0f, kObjectGround, 100.0f}, {0, 0, 0}},
           {kBombe9, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {0, 0, 0}}});
    Task* cam = Placed(0);
    Task* tank = Placed(1);
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(Placed(2), nullptr);
    EXPECT_EQ(cam->exec, CamExec);
    EXPECT_NE(PrisonLookOf(cam), &Stage11DeviceLook);
    EXPECT_EQ(PrisonLookOf(tank), PrisonLookOf(cam));
    EXPECT_EQ(PrisonLookOf(cam)->mountMesh, 1);
    EXPECT_EQ(PrisonLookOf(nullptr), &Stage11DeviceLook);

    auto enlisted = [](const Task* t) {
        const ColliFrameList& list = ColliFrameLists[4];
        for (u32 i = 0; i < list.count; i++)
            if (list.tasks[i] == t) return true;
        return false;
    };
    ColliFrameLists[4].count = 0; // this frame's list, made again by the next frame's execs
    cam->data1->index = 1; // the head target was shot
    CamExec(cam);
    EXPECT_EQ(cam->data1->action, 1);
    EXPECT_FALSE(enlisted(cam));
    CamExec(cam); // destroyed: enlisted again
    EXPECT_TRUE(enlisted(cam));
    ColliFrameLists[4].count = 0;
    PrisonLookSet(cam, &Stage11DeviceLook);
    cam->data1->action = 0;
    CamExec(cam);
    EXPECT_EQ(cam->data1->action, 1);
    EXPECT_TRUE(enlisted(cam));
}

// A camera whose head was shot comes back headless after culling: no head target is made again,
// so the lock-on finds nothing where no head is drawn.
class PrisonCameraStage : public ObjectStage {
  protected:
    void HeadlessAfterCulling(u16 kind) {
        Start({{kind, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 0, 0}}});
        Task* cam = Placed(0);
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(cam->child, nullptr);
        cam->child->data1->status |= 0x4;
        Frame();
        Frame();
        ASSERT_EQ(Placed(0)->data1->action, 1);
        Put(0, {0.0f, kObjectGround, 6000.0f});
        ASSERT_GE(Until(5, [] { return Placed(0) == nullptr; }), 0);
        Put(0, {0.0f, kObjectGround, 0.0f});
        ASSERT_GE(Until(5, [] { return Placed(0) != nullptr; }), 0);
        cam = Placed(0);
        EXPECT_EQ(cam->data1->action, 1);
        EXPECT_EQ(cam->child, nullptr);
        Frame();
        const ColliFrameList& targets = ColliFrameLists[2];
        for (u32 i = 0; i < targets.count; i++)
            EXPECT_NE(targets.tasks[i]->parent, cam);
    }
};
class Stage9Camera : public PrisonCameraStage {
  protected:
    void SetUp() override { playStage = 9; }
};
class Stage11Camera : public PrisonCameraStage {
  protected:
    void SetUp() override { playStage = 11; }
};
TEST_F(Stage9Camera, PlacedAgainAfterItsHeadWasShotItHasNoHeadTarget) {
    HeadlessAfterCulling(66);
}
TEST_F(Stage11Camera, PlacedAgainAfterItsHeadWasShotItHasNoHeadTarget) {
    HeadlessAfterCulling(64);
}
} // namespace

namespace {
constexpr u16 kElv = 56, kMLift = 65, kBridge = 61;

class Stage11Platforms : public ObjectStage {
  protected:
    void SetUp() override { playStage = 11; }
};

TEST_F(Stage11Platforms, SixthElevatorIsNotListed) {
    std::vector<StageFixtureSetObject> objects;
    for (int i = 0; i < 6; i++)
        objects.push_back(
            {kElv, {0, 0, 0}, {-300.0f + 100.0f * (f32)i, 200.0f, 300.0f}, {0.0f, 400.0f, 300.0f}});
    Start(objects);
    int listed = 0, alive = 0;
    for (int i = 0; i < 6; i++) {
        Task* t = Placed(i);
        if (!t) continue;
        alive++;
        for (Task* e : Stage11ElevatorTable)
            if (e == t) listed++;
    }
    EXPECT_EQ(alive, 6);
    EXPECT_EQ(listed, 5);
}

// The lift rises on the 31st frame of standing; the elevator starts only after 120 free frames.
TEST_F(Stage11Platforms, LiftAndElevatorWaitForTheirRiders) {
    Start({{kMLift, {0, 0, 0}, {0.0f, -10.0f, 60.0f}, {40.0f, 0, 0}},
           {kElv, {0, 0, 0}, {200.0f, 0.0f, 60.0f}, {200.0f, 100.0f, 60.0f}}});
    Task* lift = Placed(0);
    Task* elv = Placed(1);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(elv, nullptr);
    Put(0, {0.0f, -7.0f, 60.0f});
    ASSERT_GE(Until(5, [&] { return PlayerStandsOn(0, lift) != 0; }), 0);
    const s32 frames = Until(60, [&] { return lift->data1->index == 1; });
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
    EXPECT_EQ(SlotAs<LiftWork*>(lift->work64)->rideCount, 0);

    // The car starts on the first step (it has stood free since its creation).
    Put(0, {200.0f, 0.0f, 60.0f});
    ASSERT_GE(Until(5, [&] { return PlayerStandsOn(0, elv) != 0; }), 0);
    ASSERT_GE(Until(3, [&] { return elv->data1->index == 1; }), 0);
    // Carried up to its far end.
    ASSERT_GE(Until(500, [&] { return elv->data1->action == 2 && elv->data1->index == 0; }), 0);
    EXPECT_EQ(elv->data1->pos.y, 100.0f);
    Frame();
    EXPECT_EQ(PlayerStandsOn(0, elv), 1);
    // Still standing on it: it never starts again.
    for (int f = 0; f < 150; f++)
        Frame();
    EXPECT_EQ(elv->data1->index, 0);
}

// The size class of a platform's dynamic land: its land model's radius + 15 above 200, 100 and 30.
u32 PlatformLandFlags(const char* land) {
    const auto* templ = static_cast<const KZS_OBJECT*>(GetDataExport(land));
    const f32 r =
        templ && templ->model ? static_cast<const LandColliModel*>(templ->model)->radius + 15.0f : 0.0f;
    return r > 200.0f ? 0x8000001u : r > 100.0f ? 0x28000001u : r > 30.0f ? 0x48000001u : 0x68000001u;
}
u32 DynLandFlagsOf(const Task* t) {
    for (s32 i = 0; i < DynColliCount; i++)
        if (DynColliList[i].owner == t) return DynColliList[i].flags;
    return 0;
}

// A one-way elevator carries its riders (its movement into both carry records), locks at its
// first arrival and, culled and placed again, comes back at its far end still locked; the bridge
// comes back out. Each leaves its land and the elevator table when culled. An idle lift's count
// stops at 255.
TEST_F(Stage11Platforms, RidersCarriedAndStateKeptThroughCulling) {
    Start({{kElv, {1, 0, 0}, {200.0f, 0.0f, 60.0f}, {200.0f, 100.0f, 60.0f}},
           {kBridge, {0, 0, 0}, {0.0f, kObjectGround, 0.0f}, {0, 0, 0}},
           {kElv, {0, 0, 0}, {-140.0f, 0.0f, 200.0f}, {-140.0f, 100.0f, 200.0f}},
           {kMLift, {0, 0, 0}, {100.0f, -10.0f, -150.0f}, {40.0f, 0, 0}}});
    Task* elv = Placed(0);
    Task* bridge = Placed(1);
    Task* lift = Placed(3);
    ASSERT_NE(elv, nullptr);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(DynLandFlagsOf(elv), PlatformLandFlags("object_stg11_cl_elv"));
    EXPECT_EQ(DynLandFlagsOf(lift), PlatformLandFlags("object_stg11_cl_mlift"));
    ASSERT_GE(Until(40, [&] { return bridge->data1->action == 2 && bridge->data1->index == 0; }), 0);

    Put(0, {200.0f, 0.0f, 60.0f});
    ASSERT_GE(Until(200, [&] { return elv->data1->index == 1 && elv->data1->timer > 20; }), 0);
    const ElvWork* w = SlotAs<ElvWork*>(elv->work64);
    const auto* carry = reinterpret_cast<const FloorCarryWork*>(elv->work56);
    ASSERT_NE(carry, nullptr);
    const f32 before = elv->data1->pos.y + w->offset;
    Frame();
    const f32 moved = elv->data1->pos.y + w->offset - before;
    EXPECT_NEAR(carry[0].move.y, moved, 1e-4f);
    EXPECT_NEAR(carry[1].move.y, moved, 1e-4f);
    EXPECT_NEAR(moved, 0.3f, 0.1f); // the ride's step plus the shake's change
    EXPECT_EQ(carry[0].move.x, 0.0f);
    ASSERT_GE(Until(500, [&] { return elv->data1->action == 2; }), 0);
    EXPECT_EQ(elv->data1->index, 2); // one-way: locked at its first arrival
    EXPECT_EQ(Placed(3), lift);
    EXPECT_EQ(lift->data1->byte3, 255); // 90 at its creation, over 400 frames ago

    Put(0, {0.0f, kObjectGround, 4000.0f});
    ASSERT_GE(Until(5, [] { return !Placed(0) && !Placed(1) && !Placed(2); }), 0);
    EXPECT_EQ(SetStatusTbl[0].userByte, 3); // far end, locked
    EXPECT_EQ(SetStatusTbl[1].userByte, 1); // out
    for (Task* e : Stage11ElevatorTable)
        EXPECT_EQ(e, nullptr);
    EXPECT_EQ(DynLandFlagsOf(elv), 0u);
    EXPECT_EQ(DynLandFlagsOf(bridge), 0u);

    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) && Placed(1); }), 0);
    elv = Placed(0);
    bridge = Placed(1);
    EXPECT_EQ(elv->data1->pos.y, 100.0f);
    EXPECT_EQ(elv->data1->action, 2);
    EXPECT_EQ(elv->data1->index, 2);
    EXPECT_EQ(bridge->data1->action, 2);
    EXPECT_EQ(bridge->data1->pos.x, -140.0f);
    Put(0, {200.0f, 100.0f, 60.0f});
    for (int f = 0; f < 150; f++)
        Frame();
    EXPECT_EQ(elv->data1->index, 2); // rides no more
}
} // namespace

namespace {
constexpr u16 kElv9 = 60, kWall9 = 78;

class Stage9Platforms : public ObjectStage {
  protected:
    void SetUp() override { playStage = 9; }
};

// A wall near a resting elevator waits; one with no elevator within 450 drops at once and stays
// down. The elevator rides when stepped on and, at its far end, lowers only its gate.
TEST_F(Stage9Platforms, WallsFollowTheElevators) {
    Start({{kElv9, {0, 0, 0}, {200.0f, 0.0f, 60.0f}, {200.0f, 60.0f, 60.0f}},
           {kWall9, {0, 0, 0}, {200.0f, kObjectGround, 300.0f}, {2.0f, 0, 0}},
           {kWall9, {0, 0, 0}, {-300.0f, kObjectGround, 0.0f}, {2.0f, 0, 0}}});
    Task* elv = Placed(0);
    Task* nearWall = Placed(1);
    Task* farWall = Placed(2);
    ASSERT_NE(elv, nullptr);
    ASSERT_NE(nearWall, nullptr);
    ASSERT_NE(farWall, nullptr);
    EXPECT_EQ(nearWall->data1->action, 0);
    EXPECT_NE(farWall->data1->action, 0);
    ASSERT_GE(Until(40, [&] { return farWall->data1->action == 2; }), 0);

    // Its gate first sinks (0.2 a frame to -36.3); then a step onto it starts it.
    Put(0, {200.0f, 0.0f, 60.0f});
    ASSERT_GE(Until(200, [&] { return elv->data1->index == 1; }), 0);
    // While the car travels, the wall near it drops.
    ASSERT_GE(Until(10, [&] { return nearWall->data1->action != 0; }), 0);
    ASSERT_GE(Until(300, [&] { return elv->data1->action == 2 && elv->data1->index == 0; }), 0);
    for (int f = 0; f < 200; f++)
        Frame();
    const ElvWork* w = SlotAs<ElvWork*>(elv->work64);
    EXPECT_EQ(w->doorA, 0.0f);
    EXPECT_LT(w->doorB, -36.0f);
}

// A wall that went down stays down for good: culled and placed again beside the one-way elevator
// that has locked at its far end (so never moves again), it comes back down, not up.
TEST_F(Stage9Platforms, AWallDownStaysDownThroughCulling) {
    Start({{kElv9, {1, 0, 0}, {200.0f, 0.0f, 60.0f}, {200.0f, 60.0f, 60.0f}},
           {kWall9, {0, 0, 0}, {200.0f, kObjectGround, 300.0f}, {2.0f, 0, 0}}});
    ASSERT_NE(Placed(0), nullptr);
    ASSERT_NE(Placed(1), nullptr);
    EXPECT_EQ(Placed(1)->data1->action, 0);
    Put(0, {200.0f, 0.0f, 60.0f});
    ASSERT_GE(Until(200, [] { return Placed(0)->data1->index == 1; }), 0);
    ASSERT_GE(Until(300, [] { return Placed(0)->data1->index == 2; }), 0); // locked at the far end
    ASSERT_GE(Until(60, [] { return Placed(1)->data1->action == 2; }), 0);
    Put(0, {0.0f, kObjectGround, 6000.0f});
    ASSERT_GE(Until(5, [] { return !Placed(0) && !Placed(1); }), 0);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) && Placed(1); }), 0);
    EXPECT_EQ(Placed(0)->data1->index, 2);
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(1)->data1->action, 2);
}

// An elevator placed again at its far end (its user byte) stands there as one that arrived: its
// rim raised (its walls above the floor), only its gate lowered. Stage 9's and stage 11's.
class PrisonElevatorFarEnd : public ObjectStage {
  protected:
    void Check(s32 stage, u16 kind, f32 gateDown) {
        playStage = stage;
        Start({{kind, {0, 0, 0}, {200.0f, 0.0f, 60.0f}, {200.0f, 60.0f, 60.0f}}});
        ASSERT_NE(Placed(0), nullptr);
        Put(0, {0.0f, kObjectGround, 6000.0f});
        ASSERT_GE(Until(5, [] { return !Placed(0); }), 0);
        SetStatusTbl[0].userByte = 1; // at the far end
        Put(0, {0.0f, kObjectGround, 0.0f});
        ASSERT_GE(Until(5, [] { return Placed(0) != nullptr; }), 0);
        Task* elv = Placed(0);
        EXPECT_EQ(elv->data1->action, 2);
        EXPECT_EQ(elv->data1->pos.y, 60.0f);
        for (s32 f = 0; f < 200; f++)
            Frame();
        const ElvWork* w = SlotAs<ElvWork*>(elv->work64);
        EXPECT_EQ(w->doorA, 0.0f);
        EXPECT_EQ(w->doorB, gateDown);
        ASSERT_NE(elv->data1->colli, nullptr);
        for (s32 i = 0; i < 3; i++)
            EXPECT_NEAR(elv->data1->colli->shapes[i].centre.y, w->offset + 4.25f, 1e-4f) << "wall " << i;
    }
};

TEST_F(PrisonElevatorFarEnd, Stage9RimStaysRaised) {
    Check(9, kElv9, -36.3f);
}

TEST_F(PrisonElevatorFarEnd, Stage11RimStaysRaised) {
    Check(11, kElv, -9.5f);
}

// A gate whose opening speed, or a wall whose dropping speed, is nothing, below it or no number
// still gets there, at least 0.01 a frame (each from half a unit short of its end).
TEST_F(Stage9Platforms, AGateOrWallWithASpeedOfNothingStillArrives) {
    constexpr u16 kCageD = 74, kCageC = 77;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case {
        u16 kind;
        f32 speed, end; // the SET speed; travel (gates) or height (walls) at the end
    } const cases[] = {{kCageB, 0.0f, 39.0f}, {kCageC, -2.0f, 39.0f}, {kCage, nan, 48.0f}, {kCageD, -0.5f, 50.0f},
                       {kWall9, 0.0f, 0.0f},  {kWall9, -2.0f, 0.0f}};
    std::vector<StageFixtureSetObject> set;
    for (s32 i = 0; i < 6; i++)
        set.push_back({cases[i].kind, {9, 0, 0}, {-250.0f + 100.0f * i, kObjectGround, 150.0f}, {cases[i].speed, 0, 0}});
    Start(set);
    for (s32 i = 0; i < 6; i++) {
        ASSERT_NE(Placed(i), nullptr) << i;
        Placed(i)->data1->action = 1; // opening, dropping
        if (i < 4) *CageWorkOf(Placed(i)) = {cases[i].end - 0.5f, 0.0f};
        else SlotAs<PiWallWork*>(Placed(i)->work64)->height = 0.5f;
    }
    s32 arrived[6] = {};
    for (s32 f = 1; f <= 60; f++) {
        Frame();
        for (s32 i = 0; i < 6; i++)
            if (!arrived[i] && Placed(i)->data1->action == 2) arrived[i] = f;
    }
    for (s32 i = 0; i < 6; i++) {
        EXPECT_NEAR(arrived[i], 50, 1) << i;
        const f32 at = i < 4 ? CageWorkOf(Placed(i))->travel : SlotAs<PiWallWork*>(Placed(i)->work64)->height;
        EXPECT_NEAR(at, cases[i].end, 1.0f) << i; // settling at its stop
    }
}

// Stage 9's bridge and lift keep no state: culled away from home they come back at home, while
// the elevator's table slot and land are given back. The idle lift's count wraps after 255. Each
// structure draws with its own texture list.
TEST_F(Stage9Platforms, BridgeAndLiftComeBackHomeAndEachHasItsTextures) {
    constexpr u16 kLift9 = 67, kDeck9 = 63;
    // Player 1 at the origin stands behind the bridge (local x 60): it slides out at once.
    Start({{kDeck9, {0, 0, 0}, {-60.0f, kObjectGround, 0.0f}, {0, 0, 0}},
           {kElv9, {0, 0, 0}, {-200.0f, 0.0f, 200.0f}, {-200.0f, 100.0f, 200.0f}},
           {kLift9, {0, 0, 0}, {200.0f, -10.0f, 60.0f}, {40.0f, 0, 0}},
           {kWall9, {0, 0, 0}, {-200.0f, kObjectGround, -200.0f}, {2.0f, 0, 0}}});
    Task* bridge = Placed(0);
    Task* elv = Placed(1);
    Task* lift = Placed(2);
    Task* wall = Placed(3);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(elv, nullptr);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(wall, nullptr);
    struct TexCase {
        Task* task;
        u32 count;
        const char *first, *last;
    } textures[] = {{elv, 16, "zud128_ig001", "pr128_16"},
                    {bridge, 7, "zud128_ig003", "pr64_3"},
                    {lift, 7, "zud64_ig002", "pr64_3"},
                    {wall, 5, "zud128_ig001", "pr32_1"}};
    for (const TexCase& c : textures) {
        kzSetTextureList(nullptr);
        c.task->disp(c.task);
        const KZS_TEXTURE_LIST* list = kzCurrentTexState->texList;
        ASSERT_NE(list, nullptr) << c.first;
        ASSERT_EQ(list->count, c.count) << c.first;
        EXPECT_STREQ(list->entries[0].name, c.first);
        EXPECT_STREQ(list->entries[c.count - 1].name, c.last);
    }
    EXPECT_EQ(DynLandFlagsOf(elv), PlatformLandFlags("object_stg09_cl_elv"));

    const u8 idle = lift->data1->byte3;
    for (int f = 0; f < 200; f++)
        Frame();
    EXPECT_EQ(lift->data1->byte3, (u8)(idle + 200));
    EXPECT_EQ(bridge->data1->action, 2);
    EXPECT_EQ(bridge->data1->pos.x, -200.0f);
    Put(0, {200.0f, -7.0f, 60.0f});
    ASSERT_GE(Until(300, [&] { return lift->data1->action == 2 && lift->data1->index == 0; }), 0);

    Put(0, {0.0f, kObjectGround, 4000.0f});
    ASSERT_GE(Until(5, [] { return !Placed(0) && !Placed(1) && !Placed(2); }), 0);
    EXPECT_EQ(SetStatusTbl[0].userByte, 0);
    EXPECT_EQ(SetStatusTbl[2].userByte, 0);
    for (Task* e : Stage09ElevatorTable)
        EXPECT_EQ(e, nullptr);
    EXPECT_EQ(DynLandFlagsOf(bridge), 0u);
    EXPECT_EQ(DynLandFlagsOf(lift), 0u);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(5, [] { return Placed(0) && Placed(2); }), 0);
    EXPECT_EQ(Placed(0)->data1->action, 1);
    EXPECT_EQ(Placed(0)->data1->pos.x, -60.0f);
    EXPECT_EQ(Placed(2)->data1->action, 1);
    EXPECT_EQ(Placed(2)->data1->pos.y, -10.0f);
}
} // namespace

namespace {
constexpr u16 kBridge9 = 63;

// A bridge slides 140 out to an elevator resting near its far end and, after 120 quiet frames,
// home again while none rests there: stage 11's at 8 a frame. Stage 9's starts only while player
// 1 is behind it (local x above 0).
TEST_F(Stage11Platforms, BridgeFollowsTheElevator) {
    Start({{kBridge, {0, 0, 0}, {0.0f, kObjectGround, 0.0f}, {0, 0, 0}},
           {kElv, {0, 0, 0}, {-140.0f, 0.0f, 200.0f}, {-140.0f, 100.0f, 200.0f}}});
    Task* bridge = Placed(0);
    Task* elv = Placed(1);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(elv, nullptr);
    ASSERT_GE(Until(40, [&] { return bridge->data1->action == 2 && bridge->data1->index == 0; }), 0);
    EXPECT_EQ(bridge->data1->pos.x, -140.0f);
    // Quiet for 120 frames, then the elevator rides away: the bridge comes home.
    ASSERT_GE(Until(130, [&] { return bridge->data1->byte3 >= 120; }), 0);
    Put(0, {-140.0f, 0.0f, 200.0f});
    ASSERT_GE(Until(5, [&] { return elv->data1->index == 1; }), 0);
    ASSERT_GE(Until(3, [&] { return bridge->data1->index == 1; }), 0);
    const s32 frames = Until(40, [&] { return bridge->data1->action == 1 && bridge->data1->index == 0; });
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 19);
    EXPECT_EQ(bridge->data1->pos.x, 0.0f);
}

TEST_F(Stage9Platforms, BridgeWaitsForPlayerOneBehindIt) {
    Start({{kBridge9, {0, 0, 0}, {0.0f, kObjectGround, 0.0f}, {0, 0, 0}},
           {kElv9, {0, 0, 0}, {-140.0f, 0.0f, 200.0f}, {-140.0f, 100.0f, 200.0f}}});
    Task* bridge = Placed(0);
    ASSERT_NE(bridge, nullptr);
    Put(0, {-60.0f, kObjectGround, -100.0f});
    for (int f = 0; f < 30; f++)
        Frame();
    EXPECT_EQ(bridge->data1->index, 0);
    EXPECT_EQ(bridge->data1->action, 1);
    EXPECT_EQ(bridge->data1->pos.x, 0.0f);
}
} // namespace

namespace {
// Each platform's land node is a copy of its stage's template from the data module, turned by the
// platform's yaw (0x2000), the car's 40 below the car.
struct PlatformLandCase {
    u16 type;
    const char* land;
    f32 drop;
};
std::vector<StageFixtureSetObject> PlatformObjects(const PlatformLandCase (&cases)[3]) {
    std::vector<StageFixtureSetObject> objects;
    for (int i = 0; i < 3; i++)
        objects.push_back(
            {cases[i].type, {0, 0x2000, 0}, {-100.0f + 100.0f * (f32)i, 0.0f, 150.0f}, {0.0f, 100.0f, 150.0f}});
    return objects;
}
void ExpectOnItsTemplate(const Task* t, const PlatformLandCase& c) {
    SCOPED_TRACE(c.land);
    ASSERT_NE(t, nullptr);
    const auto* templ = static_cast<const KZS_OBJECT*>(GetDataExport(c.land));
    ASSERT_NE(templ, nullptr);
    ASSERT_NE(templ->model, nullptr);
    const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(t->work64);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->model, templ->model);
    EXPECT_EQ(node->ang[1], 0x2000);
    EXPECT_EQ(node->pos[0], t->data1->pos.x);
    EXPECT_NEAR(node->pos[1], t->data1->pos.y - c.drop, 2.0f);
}
} // namespace

TEST_F(Stage11Platforms, EachStandsOnItsStagesLandTemplate) {
    const PlatformLandCase cases[3] = {{kElv, "object_stg11_cl_elv", 40.0f},
                                       {kBridge, "object_stg11_cl_bridge", 0.0f},
                                       {kMLift, "object_stg11_cl_mlift", -3.0f}};
    Start(PlatformObjects(cases));
    for (int i = 0; i < 3; i++)
        ExpectOnItsTemplate(Placed(i), cases[i]);
}

// The near tests: stage 11's elevator measures from its node's position; the bridges, lifts and
// stage 9's elevator from the land model's centre placed by the node (turned by its yaw).
TEST(PrisonPlatformNear, FromTheNodeOrItsModelsCentre) {
    LandColliModel model{};
    model.centre = {10.0f, 35.0f, 0.0f};
    model.radius = 50.0f;
    KZS_OBJECT node{};
    node.model = &model;
    node.pos[0] = 100.0f;
    node.pos[1] = -40.0f;
    node.pos[2] = 200.0f;
    node.ang[1] = 0x4000; // a quarter turn: +x goes to -z
    const KZS_VECTOR at = PlatformNearPoint(node, false);
    EXPECT_EQ(at.x, 100.0f);
    EXPECT_EQ(at.y, -40.0f);
    EXPECT_EQ(at.z, 200.0f);
    const KZS_VECTOR centre = PlatformNearPoint(node, true);
    EXPECT_NEAR(centre.x, 100.0f, 0.01f);
    EXPECT_NEAR(centre.y, -5.0f, 0.01f);
    EXPECT_NEAR(centre.z, 190.0f, 0.01f);
    node.model = nullptr; // no land: the node's position
    EXPECT_EQ(PlatformNearPoint(node, true).y, -40.0f);
}

TEST_F(Stage9Platforms, EachStandsOnItsStagesLandTemplate) {
    const PlatformLandCase cases[3] = {{kElv9, "object_stg09_cl_elv", 40.0f},
                                       {kBridge9, "object_stg09_cl_bridge", 0.0f},
                                       {67, "object_stg09_cl_mlift", -3.0f}};
    Start(PlatformObjects(cases));
    for (int i = 0; i < 3; i++)
        ExpectOnItsTemplate(Placed(i), cases[i]);
}
