// Player starts, check points and placements beside another player.
#include "src/player_start.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/figure/figure.h"
#include "src/land.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"

namespace {

class PlayerStart : public ::testing::Test {
  protected:
    void SetUp() override {
        TwoPlayerMode = 0;
        RestartKeep = 0;
        StageNumber = 3;
        Player1Char = Player2Char = 0;
        PlayCountersReset();
        CheckpointClear(0);
        CheckpointClear(1);
        LandGravityReset();
        for (s32 p = 0; p < 2; p++)
            CharacterCreate(p, 0);
    }
    void TearDown() override {
        TaskReleaseAll();
        probe.flushAll();
        TwoPlayerMode = 0;
    }
    void Kind(s32 player, s8 kind) { PlayerWorkTbl[player]->charId = kind; }
    MemoryProbe probe;
};

TEST_F(PlayerStart, StartTablesByKindAndVariant) {
    struct Case {
        s8 kind;
        s16 stage;
        u8 twoPlayer;
        s32 player;
        s32 heading;
        f32 x, y, z;
    };
    const Case cases[] = {
        {0, 3, 0, 0, 0x4000, 1.61f, 40.0f, -416.0f},
        {0, 3, 1, 0, 0x4000, 15.0f, 40.0f, -416.0f},
        {0, 3, 1, 1, 0x4000, -15.0f, 40.0f, -416.0f},
        {9, 66, 0, 0, 0, 0.0f, 0.0f, 1000.0f},
        // The rival battles put player 1 and the computer's rival apart, whichever drives which.
        {0, 19, 0, 0, -0x4000, 0.0f, 0.0f, 50.0f},
        {1, 19, 0, 1, 0x4000, 0.0f, 0.0f, -50.0f},
        {1, 19, 0, 0, -0x4000, 0.0f, 0.0f, 50.0f},
        {0, 19, 0, 1, 0x4000, 0.0f, 0.0f, -50.0f},
        {0, 42, 0, 0, 0, 20.0f, 0.0f, -20.0f},
        {1, 42, 0, 1, 0, 0.0f, 0.0f, 20.0f},
        {3, 3, 0, 0, 0, 0.0f, 0.0f, 0.0f},
        {8, 3, 0, 0, 0, 0.0f, 0.0f, 0.0f},
        {11, 3, 0, 0, 0, 0.0f, 0.0f, 0.0f},
        {0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << (int)c.kind << " stage " << c.stage << " player " << c.player);
        StageNumber = c.stage;
        TwoPlayerMode = c.twoPlayer;
        Kind(c.player, c.kind);
        PlayerData1Tbl[c.player]->pos = {5, 5, 5};
        ASSERT_NE(PlayerPutAtStart(c.player), nullptr);
        const TaskData1* d = PlayerData1Tbl[c.player];
        EXPECT_EQ(d->ang[1], c.heading);
        EXPECT_FLOAT_EQ(d->pos.x, c.x);
        EXPECT_FLOAT_EQ(d->pos.y, c.y);
        EXPECT_FLOAT_EQ(d->pos.z, c.z);
        EXPECT_EQ(PlayerMove(PlayerWork64Tbl[c.player])->target[1], c.heading);
        KZS_VECTOR old;
        PlayerHistoryGet(c.player, &old, nullptr, 40);
        EXPECT_FLOAT_EQ(old.z, c.z);
    }
    f32 pos[3];
    s32 ang[3];
    EXPECT_EQ(StartPositionGet(5, pos, ang), 0);
}

TEST_F(PlayerStart, CheckPointsKeepTheHigherNumberAndBelongToTheirStage) {
    const f32 p2[3] = {10, 20, 30}, p1[3] = {1, 2, 3};
    const s32 ang[3] = {0, 0x2000, 0};
    TimeSeconds = 7;
    EXPECT_EQ(CheckpointSave(p2, ang, 0, 2), 2);
    EXPECT_EQ(CheckpointSave(p1, ang, 0, 1), 2); // a lower number is ignored
    EXPECT_FLOAT_EQ(CheckpointRecords[0].pos[0], 10.0f);

    Rings[0] = 12;
    TimeSeconds = 40;
    PlayerPutAtStart(0);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 30.0f);
    EXPECT_EQ(PlayerData1Tbl[0]->ang[1], 0x2000);
    EXPECT_EQ(TimeSeconds, 7);
    EXPECT_EQ(Rings[0], 0);

    StageNumber = 4; // another stage's record is empty: the start table (none: origin)
    PlayerPutAtStart(0);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 0.0f);
    EXPECT_EQ(CheckpointRecords[0].checkpoint, -1);
}

TEST_F(PlayerStart, StageTwentyTwoBoxRestoresPlainGravity) {
    StageNumber = 22;
    const s32 ang[3] = {0, 0, 0};
    struct Case {
        f32 x;
        s32 mode;
    };
    for (const Case c : {Case{-10680.0f, 3}, Case{-10600.0f, 1}}) {
        SCOPED_TRACE(c.x);
        const f32 p[3] = {c.x, -1010.0f, -2900.0f};
        CheckpointClear(0);
        LandGravityDirSet(0x1000, 0x2000);
        GravityAxis = 1;
        const s32 savedX = GravityAngX;
        CheckpointSave(p, ang, 0, 1);
        LandGravityReset();
        s32 a[3];
        f32 q[3];
        CheckpointRestore(a, 0, q);
        EXPECT_EQ(GravityAxis, c.mode);
        EXPECT_NEAR(GravityAngX, c.mode == 3 ? 0 : savedX, 4); // the direction is rebuilt from the angles
    }
}

TEST_F(PlayerStart, TwoPlayerHeroesShareTheirCheckPoint) {
    TwoPlayerMode = 1;
    const f32 p[3] = {4, 5, 6};
    const s32 ang[3] = {0, 0, 0};
    for (const u8 character : {0, 6}) {
        SCOPED_TRACE(character);
        CheckpointClear(0);
        CheckpointClear(1);
        Player1Char = character;
        CheckpointSave(p, ang, 0, 3);
        EXPECT_EQ(CheckpointRecords[1].checkpoint, character == 0 ? 3 : -1);
    }
}

TEST_F(PlayerStart, PlaceBesideByTheOtherKind) {
    Kind(1, 6);
    PlayerData1Tbl[1]->pos = {100, 0, 50};
    PlayerData1Tbl[1]->ang[1] = 0x4000; // g = 0: side along z
    PlayerPlaceBeside(0, 1);
    EXPECT_EQ(PlayerData1Tbl[0]->ang[1], 0x4000 - 14563);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.x, 100.0f - 33.0f);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, 50.0f);
}

// A placed body refuses pushes from players, enemies and objects (bits 0x70 of its push mask)
// until the player's next frame start takes them away again; it stays enabled all the while and
// keeps the kinds it can damage.
TEST_F(PlayerStart, PlacedBodyRefusesPushesUntilTheNextFrameStart) {
    TaskData1* d = PlayerData1Tbl[0];
    ASSERT_TRUE(d->colli && d->colli->shapes);
    ColliShape& body = d->colli->shapes[0];
    const u32 attr = body.attr;
    const u8 state = body.state;
    ASSERT_EQ(body.pushMask, 0x07);
    ASSERT_NE(PlayerPutAtStart(0), nullptr);
    EXPECT_EQ(body.pushMask, 0x77);
    EXPECT_EQ(body.attr, attr);
    EXPECT_FALSE(body.attr & COLLI_ATTR_DISABLED);
    // Kinds 0 (the other player), 3 (an enemy) and 4 (a stage object) push it no longer; kind 6
    // (a collectible) still may.
    struct Case {
        u16 kind;
        s32 placed, later;
    };
    const Case cases[] = {{0, 0, 1}, {3, 0, 1}, {4, 0, 1}, {6, 1, 1}};
    ColliShape pusher{};
    pusher.pushMask = 0x01;
    ColliInfo other{};
    for (const Case& c : cases) {
        other.kind = c.kind;
        EXPECT_EQ(ColliPushAllowed(d->colli, &other, &body, &pusher), c.placed) << c.kind;
    }
    PlayerFrameStart(d, PlayerWork64Tbl[0], PlayerWorkTbl[0]);
    EXPECT_EQ(body.pushMask, 0x07);
    EXPECT_EQ(body.state, state);
    EXPECT_EQ(body.attr, attr);
    for (const Case& c : cases) {
        other.kind = c.kind;
        EXPECT_EQ(ColliPushAllowed(d->colli, &other, &body, &pusher), c.later) << c.kind;
    }
}

// A restart puts a player that had missed on a path, holding an object, back in play: the restart
// posts the stop request, lets the object go and forgets the path; the player's next exec takes
// the request up, for a character with its module as for the plain walker: it stands, the missed
// mark and the barriers are gone and no request is left pending (a path controller may take it).
TEST_F(PlayerStart, RestartStopsThePlayerAndItsNextExecTakesTheStopUp) {
    PathData path{1, 0, 0.0f, nullptr, nullptr};
    struct Case {
        u8 character;
        f32 startX; // stage 3's start of the character's kind (8 has no table: the origin)
    } cases[] = {{0, 1.61f}, {8, 0.0f}};
    for (const Case& c : cases) {
        const u8 character = c.character;
        TaskReleaseAll();
        probe.flushAll();
        Player1Char = character;
        PlayersCreate();
        Task* task = PlayerTaskTbl[0];
        TaskData1* d = PlayerData1Tbl[0];
        PlayerWork* pw = PlayerWorkTbl[0];
        ASSERT_TRUE(task && d && pw) << int(character);
        Task* held = TaskSpawn(TASK_DATA1, 2, nullptr, "Held");
        ASSERT_TRUE(held && held->data1);
        held->data1->status = 0x8000;
        pw->held = held;
        pw->path = &path;
        pw->status = PLWS_NBARRIER | PLWS_MISSED;
        d->action = PLACT_KNOCKED_OUT;
        d->status = PLST_GROUND | PLST_PATH | PLST_HOLDING | PLST_NO_INPUT;
        d->pos = {5.0f, 6.0f, 7.0f};

        PlayersRestart();
        EXPECT_EQ(d->status & PLST_REQUEST, PLST_REQUEST) << int(character);
        EXPECT_EQ(d->index, 36) << int(character);
        EXPECT_EQ(d->status & (PLST_PATH | PLST_HOLDING), 0) << int(character);
        EXPECT_EQ(pw->path, nullptr) << int(character);
        EXPECT_EQ(pw->held, nullptr) << int(character);
        EXPECT_EQ(held->data1->status & 0x8000, 0) << int(character);
        EXPECT_FLOAT_EQ(d->pos.x, c.startX) << int(character);

        task->exec(task);
        EXPECT_EQ(d->status & (PLST_REQUEST | PLST_NO_INPUT), 0) << int(character);
        EXPECT_NE(d->index, 36) << int(character);
        EXPECT_EQ(d->action, PLACT_STAND) << int(character);
        EXPECT_EQ(pw->status & (PLWS_NBARRIER | PLWS_MISSED), 0) << int(character);
    }
}

} // namespace

TEST_F(PlayerStart, StageStartMakesEachCharacterByItsModuleAndAPlainWalkerForOtherNumbers) {
    struct Case {
        u8 character;
        const char* task; // null: the character's own module
    } cases[] = {{0, nullptr}, {4, nullptr}, {7, nullptr}, {8, "CharacterPlain"}, {12, "CharacterPlain"},
                 {255, "CharacterPlain"}};
    for (const Case& c : cases) {
        TaskReleaseAll();
        probe.flushAll();
        Player1Char = c.character;
        plat::DebugCaptureStart();
        PlayersCreate();
        const std::string log = plat::DebugCaptureTake();
        ASSERT_NE(PlayerTaskTbl[0], nullptr) << int(c.character);
        ASSERT_NE(PlayerWorkTbl[0], nullptr) << int(c.character);
        EXPECT_EQ(PlayerWorkTbl[0]->charId, static_cast<s8>(c.character)) << int(c.character);
        EXPECT_EQ(Occurrences(log, "no character module"), c.task ? 1u : 0u) << int(c.character);
        if (c.task)
            EXPECT_STREQ(PlayerTaskTbl[0]->name, c.task);
        else
            EXPECT_STRNE(PlayerTaskTbl[0]->name, "CharacterPlain");
    }
}
