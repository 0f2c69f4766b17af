// Technique bonuses and the enemy chain counter: pop-ups ("DispTechniqueScore") that show a
// grade word and then the points under the HUD, crediting them when they end, and the chain
// ("CounterOfDestructedEnemy") of enemies destroyed without touching the ground.
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Turns technique points and enemy chains into pop-ups that add to Score when they end.
// TechniqueScoreShow spawns a task for each award, its exec switches from word to points by age,
// and TechniquePopupEnd does the crediting. EnemyDestroyedScore starts or extends a single chain
// task, whose end passes its bonus back through TechniqueScoreShow. The pop-ups share PopupCount,
// the number alive, and PopupDrawIndex, the row the next one draws in, so each must be counted in
// and out once.
s8 PopupCount;
s8 PopupDrawIndex;
Task* EnemyChainCounter;

namespace {

// Laid over the task's work16 and so held to 16 bytes. The age counts exec steps, while slide is
// lowered by the display.
struct PopupWork {
    u8 grade;
    u8 phase; // 0 word image, 1 points
    s16 points;
    s16 age;
    s16 slide;
    u32 pad[2];
};
static_assert(sizeof(PopupWork) == sizeof(TaskWork16));

PopupWork* Work(Task* task) {
    return reinterpret_cast<PopupWork*>(task->work16);
}

// Word images of the grades in "h_teckpoint_all": width, height, centre y, u0, v0, u1, v1.
const s16 TechniqueSheet[11][7] = {
    {87, 20, 10, 135, 218, 222, 238}, {91, 18, 8, 4, 4, 95, 22},       {77, 20, 10, 4, 49, 81, 68},
    {98, 19, 9, 4, 26, 102, 45},      {143, 19, 9, 4, 72, 147, 91},    {80, 20, 10, 4, 94, 84, 114},
    {126, 20, 10, 4, 117, 130, 137},  {91, 24, 14, 4, 140, 95, 164},   {173, 19, 9, 4, 170, 177, 189},
    {148, 20, 10, 4, 193, 152, 213},  {127, 20, 10, 4, 217, 131, 238},
};
const u32 GradeColours[11] = {0x00000000u, 0xFF00B4FFu, 0xFF01FF62u, 0xFF00FFF2u, 0xFFD7FF00u, 0xFFFFCE00u,
                              0xFFFFA000u, 0xFFFF6F00u, 0xFFFF4800u, 0xFFFF0093u, 0xFFFFFFFFu};
enum : s32 { TEX_TECHNIQUE = 16 };

// Row 0 of the sheet is no grade word: PopupDraw uses it in place of digits for the points of
// grade 10.
void SheetDraw(s32 frame, f32 x0, f32 y0) {
    const s16* f = TechniqueSheet[frame];
    kzSetTexture(TEX_TECHNIQUE);
    HudQuad(x0, y0, x0 + f[0], y0 + f[1], 0.9999f, f[3] / 256.0f, f[4] / 256.0f, f[5] / 256.0f, f[6] / 256.0f,
            HUD_WHITE);
}

// Looks at player 0 only. The chain holds while both low status bits are clear, or, for characters
// 0 and 1, during actions 60 to 69. Without player data it breaks.
bool ChainKeepsGoing() {
    if (EnemyHitHook) return false;
    const TaskData1* d = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (d && (d->status & 3) == 0) return true;
    if (pw && (Player1Char == 0 || Player1Char == 1) && d && d->action >= 60 && d->action <= 69) return true;
    return false;
}

// The pop-up's word, or its points, in the stacking slot PopupDrawIndex.
void PopupDraw(const PopupWork* w) {
    const f32 r = HudWideFactor();
    const s32 grade = w->grade <= 10 ? w->grade : 0;
    if (w->phase == 0) {
        if (grade != 0) {
            const s16* f = TechniqueSheet[grade];
            // Subtracting the centre lines up images of different heights on the same middle line,
            // 115 below the HUD origin.
            const f32 y = HudOriginY + 115.0f - f[2] + (w->slide <= 0 ? 24.0f * PopupDrawIndex : 0.0f);
            SheetDraw(grade, HudOriginX + 12.0f + 5.0f * r * w->slide, y);
        }
    } else if (grade == 10) {
        const f32 s = 16.0f + 16.0f * w->slide;
        const f32 d = (r - 1.0f) * (s - 320.0f);
        const f32 x = HudWindowAspect() > 1.6f ? s + d - 1.0f - HudOriginX : s + d - 1.0f + HudOriginX;
        SheetDraw(0, x, HudOriginY + 115.0f - 10.0f + 24.0f * PopupDrawIndex);
    } else {
        DigitsRecord r = {0x01,
                          0x80,
                          {0, 0},
                          0,
                          (u32)w->points,
                          16.0f + 16.0f * w->slide,
                          24.0f * PopupDrawIndex + 114.0f,
                          0,
                          0.75f,
                          GradeColours[grade]};
        DigitsDraw(&r);
    }
}

} // namespace

// The limits run downwards, so the first one reached decides: 650 misses 800, meets 600 at index 4
// and gives grade 6. Below 100 the grade is 0, which has no word.
s32 TechniqueGrade(s32 points) {
    static const s32 kFrom[10] = {2000, 1500, 1000, 800, 600, 500, 400, 300, 200, 100};
    for (s32 i = 0; i < 10; i++)
        if (points >= kFrom[i]) return 10 - i;
    return 0;
}

// The count leaves out the enemy that started the chain, so two enemies give count 1 and 100
// points. From 10 on the bonus stays at 2000, which also keeps the index inside the table.
s32 EnemyChainBonus(s32 count) {
    static const s32 kBonus[10] = {0, 100, 200, 300, 400, 500, 600, 800, 1000, 1500};
    if (count <= 0) return 0;
    return count >= 10 ? 2000 : kBonus[count];
}

// Does not touch Score; the points wait in the work until the pop-up ends.
void TechniqueScoreShow(s32 points) {
    if (TwoPlayerMode) return;
    Task* task = TaskSpawn(TASK_WORK16, 3, TechniquePopupExec, "DispTechniqueScore");
    if (!task) return;
    task->dest = TechniquePopupEnd;
    task->disp4 = TechniquePopupDisplay;
    PopupWork* w = Work(task);
    w->grade = (u8)TechniqueGrade(points);
    // Clamped because the field is 16 bits wide; a larger value would wrap.
    w->points = (s16)(points > 32767 ? 32767 : points < 0 ? 0 : points);
    // The display takes off 2 each time, so the word needs 20 draws to slide in.
    w->slide = 40;
    PopupCount++;
}

void TechniquePopupExec(Task* task) {
    PopupWork* w = Work(task);
    if (StageCleared) {
        TaskRetire(task);
        return;
    }
    const s16 before = w->age++;
    // Retires on the 122nd step; the points phase has been on since the 61st. A cleared stage ends
    // the pop-up sooner.
    if (before > 120) {
        TaskRetire(task);
        return;
    }
    if (w->age > 60) w->phase = 1;
}

void TechniquePopupEnd(Task* task) {
    PopupWork* w = Work(task);
    if (!w) return;
    if (w->points != 0) {
        const s32 total = Score + w->points;
        Score = total > SCORE_MAX ? SCORE_MAX : total;
        if (HudRecord) HudRecord->score = Score;
    }
    // Zeroed once credited, so the same points cannot be added again.
    w->points = 0;
    PopupCount--;
}

void TechniquePopupDisplay(Task* task) {
    PopupWork* w = Work(task);
    // Wraps to the top row once every live pop-up has had its turn.
    if (PopupDrawIndex >= PopupCount) PopupDrawIndex = 0;
    if (!HudPopupsOn) return;
    if (w->slide > 0) w->slide = (s16)(w->slide - 2);
    // The word and the points are of the HUD's pictures; without them the pop-up still takes its
    // slot, so the ones below keep their places.
    const bool shown = HudTexListSet();
    HudBlendNormal();
    if (shown) PopupDraw(w);
    PopupDrawIndex++;
}

void EnemyDestroyedScore(s32 points) {
    // The plain points are added first, whatever the tests below decide about the chain.
    ScoreAdd(points);
    if (TwoPlayerMode || EnemyHitHook || Player1Char == 6 || Player1Char == 7) return;
    if (!ChainKeepsGoing()) return;
    if (TaskManagerLive(&EnemyChainCounter)) {
        EnemyChainCounter->work16->word[0]++;
        return;
    }
    Task* task = TaskSpawn(TASK_WORK16, 3, EnemyChainExec, "CounterOfDestructedEnemy");
    if (!task) return;
    task->dest = EnemyChainEnd;
    // The first enemy only opens the chain; each later one adds 1.
    task->work16->word[0] = 0;
    EnemyChainCounter = task;
}

void EnemyChainExec(Task* task) {
    if (!ChainKeepsGoing()) TaskManagerRetire(task, &EnemyChainCounter);
}

void EnemyChainEnd(Task* task) {
    TaskManagerForget(task, &EnemyChainCounter);
    if (!task->work16) return;
    const s32 bonus = EnemyChainBonus((s32)task->work16->word[0]);
    // The bonus is given only if the task's exec has become TaskRelease. A chain task ended in
    // another way drops its count without a pop-up.
    if (bonus > 0 && task->exec == TaskRelease) TechniqueScoreShow(bonus);
    task->work16->word[0] = 0;
}
