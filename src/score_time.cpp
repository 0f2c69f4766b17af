// Results ranked by time ("CalcTotalTime": missions 1 and 2 and the kart race) and the result
// without totals ("NotCalcTotalScore": rival battles, bosses and special modes).
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_play.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {

// {stage, four limits as minutes and seconds, falling}, ended by stage 91.
const s8 TimeTableMission1[][9] = {
    {13, 2, 30, 2, 0, 1, 40, 1, 20},  {16, 4, 30, 3, 0, 2, 0, 1, 30},  {9, 4, 0, 3, 30, 3, 0, 2, 30},
    {10, 1, 50, 1, 30, 1, 20, 1, 10}, {3, 4, 0, 3, 30, 3, 0, 2, 30},   {5, 5, 0, 4, 0, 3, 30, 3, 0},
    {17, 5, 0, 4, 30, 4, 0, 3, 30},   {7, 4, 0, 3, 0, 2, 30, 1, 50},   {23, 4, 30, 4, 0, 3, 30, 3, 15},
    {28, 3, 0, 2, 0, 1, 45, 1, 30},   {25, 4, 30, 3, 30, 3, 0, 2, 30}, {24, 6, 0, 5, 0, 4, 0, 3, 30},
    {32, 5, 0, 4, 0, 3, 0, 2, 0},     {22, 4, 30, 4, 0, 3, 30, 3, 0},  {30, 3, 0, 2, 30, 1, 45, 1, 30},
    {11, 2, 30, 2, 0, 1, 45, 1, 35},  {18, 4, 30, 3, 30, 2, 30, 2, 0}, {21, 5, 0, 4, 30, 4, 0, 3, 30},
    {14, 2, 30, 2, 0, 1, 40, 1, 20},  {26, 4, 0, 3, 0, 2, 30, 2, 0},   {27, 4, 0, 3, 0, 2, 30, 2, 0},
    {12, 3, 30, 2, 45, 2, 15, 2, 0},  {8, 5, 30, 5, 0, 4, 30, 4, 0},   {4, 3, 0, 2, 30, 2, 0, 1, 30},
    {6, 2, 30, 2, 15, 1, 45, 1, 15},  {44, 5, 0, 4, 30, 3, 0, 2, 30},  {43, 3, 0, 2, 0, 1, 45, 1, 30},
    {40, 2, 30, 2, 0, 1, 45, 1, 30},  {36, 5, 30, 4, 30, 4, 0, 3, 30}, {35, 5, 30, 4, 30, 4, 0, 3, 30},
    {38, 5, 30, 4, 30, 4, 0, 3, 30},  {37, 5, 30, 4, 30, 4, 0, 3, 30}, {34, 5, 30, 4, 30, 4, 0, 3, 30},
    {31, 5, 0, 4, 0, 3, 0, 2, 0},     {91, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Rows have the same layout and the same 91 end mark as the table above and serve missions other
// than 1. Stages 35 to 38 have no row here, so ResultTimeRank gives them 0 outside mission 1.
const s8 TimeTableOther[][9] = {
    {13, 4, 0, 3, 10, 2, 50, 2, 30}, {16, 2, 30, 2, 0, 1, 0, 0, 40},   {9, 4, 0, 3, 0, 2, 30, 2, 0},
    {10, 1, 20, 1, 10, 1, 0, 0, 50}, {3, 3, 0, 2, 30, 2, 0, 1, 30},    {5, 3, 0, 2, 30, 1, 30, 1, 0},
    {17, 5, 0, 4, 0, 3, 40, 3, 20},  {7, 4, 0, 2, 30, 1, 30, 1, 0},    {23, 4, 30, 4, 0, 3, 15, 2, 50},
    {28, 4, 30, 4, 15, 4, 0, 3, 45}, {25, 4, 0, 3, 0, 2, 30, 2, 0},    {24, 4, 0, 3, 30, 3, 0, 2, 45},
    {32, 5, 0, 3, 30, 2, 30, 1, 30}, {22, 7, 0, 6, 0, 5, 30, 5, 0},    {30, 5, 30, 4, 45, 4, 30, 4, 15},
    {11, 3, 0, 2, 30, 2, 15, 2, 0},  {18, 2, 30, 1, 30, 0, 50, 0, 40}, {21, 4, 30, 4, 0, 3, 30, 3, 0},
    {14, 3, 30, 3, 0, 2, 45, 2, 30}, {26, 3, 0, 2, 0, 1, 30, 1, 0},    {27, 3, 30, 3, 0, 2, 45, 2, 30},
    {12, 3, 30, 3, 0, 2, 30, 2, 15}, {8, 3, 0, 2, 0, 1, 0, 0, 30},     {4, 5, 0, 4, 0, 3, 40, 3, 20},
    {6, 2, 0, 1, 45, 1, 30, 1, 10},  {44, 5, 0, 4, 0, 2, 0, 1, 30},    {43, 2, 30, 2, 0, 1, 45, 1, 30},
    {40, 6, 30, 6, 0, 5, 30, 5, 15}, {34, 9, 0, 8, 30, 8, 0, 7, 30},   {31, 5, 0, 4, 0, 3, 0, 2, 0},
    {91, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Kart race: five rows by mission, {70, limits}; the second table for character 5.
const s8 KartTables[2][5][9] = {
    {{70, 3, 30, 3, 15, 2, 50, 2, 45},
     {70, 3, 0, 2, 30, 2, 0, 1, 30},
     {70, 3, 30, 3, 20, 3, 10, 3, 0},
     {70, 3, 30, 3, 20, 3, 10, 3, 0},
     {70, 3, 20, 3, 10, 3, 0, 2, 50}},
    {{70, 3, 50, 3, 40, 3, 30, 3, 20},
     {70, 3, 30, 3, 0, 2, 30, 2, 0},
     {70, 4, 0, 3, 50, 3, 40, 3, 30},
     {70, 4, 0, 3, 55, 3, 50, 3, 45},
     {70, 3, 50, 3, 40, 3, 30, 3, 20}},
};

// Counts how many of a row's four limits the time meets, from the slowest on, so the result is 0
// to 4 and the limits must fall from left to right. Stage 13 in mission 1 has limits of 150, 120,
// 100 and 80 seconds: a time of 100 meets three and ranks 3, while 101 ranks 2.
s32 RowRank(const s8* row, s32 t) {
    s32 rank = 0;
    // A time equal to a limit still meets it. The test of rank comes first because rank 4 would
    // read index 9, past the end of the nine-byte row.
    while (rank < 4 && t <= 60 * row[1 + 2 * rank] + row[2 + 2 * rank])
        rank++;
    return rank;
}

ResultWork* Work(Task* task) {
    return reinterpret_cast<ResultWork*>(task->work16);
}

// Rounds a started second up, so a limit is met only by a clock that has not gone past it: 1:40
// with no frames gives 100, 1:40 and one frame gives 101.
s32 ClockSeconds() {
    return 60 * TimeMinutes + TimeSeconds + (TimeFrames > 0 ? 1 : 0);
}

} // namespace

// Takes the first row whose stage matches. A stage without a row returns 0, which a caller cannot
// tell from a time that missed all four limits.
s32 ResultTimeRank(s32 stage, s32 mission, s32 seconds) {
    const s8(*table)[9] = mission == 1 ? TimeTableMission1 : TimeTableOther;
    for (s32 i = 0; table[i][0] != 91; i++)
        if (table[i][0] == stage) return RowRank(table[i], seconds);
    return 0;
}

// The mission number is the row index itself, so a value outside 0 to 4 is turned away before the
// table is read.
s32 ResultKartRank(s32 character, s32 mission, s32 seconds) {
    if (mission < 0 || mission > 4) return 0;
    return RowRank(KartTables[character == 5 ? 1 : 0][mission], seconds);
}

// Runs the result as a chain of states, at most one state change per call here. States 0 and 1 are
// left to ResultOpening, state 2 fixes the rank once, 3 to 6 time the appearance of picture,
// numbers and letter, 7 stores the records and 8 ends the screen. TimeResultDisplay reads the same
// state and counter, so the numbering ties the two routines together.
void TimeResultExec(Task* task) {
    ResultWork* w = Work(task);
    switch (w->state) {
    case 0:
    case 1:
        ResultOpening(task, w, TimeResultDisplay, 1);
        break;
    case 2:
        // The work below runs once: it waits for the fade step to report its end and then moves
        // the state on in the same call.
        if (!ResultFadeStep(128)) break;
        // Has to come before TotalRingsShow, which is given the earlier total as TotalRings less
        // the rings of this stage.
        ResultRingsIntoTotal();
        // The rank is kept in the task's work for the display, in ResultRank and, when there is
        // one, in the HUD record, so all three must be set from the same value.
        w->rank = (s8)(StageNumber == 70 ? ResultKartRank(Player1Char, Mission, ClockSeconds())
                                         : ResultTimeRank(StageNumber, Mission, ClockSeconds()));
        ResultRank = (u8)w->rank;
        if (HudRecord) HudRecord->rank = w->rank;
        ScoreWindowCreate(540.0f, 100.0f, 184.0f, 136.0f);
        // With 40 rings and a total now at 1040 the two arguments are 1000 and 1040. A negative
        // ring count is taken as 0, so the first number cannot lie above the second.
        TotalRingsShow((s32)(TotalRings - (u32)(Rings[0] < 0 ? 0 : Rings[0])), (s32)TotalRings);
        w->state = 3;
        w->counter = 0;
        break;
    case 3:
        if (ResultAfter(w, 31)) w->state = 4;
        break;
    case 4:
        if (TwoPlayerMode == 0) VibStart(0, 7, 0, 3);
        w->state = 5;
        w->counter = 0;
        break;
    case 5:
        // The sound starts on the call that finds the counter at 5. An equality test is used, not
        // a threshold, so that later counts do not start it again.
        if (w->counter + 1 == 6) SeStart(0x801C, nullptr, 0, 0);
        if (ResultAfter(w, 21)) w->state = 6;
        break;
    case 6:
        if (w->counter + 1 == 6) {
            SeStart(0x801D, nullptr, 0, 0);
            if (TwoPlayerMode == 0) VibStart(0, 7, 0, 3);
        }
        if (ResultAfter(w, 31)) w->state = 7;
        break;
    case 7:
        ResultVoiceStep(w);
        if (!ResultAfter(w, 231)) break;
        // The records are updated before the save image is built; in the other order the image
        // would be made from the records as they stood before this result.
        StageRecordUpdate(0);
        CardWarnRequest = 0;
        SaveImageBuild();
        w->state = 8;
        break;
    case 8:
        ResultEndStep(w, 9);
        break;
    default:
        break;
    }
}

// Draws cumulatively: what appears in one state stays in the later ones. Nothing is drawn before
// state 3, since the rank is not known until state 2 has finished.
void TimeResultDisplay(Task* task) {
    ResultWork* w = Work(task);
    const s32 st = w->state;
    if (st < 3) return;
    ResultDrawScope scope;
    if (!scope.shown) return;
    ResultHeadingDraw();
    if (st >= 4) ResultPicture(0, 128, 196, 159, 176, 100, 168, 0, 17, 0.9998f, HUD_WHITE);
    // The flag is true only in the state that brings the numbers in; in later states they are
    // drawn with it false, although the counter is then timing something else. The rank letter
    // below works the same way with state 6.
    if (st >= 5) ResultTimeNumbersDraw(160.0f, st == 5, w->counter);
    if (st >= 6) ResultRankLetterDraw(w->rank, w->counter, st == 6);
}

void TimeResultEnd(Task* task) {
    ResultTaskEnd(task, 8);
}

// Covers the screen, changes the music behind the cover, uncovers it, waits, and ends the stage.
// The states used are 0, 1 and 16.
void PlainResultExec(Task* task) {
    ResultWork* w = Work(task);
    switch (w->state) {
    case 0:
        // ScreenFadeToAlpha returns 1 on the call after the alpha has landed on 255, so the setup
        // below runs once and behind an opaque screen.
        if (!ScreenFadeToAlpha(255)) break;
        w->state = 1;
        w->counter = 0;
        StageLostByPlayer(w->player);
        MusicResume();
        MusicPlayNow("rndclear.adx");
        if (Progress.currentStory >= 1 && Progress.currentStory <= 3) {
            CardWarnRequest = 0;
            SaveImageBuild();
        }
        break;
    case 1:
        // The return value is not used: the fade back in runs alongside the wait instead of
        // holding it up.
        ScreenFadeToAlpha(0);
        // The counter stops at 362, reached on the 362nd call in this state. It can then wait for
        // BossTotalActive to drop, however long that takes, without running on.
        if (w->counter <= 361) w->counter++;
        if (w->counter <= 361 || BossTotalActive) break;
        w->state = 16;
        ScreenFadeClear();
        break;
    case 16:
        // The end code is held back while the card is busy, so the stage does not end under a card
        // operation.
        if (CardBusy) break;
        StageEndCode = 1;
        TaskRetire(task);
        break;
    default:
        break;
    }
}
