// Hero-type two-player moves in the frame loop with a second player: the time stop freezes the
// opponent for its duration (longer by the trail level, shorter by mashed buttons) and lets it
// go; the speed-up factors are undone when its task ends; the Lirra flash takes the opponent's
// pad away from frame 20, and mashed buttons shorten it all the same; the earned move is offered
// and started by the action button.
#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <memory>

#include "platform/input.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/pad.h"
#include "src/stage_play.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_item.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/texture_archive.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

class TarvoSpecial : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        pads.input.SetPadConnected(1, true);
        // The poses of the moves play out (a pose holds the other players until it ends).
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        TimeStopMask = 0;
        HudShown = 1;
        StageSessionTest::TearDown();
    }
    // The hero as player 0 and a rival as player 1, standing.
    void Two() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        CreateDravik(1);
        ASSERT_NE(PlayerData1Tbl[1], nullptr);
        ASSERT_GE(
            Until(120,
                  [] { return (PlayerData1Tbl[0]->status & PLST_GROUND) && PlayerData1Tbl[0]->action == 0; }),
            0);
    }
    // The two veiling moves: the rival's time stop on the hero and the hero's Lirra flash on the
    // rival.
    struct Veil {
        const char* what;
        const char* task;
        s32 victim;
        TaskRoutine Task::*pass; // the display slot the move draws its veil from
    };
    static constexpr Veil kVeils[2] = {{"time stop", "Tarvo2PTimeStopMan", 0, &Task::disp4},
                                       {"Lirra flash", "Lirra2PLirraFlashMan", 1, &Task::disp2}};
    // The move started and run until its veil is installed; null when it is not.
    Task* VeilReady(const Veil& v) {
        if (v.victim == 0) {
            TimeStopMoveStart(TarvoWorkOf(1));
        } else {
            TarvoWorkOf(0)->head.charId = LIRRA_ID;
            LirraFlashMoveStart(TarvoWorkOf(0));
        }
        Task* t = TaskFindByName(v.task);
        // The flash veils from its frame 20 on, and neither draws while a pose freezes the frame.
        if (!t || Until(30, [&] { return t->*v.pass != nullptr && FrozenPlayer == 0; }) < 0) return nullptr;
        return t;
    }
    // The veil drawn in its victim's screen pass.
    void VeilDraw(const Veil& v, Task* t) {
        const s32 screen = CameraCurScreen;
        CameraCurScreen = v.victim;
        DigitsDrawLast = {};
        (t->*v.pass)(t);
        CameraCurScreen = screen;
    }
    // Frames run while `running` holds (at most 700), player 2 pressing a button every other one.
    int MashWhile(const std::function<bool()>& running) {
        int frames = 0;
        while (running() && frames < 700) {
            pads.input.SetPadButton(1, plat::PAD_SLOT_A, frames % 2 == 0);
            Frame();
            frames++;
        }
        pads.input.SetPadButton(1, plat::PAD_SLOT_A, false);
        return frames;
    }
};

TEST_F(TarvoSpecial, TimeStopFreezesTheOpponentUntilMashedFree) {
    Two();
    TarvoWork* hero = TarvoWorkOf(0);
    TimeStopMoveStart(hero);
    EXPECT_EQ(TimeStopMask, 2);
    Task* t = TaskFindByName("Tarvo2PTimeStopMan");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(reinterpret_cast<u16*>(t->work16)[2], 600); // duration
    // The opponent presses a button every other frame: 5 + 2 counted per 2 frames run.
    const int frames = MashWhile([] { return TimeStopMask != 0; });
    EXPECT_EQ(TimeStopMask, 0);
    EXPECT_GT(frames, 160);
    EXPECT_LT(frames, 185);
    EXPECT_EQ(TaskFindByName("Tarvo2PTimeStopMan"), nullptr);
}

TEST_F(TarvoSpecial, SpeedUpIsUndoneWithItsTask) {
    Two();
    TarvoWork* hero = TarvoWorkOf(0);
    const PlayerPhysics before = hero->head.phys;
    SpeedUpMoveStart(hero, PlayerData1Tbl[0]);
    EXPECT_FLOAT_EQ(hero->head.phys.runAccel, before.runAccel * 4.0f);
    EXPECT_FLOAT_EQ(hero->head.phys.speedCap, before.speedCap * 2.5f);
    EXPECT_FLOAT_EQ(hero->head.phys.frictionStop, before.frictionStop * 2.5f);
    Task* t = TaskFindByName("Tarvo2PSpeedUpMan");
    ASSERT_NE(t, nullptr);
    TaskRelease(t);
    EXPECT_NEAR(hero->head.phys.runAccel, before.runAccel, 1e-6f);
    EXPECT_NEAR(hero->head.phys.speedCap, before.speedCap, 1e-6f);
}

// A speed-up whose player was made anew meanwhile (another character's records) ends without
// taking its factors back from the new records, which never had them: the two-player move and
// the item shoe alike.
TEST_F(TarvoSpecial, ASpeedUpLeavesTheRecordsOfAPlayerMadeAnewAlone) {
    Two();
    const struct {
        const char* task;
        void (*start)();
    } speedUps[] = {
        {"Tarvo2PSpeedUpMan", [] { SpeedUpMoveStart(TarvoWorkOf(1), PlayerData1Tbl[1]); }},
        {"PlayerSpeedUp", [] { PlayerSpeedUpGive(1); }},
    };
    for (const auto& s : speedUps) {
        SCOPED_TRACE(s.task);
        s.start();
        Frame();
        Task* t = TaskFindByName(s.task);
        ASSERT_NE(t, nullptr);
        TaskRelease(PlayerTaskTbl[1]);
        CreateDravik(1);
        ASSERT_NE(PlayerWorkTbl[1], nullptr);
        const PlayerPhysics fresh = PlayerWorkTbl[1]->phys;
        TaskRelease(t);
        EXPECT_EQ(PlayerWorkTbl[1]->phys.runAccel, fresh.runAccel);
        EXPECT_EQ(PlayerWorkTbl[1]->phys.speedCap, fresh.speedCap);
        EXPECT_EQ(PlayerWorkTbl[1]->phys.frictionStop, fresh.frictionStop);
        Frame();
    }
}

TEST_F(TarvoSpecial, EarnedMovesAreOfferedAndStartedByTheActionButton) {
    Two();
    TwoPlayerMode = 1;
    struct Case {
        int level;
        const char* task;
    };
    const Case cases[] = {{0, "Tarvo2PSpeedUpMan"}, {2, "Tarvo2PTimeStopMan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        SpecialAttackLevel[0][c.level] = 1;
        SpecialAttackTimer[0] = 0;
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        EXPECT_NE(TaskFindByName(c.task), nullptr);
        EXPECT_EQ(SpecialAttackLevel[0][c.level], 0);
        Frame();
    }
}

TEST_F(TarvoSpecial, LirraFlashTakesThePadAwayFromFrame20) {
    Two();
    TarvoWork* hero = TarvoWorkOf(0);
    hero->head.charId = LIRRA_ID; // the move reads only the user's id
    PlayerPadOn[1] = 1;
    LirraFlashMoveStart(hero);
    EXPECT_EQ(LirraFlashTask, TaskFindByName("Lirra2PLirraFlashMan"));
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(PlayerPadOn[1], 1);
    Frame(); // the task made in the middle of a frame runs from the next one
    Frame();
    EXPECT_EQ(PlayerPadOn[1], 0);
    TaskRelease(LirraFlashTask);
    EXPECT_EQ(PlayerPadOn[1], 1);
    EXPECT_EQ(LirraFlashTask, nullptr);
    hero->head.charId = TARVO_ID;
}

// A flash on an opponent driven by the computer (whose pad the stage keeps off) leaves that pad
// off when it ends, before or after its frame 20.
TEST_F(TarvoSpecial, LirraFlashLeavesAPadItDidNotTakeOff) {
    Two();
    TarvoWork* hero = TarvoWorkOf(0);
    hero->head.charId = LIRRA_ID;
    for (const int end : {10, 30}) {
        SCOPED_TRACE(end);
        PlayerPadOn[1] = 0;
        LirraFlashMoveStart(hero);
        ASSERT_NE(LirraFlashTask, nullptr);
        for (int i = 0; i < end; i++)
            Frame();
        TaskRelease(LirraFlashTask);
        EXPECT_EQ(LirraFlashTask, nullptr);
        EXPECT_EQ(PlayerPadOn[1], 0);
    }
    PlayerPadOn[1] = 1;
    hero->head.charId = TARVO_ID;
}

// The victim's presses shorten the flash although its pad is off: a press every other frame
// counts 5 + 2 per 2 frames run against the 1200 frames left after frame 20.
TEST_F(TarvoSpecial, LirraFlashIsShortenedByTheVictimsPressesWhileItsPadIsOff) {
    Two();
    TarvoWork* hero = TarvoWorkOf(0);
    hero->head.charId = LIRRA_ID;
    PlayerPadOn[1] = 1;
    LirraFlashMoveStart(hero);
    ASSERT_NE(LirraFlashTask, nullptr);
    ASSERT_GE(Until(40, [] { return PlayerPadOn[1] == 0; }), 0);
    const int frames = MashWhile([] { return LirraFlashTask != nullptr; });
    EXPECT_EQ(LirraFlashTask, nullptr);
    EXPECT_GT(frames, 330);
    EXPECT_LT(frames, 360);
    EXPECT_EQ(PlayerPadOn[1], 1);
    hero->head.charId = TARVO_ID;
}

TEST_F(TarvoSpecial, PositionBarAndEndPoints) {
    Two();
    struct Case {
        s16 stage;
        s32 row;
        f32 x;
    };
    const s16 stage = StageNumber;
    for (const Case& c :
         {Case{14, 0, -9970.0f}, Case{40, 9, 4380.0f}, Case{91, 10, 0.0f}, Case{12, 11, 0.0f}}) {
        SCOPED_TRACE(c.stage);
        StageNumber = c.stage;
        KZS_VECTOR p = {1.0f, 1.0f, 1.0f};
        EXPECT_EQ(StageEndPointGet(&p), c.row);
        EXPECT_EQ(p.x, c.x);
    }
    StageNumber = stage;
    // Without player 1 the start is the origin, which is this stage's end point: no distance,
    // and the progress is 0, not a division by 0.
    TaskData1* p0 = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = nullptr;
    PosBarCreate();
    PlayerData1Tbl[0] = p0;
    ASSERT_NE(PosBar, nullptr);
    const PosBarWork* w = reinterpret_cast<const PosBarWork*>(PosBar->work16);
    EXPECT_EQ(w->total, 0.0f);
    EXPECT_EQ(w->inverse, 0.0f);
    Frame();
    EXPECT_EQ(w->progress[0], 0.0f);
    EXPECT_EQ(w->progress[1], 0.0f);
    Task* again = PosBar;
    PosBarCreate(); // one bar only
    EXPECT_EQ(PosBar, again);
    TaskRelease(PosBar);
    EXPECT_EQ(PosBar, nullptr);
}

TEST_F(TarvoSpecial, TimeStopAndFlashVeilTheVictimsScreenWithTheSecondsLeft) {
    Two();
    // With the HUD off, a frame that draws a number draws the veil's.
    HudShown = 0;
    auto veiled = [&] {
        DigitsDrawLast = {};
        Frame();
        return DigitsDrawLast.colour == 0xFF8080FFu && DigitsDrawLast.y == 224.0f;
    };
    // The hero stops the rival's time: one screen, the rival's is never drawn.
    TimeStopMoveStart(TarvoWorkOf(0));
    ASSERT_EQ(TimeStopMask, 2);
    EXPECT_FALSE(veiled());
    TaskRelease(TaskFindByName("Tarvo2PTimeStopMan"));
    // The rival stops the hero's: the hero's screen shows the seconds left, 32 further left below
    // ten.
    TimeStopMoveStart(TarvoWorkOf(1));
    Task* t = TaskFindByName("Tarvo2PTimeStopMan");
    ASSERT_NE(t, nullptr);
    struct Case {
        u16 frames;
        u32 seconds;
        f32 x;
    };
    for (const Case c : {Case{1, 10, 128.0f}, Case{549, 1, 96.0f}}) {
        reinterpret_cast<u16*>(t->work16)[1] = c.frames;
        ASSERT_TRUE(veiled());
        EXPECT_EQ(DigitsDrawLast.value, c.seconds);
        EXPECT_FLOAT_EQ(DigitsDrawLast.x, c.x);
        EXPECT_FLOAT_EQ(DigitsDrawLast.scale, 2.0f);
    }
    TaskRelease(t);
    // The Lirra flash veils the rival's part from frame 20 on, on every screen (one more number
    // drawn a frame; a later pass draws after it).
    LirraFlashMoveStart(TarvoWorkOf(0));
    auto numbers = [] {
        const s32 n = DigitsDrawCount;
        return [n] { return DigitsDrawCount - n; };
    };
    auto once = numbers();
    Frame();
    const s32 plain = once();
    int before = 1;
    for (;; before++) {
        auto count = numbers();
        Frame();
        if (count() > plain || before > 30) break;
    }
    EXPECT_GE(before, 19);
    EXPECT_LE(before, 21);
}

// The seconds stand at the veil's own place whatever origins the HUD has left (player 1's counters
// set the left one; the top one is 7): they are drawn with both at 0, which are given back after.
TEST_F(TarvoSpecial, VeilSecondsStandAtTheirOwnPlaceUnderTheHudsOrigins) {
    Two();
    HudShown = 0;
    TimeStopMoveStart(TarvoWorkOf(1));
    ASSERT_NE(TaskFindByName("Tarvo2PTimeStopMan"), nullptr);
    HudOriginX = 40.0f;
    HudOriginY = 7.0f;
    DigitsDrawLast = {};
    Frame();
    ASSERT_EQ(DigitsDrawLast.colour, 0xFF8080FFu); // the veil's seconds were drawn
    EXPECT_FLOAT_EQ(DigitsDrawOriginX, 0.0f);
    EXPECT_FLOAT_EQ(DigitsDrawOriginY, 0.0f);
    EXPECT_FLOAT_EQ(HudOriginX, 40.0f);
    EXPECT_FLOAT_EQ(HudOriginY, 7.0f);
    HudOriginX = 0.0f;
    HudOriginY = 7.0f;
}

// The veils of the time stop (other colour onto nothing) and of the Lirra flash (added) draw with
// their own blend, and the display gives back the blend it found: the passes after it, and in
// split screen the other screen's, keep theirs.
TEST_F(TarvoSpecial, VeilsGiveBackTheBlendTheyFound) {
    Two();
    HudShown = 0;
    ASSERT_NE(kzCurrentTexState, nullptr);
    for (const Veil& v : kVeils) {
        SCOPED_TRACE(v.what);
        Task* t = VeilReady(v);
        ASSERT_NE(t, nullptr);
        const u32 found = 0xA4000020u;
        kzCurrentTexState->attribute = found;
        VeilDraw(v, t);
        EXPECT_EQ(DigitsDrawLast.y, 224.0f); // the veil and its seconds were drawn
        EXPECT_EQ(kzCurrentTexState->attribute, found);
        TaskRelease(t);
        TarvoWorkOf(0)->head.charId = TARVO_ID;
    }
}

// The veils' seconds are the HUD's digits, whatever list an earlier display left current (the
// passes before the HUD's run other objects' displays); the list found is current again after.
TEST_F(TarvoSpecial, VeilSecondsDrawWithTheHudsDigits) {
    Two();
    HudShown = 0;
    ASSERT_NE(HudTexListGet(), nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const Veil& v : kVeils) {
        SCOPED_TRACE(v.what);
        Task* t = VeilReady(v);
        ASSERT_NE(t, nullptr);
        kzSetTextureList(&other);
        DigitsDrawList = nullptr;
        VeilDraw(v, t);
        ASSERT_EQ(DigitsDrawLast.y, 224.0f); // the seconds were drawn
        EXPECT_EQ(DigitsDrawList, HudTexListGet());
        EXPECT_EQ(kzCurrentTexState->texList, &other);
        TaskRelease(t);
        TarvoWorkOf(0)->head.charId = TARVO_ID;
    }
}

// The position bar drawn through the recording device: the grey frame and the yellow bar along
// the bottom, and each player's life icon at its progress, the leader on top.
class TarvoPosBarDraw : public TarvoSpecial {
  protected:
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        TarvoSpecial::Prepare();
    }
    void TearDown() override {
        FrozenPlayer = 0;
        TarvoSpecial::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

TEST_F(TarvoPosBarDraw, BarAndIconsAtEachPlayersProgress) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TwoPlayerMode = 1; // the rival made in two-player play makes the bar
    CreateDravik(1);
    TwoPlayerMode = 0;
    ASSERT_NE(PosBar, nullptr);
    PosBarWork* w = reinterpret_cast<PosBarWork*>(PosBar->work16);
    // A track of 400 to this stage's end point (the origin): player 1 300 away, player 2 100 away.
    w->total = 400.0f;
    w->inverse = 1.0f / 400.0f;
    // The two characters' lives icons (the tests' data set gives them no icon package).
    std::optional<LifeIconsOffered> lifeIcons{std::in_place};
    struct Case {
        const char* what;
        s8 frozen;
        u8 hud;
        bool drawn;
        f32 x1, x2; // player 1's and player 2's distance from the end point
        bool iconPictures = true;
    };
    const Case cases[] = {
        {"player 2 ahead", 0, 1, true, 300.0f, 100.0f},
        {"player 1 ahead", 0, 1, true, 100.0f, 300.0f},
        {"farther than the start", 0, 1, true, 500.0f, 100.0f},
        {"frozen frame", 1, 1, false, 300.0f, 100.0f},
        {"HUD off", 0, 0, false, 300.0f, 100.0f},
        {"icons without their pictures", 0, 1, true, 300.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.iconPictures) lifeIcons.reset();
        HudShown = c.hud;
        FrozenPlayer = c.frozen;
        // Held in the air on the x axis, one frame's fall is nothing against these distances.
        PlayerData1Tbl[0]->pos = {c.x1, 0.0f, 0.0f};
        PlayerData1Tbl[1]->pos = {c.x2, 0.0f, 0.0f};
        gpu->gpu.draws.clear();
        Frame();
        const f32 p1 = w->progress[0], p2 = w->progress[1];
        EXPECT_NEAR(p1, c.x1 >= 400.0f ? 0.0f : (400.0f - c.x1) / 400.0f, 0.01f);
        EXPECT_NEAR(p2, (400.0f - c.x2) / 400.0f, 0.01f);
        std::vector<ScreenQuad> bars;
        for (const ScreenQuad& q : ScreenColourQuads(gpu->gpu.draws))
            if (q.colour == 0xFFC0C0C0u || q.colour == 0xFFC0C040u) bars.push_back(q);
        std::vector<ScreenQuad> icons;
        for (const ScreenQuad& q : ScreenQuads(gpu->gpu.draws))
            if (q.y0 > 403.0f && q.y0 < 405.0f && q.y1 > 435.0f && q.y1 < 437.0f) icons.push_back(q);
        if (!c.drawn) {
            EXPECT_TRUE(bars.empty());
            EXPECT_TRUE(icons.empty());
            continue;
        }
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_NEAR(bars[0].x0, 159.0f, 0.01f);
        EXPECT_NEAR(bars[0].x1, 481.0f, 0.01f);
        EXPECT_NEAR(bars[0].y0, 415.0f, 0.01f);
        EXPECT_NEAR(bars[1].x0, 160.0f, 0.01f);
        EXPECT_NEAR(bars[1].y1, 424.0f, 0.01f);
        EXPECT_EQ(bars[1].colour, 0xFFC0C040u);
        if (!c.iconPictures) {
            EXPECT_TRUE(icons.empty()); // an icon whose picture did not load draws nothing
            continue;
        }
        // The one behind first, the leader last.
        ASSERT_EQ(icons.size(), 2u);
        const f32 behind = p1 > p2 ? p2 : p1, ahead = p1 > p2 ? p1 : p2;
        EXPECT_NEAR(icons[0].x0, 144.0f + 320.0f * behind, 0.05f);
        EXPECT_NEAR(icons[1].x0, 144.0f + 320.0f * ahead, 0.05f);
        EXPECT_NEAR(icons[1].x1 - icons[1].x0, 32.0f, 0.01f);
    }
}

// The wind cutter strikes the opponent when its own count reaches 40 (in one-player play only an
// opponent slower than its run speed); in the first second of the stage it does nothing.
TEST_F(TarvoSpecial, WindCutterStrikesAtItsFortiethFrame) {
    Two();
    TaskData1* victim = PlayerData1Tbl[1];
    ASSERT_GE(Until(120, [] { return GameFrameCount >= 60; }), 0);
    struct Case {
        const char* what;
        u8 twoPlayer;
        bool early; // started in the first second of the stage
    };
    const Case cases[] = {
        {"two-player play", 1, false},
        {"one-player play, standing", 0, false},
        {"first second of the stage", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoPlayerMode = c.twoPlayer;
        const s32 played = GameFrameCount;
        if (c.early) GameFrameCount = 10;
        WindCutterMoveStart(TarvoWorkOf(0));
        ASSERT_NE(TaskFindByName("Tarvo2PWindCutterMan"), nullptr);
        int count = -1; // the move's own frame count when the opponent was struck
        for (int i = 0; i < 300 && count < 0; i++) {
            Frame();
            if (c.early) GameFrameCount = 10;
            Task* t = TaskFindByName("Tarvo2PWindCutterMan");
            if (!t) break;
            if ((victim->status & PLST_HIT) || victim->action == PLACT_HURT)
                count = reinterpret_cast<u16*>(t->work16)[1];
        }
        if (c.early) {
            EXPECT_EQ(count, -1);
            EXPECT_EQ(TaskFindByName("Tarvo2PWindCutterMan"), nullptr);
            GameFrameCount = played;
        } else {
            EXPECT_EQ(count, 41); // struck in the step that counted 40
        }
        while (Task* t = TaskFindByName("Tarvo2PWindCutterMan"))
            TaskRelease(t);
        ASSERT_GE(Until(400,
                        [&] {
                            return !FrozenPlayer && (victim->status & PLST_GROUND) && victim->action == 0 &&
                                   victim->timer == 0 && !(victim->status & PLST_HIT);
                        }),
                  0);
    }
}

} // namespace
