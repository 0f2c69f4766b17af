// Stage 20, the walker battle: the CPU walker's firing, hurt state and arena box on synthetic
// players, then the stage through the program's own path with the real controller driving and
// firing the fox's walker as player 2.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/adx.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg20_ewvstw/control_twalker.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stg20_ewvstw/stg20.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// Two walkers 300 apart along z, player 2 facing player 1; the controller's task on its own.
struct Walkers {
    TaskData1 d1{}, d2{};
    WalkerWork w1{}, w2{};
    TWalkerWork work{};
    Task task{};
    Walkers(s32 base2, u8 state, s16 counter) {
        d1.pos = {15.0f, -170.0f, 250.0f};
        d2.pos = {15.0f, -170.0f, -50.0f};
        d2.ang[1] = DirectionTo(d2.pos, d1.pos);
        w1.head.baseChar = base2 == PLBASE_FOX_WALKER ? PLBASE_VILLAIN_WALKER : PLBASE_FOX_WALKER;
        w2.head.baseChar = (s8)base2;
        w2.head.life = 10.0f;
        PlayerData1Tbl[0] = &d1;
        PlayerData1Tbl[1] = &d2;
        PlayerWorkTbl[0] = &w1.head;
        PlayerWorkTbl[1] = &w2.head;
        work.state = state;
        work.counter = counter;
        work.limit = 30000;
        task.work16 = reinterpret_cast<TaskWork16*>(&work);
        GameFrameCount = 1000;
        StageLoopState = 16;
        PadActionPressed[1] = PadActionHeld[1] = PadActionHeld[0] = 0;
    }
    ~Walkers() {
        if (task.child) TaskRelease(task.child);
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        PlayerWorkTbl[0] = PlayerWorkTbl[1] = nullptr;
        GameFrameCount = 0;
        StageLoopState = 0;
    }
};

TEST(Stage20Walker, FiringRatesByBaseAndState) {
    struct Case {
        s32 base;
        u8 state;
        s16 counter;
        s32 draw; // the scripted 15-bit random value
        u8 fired;
    };
    const Case cases[] = {
        {PLBASE_FOX_WALKER, TW_APPROACH, 32, 26000, 1},     // 0.79 < 0.8
        {PLBASE_FOX_WALKER, TW_APPROACH, 32, 26300, 0},     // 0.80
        {PLBASE_FOX_WALKER, TW_APPROACH, 48, 0, 0},         // not a multiple of 32
        {PLBASE_VILLAIN_WALKER, TW_APPROACH, 64, 16000, 1}, // 0.49 < 0.5
        {PLBASE_VILLAIN_WALKER, TW_APPROACH, 64, 16400, 0},
        {PLBASE_VILLAIN_WALKER, TW_APPROACH, 32, 0, 0},     // every 64 only
        {PLBASE_VILLAIN_WALKER, TW_CLOSE, 64, 13000, 1},    // close combat: 0.40
        {PLBASE_VILLAIN_WALKER, TW_CLOSE, 64, 13200, 0},
        {PLBASE_FOX_WALKER, TW_CLOSE, 32, 26000, 1},
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.draw});
        Walkers w(c.base, c.state, c.counter);
        BattleCpuControl20(&w.task);
        EXPECT_EQ(PadActionPressed[1], c.fired) << c.base << " " << (int)c.state << " " << c.counter << " " << c.draw;
        EXPECT_EQ(PadActionHeld[1], c.fired);
    }
}

// Closing in, the opponent taunts by the action it is in (its punches, actions 61 and 62): the
// clips are read off the channels of a music state of the test's own.
TEST(Stage20Walker, TheCloseCombatTauntFollowsTheOpponentsPunch) {
    struct Case {
        s32 base;
        u8 action;
        s32 clip;
    };
    const Case cases[] = {
        {PLBASE_FOX_WALKER, WALKER_ACT_PUNCH, 2262},       {PLBASE_FOX_WALKER, WALKER_ACT_PUNCH_E, 2263},
        {PLBASE_VILLAIN_WALKER, WALKER_ACT_PUNCH_E, 2070}, {PLBASE_VILLAIN_WALKER, WALKER_ACT_PUNCH, 2071},
    };
    MusicState music{};
    MusicState* const musicWas = MusicStatePtr;
    const u8 voiceWas = VoiceOn;
    MusicStatePtr = &music;
    VoiceOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " action " << (int)c.action);
        for (VoiceChannel& ch : music.voice) {
            ch.clip = -1;
            ch.lastStatus = -1;
        }
        Walkers w(c.base, TW_APPROACH, 1);
        w.d2.pos = {15.0f, -170.0f, 200.0f}; // 50 from player 1: near
        w.d2.action = c.action;
        w.w2.head.walkerWord = 0; // the action window's choice, not an action
        BattleCpuControl20(&w.task);
        EXPECT_EQ(w.work.state, TW_CLOSE);
        EXPECT_EQ(music.voice[VoiceLastChannel].clip, c.clip);
        EXPECT_EQ(w.work.voiceCooldown, 479); // 480, less this frame's count
    }
    MusicStatePtr = musicWas;
    VoiceOn = voiceWas;
}

// Hurt: steer at player 1 and fire every 8 frames while the hit timer runs, then circle.
TEST(Stage20Walker, HurtStateFiresEveryEighthFrame) {
    Walkers w(PLBASE_FOX_WALKER, TW_HURT, 1);
    w.d2.timer = 100;
    int shots = 0, first = -1;
    for (int f = 0; f < 40; f++) {
        PadActionPressed[1] = 0;
        BattleCpuControl20(&w.task);
        if (PadActionPressed[1]) {
            if (first < 0) first = f;
            shots++;
        }
    }
    EXPECT_EQ(first, 7);
    EXPECT_EQ(shots, 5);
    EXPECT_FLOAT_EQ(PlayerStick[1].magnitude, 1.0f);
    w.d2.timer = 0;
    BattleCpuControl20(&w.task);
    EXPECT_EQ(w.work.state, TW_CIRCLE);
}

TEST(Stage20Walker, ArenaBoxHoldsTheOpponent) {
    struct Case {
        KZS_VECTOR at, held;
        s32 moved;
    };
    const Case cases[] = {
        {{0, -100, 0}, {0, -100, 0}, 0},
        {{-176, -100, 0}, {-175, -100, 0}, 1},
        {{206, -100, 0}, {205, -100, 0}, 1},
        {{0, -341, 0}, {0, -340, 0}, 1},
        {{0, -69, 0}, {0, -70, 0}, 1},
        {{0, -100, -321}, {0, -100, -320}, 1},
        {{0, -100, 281}, {0, -100, 280}, 1},
    };
    for (const Case& c : cases) {
        Walkers w(PLBASE_FOX_WALKER, TW_IDLE, 0);
        w.d2.pos = c.at;
        EXPECT_EQ(ArenaClamp20(&w.d2), c.moved);
        EXPECT_FLOAT_EQ(w.d2.pos.x, c.held.x);
        EXPECT_FLOAT_EQ(w.d2.pos.y, c.held.y);
        EXPECT_FLOAT_EQ(w.d2.pos.z, c.held.z);
    }
}

class Stage20Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 20;
        stage.objectList = &Stage20Objects;
        stage.setObjects = {};
        stage.setFirst = "set0020_s.bin";
        stage.setSecond = "set0020_u.bin";
    }
};

TEST_F(Stage20Scenario, FoxWalkerIsDrivenAndHeldInTheBox) {
    ScriptedRandom random({16384});
    ASSERT_TRUE(StartAndPlay(20, 7, 0));
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_FOX_WALKER);
    EXPECT_EQ(PlayerData1Tbl[1]->kind, 3);
    Task* control = TaskFindByName("ControlTWalker");
    ASSERT_NE(control, nullptr);
    TWalkerWork* w = TWalkerWorkOf(control);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(450, [&] { return w->state != TW_WAIT && w->state != TW_INTRO; }), 0);
    EXPECT_EQ(w->state, TW_STILL);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_NE(control->child, nullptr); // the gauge
    EXPECT_FLOAT_EQ(w->gauge, PlayerWorkTbl[1]->life * 0.5f);

    // Put outside the box, it is back inside by the end of the next frame's clamp, and it stays
    // there while it chases.
    PlayerData1Tbl[1]->pos.x = 400.0f;
    bool inside = true;
    f32 steered = 0.0f;
    int shots = 0; // frames in which player 2's gun fired (its cooldown restarted)
    const WalkerWork* ww = WalkerWorkOf(1);
    ASSERT_NE(ww, nullptr);
    for (int i = 0; i < 200; i++) {
        const s8 cooldown = ww->shotCooldown;
        Frame();
        shots += ww->shotCooldown > cooldown;
        steered = std::fmax(steered, PlayerStick[1].magnitude);
        const KZS_VECTOR& p = PlayerData1Tbl[1]->pos;
        inside = inside && p.x >= -175.5f && p.x <= 205.5f && p.z >= -320.5f && p.z <= 280.5f && p.y <= -69.5f;
    }
    EXPECT_TRUE(inside);
    EXPECT_GT(steered, 0.0f); // the controller drove player 2's stick
    EXPECT_GT(shots, 0);      // and its presses fired player 2's gun, although its pad is off
    EXPECT_EQ(PlayerPadOn[1], 0);
    Task* exec = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(exec, nullptr);
    EXPECT_FLOAT_EQ(exec->data1->pos.y, PlayerData1Tbl[1]->pos.y + 18.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST_F(Stage20Scenario, NoOpponentForOtherCharacters) {
    ASSERT_TRUE(StartAndPlay(20, 0, 0));
    Until(3, [] { return false; });
    EXPECT_EQ(PlayerTaskTbl[1], nullptr);
    EXPECT_EQ(TaskFindByName("ControlTWalker"), nullptr);
    // The background task: stage 12's (empty) exec, this stage's sky and, in the third pass, the
    // lowered harbour sea; each display turns the fog off while it draws and gives it back as
    // it found it.
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, Stg12BgExec);
    EXPECT_EQ(bg->disp, Stg20BgSkyDraw);
    EXPECT_EQ(bg->disp3, Stg20BgWaterDraw);
    for (TaskRoutine display : {bg->disp, bg->disp3}) {
        for (u8 fog : {0, 1}) {
            KzFogEnable = fog;
            display(bg);
            EXPECT_EQ(KzFogEnable, fog);
        }
    }
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
