// Blocks, charges and marker volumes through the program's own path: the direct start plays the
// synthetic stage 12 with them placed from its SET file, and the test character meets them in
// the stage frame loop.
#include <gtest/gtest.h>

#include <cmath>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_switch.h"
#include <algorithm>
#include <vector>

#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

// The y angle the block is drawn with: its own, or its holder's for the carried kinds.
KZS_ANGLE SampleBlockDrawYaw(const Task* task) {
    KZS_ANGLE ang[3];
    SampleBlockDrawAngles(task, ang);
    return ang[1];
}

class Blocks : public ObjectStage {};

TEST_F(Blocks, CrusherDropsBouncesRestsAndRisesByMode) {
    const u16 crusher = StageFixtureObjectType("BUNCHIN");
    ASSERT_NE(crusher, 0xFFFF);
    // Mode 0 repeating; mode 1 over a pit 10 deep (its resting point 10 above the floor); mode 2
    // on switch 7; footprints out of range clamped.
    Start({{crusher, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {0, 0, 0}},
           {crusher, {1, 0, 0}, {150.0f, kObjectGround + 10.0f, 150.0f}, {0, 4.0f, 0}},
           {crusher, {2, 0, 7}, {-150.0f, kObjectGround, 150.0f}, {-3.0f, 0, 0.5f}}});
    Task* c[3] = {Placed(0), Placed(1), Placed(2)};
    for (Task* t : c)
        ASSERT_NE(t, nullptr);
    EXPECT_EQ(c[2]->data1->scale.x, 0.0f);
    EXPECT_EQ(c[2]->data1->scale.z, 0.5f);
    BunchinWork* w0 = BunchinWorkOf(c[0]);
    EXPECT_EQ(BunchinWorkOf(c[1])->height, 34.0f); // hanging |4| + 30 above its resting point

    // Mode 0 repeats: it rises at 0.5 a frame to the top, falls at once, lands at its resting
    // point with the sound and rises again after 50 frames.
    ASSERT_GE(Until(200, [&] { return c[0]->data1->index == BUNCHIN_RISING; }), 0);
    EXPECT_EQ(Until(100, [&] { return c[0]->data1->index == BUNCHIN_UP; }), 60);
    EXPECT_EQ(w0->height, 30.0f);
    Frame();
    EXPECT_EQ(c[0]->data1->index, BUNCHIN_FALLING);
    Sounds(SE_BUNCHIN_LAND);
    ASSERT_GE(Until(100, [&] { return c[0]->data1->index == BUNCHIN_LANDED; }), 0);
    EXPECT_EQ(w0->height, 0.0f);
    EXPECT_EQ(Sounds(SE_BUNCHIN_LAND), 1);
    EXPECT_EQ(Until(100, [&] { return c[0]->data1->index == BUNCHIN_RISING; }), 51);

    // Mode 1 waits until a player stands beneath, then stops at that player's height.
    EXPECT_EQ(c[1]->data1->index, BUNCHIN_UP);
    const KZS_VECTOR under = {150.0f + 30.0f, kObjectGround, 150.0f};
    ASSERT_GE(Until(150,
                    [&] {
                        Put(0, under);
                        return c[1]->data1->index == BUNCHIN_LANDED;
                    }),
              0);
    EXPECT_EQ(BunchinWorkOf(c[1])->height, -10.0f);
    Put(0, {0.0f, kObjectGround, -100.0f});

    // Mode 2 with its switch on rises and stays up; off, it falls on the next player beneath.
    SwitchFlags[7] = SWITCH_ON;
    for (int f = 0; f < 80; f++)
        Frame();
    EXPECT_EQ(c[2]->data1->index, BUNCHIN_RISING);
    EXPECT_EQ(BunchinWorkOf(c[2])->height, 30.0f);
    SwitchFlags[7] = 0;
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(BunchinWorkOf(c[2])->height, 30.0f);
    ASSERT_GE(Until(150,
                    [&] {
                        Put(0, {-150.0f, kObjectGround, 150.0f + 40.0f});
                        return c[2]->data1->index == BUNCHIN_LANDED;
                    }),
              0);
}

// A landed block lifts onto its top only a player whose body touched its crushing face: one
// standing beside it, within 10 of its side, stays on the floor.
TEST_F(Blocks, CrusherLiftsOnlyAPlayerTouchingItsCrushingFace) {
    const u16 crusher = StageFixtureObjectType("BUNCHIN");
    ASSERT_NE(crusher, 0xFFFF);
    Start({{crusher, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {0, 0, 0}}});
    Task* c = Placed(0);
    ASSERT_NE(c, nullptr);
    ASSERT_GE(Until(300, [&] { return c->data1->index == BUNCHIN_LANDED; }), 0);
    f32 highest = -1e9f;
    for (int f = 0; f < 10; f++) {
        Put(0, {25.0f, kObjectGround, 150.0f}); // 5 beyond the side of the 40-wide block
        Frame();
        highest = std::max(highest, PlayerData1Tbl[0]->pos.y);
    }
    EXPECT_LT(highest, kObjectGround + 5.0f);
    // Caught against the crushing face within the footprint: put on the block's top.
    Put(0, {10.0f, kObjectGround, 150.0f});
    ASSERT_EQ(ColliInjectHit(c, 1, PlayerTaskTbl[0], 0), 1); // shape 1: the crushing box
    c->exec(c);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, kObjectGround + BunchinWorkOf(c)->height + 15.0f, 1e-4f);
    EXPECT_GT(PlayerData1Tbl[0]->pos.y, kObjectGround + 10.0f);
}

// A rising block carries whichever player stands on it: each rides its top, on the ground in
// every frame, in one-player play and as player 2 of a two-player play.
TEST_F(Blocks, CrusherCarriesEitherPlayerStandingOnIt) {
    const u16 crusher = StageFixtureObjectType("BUNCHIN");
    ASSERT_NE(crusher, 0xFFFF);
    for (s32 p : {0, 1}) {
        SCOPED_TRACE(p);
        Start({{crusher, {0, 0, 0}, {0.0f, kObjectGround, 150.0f}, {2.0f, 0, 2.0f}}}, true);
        Task* c = Placed(0);
        ASSERT_NE(c, nullptr);
        const KZS_VECTOR away = {-300.0f, kObjectGround, -200.0f};
        ASSERT_GE(Until(100,
                        [&] {
                            Put(1 - p, away);
                            return c->data1->index == BUNCHIN_LANDED;
                        }),
                  0);
        Put(p, {0.0f, kObjectGround + 20.0f, 150.0f}, false);
        ASSERT_GE(Until(100, [&] { return c->data1->index == BUNCHIN_RISING; }), 0);
        for (int f = 0; f < 10; f++)
            Frame();
        for (int f = 0; f < 20; f++) {
            Frame();
            const TaskData1* pd = PlayerData1Tbl[p];
            EXPECT_EQ(pd->status & 1, 1) << "frame " << f;
            EXPECT_NEAR(pd->pos.y, kObjectGround + BunchinWorkOf(c)->height + 15.0f, 0.05f) << "frame " << f;
        }
        TearDown();
    }
}

TEST_F(Blocks, MarkerVolumesAreTouchedAndTheSoapVolumeRemembersAPassage) {
    const u16 soap = StageFixtureObjectType("SOAP SW");
    const u16 lsd = StageFixtureObjectType("STOPLSD");
    const u16 lockOn = StageFixtureObjectType("STOPLOCKON");
    ASSERT_NE(soap, 0xFFFF);
    ASSERT_NE(lsd, 0xFFFF);
    ASSERT_NE(lockOn, 0xFFFF);
    // A sphere and a box SOAP SW volume (sizes truncated), a STOPLSD volume without size, and
    // the two lock-on kinds.
    Start({{soap, {0, 0, 1}, {0.0f, kObjectGround, 60.0f}, {10.7f, 0, 0}},
           {soap, {0, 1, 0x4000}, {80.0f, kObjectGround, 60.0f}, {10.7f, 10.2f, 10.9f}},
           {lsd, {0, 0, 0}, {-80.0f, kObjectGround, 60.0f}, {0, 0, 0}},
           {lockOn, {0, 0, 0}, {0.0f, kObjectGround + 20.0f, -60.0f}, {0, 0, 0}},
           {lockOn, {1, 0, 0}, {20.0f, kObjectGround + 20.0f, -60.0f}, {0, 0, 0}}});
    Frame();
    const struct {
        s32 entry;
        u8 kind;
        s32 list;
    } kinds[] = {{0, MARKER_KIND_SOAP, 4}, {2, MARKER_KIND_STOPLSD, 4}, {3, 22, 2}, {4, 23, 2}};
    for (const auto& k : kinds) {
        Task* t = Placed(k.entry);
        ASSERT_NE(t, nullptr) << k.entry;
        EXPECT_EQ(t->data1->kind, k.kind) << k.entry;
        EXPECT_EQ(ColliGetKind(t), k.list) << k.entry;
    }
    const ColliShape& box = Placed(1)->data1->colli->shapes[0];
    EXPECT_EQ(box.a, 10.0f);
    EXPECT_EQ(box.b, 10.0f);
    EXPECT_EQ(box.angle[2], 0x4000);
    EXPECT_EQ(Placed(1)->data1->byte3, 1);

    // Standing in the volume keeps it at state 1; leaving it makes it 2 and marks the entry.
    Task* t = Placed(0);
    for (int f = 0; f < 10; f++) {
        Put(0, {0.0f, kObjectGround, 60.0f});
        Frame();
    }
    EXPECT_EQ(t->data1->action, SOAP_INSIDE);
    EXPECT_EQ(SetStatusTbl[0].userByte, 0);
    Put(0, {0.0f, kObjectGround, -20.0f});
    Frame();
    Frame();
    EXPECT_EQ(t->data1->action, SOAP_PASSED);
    EXPECT_EQ(SetStatusTbl[0].userByte, 1);

    // The STOPLSD volume without size is never touched.
    for (int f = 0; f < 5; f++) {
        Put(0, {-80.0f, kObjectGround, 60.0f});
        Frame();
        EXPECT_EQ(ColliHitCount(Placed(2)), 0);
    }
}

// Sizes that are no number or infinite read as 0: a collision primitive keeps the smallest shape
// (10), and a volume read with or without truncation and a switch trigger zone are of no size,
// never a shape of no number or of infinite (or the widest integer's) size.
TEST_F(Blocks, PrimitivesAndVolumesWithDamagedSizesKeepFiniteShapes) {
    const u16 cube = StageFixtureObjectType("CCUBE");
    const u16 lsd = StageFixtureObjectType("STOPLSD");
    const u16 trigger = StageFixtureObjectType("E SW SHOUKO");
    const u16 soap = StageFixtureObjectType("SOAP SW");
    ASSERT_NE(cube, 0xFFFF);
    ASSERT_NE(lsd, 0xFFFF);
    ASSERT_NE(trigger, 0xFFFF);
    ASSERT_NE(soap, 0xFFFF);
    const f32 nan = std::nanf(""), inf = INFINITY;
    Start({{cube, {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {nan, inf, -inf}},
           {lsd, {0, 0, 0}, {-80.0f, kObjectGround, 60.0f}, {nan, inf, -inf}},
           {trigger, {0, 0, 0}, {80.0f, kObjectGround, 60.0f}, {inf, nan, inf}},
           {soap, {0, 0, 0}, {0.0f, kObjectGround, -80.0f}, {-inf, inf, nan}}});
    Frame();
    Frame();
    Task* prim = Placed(0);
    Task* volume = Placed(1);
    Task* zone = Placed(2);
    Task* soapVolume = Placed(3);
    ASSERT_TRUE(prim && volume && zone && soapVolume && prim->data1->colli && volume->data1->colli &&
                zone->data1->colli && soapVolume->data1->colli);
    const ColliShape& p = prim->data1->colli->shapes[0];
    EXPECT_TRUE(p.a == 10.0f && p.b == 10.0f && p.c == 10.0f) << p.a << " " << p.b << " " << p.c;
    for (const Task* t : {volume, zone, soapVolume}) {
        const ColliShape& v = t->data1->colli->shapes[0];
        EXPECT_TRUE(v.a == 0.0f && v.b == 0.0f && v.c == 0.0f) << t->name << ": " << v.a << " " << v.b << " " << v.c;
        EXPECT_TRUE(std::isfinite(t->data1->colli->radius)) << t->name;
    }
    EXPECT_TRUE(std::isfinite(prim->data1->colli->radius));
}

TEST_F(Blocks, WeightBlocksPressSwitchesWhileThePusherTableHasRoom) {
    const u16 sss = StageFixtureObjectType("SSS");
    const u16 sw = StageFixtureObjectType("SWITCH   ");
    ASSERT_NE(sss, 0xFFFF);
    ASSERT_NE(sw, 0xFFFF);
    // Switch 1 with a weight block beside it, fifteen more blocks far from both switches, then
    // switch 2 with the seventeenth block beside it: no slot is left for that one.
    std::vector<StageFixtureSetObject> objects = {
        {sw, {0, 0, 0}, {-100.0f, kObjectGround, 100.0f}, {0, 1.0f, 0}},
        {sss, {0, 0, 0}, {-97.0f, kObjectGround, 100.0f}, {0, 0, 0}}};
    for (int i = 0; i < 15; i++)
        objects.push_back({sss, {0, 0, 0}, {-140.0f + 20.0f * (f32)i, kObjectGround, -100.0f}, {0, 0, 0}});
    objects.push_back({sw, {0, 0, 0}, {100.0f, kObjectGround, 100.0f}, {0, 2.0f, 0}});
    objects.push_back({sss, {0, 0, 0}, {103.0f, kObjectGround, 100.0f}, {0, 0, 0}});
    Start(objects);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(SwitchFlags[1] & SWITCH_ON, SWITCH_ON);
    EXPECT_EQ(SwitchFlags[2] & SWITCH_ON, 0);
    ASSERT_NE(Placed(18), nullptr); // the seventeenth block exists, without a pusher slot
    for (KZS_VECTOR* slot : HoldablePosTable)
        EXPECT_NE(slot, &Placed(18)->data1->pos);
    EXPECT_EQ(Placed(1)->data1->kind, 11);
}

TEST_F(Blocks, SampleBlocksCarryTheirAttributeKindsAndTheCarriedOnesTurnWithTheirHolder) {
    const struct {
        const char* name;
        u8 kind;
        bool turnsWithHolder;
    } cases[] = {{"SAMPLE S", 10, true},
                 {"SAMPLE M", 11, false},
                 {"SAMPLE L", 12, false},
                 {"SAMPLESW", 13, false},
                 {"SAMPLE U", 14, true}};
    std::vector<StageFixtureSetObject> objects;
    for (size_t i = 0; i < 5; i++) {
        const u16 type = StageFixtureObjectType(cases[i].name);
        ASSERT_NE(type, 0xFFFF) << cases[i].name;
        objects.push_back(
            {type, {0, 0x1000, 0}, {-120.0f + 60.0f * (f32)i, kObjectGround, 100.0f}, {0, 0, 0}});
    }
    Start(objects);
    Frame();
    PlayerData1Tbl[0]->ang[1] = 0x2345;
    for (size_t i = 0; i < 5; i++) {
        Task* t = Placed((s32)i);
        ASSERT_NE(t, nullptr) << cases[i].name;
        EXPECT_EQ(t->data1->kind, cases[i].kind) << cases[i].name;
        EXPECT_EQ(SampleBlockDrawYaw(t), 0x1000) << cases[i].name;
        PlayerWorkTbl[0]->held = t;
        EXPECT_EQ(SampleBlockDrawYaw(t), cases[i].turnsWithHolder ? 0x2345 : 0x1000) << cases[i].name;
        // The carried kinds take the holder's whole rotation.
        PlayerData1Tbl[0]->ang[0] = 0x0100;
        PlayerData1Tbl[0]->ang[2] = 0x0200;
        KZS_ANGLE drawn[3];
        SampleBlockDrawAngles(t, drawn);
        EXPECT_EQ(drawn[0], cases[i].turnsWithHolder ? 0x0100 : 0) << cases[i].name;
        EXPECT_EQ(drawn[2], cases[i].turnsWithHolder ? 0x0200 : 0) << cases[i].name;
        PlayerData1Tbl[0]->ang[0] = PlayerData1Tbl[0]->ang[2] = 0;
        PlayerWorkTbl[0]->held = nullptr;
    }
}

// A player's explosive shot: a small sphere of common kind 7, enlisted while it lives.
void ShotExec(Task* task) {
    ColliEnlist(task);
}
Task* Shot(KZS_VECTOR at) {
    static const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 3.0f, 0, 0, 0, {0, 0, 0}};
    Task* t = TaskSpawn(TASK_DATA1, 2, ShotExec, "TestShot");
    t->data1->kind = DYNAMITE_SHOT_KIND;
    t->data1->pos = at;
    if (ColliAttach(t, &sphere, 1, 1)) ColliCalcRadius(t);
    return t;
}

TEST_F(Blocks, DynamiteBlownByAShotLeavesItsGroupCount) {
    const u16 dyn = StageFixtureObjectType("DYNAMITE");
    ASSERT_NE(dyn, 0xFFFF);
    // Two charges of group 1, one of group 2 (turned about x by its high byte).
    Start({{dyn, {1, 0, 0}, {0.0f, kObjectGround + 5.0f, 60.0f}, {0, 0, 0}},
           {dyn, {1, 0, 0}, {40.0f, kObjectGround + 5.0f, 60.0f}, {0, 0, 0}},
           {dyn, {0x4002, 0, 0}, {-40.0f, kObjectGround + 5.0f, 60.0f}, {0, 0, 0}}});
    Frame();
    EXPECT_EQ(DynamiteCountGroup(1), 2);
    EXPECT_EQ(DynamiteCountGroup(2), 1);
    // A charge without a SET entry blows up but is never counted.
    Task* loose = TaskSpawn(TASK_DATA1, 2, DynamiteCreate, "DYNAMITE");
    loose->data1->pos = {-40.0f, kObjectGround + 5.0f, -60.0f};
    Frame();
    EXPECT_EQ(DynamiteCountGroup(0), 0);

    Score = 0;
    DynamiteBlownCount = 0;
    Sounds(SE_DYNAMITE_BLAST);
    Task* shot = Shot(Placed(0)->data1->pos);
    ASSERT_GE(Until(5, [] { return DynamiteBlownCount == 1; }), 0);
    TaskRelease(shot);
    EXPECT_EQ(Score, 100);
    EXPECT_EQ(Sounds(SE_DYNAMITE_BLAST), 1);
    EXPECT_EQ(DynamiteCountGroup(1), 1);
    // Spent at once, it leaves after its flash.
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    const int charges = TaskCountByName("DYNAMITE");
    EXPECT_NEAR(Until(30, [&] { return TaskCountByName("DYNAMITE") < charges; }), DYNAMITE_FADE + 1, 1);

    // The group's last charge: group 1 is gone, group 2 keeps its count.
    shot = Shot(Placed(1)->data1->pos);
    ASSERT_GE(Until(5, [] { return DynamiteBlownCount == 2; }), 0);
    TaskRelease(shot);
    EXPECT_EQ(DynamiteCountGroup(1), 0);
    EXPECT_EQ(DynamiteCountGroup(2), 1);
    // Culled and made again, a charge keeps its entry rather than taking a second.
    TaskRelease(Placed(2));
    ASSERT_GE(Until(10, [] { return Placed(2) != nullptr; }), 0);
    EXPECT_EQ(DynamiteCountGroup(2), 1);
    // The loose charge blows too.
    shot = Shot(loose->data1->pos);
    ASSERT_GE(Until(5, [] { return DynamiteBlownCount == 3; }), 0);
    TaskRelease(shot);
}

} // namespace
