// Time limits measured on the stage clock and their countdown displays: the two-player battle
// limit ("CountDownTimerForTimeLimit2P") and the one-player limit that ends play
// ("CountDownTimerForGameOver").
#include <cmath>

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/card.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Ends play by the stage clock and shows the time left. CountdownTimersStart picks a limit from
// the mode, battle kind, mission and stage and creates one of two tasks, whose work holds just
// that limit; the elapsed time is read anew from the shared clock at each use. The exec routines
// compare the two through TimeLimitReached, stop their own task on expiry and report a winner or
// an end code. The display routines work out the remainder for themselves and write it into shared
// digit records before drawing. Rows here are stage, minutes and seconds, ended by stage 91.
const s8 MissionTimeLimits[][3] = {
    {13, 3, 0},  {16, 2, 0},  {9, 3, 0},  {10, 2, 0},  {3, 4, 0},   {5, 3, 0},   {17, 3, 30}, {7, 3, 30},
    {23, 3, 30}, {28, 4, 0},  {25, 5, 0}, {24, 5, 0},  {32, 4, 30}, {22, 5, 0},  {30, 5, 0},  {11, 4, 0},
    {18, 3, 30}, {21, 4, 0},  {14, 3, 0}, {26, 3, 0},  {27, 3, 30}, {12, 2, 45}, {8, 3, 30},  {4, 3, 0},
    {6, 2, 0},   {44, 4, 30}, {43, 8, 0}, {40, 5, 30}, {36, 7, 0},  {31, 5, 0},  {91, 0, 0},
};

namespace {

struct TimerWork {
    s8 minutes, seconds; // the limit
    u8 pad[14];
};
// Work() lays this struct over the task's block by a cast, so the padding must keep the two sizes
// equal.
static_assert(sizeof(TimerWork) == sizeof(TaskWork16));

TimerWork* Work(Task* task) {
    return reinterpret_cast<TimerWork*>(task->work16);
}

// Leaves the task in place but with nothing to run or draw. This is what makes an expiry happen
// once, since the clock stays past the limit afterwards.
void TimerStop(Task* task) {
    task->exec = NullRoutine;
    task->disp4 = nullptr;
}

// A triangle wave over 16 frames: g from 0 to 7 rises from 0 to 112, g from 8 to 15 falls from 112
// back to 0.
u32 FlickerGreen(s32 g) {
    return (g & 8) ? (u32)(240 - 16 * (g % 16)) : (u32)(16 * (g % 16));
}

// An absent player counts as immensely far away, so the one who is present wins. With both absent
// the difference is 0, a draw.
f32 PlayerDistanceToEnd(s32 player, const KZS_VECTOR& end) {
    const TaskData1* d = PlayerData1Tbl[player];
    if (!d) return 1e30f;
    const f32 dx = d->pos.x - end.x, dy = d->pos.y - end.y, dz = d->pos.z - end.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Returns 0 or 1 for the winning player and 3 for a draw. What is compared depends on player 1's
// character alone; player 2's is not looked at.
s32 TimeLimitWinner() {
    switch (Player1Char) {
    case 0:
    case 1: {
        KZS_VECTOR end = {};
        if (!PlayCounterLink.stageEndPoint || !PlayCounterLink.stageEndPoint(&end)) return 3;
        const f32 d1 = PlayerDistanceToEnd(0, end), d2 = PlayerDistanceToEnd(1, end);
        // A lead must be at least 200 units to count: distances of 500 and 650 are a draw, 500 and
        // 700 give player 1 the win.
        if (d2 - d1 >= 200.0f) return 0;
        if (d1 - d2 >= 200.0f) return 1;
        return 3;
    }
    case 4:
    case 5: {
        // Both counts start at 0, so without the hunt hook the result is a draw. The held count is
        // only a place for the call to write to and has no part in the decision.
        s32 found[2] = {0, 0}, held = 0;
        if (PlayCounterLink.huntCounts) {
            PlayCounterLink.huntCounts(0, &found[0], &held);
            PlayCounterLink.huntCounts(1, &found[1], &held);
        }
        return found[0] > found[1] ? 0 : found[1] > found[0] ? 1 : 3;
    }
    case 6:
    case 7: {
        const f32 a = PlayerWorkTbl[0] ? PlayerWorkTbl[0]->life : 0.0f;
        const f32 b = PlayerWorkTbl[1] ? PlayerWorkTbl[1]->life : 0.0f;
        return a > b ? 0 : b > a ? 1 : 3;
    }
    default:
        return 3; // no defined winner: a draw
    }
}

namespace {

DigitsRecord TwoPlayerSeconds = {0x89, 0x00, {0, 0}, 59, 0, 320.0f, 120.0f, 0, 1.0f, 0xFFFFFF00u};
// From left to right minutes, a mark, seconds, a mark and hundredths. Flags, value and colour are
// overwritten at each draw; position and scale stay as given here.
DigitsRecord GameOverDigits[5] = {
    {0xC9, 0x00, {0, 0}, 99, 0, 428.0f, 48.0f, 0, 0.91f, 0},
    {0xA1, 0x00, {0, 0}, 0, 0, 460.0f, 48.0f, 0, 0.91f, 0},
    {0xC9, 0x00, {0, 0}, 59, 0, 500.0f, 48.0f, 0, 0.91f, 0},
    {0xA1, 0x00, {0, 0}, 0, 0, 536.0f, 48.0f, 0, 0.91f, 0},
    {0xC9, 0x00, {0, 0}, 99, 0, 576.0f, 48.0f, 0, 0.91f, 0},
};

} // namespace

// Sets 10:00 before searching, so a stage without a row still gets a usable limit.
void MissionTimeLimitGet(s32 stage, s32* minutes, s32* seconds) {
    *minutes = 10;
    *seconds = 0;
    if (stage == 70) {
        *minutes = 5;
        return;
    }
    // Stages 34 to 38 share the row of stage 36, which gives each of them 7:00.
    const s32 row = stage >= 34 && stage <= 38 ? 36 : stage;
    for (s32 i = 0; MissionTimeLimits[i][0] != 91; i++)
        if (MissionTimeLimits[i][0] == row) {
            *minutes = MissionTimeLimits[i][1];
            *seconds = MissionTimeLimits[i][2];
            return;
        }
}

// Works in whole seconds and ignores the frames. A limit of 2:45 is reached at 2:45:00, and a
// clock at 3:00 passes on the minutes alone.
s32 TimeLimitReached(s32 minutes, s32 seconds) {
    return TimeMinutes > minutes || (TimeMinutes == minutes && TimeSeconds >= seconds);
}

Task* TimeLimit2PCreate(s32 minutes) {
    if (StageNumber == 70 || StageNumber == 71) return nullptr;
    Task* task = TaskSpawn(TASK_WORK16, 3, TimeLimit2PExec, "CountDownTimerForTimeLimit2P");
    if (!task) return nullptr;
    task->disp4 = TimeLimit2PDisplay;
    Work(task)->minutes = (s8)minutes;
    Work(task)->seconds = 0;
    return task;
}

Task* GameOverTimerCreate(s32 minutes, s32 seconds) {
    Task* task = TaskSpawn(TASK_WORK16, 3, GameOverTimerExec, "CountDownTimerForGameOver");
    if (!task) return nullptr;
    task->disp4 = GameOverTimerDisplay;
    Work(task)->minutes = (s8)minutes;
    Work(task)->seconds = (s8)seconds;
    return task;
}

// Starts at most one timer. In one-player play mission 3 takes its limit from the table, mission 0
// has one only on stages 3, 4 and 8, and other missions have none.
void CountdownTimersStart() {
    if (TwoPlayerMode) {
        if (TwoPlayerTimeLimitOn != 1) return;
        s32 limit;
        switch (BattleKind) {
        case 1:
            limit = StageNumber == 54 ? 4 : 2;
            break;
        case 2:
            limit = 4;
            break;
        case 3:
            limit = 5;
            break;
        case 4:
            limit = 7;
            break;
        default:
            limit = 10;
            break;
        }
        TimeLimit2PCreate(limit);
        return;
    }
    if (StageNumber == 70) return;
    s32 m = 0, s = 0;
    if (Mission == 3) {
        MissionTimeLimitGet(StageNumber, &m, &s);
    } else if (Mission == 0) {
        if (StageNumber == 3)
            m = 8;
        else if (StageNumber == 4)
            m = 10;
        else if (StageNumber == 8)
            m = 5;
        else
            return;
    } else {
        return;
    }
    GameOverTimerCreate(m, s);
}

void TimeLimit2PExec(Task* task) {
    // Looked at before the clock, so a battle decided on the very frame the limit runs out keeps
    // its own result.
    if (StageCleared == 1 || StageLost == 1) {
        TimerStop(task);
        return;
    }
    TimerWork* w = Work(task);
    if (!TimeLimitReached(w->minutes, w->seconds)) return;
    TimerStop(task);
    StageClearByPlayer(TimeLimitWinner());
}

void GameOverTimerExec(Task* task) {
    if (StageCleared == 1) {
        TimerStop(task);
        return;
    }
    TimerWork* w = Work(task);
    if (!TimeLimitReached(w->minutes, w->seconds)) return;
    PlayEnded = 1;
    if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->status |= 0x4000;
    TimerStop(task);
    // With lives left the stage restarts from its beginning, which is why the checkpoint is
    // cleared here; without them only the end code is set. The life count itself is not changed in
    // this routine.
    if (Lives[0] > 0) {
        StageEndCode = 5;
        // Play goes on from the stage's start: a running hunt chooses all its pieces anew.
        if (HuntManager) HuntManager->restartRequest = 1;
        CheckpointClear(0);
    } else {
        StageEndCode = 2;
    }
}

void TimeLimit2PDisplay(Task* task) {
    if (MiniEventActive || FrozenPlayer || !HudPopupsOn) return;
    TimerWork* w = Work(task);
    // The extra 1 stands for the second now running. With a limit of 2:00 and the clock at 1:45, d
    // is -46, which borrows a minute to become 14 with e at 0. The count thus reaches 0 during the
    // last second, and only 30 to 0 are drawn.
    s32 d = w->seconds - 1 - TimeSeconds;
    s32 e = w->minutes - TimeMinutes;
    if (d < 0) {
        d += 60;
        e--;
    }
    if (e != 0 || d > 30 || d < 0) return;
    const s32 b = TimeFrames;
    s32 q = b * 255 / 60;
    if (q > 255) q = 255;
    f32 s = 1.0f;
    u32 colour = 0xFFFFFF00u;
    if (d > 10) {
        // At 20 the colour goes from red to yellow while the scale shrinks from 2.2 to 1.02 over
        // the second; at 30 the number fades in while shrinking from 4.0 to 1.05.
        if (d == 20) {
            colour = 0xFFFF0000u | ((u32)q << 8);
            s = 1.0f + (f32)(60 - b) * 0.02f;
        } else if (d == 30) {
            colour = ((u32)q << 24) | 0xFFFF00u;
            s = 1.0f + (f32)(60 - b) * 0.05f;
        }
    } else {
        s = 1.0f + (f32)(60 - b) * 0.02f;
        colour = 0xFFFF0000u | (FlickerGreen(GameFrameCount & 0xFF) << 8);
    }
    TwoPlayerSeconds.flags = PlayOverlayFlag ? 0x09 : 0x89;
    TwoPlayerSeconds.value = (u32)d;
    TwoPlayerSeconds.scale = s;
    TwoPlayerSeconds.colour = colour;
    TwoPlayerSeconds.x = d < 10 ? 320.0f - 32.0f * s : 320.0f - 16.0f * s;
    // The horizontal origin is shared by the HUD, so it is set to 0 for this number only and put
    // back even when the texture list is not available.
    const f32 savedX = HudOriginX;
    HudOriginX = 0.0f;
    if (HudTexListSet()) DigitsDraw(&TwoPlayerSeconds);
    HudOriginX = savedX;
}

void GameOverTimerDisplay(Task* task) {
    if (MiniEventActive || CardBusy || StageLoopState == 2 || !HudPopupsOn) return;
    TimerWork* w = Work(task);
    s32 e = w->minutes - TimeMinutes, d = w->seconds - TimeSeconds;
    // A started second has already used part of the next one. With a limit of 5:00 and the clock
    // at 3:20 and 30 frames, d goes from -20 to -21 and borrows to 39, with e at 1; on frame 0 it
    // would be 1:40.
    if (TimeFrames >= 1 && TimeFrames <= 59) d--;
    if (d < 0) {
        d += 60;
        e--;
    }
    s32 hundredths = 100 - HudHundredths(TimeFrames);
    // On a full second no second was borrowed above, so the full 100 hundredths must read as 0.
    if (hundredths == 100) hundredths = 0;
    const bool up = TimeLimitReached(w->minutes, w->seconds) != 0;
    // Once the time is up the borrowed values would wrap to large numbers, so all three fields are
    // held at zero.
    if (up || e < 0) {
        e = d = hundredths = 0;
    }
    const s32 g = GameFrameCount & 0xFF;
    u32 green;
    if (up) {
        green = 0;
    } else if (e >= 1) {
        // The colour runs between red and yellow by its green byte: a blend starting at 0x80 with
        // a minute or more left, a 32-frame wave above 15 seconds, the quicker 16-frame wave below
        // that, and plain red at the end.
        green = 0x80u + 2u * (u32)HudBlinkFold(g);
    } else if (d > 15) {
        green = (g & 16) ? (u32)(248 - 8 * (g % 32)) : (u32)(8 * (g % 32));
    } else {
        green = FlickerGreen(g);
    }
    const u32 colour = 0xFFFF0000u | ((green & 0xFF) << 8);
    const u32 values[5] = {(u32)e, 0, (u32)d, 0, (u32)hundredths};
    const u8 fog = HudFogOff();
    if (HudTexListSet()) {
        const f32 savedX = HudOriginX;
        HudOriginX = -HudOriginX;
        for (s32 i = 0; i < 5; i++) {
            GameOverDigits[i].flags = (u8)(PlayOverlayFlag ? (i & 1 ? 0x21 : 0x49) : (i & 1 ? 0xA1 : 0xC9));
            GameOverDigits[i].value = values[i];
            GameOverDigits[i].colour = colour;
            DigitsDraw(&GameOverDigits[i]);
        }
        HudOriginX = savedX;
    }
    // Stands outside the texture test so that the fog state returned by HudFogOff is handed back
    // on both paths.
    HudFog(fog);
}
