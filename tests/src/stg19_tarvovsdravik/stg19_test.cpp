// Stage 19, the rival battle: the opponent's facing and dodge tests on their own, then the stage
// through the program's own path (direct start, game-mode machine, stage frame loop) with the
// real controller driving player 2 while player 1 plays on scripted pads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/scripted_input.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_karamituta.h"
#include "src/stg03_Jungle/o_rollingtuta_tate.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg19_tarvovsdravik/stg19.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TaskData1 At(f32 x, f32 z, KZS_ANGLE heading, u8 action) {
    TaskData1 d{};
    d.pos = {x, -20.0f, z};
    d.ang[1] = heading;
    d.action = action;
    return d;
}

// Directions: +z is 0x4000 - 0, +x is 0x4000 - 0x4000 = 0.
TEST(Stage19Opponent, FacingAttackAndDodge) {
    EXPECT_EQ(DirectionTo({0, 0, 0}, {0, 0, 10}), 0x4000);
    EXPECT_EQ(DirectionTo({0, 0, 0}, {10, 0, 0}), 0);
    EXPECT_EQ(DirectionTo({0, 0, 0}, {0, 0, -10}), 0x4000 - 0x8000);

    struct Case {
        f32 px, pz;       // the player (the opponent stands at the origin)
        u8 action;
        KZS_ANGLE heading; // the opponent's
        s32 faces, dodge;
    };
    const Case cases[] = {
        {0, 50, 61, 0x4000, 1, 0},          // attack seen head on
        {0, 50, 68, 0x4000 + 0x4FFF, 1, 0}, // just inside 112.5 degrees
        {0, 50, 68, 0x4000 + 0x5000, 0, 0}, // just outside
        {0, 50, 69, 0x4000, 0, 0},          // above 68: no attack
        {0, 50, 13, 0x4000, 1, 1},          // action 13 dodged at any distance
        {0, 50, 13, 0xC000, 0, 0},          // ... only when facing it (half a turn away)
        {0, 19, 4, 0x4000, 1, 1},           // 3, 4, 6 closer than 20
        {0, 20, 6, 0x4000, 1, 0},
        {0, 10, 5, 0x4000, 1, 0},
    };
    for (const Case& c : cases) {
        const TaskData1 player = At(c.px, c.pz, 0, c.action);
        const TaskData1 opponent = At(0, 0, c.heading, 0);
        EXPECT_EQ(OpponentFacesAttack(&player, &opponent), c.action > 68 ? 0 : c.faces) << (int)c.action << " " << c.heading;
        EXPECT_EQ(RivalDodgeCheck19(&player, &opponent), c.dodge) << (int)c.action << " " << c.pz;
    }
}

// The arena hold around (0, -45, 0): inside 130 only the floor is kept; outside, the opponent is
// put back by 129 over the length of its own position vector (its height raised to the floor).
TEST(Stage19Opponent, ArenaHoldPutsTheOpponentBack) {
    const struct Case {
        KZS_VECTOR at, held;
        s32 moved;
    } cases[] = {
        {{30.0f, -20.0f, 40.0f}, {30.0f, -20.0f, 40.0f}, 0},          // inside, above the floor
        {{30.0f, -60.0f, 40.0f}, {30.0f, -45.0f, 40.0f}, 0},          // inside, below the floor
        {{200.0f, -45.0f, 0.0f}, {125.853659f, -45.0f, 0.0f}, 1},      // 129 x 200 / 205
        {{0.0f, 100.0f, 300.0f}, {0.0f, 100.0f, 122.380145f}, 1},      // 129 x 300 / sqrt(100000)
        {{0.0f, -100.0f, -200.0f}, {0.0f, -45.0f, -125.853659f}, 1},   // raised to the floor first
    };
    for (const Case& c : cases) {
        TaskData1 d{};
        d.pos = c.at;
        PlayerData1Tbl[1] = &d;
        EXPECT_EQ(ArenaClamp19(&d), c.moved) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_NEAR(d.pos.x, c.held.x, 1e-3f);
        EXPECT_NEAR(d.pos.y, c.held.y, 1e-3f);
        EXPECT_NEAR(d.pos.z, c.held.z, 1e-3f);
        PlayerData1Tbl[1] = nullptr;
    }
}

class Stage19Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 19;
        stage.objectList = &Stage19Objects;
        stage.setObjects = {};
    }
};

Task* Controller() {
    return TaskFindByName("ControlDravik_stg19");
}

f32 FromCentre(const KZS_VECTOR& p) {
    const f32 dy = p.y + 45.0f;
    return std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
}

TEST_F(Stage19Scenario, RivalIsDrivenThroughItsInputs) {
    ScriptedRandom random({16384}); // every draw 0.5
    ASSERT_TRUE(StartAndPlay(19, 0, 0));
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_RIVAL);
    EXPECT_EQ(PlayerData1Tbl[1]->kind, 3);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 3.0f);
    EXPECT_EQ(PlayerPadOn[1], 0);
    Task* control = Controller();
    ASSERT_NE(control, nullptr);
    CpuControlWork* w = CpuControlWorkOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(control->child, nullptr);
    EXPECT_EQ(BossGaugeWatched(control->child), &PlayerWorkTbl[1]->life);

    // The introduction: both pads off and the title for 360 frames.
    Frame();
    EXPECT_EQ(w->state, CPU_INTRO);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_EQ(PlayEnded, 1);
    ASSERT_NE(BossTitleCurrent, nullptr);
    EXPECT_EQ(BossTitleCurrent->data1->timer, 359); // shown for 360 frames
    // The introduction lasts until the controller's count, kept from the stage's first frame,
    // passes 360.
    ASSERT_GE(Until(400, [&] { return w->state != CPU_INTRO; }), 250);
    EXPECT_EQ(w->state, CPU_CIRCLE);
    EXPECT_EQ(w->limit, 300);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(PlayerPadOn[1], 0);
    EXPECT_NE(control->child, nullptr);
    EXPECT_EQ(TaskFindByName("ObjectMessenger"), nullptr); // no hint on the first try

    // Player 1 runs forward (toward the boss point) for 300 frames; player 2 stays on the arena
    // and the camera point stays 10 above it.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
    const KZS_VECTOR start2 = PlayerData1Tbl[1]->pos;
    f32 worst = 0.0f, lowest = 1e9f, moved = 0.0f;
    for (int i = 0; i < 300; i++) {
        Frame();
        const KZS_VECTOR& p = PlayerData1Tbl[1]->pos;
        worst = std::fmax(worst, FromCentre(p));
        lowest = std::fmin(lowest, p.y);
        moved = std::fmax(moved, std::fabs(p.x - start2.x) + std::fabs(p.z - start2.z));
    }
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
    EXPECT_LE(worst, 130.0f);
    EXPECT_GE(lowest, -45.0f);
    EXPECT_GT(moved, 10.0f); // the opponent ran on its own inputs
    Task* exec = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(exec->data1->action, 1);
    EXPECT_FLOAT_EQ(exec->data1->pos.y, PlayerData1Tbl[1]->pos.y + 10.0f);

    // An attack that player 2 sees makes it jump in that frame.
    ASSERT_GE(Until(200, [&] { return w->state == CPU_CIRCLE || w->state == CPU_CHASE || w->state == CPU_RECOVER ||
                                      w->state == CPU_CHASE2; }),
              0);
    PlayerData1Tbl[0]->action = 61;
    PlayerData1Tbl[1]->ang[1] = DirectionTo(PlayerData1Tbl[1]->pos, PlayerData1Tbl[0]->pos);
    Frame();
    EXPECT_EQ(w->state, CPU_JUMP);
    EXPECT_EQ(PlayerData1Tbl[1]->action, PLACT_FREE_AIR); // the press reached the rival, pad off

    // A miss restarts: the controller starts over with life 3 and, after the introduction, the
    // first hint.
    PlayerWorkTbl[1]->life = 1.0f;
    StageEndCode = 2;
    ASSERT_GE(Until(300, [] { return StageLoopState == 7; }), 0);
    ASSERT_GE(Until(300, [] { return StageLoopState == 16; }), 0);
    EXPECT_EQ(StageRetryCount, 1);
    EXPECT_LE(w->state, CPU_INTRO);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 3.0f);
    ASSERT_GE(Until(400, [&] { return w->state == CPU_CIRCLE; }), 0);
    Task* hint = TaskFindByName("ObjectMessenger");
    ASSERT_NE(hint, nullptr);
    EXPECT_FLOAT_EQ(hint->data1->scale.x, 0.0f);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// With a character that has no rival the stage runs without an opponent.
TEST_F(Stage19Scenario, NoOpponentForOtherCharacters) {
    ASSERT_TRUE(StartAndPlay(19, 4, 0));
    Until(5, [] { return false; });
    EXPECT_EQ(PlayerTaskTbl[1], nullptr);
    EXPECT_EQ(Controller(), nullptr);
    EXPECT_EQ(BossTitleCurrent, nullptr);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Stage 3's two vines placed on the arena are the vines themselves: each is made (its work and
// node chain) and runs and draws as a vine, not an object that only waits to be out of range.
class Stage19Vines : public Stage19Scenario {
  protected:
    // The row of a SET name, its trailing blanks aside.
    static u16 Row(const char* name) {
        const size_t n = std::strlen(name);
        for (u32 i = 0; i < Stage19Objects.count; i++) {
            const char* row = Stage19Objects.entries[i].name;
            if (std::strncmp(row, name, n) == 0 && std::strspn(row + n, " ") == std::strlen(row + n)) return (u16)i;
        }
        return 0xFFFF;
    }
    void Prepare() override {
        Stage19Scenario::Prepare();
        stage.setObjects = {{Row("ROLTUTAT"), {0, 0, 0}, {400.0f, -20.0f, 400.0f}, {0.0f, 0.0f, 0.0f}},
                            {Row("KARAMI"), {0, 0, 0}, {-400.0f, -20.0f, 400.0f}, {0.0f, 0.0f, 0.0f}}};
    }
    static Task* Placed(u16 row) {
        for (s32 i = 0; i < SetStatusCount; i++) {
            const SetFileEntry* e = SetStatusTbl[i].entry;
            if (e && (e->id & 0x7FFF) == row) return SetStatusTask(i);
        }
        return nullptr;
    }
};

TEST_F(Stage19Vines, JungleVinesArePlacedAsVines) {
    ASSERT_TRUE(StartAndPlay(19, 0, 0));
    Task* log = Placed(Row("ROLTUTAT"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->exec, RolTutaTateExec);
    EXPECT_EQ(log->disp, LogVineDisplay);
    ASSERT_NE(LogVineWorkOf(log), nullptr);
    EXPECT_EQ(LogVineWorkOf(log)->nodeCount, LOGVINE_NODES);
    Task* wrap = Placed(Row("KARAMI"));
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->exec, KaramiExec);
    EXPECT_EQ(wrap->disp, KaramiDisplay);
    EXPECT_NE(KaramiWorkOf(wrap), nullptr);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
