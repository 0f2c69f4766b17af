// The treasure hunt through the program's own path: the direct start plays the synthetic stage
// with a treasure hunter, whose creation makes the hunt manager; placed hiding places register
// while the SET objects are placed, the manager chooses three, and reaching them one by one
// scores and clears the stage.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/system.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"

namespace {

// A hiding place: registers its kind (parameter 1) and id (parameter 2) on its first exec and
// is collected by player 1 within 10 units.
void PlaceExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->action == 0) {
        HuntCandidateAdd((s32)d->scale.x, (s32)d->scale.y, &d->pos);
        d->action = 1;
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    if (dx * dx + dz * dz < 100.0f && HuntEmeraldSetPos((s32)d->scale.x, (s32)d->scale.y, nullptr) != 0)
        HuntEmeraldCollect((s32)d->scale.x, (s32)d->scale.y, 0, &d->pos);
}

SetObjListEntry g_entries[1] = {{TASK_DATA1, 2, SET_CLIP_ALWAYS, 0.0f, PlaceExec, "EMERALD"}};
SetObjList g_list = {1, g_entries};

class HuntScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.setObjects = {
            {0, {0, 0, 0}, {300.0f, -20.0f, 0.0f}, {HUNT_C_NORMAL, 0, 0}},
            {0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {HUNT_B_NORMAL, 0, 0}},
            {0, {0, 0, 0}, {-300.0f, -20.0f, 0.0f}, {HUNT_A_UNDERGND, 0, 0}},
        };
        StageFixtureObjects(&g_list);
    }
};

TEST_F(HuntScenario, TreasureHunterFindsThreePiecesAndClears) {
    ASSERT_TRUE(StartAndPlay(12, 4)); // Grotha
    ASSERT_GE(Until(30, [] { return HuntManager && HuntManager->state == 4; }), 0);
    HuntManagerWork* m = HuntManager;
    EXPECT_EQ(m->count[HUNT_TABLE_C] + m->count[HUNT_TABLE_B] + m->count[HUNT_TABLE_A], 3);
    EXPECT_EQ(m->left, 3);
    const s32 score0 = Score;
    for (s32 i = 0; i < 3; i++) {
        ASSERT_EQ(m->piece[i].kind >= 0, true) << i;
        PlayerData1Tbl[0]->pos.x = m->piece[i].pos.x; // the player reaches the piece
        PlayerData1Tbl[0]->pos.z = m->piece[i].pos.z;
        ASSERT_GE(Until(3, [&] { return m->piece[i].kind == HUNT_SLOT_FOUND; }), 0) << i;
        EXPECT_EQ(m->piece[i].id, 0);
    }
    EXPECT_EQ(Score - score0, 1500);
    ASSERT_GE(Until(3, [] { return StageCleared == 1; }), 0);
    EXPECT_EQ(m->state, 6);
}

// A miss after the first piece: the stage restarts, its places register again as they are
// placed anew, and the two pieces not found are chosen again among them; the found one stays
// found, so the hunt can still be finished.
TEST_F(HuntScenario, AMissKeepsTheFoundPieceAndChoosesTheOthersAgain) {
    ASSERT_TRUE(StartAndPlay(12, 4)); // Grotha
    ASSERT_GE(Until(30, [] { return HuntManager && HuntManager->state == 4; }), 0);
    HuntManagerWork* m = HuntManager;
    PlayerData1Tbl[0]->pos.x = m->piece[0].pos.x;
    PlayerData1Tbl[0]->pos.z = m->piece[0].pos.z;
    ASSERT_GE(Until(3, [&] { return m->piece[0].kind == HUNT_SLOT_FOUND; }), 0);
    PlayerMissStart(0);
    ASSERT_GE(Until(300, [] { return StageLoopState == 9; }), 0);
    ASSERT_GE(Until(300, [] { return StageLoopState == 16; }), 0);
    ASSERT_GE(Until(30, [&] { return HuntManager == m && m->state == 4; }), 0);
    EXPECT_EQ(m->count[HUNT_TABLE_C] + m->count[HUNT_TABLE_B] + m->count[HUNT_TABLE_A], 3);
    EXPECT_EQ(m->piece[0].kind, HUNT_SLOT_FOUND);
    EXPECT_GE(m->piece[1].kind, 0);
    EXPECT_GE(m->piece[2].kind, 0);
    EXPECT_EQ(m->left, 2);
}

// A hiding place whose SET position is not a number (damaged stage data) is not placed, with the
// placement's line; the three pieces are chosen from the sound places.
class HuntDamagedPlace : public HuntScenario {
  protected:
    void Prepare() override {
        HuntScenario::Prepare();
        const f32 nan = std::numeric_limits<f32>::quiet_NaN();
        stage.setObjects.insert(stage.setObjects.begin() + 1,
                                {0, {0, 0, 0}, {nan, -20.0f, 300.0f}, {HUNT_B_NORMAL, 1, 0}});
    }
};

TEST_F(HuntDamagedPlace, APlaceAtNoNumberIsDroppedAndThePiecesComeFromTheOthers) {
    plat::DebugCaptureStart();
    ASSERT_TRUE(StartAndPlay(12, 4)); // Grotha
    ASSERT_GE(Until(30, [] { return HuntManager && HuntManager->state == 4; }), 0);
    const std::string log = plat::DebugCaptureTake();
    const std::string line = "set: record 1 (object type 0) lies at no place; not placed";
    EXPECT_EQ(Occurrences(log, line), 1u) << log;
    HuntManagerWork* m = HuntManager;
    EXPECT_EQ(m->count[HUNT_TABLE_B], 1);
    EXPECT_EQ(m->left, 3);
    const f32 want[3][2] = {{300.0f, 0.0f}, {0.0f, 300.0f}, {-300.0f, 0.0f}};
    for (s32 i = 0; i < 3; i++) {
        EXPECT_GE(m->piece[i].kind, 0) << i;
        EXPECT_EQ(m->piece[i].pos.x, want[i][0]) << i;
        EXPECT_EQ(m->piece[i].pos.z, want[i][1]) << i;
    }
}

} // namespace
