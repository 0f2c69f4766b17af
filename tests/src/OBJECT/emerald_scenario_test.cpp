// Hunt pieces through the program's own path: EMERALD objects placed from the SET file of the
// synthetic stage 12; with the treasure hunter's start its hunt manager chooses among them, the
// test character finds the chosen one and the found sign rises over it; without a hunt the
// area and path pieces come back where they were after a cull.
#include <gtest/gtest.h>

#include <cmath>

#include "src/OBJECT/o_emerald.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/task.h"
#include "src/path.h"
#include "tests/support/object_stage.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {
class EmeraldScenario : public ObjectStage {
  protected:
    void TearDown() override {
        ObjectStage::TearDown();
        HuntPieceRoutes = nullptr;
        HuntPieceRouteCount = -1;
    }
    static StageFixtureSetObject Piece(s32 kind, s32 id, KZS_VECTOR at, KZS_VECTOR param = {0, 0, 0}) {
        return {StageFixtureObjectType("EMERALD"),
                {(s16)((kind << 8) | id), 0, 0},
                {at.x, at.y, at.z},
                {param.x, param.y, param.z}};
    }
};
} // namespace

TEST_F(EmeraldScenario, TheChosenPieceIsFoundOnceTheOthersStayUnseen) {
    startCharacter = 4; // a treasure hunter: its start makes the hunt manager
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(1, 1, {40.0f, y, 0.0f}), Piece(1, 2, {40.0f, y, 60.0f}), Piece(11, 5, {40.0f, y, -60.0f})});
    ASSERT_NE(HuntManager, nullptr);
    ASSERT_GE(Until(10, [] { return HuntManager->state == 4; }), 0);
    // The kind byte 11 counts as kind 0: the only B candidate becomes the second piece.
    EXPECT_EQ(HuntManager->piece[1].kind, 0);
    EXPECT_EQ(HuntManager->piece[1].id, 5);
    ASSERT_EQ(HuntManager->piece[0].kind, 1);
    const s32 chosen = HuntManager->piece[0].id == 1 ? 0 : 1;
    Task* found = Placed(chosen);
    Task* idle = Placed(1 - chosen);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(idle, nullptr);
    Frame();
    EXPECT_EQ(found->data1->index, 2);
    EXPECT_EQ(idle->data1->index, 3);

    // The unchosen piece is never touched nor reported.
    Put(0, {idle->data1->pos.x, kObjectGround, idle->data1->pos.z});
    for (int f = 0; f < 10; f++) {
        Frame();
        ASSERT_EQ(ColliHitCount(idle), 0) << f;
    }
    EXPECT_EQ(Placed(1 - chosen), idle);
    EXPECT_EQ(HuntManager->left, 2);

    // Touched, the chosen one is reported for player 0 and never comes back.
    Put(0, {found->data1->pos.x, kObjectGround, found->data1->pos.z});
    ASSERT_GE(Until(10, [] { return HuntManager->piece[0].kind == HUNT_SLOT_FOUND; }), 0);
    EXPECT_EQ(HuntManager->piece[0].id, 0);
    EXPECT_EQ(HuntManager->left, 1);
    EXPECT_EQ(SetStatusTbl[chosen].flags & SET_STATUS_MAYSPAWN, 0);
    Frame();
    EXPECT_EQ(Placed(chosen), nullptr);

    // The found sign hovers over the finder for 120 frames, then spins up and bursts.
    Task* sign = TaskFindByName("EmeraldGetSign");
    ASSERT_NE(sign, nullptr);
    Put(0, {0.0f, kObjectGround, 0.0f});
    while (sign->data1->timer < 120)
        Frame();
    EXPECT_FLOAT_EQ(sign->data1->scale.x, 1.2f);
    EXPECT_NEAR(sign->data1->pos.x, PlayerData1Tbl[0]->pos.x, 0.5f);
    EXPECT_GT(sign->data1->pos.y, PlayerData1Tbl[0]->pos.y);
    ASSERT_GE(Until(40, [] { return TaskFindByName("EmeraldGetSign") == nullptr; }), 20);
}

// A piece an enemy carried comes back where the enemy fell when something other than a player
// defeated it; in every slot of the hunt it can then be found (a two-player choice puts such a
// piece in the third slot, which must not leave the hunt without it).
TEST_F(EmeraldScenario, APieceAnEnemyLeftStaysToBeFoundInEverySlot) {
    startCharacter = 4;
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(1, 1, {40.0f, y, 0.0f})});
    ASSERT_NE(HuntManager, nullptr);
    ASSERT_GE(Until(10, [] { return HuntManager->state == 4; }), 0);
    void (*const hookWas)(const KZS_VECTOR*, s32, s32) = HuntPieceTouchHook;
    HuntPieceTouchHook = HuntPieceCreate;
    const struct {
        s32 slot;
        u8 look;
    } cases[] = {{0, 2}, {1, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const KZS_VECTOR at = {-60.0f, y, 40.0f * (f32)c.slot};
        const s8 id = (s8)(20 + c.slot);
        HuntManager->piece[c.slot] = {HUNT_INENEMY, id, 0, at};
        HuntManager->left = 3;
        HuntEmeraldCollect(HUNT_INENEMY, id, -1, &at); // the enemy fell to a thrown object
        EXPECT_EQ(HuntManager->piece[c.slot].kind, HUNT_INENEMY);
        Frame();
        Task* piece = TaskFindByName("ObjectEmerald");
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->data1->index, c.look);
        Put(0, {at.x, kObjectGround, at.z});
        ASSERT_GE(Until(10, [&c] { return HuntManager->piece[c.slot].kind == HUNT_SLOT_FOUND; }), 0);
        EXPECT_EQ(HuntManager->piece[c.slot].id, 0);
        Put(0, {0.0f, kObjectGround, -200.0f});
        ASSERT_GE(Until(10, [] { return TaskFindByName("ObjectEmerald") == nullptr; }), 0);
    }
    HuntPieceTouchHook = hookWas;
}

// A moving piece takes its route from the stage's hunt routes (rotation x's parameter modulo
// their count) and rides only a route whose flag word is 0: one whose points are of another form,
// one with the closed-loop bit, or no routes at all, leave it inert.
TEST_F(EmeraldScenario, APathPieceRidesOnlyARouteWhoseFlagWordIsZero) {
    static KZS_VECTOR kLine[2] = {{0, 0, 0}, {100, 0, 0}};
    static PathData kRail = {1, 2, 100.0f, kLine, nullptr};
    static PathData kClosed = {(s16)PATH_CLOSED, 2, 100.0f, kLine, nullptr}; // form 0, closed
    static PathData kPlain = {0, 2, 100.0f, kLine, nullptr};
    static PathData* kRoutes[4] = {&kRail, &kClosed, &kPlain, nullptr};
    HuntPieceRoutes = kRoutes;
    HuntPieceRouteCount = 3;
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(7, 1, {0.0f, y, -200.0f}, {0.0f, 0.0f, 1.0f}), Piece(7, 2, {0.0f, y, 200.0f}, {4.0f, 0.0f, 1.0f}),
           Piece(7, 3, {200.0f, y, 0.0f}, {5.0f, 0.0f, 1.0f})});
    auto work = [](s32 i) {
        Task* t = Placed(i);
        return t && t->work16 ? SlotAs<EmeraldPathWork*>(t->work16) : nullptr;
    };
    ASSERT_NE(Placed(0), nullptr);
    ASSERT_NE(Placed(1), nullptr);
    EXPECT_EQ(work(0), nullptr); // route 0 is a rail of form 1
    EXPECT_EQ(work(1), nullptr); // 4 mod 3 = route 1, a closed loop
    ASSERT_NE(work(2), nullptr); // 5 mod 3 = route 2
    const KZS_VECTOR before = work(2)->world;
    Frame();
    const KZS_VECTOR after = work(2)->world;
    EXPECT_NEAR(std::fabs(after.x - before.x), 4.0f, 1e-3f); // 1 + 3 a frame along the line
}

TEST_F(EmeraldScenario, AreaAndPathPiecesComeBackWhereTheyWere) {
    // The stage's one hunt route: a square of point form 0.
    static KZS_VECTOR kSquare[4] = {{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}};
    static PathData kRoute = {0, 4, 160.0f, kSquare, nullptr};
    static PathData* kRoutes[2] = {&kRoute, nullptr};
    HuntPieceRoutes = kRoutes;
    HuntPieceRouteCount = 1;
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(6, 1, {0.0f, y, 200.0f}, {30.0f, 0.0f, 30.0f}),
           Piece(7, 2, {0.0f, y, -200.0f}, {-3.0f, 0.0f, 1.0f})});
    Task* area = Placed(0);
    Task* path = Placed(1);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(path, nullptr);
    const KZS_VECTOR spot = area->data1->pos;
    EXPECT_NE(SetStatusTbl[0].userByte, 0);
    // Without a hunt the path piece keeps asking and keeps moving, 4 a frame.
    EXPECT_EQ(path->data1->index, 1);
    for (int f = 0; f < 15; f++)
        Frame();

    Put(0, {0.0f, kObjectGround, 3000.0f});
    ASSERT_GE(Until(300, [] { return Placed(0) == nullptr && Placed(1) == nullptr; }), 0);
    const u8 segment = SetStatusTbl[1].userByte;
    EXPECT_GT(segment, 0);
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(300, [] { return Placed(0) != nullptr && Placed(1) != nullptr; }), 0);
    EXPECT_FLOAT_EQ(Placed(0)->data1->pos.x, spot.x);
    EXPECT_FLOAT_EQ(Placed(0)->data1->pos.z, spot.z);
    const s32 now = SlotAs<s32>(Placed(1)->work56);
    EXPECT_TRUE(now == segment || now == (segment + 1) % 4) << now << " after " << (int)segment;

    // Gone while on the first segment, it comes back there, not on the segment kept before.
    Task* again = Placed(1);
    ASSERT_GE(Until(60, [again] { return SlotAs<s32>(again->work56) == 0; }), 0);
    TaskRelease(again);
    Frame();
    EXPECT_EQ(SetStatusTbl[1].userByte, 0);
}

// Parameters that are no number or infinite read as 0: a piece keeps the touch shape of the plain
// size (1) and an area piece its place within the area, never a shape of no number or of infinite
// size or a piece at no place.
TEST_F(EmeraldScenario, PiecesWithDamagedParametersKeepThePlainShapeAndPlace) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(1, 1, {40.0f, y, 0.0f}, {0.0f, inf, 0.0f}), Piece(6, 2, {0.0f, y, 100.0f}, {nan, nan, -inf}),
           Piece(6, 3, {-40.0f, y, 0.0f}, {inf, -inf, inf})});
    for (s32 i = 0; i < 3; i++) {
        Task* t = Placed(i);
        ASSERT_TRUE(t && t->data1->colli) << i;
        EXPECT_EQ(t->data1->colli->shapes[0].a, 1.0f) << i;
        const KZS_VECTOR& p = t->data1->pos;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i << ": " << p.x << " " << p.z;
    }
}

namespace {
// An area piece whose spot was drawn as 0 (the area's centre) keeps a spot that reads as drawn,
// so that after the next cull it comes back at the centre instead of at a new random spot.
TEST_F(EmeraldScenario, AnAreaPieceDrawnAtItsCentreComesBackThere) {
    const f32 y = kObjectGround + 5.0f;
    Start({Piece(6, 1, {0.0f, y, 200.0f}, {30.0f, 0.0f, 30.0f})});
    ASSERT_NE(Placed(0), nullptr);
    struct Visit {
        s32 draw; // the random word of the re-creation: low byte 0 (centre), then any other
    } visits[2] = {{0x4000}, {0x4055}};
    KZS_VECTOR spot = {};
    for (int v = 0; v < 2; v++) {
        SCOPED_TRACE(v);
        Put(0, {0.0f, kObjectGround, 3000.0f});
        ASSERT_GE(Until(300, [] { return Placed(0) == nullptr; }), 0);
        if (v == 0) SetStatusTbl[0].userByte = 0; // no spot kept yet
        {
            ScriptedRandom draws({visits[v].draw});
            Put(0, {0.0f, kObjectGround, 0.0f});
            ASSERT_GE(Until(300, [] { return Placed(0) != nullptr; }), 0);
        }
        EXPECT_NE(SetStatusTbl[0].userByte, 0);
        if (v == 0) {
            spot = Placed(0)->data1->pos;
            EXPECT_FLOAT_EQ(spot.x, 0.0f);
            EXPECT_FLOAT_EQ(spot.z, 200.0f);
        } else {
            EXPECT_FLOAT_EQ(Placed(0)->data1->pos.x, spot.x);
            EXPECT_FLOAT_EQ(Placed(0)->data1->pos.z, spot.z);
        }
    }
}
} // namespace
