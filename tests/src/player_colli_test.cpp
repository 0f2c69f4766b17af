// The player collision step and the wall-cling step on small synthetic lands: surface grip,
// no creep on a slight slope, the brink stop, a ceiling bump, and the cling step's ceiling push
// and floor report.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/c_colli.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/test_character.h"

namespace {

class PlayerColli : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        GravityDir = {0.0f, -1.0f, 0.0f};
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        d = PlayerData1Tbl[0];
        pw = PlayerWorkTbl[0];
        mv = PlayerMove(PlayerWork64Tbl[0]);
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
    }
    void TearDown() override {
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
        LandTestBase::TearDown();
        PlayerTablesFree();
    }
    void Install(std::vector<LandEntry> list) {
        entries = std::move(list);
        table = MakeTable(entries, 0);
        Use(&table);
        LandPolyCacheUpdate();
    }
    TestColliModel mA, mB;
    KZS_OBJECT oA{}, oB{};
    std::vector<LandEntry> entries;
    LandTable table{};
    TaskData1* d = nullptr;
    PlayerWork* pw = nullptr;
    PlayerWork64* mv = nullptr;
};

TEST_F(PlayerColli, FloorFlagsSetTheGrip) {
    const struct {
        u32 flags;
        f32 grip;
    } cases[] = {{0x4, 0.1f}, {0x8, 0.15f}, {0xC, 0.15f}, {0x10, 0.5f}, {0x200000, 1.5f}, {0, 1.0f}};
    for (const auto& c : cases) {
        pw->surfaceFlags = 0;
        PlayerSurfaceApply(pw, c.flags, d);
        EXPECT_FLOAT_EQ(pw->grip, c.grip) << std::hex << c.flags;
        EXPECT_EQ(pw->surfaceFlags, c.flags);
    }
}

// The liquid is the probe's surface above (a floor never carries the water bits): under water the
// rows' gravity, vertical drag and run acceleration are scaled, under the second liquid by other
// factors; water with the head above the surface leaves the physics as they are.
TEST_F(PlayerColli, TheProbedLiquidOverTheHeadSetsThePhysics) {
    const PlayerPhysics& row = PlayerPhysicsTable[0];
    const struct {
        const char* name;
        u32 liquid;
        f32 surface; // the head is at 0 + height
        f32 gravity, dragY, runAccel;
    } cases[] = {
        {"water over the head", 0x2, 100.0f, 0.45f, 1.5f, 0.65f},
        {"second liquid over the head", 0x2000, 100.0f, 0.6f, 2.0f, 0.45f},
        {"water below the head: left as it was", 0x2, 1.0f, 7.0f, 7.0f, 7.0f},
        {"no liquid", 0, 100.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d->pos = {0.0f, 0.0f, 0.0f};
        pw->probe.upperFlags = c.liquid;
        pw->probe.upperHeight = c.surface;
        pw->phys.gravity = row.gravity * 7.0f;
        pw->phys.dragY = row.dragY * 7.0f;
        pw->phys.runAccel = row.runAccel * 7.0f;
        PlayerSurfaceApply(pw, 0, d);
        EXPECT_FLOAT_EQ(pw->phys.gravity, row.gravity * c.gravity);
        EXPECT_FLOAT_EQ(pw->phys.dragY, row.dragY * c.dragY);
        EXPECT_FLOAT_EQ(pw->phys.runAccel, row.runAccel * c.runAccel);
    }
}

// Under water Lirra (base character 0, character id 8) keeps half her base row's gravity, every
// other character 0.45 of it; her run acceleration comes from her own row.
TEST_F(PlayerColli, UnderWaterLirraKeepsHalfHerGravity) {
    const struct {
        s8 charId;
        f32 gravity;
    } cases[] = {{0, 0.45f}, {8, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charId);
        pw->charId = c.charId;
        pw->baseChar = 0;
        d->pos = {0.0f, 0.0f, 0.0f};
        pw->probe.upperFlags = 0x2;
        pw->probe.upperHeight = 100.0f;
        pw->phys.gravity = 7.0f;
        PlayerSurfaceApply(pw, 0, d);
        EXPECT_FLOAT_EQ(pw->phys.gravity, PlayerPhysicsTable[0].gravity * c.gravity);
        EXPECT_FLOAT_EQ(pw->phys.runAccel, PlayerPhysicsTable[c.charId].runAccel * 0.65f);
    }
}

TEST_F(PlayerColli, AStandingPlayerDoesNotCreepDownASlightSlope) {
    // A floor rising 0.05 per unit along x.
    mA.Quad({-100, -5, -100}, {-100, -5, 100}, {100, 5, -100}, {100, 5, 100});
    oA = MakeObject(mA.Finish({0, 0, 0}, 150.0f), {0, 0, 0});
    Install({MakeEntry(&oA, {0, 0, 0}, 150.0f, 1)});
    d->status = PLST_GROUND;
    d->pos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 60; i++) {
        PlayerTaskTbl[0]->exec(PlayerTaskTbl[0]);
        LandPolyCacheUpdate();
    }
    EXPECT_EQ(d->pos.x, 0.0f);
    EXPECT_EQ(d->pos.z, 0.0f);
    EXPECT_TRUE(d->status & PLST_GROUND);
}

TEST_F(PlayerColli, BrinkStopUpToStick09) {
    oA = MakeObject(FlatGround(mA, 50.0f), {0, 0, 0});
    Install({MakeEntry(&oA, {0, 0, 0}, 71.0f, 1)});
    for (const f32 m : {0.0f, 0.9f, 0.95f}) {
        d->status = PLST_GROUND;
        d->pos = {57.0f, 0.0f, 0.0f}; // past the edge at 50, out of the sphere's reach
        pw->spd = {0.3f, 0.0f, 0.0f};
        mv->velocity = {0.3f, 0.0f, 0.0f};
        pw->slope = 1.0f;
        pw->surfaceFlags = 0;
        PlayerStick[0] = {0, m};
        PlayerColliStep(d, PlayerWork64Tbl[0], pw);
        if (m <= 0.9f) {
            EXPECT_FLOAT_EQ(d->pos.x, 57.0f - 0.15f) << m;
            EXPECT_EQ(mv->velocity.x, 0.0f) << m;
        } else {
            EXPECT_FLOAT_EQ(d->pos.x, 57.3f) << m;
        }
    }
}

TEST_F(PlayerColli, TheGroundStickPullsAPlayerThatLostItsGroundDownUntilItRises) {
    // No land: the player moves freely by its velocity, then, stuck to the ground last frame,
    // is pulled 0.5 along its local down (here the world's) and loses its upright speed.
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    d->status = PLST_GROUND2;
    d->pos = {0.0f, 10.0f, 0.0f};
    pw->spd = {1.0f, -2.0f, 0.0f};
    mv->velocity = {1.0f, -2.0f, 0.0f};
    PlayerColliStep(d, PlayerWork64Tbl[0], pw);
    EXPECT_FLOAT_EQ(d->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(d->pos.y, 10.0f - 2.0f - 0.5f);
    EXPECT_EQ(pw->spd.y, 0.0f);
    EXPECT_EQ(mv->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(mv->velocity.x, 1.0f);
    EXPECT_TRUE(d->status & PLST_GROUND2);
    // Rising: the stick lets go (the pull of this frame still applies).
    pw->spd = {0.0f, 1.0f, 0.0f};
    mv->velocity = {0.0f, 1.0f, 0.0f};
    PlayerColliStep(d, PlayerWork64Tbl[0], pw);
    EXPECT_FLOAT_EQ(d->pos.y, 7.5f + 1.0f - 0.5f);
    EXPECT_FALSE(d->status & PLST_GROUND2);
    EXPECT_EQ(mv->velocity.y, 1.0f);
}

TEST_F(PlayerColli, ACeilingBumpEndsTheJumpHold) {
    // A ceiling facing down at y = 11 over the player.
    mA.Quad({-50, 11, -50}, {50, 11, -50}, {-50, 11, 50}, {50, 11, 50});
    oA = MakeObject(mA.Finish({0, 11, 0}, 80.0f), {0, 0, 0});
    Install({MakeEntry(&oA, {0, 11, 0}, 80.0f, 1)});
    d->status = 0;
    d->pos = {0.0f, 0.0f, 0.0f};
    pw->spd = {0.0f, 1.5f, 0.0f};
    mv->velocity = {0.0f, 1.5f, 0.0f};
    pw->jumpHold = 3;
    EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), 1);
    EXPECT_EQ(pw->jumpHold, pw->phys.jumpHoldFrames);
    EXPECT_NEAR(mv->velocity.y, 0.0f, 1e-6f);
}

// A player in the air pressed against a wall, with no floor near, stays at its height: the wall
// response puts it back from the pushed centre by the lowered probe it was placed with, upright
// and in free orientation alike.
TEST_F(PlayerColli, APlayerInTheAirAgainstAWallKeepsItsHeight) {
    oA = MakeObject(Wall(mA, 50.0f, 100.0f), {-5.5f, -50.0f, 0.0f});
    Install({MakeEntry(&oA, {-5.5f, 0.0f, 0.0f}, 150.0f, 1)});
    ASSERT_GT(pw->phys.groundProbe, 0.0f);
    for (const u16 status : {(u16)0, (u16)PLST_FREE}) {
        SCOPED_TRACE(status);
        d->status = status;
        pw->prevStatus = 0;
        pw->surfaceFlagsPrev = 0;
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        d->pos = {0.0f, 0.0f, 0.0f};
        pw->spd = {0.0f, 0.0f, 0.0f};
        mv->velocity = {-1.0f, 0.0f, 0.0f};
        PlayerColliStep(d, PlayerWork64Tbl[0], pw);
        EXPECT_NEAR(d->pos.y, 0.0f, 1e-4f);
        EXPECT_GT(d->pos.x, -1.0f); // the wall held it
    }
}

// A free-orientation player taking a floor meets a wall (normal -x, 1 away) head-on: the velocity
// (3 along +x) turns along the crease of the wall and the plane spanned by the wall normal and
// the residual; the motion across the floor's plane joins the residual first.
TEST_F(PlayerColli, FreeFloorWallTurnsTheVelocityWithTheMotionAcrossThePlane) {
    const f32 h = 3.0f / std::sqrt(2.0f);
    struct Case {
        KZS_VECTOR across;
        KZS_VECTOR velocity;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, h, h}},       // residual (0, 1, 1)
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}}, // residual (0, 0, 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.across.y);
        LandSphereQuery q{};
        q.up = {0.0f, 1.0f, 0.0f};
        q.move = {2.0f, 0.0f, 0.0f};
        q.contactCount = 1;
        q.tangentMove = {0.0f, 0.0f, 1.0f};
        q.normalMove = c.across;
        LandContacts[0] = {};
        LandContacts[0].orientedNormal = {-1.0f, 0.0f, 0.0f};
        LandContacts[0].planePoint = {1.0f, 0.0f, 0.0f};
        mv->velocity = {3.0f, 0.0f, 0.0f};
        pw->surfaceFlagsPrev = 0;
        EXPECT_EQ(PlayerFloorResponseFree(d, PlayerWork64Tbl[0], pw, &q, 0), 1);
        EXPECT_NEAR(mv->velocity.x, c.velocity.x, 1e-5f);
        EXPECT_NEAR(mv->velocity.y, c.velocity.y, 1e-5f);
        EXPECT_NEAR(mv->velocity.z, c.velocity.z, 1e-5f);
        EXPECT_NEAR(q.tangentMove.y, c.velocity.y, 1e-5f);
        EXPECT_EQ(pw->wallNormal.x, -1.0f);
    }
}

// A contact facing along z within a millionth is snapped flat onto z: its normal and edge push
// lose x and y and the surface's z angle becomes the player's; a contact just off it is kept.
TEST_F(PlayerColli, AContactFacingAlongZIsSnappedOntoIt) {
    d->ang[2] = 0x123;
    for (const f32 z : {0.9999995f, 0.99999f}) {
        SCOPED_TRACE(z);
        const bool snapped = z >= 0.999999f;
        LandSphereQuery q{};
        q.orientedNormal = {0.0005f, 0.0005f, z};
        q.normal = {0.0005f, 0.0005f, z};
        q.angleZ = 0x4000;
        PlayerContactSnapZ(&q, d);
        EXPECT_EQ(q.orientedNormal.x, snapped ? 0.0f : 0.0005f);
        EXPECT_EQ(q.orientedNormal.y, snapped ? 0.0f : 0.0005f);
        EXPECT_EQ(q.normal.x, snapped ? 0.0f : 0.0005f);
        EXPECT_EQ(q.normal.y, snapped ? 0.0f : 0.0005f);
        EXPECT_EQ(q.orientedNormal.z, z);
        EXPECT_EQ(q.angleZ, snapped ? 0x123 : 0x4000);
    }
}

// A solid object the player has just been pushed off by the collision pass: its record names
// the player as its last hit, the player's record has it as a side contact.
struct Solid {
    Task task{};
    TaskData1 data{};
    ColliInfo info{};
    ColliShape shape{};
    Solid(u8 form, u8 pushMask, u8 tag, s32 angleY, u8 kind) {
        task.data1 = &data;
        data.colli = &info;
        data.kind = kind;
        data.ang[1] = angleY;
        shape.form = form;
        shape.pushMask = pushMask;
        shape.tag = tag;
        info.kind = 4;
        info.shapes = &shape;
        info.shapeCount = 1;
        info.flags = COLLI_SIDE;
        info.lastOwnShape = 0; // its one shape touched
        info.lastOtherShape = 0;
    }
};

TEST_F(PlayerColli, ASolidStopsAFastPlayerUnlessItsShapeIsTagged16) {
    // Running along +x into a box whose push vector points back along -x (d = -1), or at a
    // slant (d = -0.97). jogSpeed 2, wallStopSpeed 3.7; no land, so the ground following only
    // moves the player by what is left of its velocity.
    const f32 slant = 0.97f, side = std::sqrt(1.0f - slant * slant);
    const struct {
        f32 speed;
        u8 tag;
        KZS_VECTOR velocity;
        s32 result;
        bool speedKept; // the local speed survives (only the velocity is stopped)
    } cases[] = {
        {15.0f, 0, {1, 0, 0}, 2, false},       // 15 or more: everything stops
        {15.0f, 16, {1, 0, 0}, 1, true},       // tag 16: pressed against it, velocity x, z 0
        {14.9f, 0, {1, 0, 0}, 2, true},        // wallStopSpeed and d < -0.98
        {14.9f, 0, {slant, 0, side}, 1, true}, // d = -0.97: pressed, not stopped hard
        {1.0f, 0, {1, 0, 0}, 1, true},         // below jogSpeed: touched only
    };
    pw->phys.jogSpeed = 2.0f;
    pw->phys.wallStopSpeed = 3.7f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " tag " << int(c.tag) << " vx " << c.velocity.x);
        Solid box(3, 0x1, c.tag, 0, 0);
        d->status = PLST_GROUND;
        d->pos = {0.0f, 0.0f, 0.0f};
        d->colli->flags = COLLI_SIDE | COLLI_PUSHED;
        d->colli->hitCount = 1;
        d->colli->hits[0] = {0, 0, 0, &box.task};
        d->colli->contactDir = {-1.0f, 0.0f, 0.0f};
        pw->spd = {c.speed, 0.0f, 0.0f};
        mv->velocity = {c.velocity.x * c.speed, 0.0f, c.velocity.z * c.speed};
        EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), c.result);
        EXPECT_EQ(pw->wallNormal.x, -1.0f);
        EXPECT_EQ(pw->spd.x, c.speedKept ? c.speed : 0.0f);
        if (c.speed >= 2.0f) {
            EXPECT_EQ(mv->velocity.x, 0.0f);
            EXPECT_EQ(mv->velocity.z, 0.0f);
        }
    }
}

TEST_F(PlayerColli, TheShapeOfAManyShapedSolidThatWasTouchedDecidesTheStop) {
    // A solid of two boxes, the second tagged 16; the collision pass records the player's touch
    // on one of them. A fast player is stopped by the plain box only.
    pw->phys.jogSpeed = 2.0f;
    pw->phys.wallStopSpeed = 3.7f;
    for (const u8 touched : {u8(0), u8(1)}) {
        SCOPED_TRACE(testing::Message() << "touched shape " << int(touched));
        Solid box(3, 0x1, 0, 0, 0);
        ColliShape shapes[2] = {box.shape, box.shape};
        shapes[1].tag = 16;
        box.info.shapes = shapes;
        box.info.shapeCount = 2;
        ColliReset(&box.task);
        ColliReset(PlayerTaskTbl[0]);
        box.info.flags = COLLI_SIDE;
        ColliHitRecord(&box.task, &shapes[touched], PlayerTaskTbl[0], &d->colli->shapes[0]);
        ASSERT_EQ(d->colli->hitCount, 1);
        d->status = PLST_GROUND;
        d->pos = {0.0f, 0.0f, 0.0f};
        d->colli->flags |= COLLI_SIDE | COLLI_PUSHED;
        d->colli->contactDir = {-1.0f, 0.0f, 0.0f};
        pw->spd = {15.0f, 0.0f, 0.0f};
        mv->velocity = {15.0f, 0.0f, 0.0f};
        EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), touched == 1 ? 1 : 2);
        EXPECT_EQ(pw->spd.x, touched == 1 ? 15.0f : 0.0f);
    }
}

TEST_F(PlayerColli, APlayerRunningIntoAWiderPostWalksRoundIt) {
    // Player radius 4, post radius 6: r = 10, turn = trunc(asin(1 / 10) x 65536 / 2pi) = 1044.
    // Heading into the post from its -z side the turn is +1044, from its +z side -1044.
    const struct {
        f32 vz;
        s32 turn;
    } cases[] = {{0.2f, 1044}, {-0.2f, -1044}, {0.0f, 1044}};
    pw->phys.jogSpeed = 2.0f;
    pw->phys.wallStopSpeed = 3.7f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vz);
        Solid post(1, 0x1, 0, 0, 0);
        post.shape.a = 6.0f;
        d->colli->shapes[0].a = 4.0f;
        d->status = PLST_GROUND;
        d->ang[1] = 0x1000;
        d->colli->flags = COLLI_SIDE | COLLI_PUSHED;
        d->colli->hitCount = 1;
        d->colli->hits[0] = {0, 0, 0, &post.task};
        d->colli->contactDir = {-1.0f, 0.0f, 0.0f};
        const f32 len = std::sqrt(1.0f + c.vz * c.vz);
        const KZS_VECTOR before = {3.0f / len, 0.0f, 3.0f * c.vz / len};
        pw->spd = {3.0f, 0.0f, 0.0f}; // jogSpeed or more, below wallStopSpeed
        mv->velocity = before;
        EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), 1);
        EXPECT_EQ(d->ang[1], 0x1000 + c.turn);
        // The velocity keeps its length and turns by 1044 units about the up axis.
        const KZS_VECTOR& after = mv->velocity;
        EXPECT_EQ(after.y, 0.0f);
        EXPECT_NEAR(std::sqrt(after.x * after.x + after.z * after.z), 3.0f, 1e-4f);
        EXPECT_NEAR((before.x * after.x + before.z * after.z) / 9.0f,
                    std::cos(1044.0f * 6.2831853f / 65536.0f), 1e-5f);
    }
    // A post no wider than the player is not walked round.
    Solid thin(1, 0x1, 0, 0, 0);
    thin.shape.a = 4.0f;
    d->ang[1] = 0x1000;
    d->colli->flags = COLLI_SIDE | COLLI_PUSHED;
    d->colli->hitCount = 1;
    d->colli->hits[0] = {0, 0, 0, &thin.task};
    pw->spd = {3.0f, 0.0f, 0.0f};
    mv->velocity = {3.0f, 0.0f, 0.0f};
    EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), 1);
    EXPECT_EQ(d->ang[1], 0x1000);
}

TEST_F(PlayerColli, AStopperTakenHeadOnStopsTheRunningPlayer) {
    // A kind-18 partner touched this frame (no solid shape): it stops a grounded player running
    // at jogSpeed or more when their headings add up to within 0x3000 of 0x4000.
    const struct {
        s32 stopperY, playerY;
        f32 speed;
        s32 result;
    } cases[] = {
        {0x4000, 0, 3.0f, 3},      // head-on
        {0x1100, 0x0000, 3.0f, 3}, // 0x1100 - 0x4000 = -0x2F00: still within
        {0x1000, 0x0000, 3.0f, 0}, // -0x3000: not within
        {0x8000, 0x0000, 3.0f, 0}, // side-on
        {0x4000, 0x0000, 1.0f, 0}, // too slow
    };
    pw->phys.jogSpeed = 2.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.stopperY << " " << c.playerY << " " << c.speed);
        Solid stopper(0, 0, 0, c.stopperY, 18);
        d->status = PLST_GROUND;
        d->ang[1] = c.playerY;
        d->pos = {0.0f, 0.0f, 0.0f};
        d->colli->flags = COLLI_HIT;
        d->colli->hitCount = 1;
        d->colli->hits[0] = {0, 0, 0, &stopper.task};
        pw->spd = {c.speed, 0.0f, 0.0f};
        mv->velocity = {c.speed, 0.0f, 0.0f};
        EXPECT_EQ(PlayerColliStep(d, PlayerWork64Tbl[0], pw), c.result);
        if (c.result == 3) {
            EXPECT_EQ(pw->spd.x, 0.0f);
            EXPECT_EQ(d->pos.x, 0.0f); // nothing left to move by
        } else {
            EXPECT_EQ(pw->spd.x, c.speed);
        }
    }
}

class PlayerCling : public PlayerColli {
  protected:
    // A wall in the plane x = 0 facing +x and the player clinging to it (up = +x).
    void Build(bool ceiling, bool floor) {
        mA.Quad({0, 0, -50}, {0, 50, -50}, {0, 0, 50}, {0, 50, 50});
        oA = MakeObject(mA.Finish({0, 25, 0}, 80.0f), {0, 0, 0});
        std::vector<LandEntry> list = {MakeEntry(&oA, {0, 25, 0}, 80.0f, 1)};
        if (ceiling) mB.Quad({0, 14, -50}, {50, 14, -50}, {0, 14, 50}, {50, 14, 50});
        if (floor) mB.Quad({0, 0, -50}, {0, 0, 50}, {50, 0, -50}, {50, 0, 50});
        if (ceiling || floor) {
            oB = MakeObject(mB.Finish({25, 7, 0}, 80.0f), {0, 0, 0});
            list.push_back(MakeEntry(&oB, {25, 7, 0}, 80.0f, 1));
        }
        Install(list);
        d->ang[0] = 0;
        d->ang[1] = 0;
        d->ang[2] = 0xC000;
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&up, d);
        ASSERT_NEAR(up.x, 1.0f, 1e-4f);
        d->pos = {0.0f, 8.0f, 0.0f};
        d->status = PLST_GROUND;
    }
};

TEST_F(PlayerCling, ACeilingPushesOnlyWithTheStickReleased) {
    Build(true, false);
    mv->velocity = {0.0f, 0.5f, 0.0f};
    PlayerStick[0] = {0, 1.0f};
    PlayerClingStep(d, PlayerWork64Tbl[0], pw);
    EXPECT_FLOAT_EQ(d->pos.y, 8.0f);
    PlayerStick[0] = {0, 0.0f};
    PlayerClingStep(d, PlayerWork64Tbl[0], pw);
    EXPECT_FLOAT_EQ(d->pos.y, 7.5f);
}

TEST_F(PlayerCling, AFloorUnderTheFeetIsReportedThroughTheQueryNormal) {
    Build(false, true);
    mv->velocity = {0.0f, -1.0f, 0.0f};
    PlayerClingStep(d, PlayerWork64Tbl[0], pw);
    const KZS_VECTOR n = pw->contactQuery->orientedNormal;
    EXPECT_NEAR(n.x, 1.0f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    EXPECT_NEAR(n.z, 0.0f, 1e-4f);
}

TEST_F(PlayerCling, TheWallUnderTheHandsHoldsThePlayerOrDrawsItOntoTheWall) {
    // Height 10: the hands' sphere (radius 5) sits 3 out along the up vector (+x), so it reaches
    // the wall while the player is less than 2 from it. The cling point is that sphere centre's
    // foot on the wall; a correction of more than 0.3 moves the player there, a smaller one
    // holds it still.
    const struct {
        f32 x;
        bool moves;
    } cases[] = {{1.0f, true}, {0.5f, true}, {0.2f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Build(false, false);
        pw->phys.height = 10.0f;
        d->pos = {c.x, 8.0f, 0.0f};
        d->status = 0;
        d->ang[1] = 0x0400;
        mv->target[1] = 0x1234;
        mv->velocity = {0.0f, 0.1f, 0.0f};
        pw->spd = {0.5f, 0.0f, 0.0f};
        pw->floorObj = nullptr;
        pw->contactQuery->pos = {c.x + 3.0f, 8.0f, 0.0f};
        PlayerClingStep(d, PlayerWork64Tbl[0], pw);
        if (c.moves) {
            EXPECT_NEAR(d->pos.x, 0.0f, 1e-4f);
            EXPECT_NEAR(d->pos.y, 8.1f, 1e-4f);
            EXPECT_NEAR(d->pos.z, 0.0f, 1e-4f);
            EXPECT_FLOAT_EQ(pw->spd.x, 0.5f);
        } else {
            EXPECT_EQ(d->pos.x, c.x);
            EXPECT_EQ(d->pos.y, 8.0f);
            EXPECT_EQ(pw->spd.x, 0.0f);
            EXPECT_EQ(mv->velocity.y, 0.0f);
        }
        // Up stays the wall's normal; the heading and its steering target are untouched.
        EXPECT_NEAR(pw->up.x, 1.0f, 1e-4f);
        EXPECT_EQ(d->ang[1], 0x0400);
        EXPECT_EQ(mv->target[1], 0x1234);
        EXPECT_EQ(mv->target[0], d->ang[0]);
        EXPECT_EQ(mv->target[2], d->ang[2]);
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&up, d);
        EXPECT_NEAR(up.x, 1.0f, 1e-3f);
        EXPECT_TRUE(d->status & PLST_GROUND);
        EXPECT_EQ(pw->floorObj, &oA);
        EXPECT_EQ(pw->surfaceFlags, 1u);
        EXPECT_EQ(pw->contactQuery->move.y, 0.0f);
    }
}

TEST_F(PlayerCling, ClimbingPastTheTopReportsTheFloorOverIt) {
    // The wall's block has its top at y 50 behind the wall (x below 0). With the player 1.9 out
    // from the wall and 1.75 over its top, the hands' sphere misses the wall, and the head
    // sphere (radius 7.5, centre 2.5 into the block and 5 up) reaches the top.
    mA.Quad({0, 0, -50}, {0, 50, -50}, {0, 0, 50}, {0, 50, 50});
    oA = MakeObject(mA.Finish({0, 25, 0}, 80.0f), {0, 0, 0});
    mB.Quad({-50, 50, -50}, {-50, 50, 50}, {0, 50, -50}, {0, 50, 50});
    oB = MakeObject(mB.Finish({-25, 50, 0}, 80.0f), {0, 0, 0});
    Install({MakeEntry(&oA, {0, 25, 0}, 80.0f, 1), MakeEntry(&oB, {-25, 50, 0}, 80.0f, 1)});
    d->ang[0] = 0;
    d->ang[1] = 0;
    d->ang[2] = 0xC000;
    pw->phys.height = 10.0f;
    d->pos = {1.9f, 51.75f, 0.0f};
    d->status = PLST_GROUND;
    mv->velocity = {0.0f, 0.02f, 0.0f};
    pw->contactQuery->pos = {4.9f, 51.75f, 0.0f};
    pw->contactQuery->orientedNormal = {0.0f, 0.0f, 0.0f};
    PlayerClingStep(d, PlayerWork64Tbl[0], pw);
    const KZS_VECTOR n = pw->contactQuery->orientedNormal;
    EXPECT_NEAR(n.x, 1.0f, 1e-4f);
    EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    EXPECT_NEAR(n.z, 0.0f, 1e-4f);
    EXPECT_FALSE(d->status & PLST_GROUND);
    EXPECT_EQ(d->pos.y, 51.75f);

    // Lower down the wall is still under the hands: no report.
    d->pos = {1.9f, 40.0f, 0.0f};
    pw->contactQuery->pos = {4.9f, 40.0f, 0.0f};
    pw->contactQuery->orientedNormal = {0.0f, 0.0f, 0.0f};
    PlayerClingStep(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(pw->contactQuery->orientedNormal.y, 0.0f);
    EXPECT_TRUE(d->status & PLST_GROUND);
}

// The angles x and z taken from a unit vector lay the body's up axis onto that vector.
TEST(PlayerUpAngles, LayTheUpAxisOntoTheVector) {
    const KZS_VECTOR cases[] = {{0, 1, 0},  {-1, 0, 0},      {1, 0, 0},        {0, 0, 1},
                                {0, 0, -1}, {0.6f, 0.8f, 0}, {0, 0.8f, -0.6f}, {0.48f, 0.6f, 0.64f}};
    for (const KZS_VECTOR& n : cases) {
        SCOPED_TRACE(testing::Message() << n.x << " " << n.y << " " << n.z);
        KZS_ANGLE ax = 0, az = 0;
        VecToAnglesXZ(&ax, &az, n.x, n.y, n.z);
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorldAngles(&up, ax, 0x1234, az);
        EXPECT_NEAR(up.x, n.x, 1e-3f);
        EXPECT_NEAR(up.y, n.y, 1e-3f);
        EXPECT_NEAR(up.z, n.z, 1e-3f);
    }
}

} // namespace
