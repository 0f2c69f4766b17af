// Character body tests: landing, head bumps, sides, walls, slopes, gravity boxes, body pushes.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/memory_probe.h"

namespace {

PlayerWork g_work[2];

class ColliBodyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        ColliSystemReset();
    }
    void TearDown() override {
        for (int p = 0; p < PLAYER_MAX; p++) {
            if (PlayerTaskTbl[p]) PlayerTaskTbl[p]->work16 = nullptr;
            PlayerTaskTbl[p] = nullptr;
            PlayerData1Tbl[p] = nullptr;
            PlayerWorkTbl[p] = nullptr;
        }
        GravityAxis = 3;
        TaskReleaseAll();
    }
    static ColliShape Body() {
        return ColliTestShape(COLLI_FORM_BODY, 4.0f, 4.0f, 0.65f, {0, 4, 0}, COLLI_ATTR_UNROTATED, 0x07,
                              0xE0);
    }
    // A character of collision kind 0; a player p (0 or 1) with its previous position in the history.
    Task* Character(KZS_VECTOR pos, s32 player = -1, KZS_VECTOR prev = {0, 0, 0}) {
        ColliShape body = Body();
        Task* t = ColliTestObject(0, &body, 1, pos);
        if (player >= 0) {
            g_work[player] = PlayerWork{};
            g_work[player].pl = (s8)player;
            t->work16 = reinterpret_cast<TaskWork16*>(&g_work[player]);
            t->data1->kind = 1;
            PlayerTaskTbl[player] = t;
            PlayerData1Tbl[player] = t->data1;
            PlayerWorkTbl[player] = &g_work[player];
            PlayerHistoryIndex[player] = 7;
            PlayerHistoryPos[player][7] = pos;
            PlayerHistoryPos[player][6] = prev;
        }
        return t;
    }
    Task* Thing(ColliShape shape, KZS_VECTOR pos = {0, 0, 0}) {
        shape.pushMask = 0x01; // pushes players
        return ColliTestObject(4, &shape, 1, pos);
    }
    static ColliShape* S(Task* t) { return &t->data1->colli->shapes[0]; }
    static ColliInfo* I(Task* t) { return t->data1->colli; }
    MemoryProbe probe;
};

TEST_F(ColliBodyTest, AFastFallingPlayerLandsOnABoxFromItsPreviousPosition) {
    // Box top at 5. The feet sink to 1 in one step from 6 above: below the 40 % line.
    Task* box = Thing(ColliTestShape(COLLI_FORM_BOX, 10, 5, 10));
    Task* a = Character({0, 1, 0}, 0, {0, 6, 0});
    ColliShapePairTest(a, S(a), box, S(box));
    EXPECT_EQ(I(a)->flags & COLLI_ON_TOP, COLLI_ON_TOP);
    EXPECT_NEAR(a->data1->pos.y, 5.0f - 0.01f, 1e-5f);
    EXPECT_EQ(PlayerHistoryPos[0][7].y, a->data1->pos.y);
    EXPECT_EQ(I(a)->hits[0].flags, 1);

    // Without a history the same place is a side contact, not a landing.
    Task* b = Character({30, 1, 0});
    b->data1->pos = {0, 1, 0};
    ColliShapePairTest(b, S(b), box, S(box));
    EXPECT_EQ(I(b)->flags & COLLI_ON_TOP, 0);
    EXPECT_EQ(I(b)->flags & COLLI_SIDE, COLLI_SIDE);
}

TEST_F(ColliBodyTest, BoxSidesAndHeadBumps) {
    struct Case {
        KZS_VECTOR prev, cur;
        u32 attr;
        u16 flag;
        KZS_VECTOR place; // where the player ends
        KZS_VECTOR dir;   // contact direction (x, z)
    } cases[] = {
        // Inside the expanded rectangle (14 x 14) before and after: out by the face nearest before.
        {{-12, -4, 3}, {-11, -4, 2}, 0, COLLI_SIDE, {-13.999f, -4, 2}, {-1, 0, 0}},
        {{-12, -4, 3}, {-11, -4, 2}, COLLI_ATTR_KEEP_PATH, COLLI_SIDE, {-13.999f, -4, 3}, {-1, 0, 0}},
        // Crossing the +z face from outside.
        {{2, -4, 20}, {0, -4, 10}, 0, COLLI_SIDE, {0, -4, 13.999f}, {0, 0, 1}},
        {{2, -4, 20}, {0, -4, 10}, COLLI_ATTR_KEEP_PATH, COLLI_SIDE, {0.8f, -4, 13.999f}, {0, 0, 1}},
        // Head just under the underside (-5): pushed down through the carried move.
        {{0, -12.5f, 0}, {0, -12.5f, 0}, 0, COLLI_UNDER, {0, -12.5f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Task* box = Thing(ColliTestShape(COLLI_FORM_BOX, 10, 5, 10));
        Task* a = Character(c.cur, 0, c.prev);
        S(a)->attr |= c.attr;
        I(a)->contactDir = {0.3f, 0.7f, 0.2f}; // left by an earlier, sloped contact
        ColliShapePairTest(a, S(a), box, S(box));
        EXPECT_EQ(I(a)->flags & (COLLI_SIDE | COLLI_UNDER | COLLI_ON_TOP), c.flag);
        EXPECT_NEAR(a->data1->pos.x, c.place.x, 1e-4f);
        EXPECT_NEAR(a->data1->pos.y, c.place.y, 1e-4f);
        EXPECT_NEAR(a->data1->pos.z, c.place.z, 1e-4f);
        if (c.flag == COLLI_SIDE) {
            EXPECT_NEAR(I(a)->contactDir.x, c.dir.x, 1e-5f);
            EXPECT_NEAR(I(a)->contactDir.z, c.dir.z, 1e-5f);
            EXPECT_EQ(I(a)->contactDir.y, 0.0f); // the box's sides are upright
            EXPECT_EQ(PlayerHistoryPos[0][7].x, a->data1->pos.x);
        } else {
            EXPECT_NEAR(g_work[0].carriedMove.y, -5.0f + 0.01f - (-12.5f + 8.0f), 1e-5f);
        }
        TaskRelease(a);
        TaskRelease(box);
    }
}

// Crossing the x faces from outside, and a path over a corner that crosses an x and a z face:
// the z face wins.
TEST_F(ColliBodyTest, BoxSidesCrossedFromOutsideAlongXAndOverACorner) {
    struct Case {
        KZS_VECTOR prev, cur;
        u32 attr;
        KZS_VECTOR place;
        KZS_VECTOR dir;
    } cases[] = {
        {{-20, -4, 2}, {-10, -4, 1}, 0, {-13.999f, -4, 1}, {-1, 0, 0}},
        {{-20, -4, 2}, {-10, -4, 1}, COLLI_ATTR_KEEP_PATH, {-13.999f, -4, 1.4f}, {-1, 0, 0}},
        {{20, -4, 2}, {10, -4, 3}, COLLI_ATTR_KEEP_PATH, {13.999f, -4, 2.6f}, {1, 0, 0}},
        {{-20, -4, -20}, {-10, -4, -10}, 0, {-10, -4, -13.999f}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Task* box = Thing(ColliTestShape(COLLI_FORM_BOX, 10, 5, 10));
        Task* a = Character(c.cur, 0, c.prev);
        S(a)->attr |= c.attr;
        ColliShapePairTest(a, S(a), box, S(box));
        EXPECT_EQ(I(a)->flags & (COLLI_SIDE | COLLI_UNDER | COLLI_ON_TOP), COLLI_SIDE);
        EXPECT_NEAR(a->data1->pos.x, c.place.x, 1e-4f);
        EXPECT_NEAR(a->data1->pos.y, c.place.y, 1e-4f);
        EXPECT_NEAR(a->data1->pos.z, c.place.z, 1e-4f);
        EXPECT_NEAR(I(a)->contactDir.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(I(a)->contactDir.z, c.dir.z, 1e-5f);
        TaskRelease(a);
        TaskRelease(box);
    }
}

TEST_F(ColliBodyTest, AWallSlabStopsACharacterInFrontOfItsPlane) {
    Task* wall = Thing(ColliTestShape(COLLI_FORM_WALL, 10, 10, 1));
    Task* a = Character({0, 0, -5}, 0, {0, 0, 10}); // crossed the plane in one step
    ColliShapePairTest(a, S(a), wall, S(wall));
    EXPECT_NEAR(a->data1->pos.z, 4.0f + 0.1f, 1e-5f);
    EXPECT_EQ(a->data1->pos.y, 0.0f);
    EXPECT_EQ(PlayerHistoryPos[0][7].z, a->data1->pos.z);
    EXPECT_EQ(ColliHitCount(a), 0); // no hit entry
    // Beside the slab nothing happens.
    a->data1->pos = {20, 0, -5};
    PlayerHistoryPos[0][6] = {20, 0, 10};
    ColliShapePairTest(a, S(a), wall, S(wall));
    EXPECT_EQ(a->data1->pos.z, -5.0f);
}

TEST_F(ColliBodyTest, BodiesShareThePushBySpeed) {
    struct Case {
        KZS_VECTOR spdA, spdB;
        f32 moveA, moveB; // x of each carried move; depth 2 along x
    } cases[] = {
        {{3, 0, 0}, {0, 3, 0}, -1.0f, 1.0f},
        {{0, 0, 0}, {0, 0, 0}, -1.0f, 1.0f},
        {{0, 0, 0}, {5, 0, 0}, 0.0f, 2.0f},
        {{5, 0, 0}, {0, 0, 0}, -2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Task* a = Character({0, 0, 0}, 0, {0, 0, 0});
        Task* b = Character({6, 0, 0}, 1, {6, 0, 0});
        g_work[0].spd = c.spdA;
        g_work[1].spd = c.spdB;
        ColliShapePairTest(a, S(a), b, S(b));
        EXPECT_FLOAT_EQ(g_work[0].carriedMove.x, c.moveA);
        EXPECT_FLOAT_EQ(g_work[1].carriedMove.x, c.moveB);
        EXPECT_EQ(I(a)->contactDir.x, -1.0f);
        EXPECT_EQ(a->data1->pos.x, 0.0f);
        TaskRelease(a);
        TaskRelease(b);
    }
}

TEST_F(ColliBodyTest, GravityBoxLandsACharacterOnTheFaceAgainstItsFeet) {
    GravityAxis = 1; // up is +X: the character's feet point to -X
    Task* box = Thing(ColliTestShape(COLLI_FORM_GRAVITY_BOX, 5, 6, 7));
    Task* a = Character({4.5f, 0, 0});
    ColliShapePairTest(a, S(a), box, S(box));
    EXPECT_EQ(I(a)->flags & COLLI_ON_TOP, COLLI_ON_TOP);
    EXPECT_NEAR(a->data1->pos.x, 5.0f - 0.001f, 1e-5f);
    EXPECT_EQ(a->data1->pos.y, 0.0f);
    // Beyond the face's half sizes (c across, b along) it misses.
    Task* b = Character({4.5f, 6.0f + 0.65f + 0.1f, 0});
    ColliShapePairTest(b, S(b), box, S(box));
    EXPECT_EQ(ColliWasHit(b), 0);
}

TEST_F(ColliBodyTest, SlopeTiltsBeyondAnEighthTurnSwapLengthAndThickness) {
    ColliShape gentle = ColliTestShape(COLLI_FORM_SLOPE, 10, 2, 5);
    gentle.angle[2] = 0x1000;
    ColliShape steep = ColliTestShape(COLLI_FORM_SLOPE, 2, 10, 5);
    steep.angle[2] = 0x5000;
    const f32 xs[] = {-8.0f, 0.0f, 6.0f};
    for (f32 x : xs) {
        Task* k1 = Thing(gentle);
        Task* k2 = Thing(steep);
        Task* a1 = Character({x, 2.0f + x * 0.4142f - 0.5f, 0});
        Task* a2 = Character(a1->data1->pos);
        ColliShapePairTest(a1, S(a1), k1, S(k1));
        ColliShapePairTest(a2, S(a2), k2, S(k2));
        EXPECT_EQ(I(a1)->flags & COLLI_ON_TOP, COLLI_ON_TOP) << x;
        EXPECT_GT(a1->data1->pos.y, 2.0f + x * 0.4142f - 0.5f) << x;
        EXPECT_EQ(a1->data1->pos.y, a2->data1->pos.y) << x;
        EXPECT_EQ(I(a1)->flags, I(a2)->flags);
        TaskRelease(k1);
        TaskRelease(k2);
        TaskRelease(a1);
        TaskRelease(a2);
    }
}

TEST_F(ColliBodyTest, PusherCylinderCarriesStandsAndSlides) {
    struct Case {
        KZS_VECTOR pos;
        u16 flag;
        KZS_VECTOR place;
    } cases[] = {
        {{0, 9.5f, 0}, COLLI_ON_TOP, {0, 10.0f - 0.01f, 0}},        // top at 10
        {{0, -7.5f, 0}, COLLI_UNDER, {0, -7.5f + 0.01f - 0.5f, 0}}, // head just above the bottom at 0
        {{6, 2, 0}, COLLI_SIDE, {6 + (7 - 6 - 0.1f) * 0.5f, 2, 0}}, // radius 3 + 4 = 7
        {{7.5f, 2, 0}, 0, {7.5f, 2, 0}},
    };
    for (const Case& c : cases) {
        ColliShape cyl = ColliTestShape(COLLI_FORM_CYLINDER, 3, 5, 0, {0, 5, 0});
        Task* k = Thing(cyl);
        S(k)->pushMask = 0x01; // bit 0 also selects the player-pushing test
        Task* a = Character(c.pos);
        ColliShapePairTest(a, S(a), k, S(k));
        EXPECT_EQ(I(a)->flags & (COLLI_SIDE | COLLI_UNDER | COLLI_ON_TOP), c.flag)
            << c.pos.x << "," << c.pos.y;
        EXPECT_NEAR(a->data1->pos.x, c.place.x, 1e-4f);
        EXPECT_NEAR(a->data1->pos.y, c.place.y, 1e-4f);
        TaskRelease(k);
        TaskRelease(a);
    }
}

} // namespace
