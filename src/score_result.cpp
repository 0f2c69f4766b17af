// Stage results: the choice of result screen when a stage is cleared, the score result of
// ordinary one-player stages ("CalcTotalScore"), the framed window ("ScoreWindow") and the
// total-rings bar ("DisplayTotalRings") shared by every result screen.
#include <cmath>

#include "engine/log.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_play.h"
#include "src/screen_fade.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {

KZS_TEXTURE_NAME ResultNames[4] = {{"h_result_all", 0, nullptr},
                                   {"h_result_bar0", 0, nullptr},
                                   {"h_result_bar1", 0, nullptr},
                                   {"h_result_bg0", 0, nullptr}};

// Positions in ResultNames, passed to kzSetTexture as the texture entry, so the two must keep the
// same order.
enum : s32 { TEX_ALL = 0, TEX_BAR0 = 1, TEX_BAR1 = 2, TEX_BG0 = 3 };
enum : u32 { PAD_A = 0x4, PAD_B = 0x2, PAD_X = 0x400, PAD_Y = 0x200, PAD_START = 0x8 };
enum : SeId { SE_ROW = 0x801C, SE_RANK = 0x801D, SE_COUNT = 0x8004 };

// Stages whose result is the victory pose alone: the rival battles and, from the first mech boss
// on, the bosses and special modes (the kart race keeps its timed result). Not the HUD's no-score
// rule, which starts above stage 60.
bool PlainResultStage(s32 stage) {
    return stage != 70 && (stage == 60 || HudNoScoreStage(stage));
}

// Rank thresholds in hundreds of points: {stage, four thresholds}, ended by stage 91.
const s16 RankTableA[][5] = {
    {13, 90, 110, 140, 180},  {16, 80, 100, 140, 160},  {9, 130, 170, 230, 260},  {10, 140, 160, 180, 200},
    {3, 90, 120, 130, 150},   {5, 60, 80, 100, 120},    {17, 130, 170, 220, 250}, {7, 90, 100, 110, 140},
    {23, 100, 110, 120, 140}, {28, 100, 110, 130, 150}, {25, 60, 80, 100, 120},   {24, 200, 250, 300, 350},
    {32, 80, 110, 120, 130},  {22, 100, 120, 150, 170}, {30, 90, 100, 110, 130},  {11, 140, 160, 180, 200},
    {18, 80, 100, 120, 150},  {21, 180, 200, 230, 250}, {14, 60, 80, 110, 140},   {26, 60, 80, 100, 120},
    {27, 220, 260, 300, 340}, {12, 200, 250, 280, 300}, {8, 60, 80, 100, 120},    {4, 80, 100, 120, 140},
    {6, 90, 110, 130, 140},   {44, 80, 100, 120, 140},  {43, 200, 400, 600, 800}, {40, 80, 100, 110, 120},
    {34, 200, 250, 270, 290}, {31, 80, 100, 120, 130},  {91, 0, 0, 0, 0},
};
// Used for mission 3, with the layout of the table above. The row for stage 91 ends the search, so
// it must stay last, and the thresholds of a row must not fall from left to right.
const s16 RankTableB[][5] = {
    {13, 120, 140, 160, 180}, {16, 80, 100, 140, 160},  {9, 130, 170, 230, 260},  {10, 120, 140, 160, 180},
    {3, 70, 90, 100, 120},    {5, 70, 90, 110, 130},    {17, 150, 180, 200, 220}, {7, 80, 100, 120, 140},
    {23, 80, 100, 110, 120},  {28, 80, 90, 110, 130},   {25, 60, 80, 100, 120},   {24, 200, 250, 280, 300},
    {32, 90, 110, 120, 130},  {22, 120, 140, 150, 160}, {30, 80, 100, 120, 130},  {11, 140, 160, 180, 200},
    {18, 80, 100, 120, 140},  {21, 180, 200, 230, 250}, {14, 80, 100, 120, 140},  {26, 80, 100, 120, 130},
    {27, 220, 260, 300, 340}, {12, 200, 250, 280, 300}, {8, 80, 100, 120, 130},   {4, 100, 120, 130, 140},
    {6, 80, 100, 120, 140},   {44, 80, 100, 120, 140},  {43, 200, 350, 500, 750}, {40, 80, 90, 100, 110},
    {34, 200, 250, 270, 290}, {31, 20, 50, 100, 150},   {91, 0, 0, 0, 0},
};
// Used for mission 4; missions other than 3 and 4 use the first table.
const s16 RankTableC[][5] = {
    {13, 100, 120, 150, 190}, {16, 80, 100, 150, 170},  {9, 130, 170, 230, 260},   {10, 120, 140, 160, 180},
    {3, 80, 90, 100, 120},    {5, 100, 120, 140, 160},  {17, 180, 220, 260, 300},  {7, 90, 100, 130, 150},
    {23, 80, 90, 110, 130},   {28, 90, 110, 130, 140},  {25, 80, 100, 110, 120},   {24, 200, 250, 300, 350},
    {32, 70, 100, 110, 130},  {22, 90, 110, 130, 150},  {30, 90, 100, 120, 130},   {11, 120, 150, 170, 190},
    {18, 100, 120, 150, 170}, {21, 130, 180, 200, 230}, {14, 100, 120, 140, 160},  {26, 80, 100, 120, 130},
    {27, 300, 350, 400, 440}, {12, 150, 240, 280, 300}, {8, 100, 130, 150, 160},   {4, 80, 100, 120, 130},
    {6, 70, 80, 90, 100},     {44, 60, 80, 100, 120},   {43, 300, 500, 800, 1000}, {40, 70, 80, 90, 100},
    {34, 200, 250, 270, 290}, {31, 20, 50, 100, 150},   {91, 0, 0, 0, 0},
};

// Voice clips by character row and rank, lowest rank first. A value of -1 means no clip, so rows 2
// and 3 stay silent.
const s16 ResultVoices[8][5] = {
    {1603, 1601, 1599, 1597, 1595}, {1592, 1590, 1588, 1586, 1584}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1},           {1340, 1338, 1336, 1334, 1332}, {1341, 1339, 1337, 1335, 1333},
    {1713, 1711, 1709, 1707, 1705}, {1710, 1708, 1706, 1704, 1702},
};

// Six steps from large and faint to the resting look. The last scale matches the 0.725 that
// NumberDraw uses when nothing is appearing, so a number does not jump when its flash ends.
const f32 FlashScale[6] = {2.0f, 1.475f, 1.175f, 0.925f, 0.8f, 0.725f};
const u8 FlashAlpha[6] = {0x10, 0x30, 0x60, 0xC0, 0xE8, 0xFF};
// Angles in 65536ths of a full turn: 6144 is 33.75 degrees. The letter ends upright.
const s32 RankTurn[6] = {6144, 3072, 1536, 512, 256, 0};
const f32 RankScale[6] = {2.0f, 1.6f, 1.4f, 1.2f, 1.1f, 1.0f};
// Rank letters: u0, u1, v0, v1 by rank.
const s16 RankLetterTex[5][4] = {
    {80, 158, 184, 247}, {0, 78, 184, 247}, {160, 238, 119, 182}, {80, 158, 119, 182}, {0, 78, 119, 182}};

// Views the task's own 16-byte-style work area as a ResultWork; the assertion keeps the two sizes
// equal, so nothing is allocated or freed for it.
ResultWork* Work(Task* task) {
    static_assert(sizeof(ResultWork) == sizeof(TaskWork16));
    return reinterpret_cast<ResultWork*>(task->work16);
}

// These records fix position and format. NumberDraw overwrites value, scale and colour at each
// draw, so the ones given here are only placeholders.
DigitsRecord ScoreNumber = {0x81, 0x40, {0, 0}, 0, 0, 464.0f, 120.0f, 0, 0.725f, HUD_WHITE};
DigitsRecord RingsNumber = {0x89, 0x40, {0, 0}, 999, 0, 368.0f, 178.0f, 0, 0.725f, HUD_WHITE};
DigitsRecord RingTotalNumber = {0x89, 0x40, {0, 0}, 999, 0, 464.0f, 178.0f, 0, 0.725f, HUD_WHITE};
DigitsRecord BonusNumber = {0x81, 0x40, {0, 0}, 0, 0, 464.0f, 272.0f, 0, 0.725f, HUD_WHITE};
DigitsRecord TotalNumber = {0x81, 0x40, {0, 0}, 0, 0, 464.0f, 308.0f, 0, 0.725f, HUD_WHITE};

// Draws a number, flashing in while its row appears (counter frames into its state).
void NumberDraw(DigitsRecord* r, u32 value, bool appearing, s32 counter) {
    f32 scale = 0.725f;
    u32 alpha = 0xFF;
    if (appearing) ResultFlash(counter, &scale, &alpha);
    r->value = value;
    r->scale = scale;
    // Alpha goes in the top byte over white.
    r->colour = (alpha << 24) | 0xFFFFFFu;
    DigitsDraw(r);
}

} // namespace

// Draws minutes, seconds and hundredths with two further records between them whose value is 0.
// All five share one flash, so the time appears as a single row at height y.
void ResultTimeNumbersDraw(f32 y, s32 appearing, s32 counter) {
    static const u8 kFlags[5] = {0xC9, 0xA1, 0xC9, 0xA1, 0xC9};
    static const u32 kMax[5] = {99, 0, 59, 0, 99};
    static const f32 kX[5] = {348.0f, 380.0f, 410.0f, 444.0f, 476.0f};
    const u32 values[5] = {TimeMinutes, 0, TimeSeconds, 0, (u32)HudHundredths(TimeFrames)};
    for (s32 i = 0; i < 5; i++) {
        DigitsRecord r = {kFlags[i], 0x00, {0, 0}, kMax[i], 0, kX[i], y, 0, 0.725f, HUD_WHITE};
        NumberDraw(&r, values[i], appearing != 0, counter);
    }
}

namespace {

void Sound(SeId id) {
    SeStart(id, nullptr, 0, 0);
}

void Vibrate() {
    if (TwoPlayerMode == 0) VibStart(0, 7, 0, 3);
}

bool After(ResultWork* w, s32 frames) {
    return ResultAfter(w, frames) != 0;
}

} // namespace

namespace {
// Counted in failed calls of ResultArchiveLoad, one for each frame.
constexpr u32 kResultLoadTries = 300; // frames of retrying a result's texture archive
} // namespace

// Tries to load a texture archive once and returns 1 when the result may go on, 0 when the caller
// should call again next frame. Failures are counted in task->userWord, which must therefore start
// at 0 and not be used for anything else during the load.
s32 ResultArchiveLoad(Task* task, const char* name, KZS_TEXTURE_LIST* list) {
    const u32 saved = TexLoadSwitches;
    TexLoadSwitches = 1;
    // The file layer reports a missing file; the retries of later frames stay quiet.
    const int savedLevel = EngineLogMinLevel;
    // The first try has userWord 0 and logs normally; later tries raise the minimum level above
    // errors. The level is put back right after the load so that other messages are not lost.
    if (task->userWord) EngineLogMinLevel = LOG_ERROR + 1;
    const s32 result = TexArchiveLoad(name, list);
    EngineLogMinLevel = savedLevel;
    TexLoadSwitches = saved;
    // Success leaves at once. The 300th failure brings userWord to 300 and falls through to the
    // warning, and the 1 returned there lets the states advance.
    if (result >= 0) return 1;
    //! A failing load is tried again each frame under the white screen; after five seconds the
    //! result goes on without its pictures, so that the stage still ends and its progress is saved.
    if (++task->userWord < kResultLoadTries) return 0;
    GameLogWarn("result: \"%s\" could not be loaded; the result goes on without its pictures", name);
    return 1;
}

KZS_TEXTURE_LIST ResultTexList = {ResultNames, 4};

// Returns -1 both for arguments outside the table and for entries without a clip, so callers need
// one test only.
s32 ResultVoiceClip(s32 row, s32 rank) {
    if (row < 0 || row > 7 || rank < 0 || rank > 4) return -1;
    return ResultVoices[row][rank];
}

// The counter is clamped to the table, so a row that stays in its state longer than the flash
// holds the final look. Counter 3 gives scale 0.925 and alpha 0xC0.
void ResultFlash(s32 counter, f32* scale, u32* alpha) {
    const s32 i = counter < 0 ? 0 : counter > 5 ? 5 : counter;
    *scale = FlashScale[i];
    *alpha = FlashAlpha[i];
}

// Moves the fade one step towards alpha over a black background. Callers treat a nonzero result as
// the fade having arrived and call again each frame until then.
s32 ResultFadeStep(s32 alpha) {
    kzSetBackColor(0, 0, 0);
    return ScreenFadeToAlpha(alpha);
}

// Takes both x values first, then both y values, and texture positions in texels of a 256 by 256
// sheet. HudQuad wants corner pairs and fractions, hence the reordering and the division.
void ResultPicture(s32 entry, f32 x0, f32 x1, f32 y0, f32 y1, f32 u0, f32 u1, f32 v0, f32 v1, f32 depth,
                   u32 colour) {
    kzSetTexture(entry);
    HudQuad(x0, y0, x1, y1, depth, u0 / 256.0f, v0 / 256.0f, u1 / 256.0f, v1 / 256.0f, colour);
}

// Anything up to one minute earns the full 10000 points, and each further second costs 20. At 2:30
// the time is 150 seconds, giving (500 - 90) * 20 = 8200; from 9:20 on the bonus is 0.
s32 ResultTimeBonus(s32 minutes, s32 seconds) {
    s32 s = 60 * minutes + seconds;
    if (s < 60) s = 60;
    const s32 bonus = (500 - (s - 60)) * 20;
    return bonus < 0 ? 0 : bonus;
}

// Rank is the number of thresholds reached, 0 to 4. Stage 13 in mission 0 with 14500 points
// compares 145 with 90, 110, 140 and 180, passes three and gives rank 3. A stage that is not in
// the table gives 0.
s32 ResultScoreRank(s32 stage, s32 mission, u32 points) {
    const s16(*table)[5] = mission == 4 ? RankTableC : mission == 3 ? RankTableB : RankTableA;
    const u32 v = points / 100;
    for (s32 i = 0; table[i][0] != 91; i++) {
        if (table[i][0] != stage) continue;
        s32 rank = 0;
        while (rank < 4 && v >= (u32)table[i][1 + rank])
            rank++;
        return rank;
    }
    return 0;
}

// Draws the letter as a quad of 78 by 63 units centred on (320, 384). While appearing it shrinks,
// turns upright and fades in by the counter; afterwards it is drawn at rest whatever the counter
// holds.
void ResultRankLetterDraw(s32 rank, s32 counter, s32 appearing) {
    if (rank < 0 || rank > 4) return;
    const s32 i = counter < 0 ? 0 : counter > 5 ? 5 : counter;
    const f32 scale = appearing ? RankScale[i] : 1.0f;
    const u32 alpha = appearing ? FlashAlpha[i] : 0xFF;
    const f32 turn = appearing ? (f32)RankTurn[i] * (6.2831855f / 65536.0f) : 0.0f;
    const f32 c = std::cos(turn), s = std::sin(turn);
    const f32 hx = 39.0f * scale, hy = 31.5f * scale;
    // Corner order is top left, top right, bottom left, bottom right, and uv below must follow the
    // same order. Each corner is turned about the centre before it is moved into place.
    const f32 corner[4][2] = {{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}};
    const s16* t = RankLetterTex[rank];
    const f32 uv[4][2] = {
        {(f32)t[0], (f32)t[2]}, {(f32)t[1], (f32)t[2]}, {(f32)t[0], (f32)t[3]}, {(f32)t[1], (f32)t[3]}};
    KzScreenTexVertex v[4];
    for (s32 k = 0; k < 4; k++)
        v[k] = {320.0f + corner[k][0] * c - corner[k][1] * s,
                384.0f + corner[k][0] * s + corner[k][1] * c,
                0.9998f,
                uv[k][0] / 256.0f,
                uv[k][1] / 256.0f,
                (alpha << 24) | 0xFFFFFFu};
    kzSetTexture(TEX_ALL);
    kzDrawTextureQuad(v, 1);
}

// Builds the heading from three pieces laid side by side, except on stage 31, which has the last
// piece alone.
void ResultHeadingDraw() {
    const f32 d = 0.9998f;
    if (StageNumber == 31) {
        ResultPicture(TEX_ALL, 247, 394, 69, 88, 0, 147, 78, 97, d, HUD_WHITE);
        return;
    }
    // First piece by mission: x0, x1, u0, u1, v0, v1; the other two follow at fixed distances.
    static const s16 kFirst[5][6] = {
        {128, 178, 194, 244, 19, 37}, {128, 191, 0, 63, 38, 56},   {128, 185, 0, 57, 58, 76},
        {128, 182, 60, 114, 58, 76},  {128, 204, 66, 142, 38, 56},
    };
    // Missions above 4 fall back to the first row, which keeps the index inside the table.
    const s16* f = kFirst[Mission <= 4 ? Mission : 0];
    ResultPicture(TEX_ALL, f[0], f[1], 69, 87, f[2], f[3], f[4], f[5], d, HUD_WHITE);
    // The first piece varies in width, so the others are placed from its right edge. In mission 0
    // it ends at 178, the second spans 194 to 321 and the third 329 to 476.
    const f32 x2 = (f32)f[1] + 16.0f;
    ResultPicture(TEX_ALL, x2, x2 + 127.0f, 69, 87, 117, 244, 58, 76, d, HUD_WHITE);
    const f32 x3 = x2 + 135.0f;
    ResultPicture(TEX_ALL, x3, x3 + 147.0f, 69, 88, 0, 147, 78, 97, d, HUD_WHITE);
}

// Returns 0 for `frames` calls and 1 on the next, setting the counter back to 0 at that moment.
// With 31 it fires on the 32nd call. The reset means the following state starts counting from 0
// without doing it itself.
s32 ResultAfter(ResultWork* w, s32 frames) {
    if (++w->counter <= frames) return 0;
    w->counter = 0;
    return 1;
}

// Covers states 0 and 1, and returns 1 once, when it sets state 2. State 0 fades to full cover and
// loads the archive; state 1 fades back out, waits and starts the clear music.
s32 ResultOpening(Task* task, ResultWork* w, TaskRoutine display, s32 pose) {
    if (w->state == 0) {
        // The load waits for full cover, so the change of picture underneath is hidden.
        if (!ResultFadeStep(255)) return 0;
        if (!ResultArchiveLoad(task, "RESULT", &ResultTexList)) return 0;
        // Hooked up only after the load has succeeded or been given up, so the display routine
        // does not run during the tries.
        task->disp4 = display;
        if (pose) StageLostByPlayer(w->player);
        w->state = 1;
        w->counter = 0;
        return 0;
    }
    ResultFadeStep(0);
    if (!ResultAfter(w, 181)) return 0;
    // Undoes the MusicPause made in ResultDisplayStart before the new track is started.
    MusicResume();
    MusicPlayNow("rndclear.adx");
    ScreenFadeClear();
    w->state = 2;
    return 1;
}

// Must be called before ResultAfter advances the counter: the test is then true on the 35th call
// of the state only, so the clip starts once.
void ResultVoiceStep(const ResultWork* w) {
    if (w->counter + 1 != 35 || StageNumber == 70) return;
    const s32 clip = ResultVoiceClip(PlayerCharRow(w->player), w->rank);
    if (clip >= 0) VoiceStart(2, clip);
}

void ResultEndStep(ResultWork* w, s8 next) {
    kzSetBackColor(0, 0, 0);
    // The save requested earlier may still be running, so the stage is not ended until the card is
    // free. The state stays as it is and this is tried again on the next call.
    if (CardBusy) return;
    StageEndCode = 1;
    w->state = next;
}

void ResultTaskEnd(Task* task, s8 done) {
    ResultWork* w = Work(task);
    if (!w) return;
    if (w->state != done) PlayOverlayFlag = 1;
    // State 0 is left only after the archive load has finished or been given up, so in state 0
    // there is nothing to release.
    if (w->state != 0) kzReleaseTextureList(&ResultTexList);
}

// Negative rings count as none, and the total stops at 9999999, the same limit the total-rings bar
// gives its digits.
void ResultRingsIntoTotal() {
    const u32 total = TotalRings + (u32)(Rings[0] < 0 ? 0 : Rings[0]);
    TotalRings = total > 9999999u ? 9999999u : total;
}

// Prepares drawing at absolute positions: it saves the HUD origin and fog, then sets the origin to
// zero and normal blending. The destructor restores them on every way out, including an early
// return. Callers must check `shown` and draw nothing when it is false.
ResultDrawScope::ResultDrawScope()
    : savedX(HudOriginX), savedY(HudOriginY), savedFog(HudFogOff()),
      shown(TexListSetIfLoaded(&ResultTexList)) {
    HudBlendNormal();
    HudOriginX = HudOriginY = 0.0f;
}

ResultDrawScope::~ResultDrawScope() {
    HudOriginX = savedX;
    HudOriginY = savedY;
    HudFog(savedFog);
}

// Picks the result for a cleared stage and hands the player over to its task. Two-player mode is
// tested first, then the kind of stage, and the mission only decides for ordinary stages: 1 and 2
// give the time result, 0, 3 and 4 the score result. The chosen task does the rest from its own
// state 0.
void ResultDisplayStart(s32 player) {
    MusicPause();
    // White and still transparent, ready for the opening to raise the alpha.
    ScreenFadeColor = 0x00FFFFFFu;
    ScreenFadeAlpha = 0;
    PlayOverlayFlag = 0;
    Task* task = nullptr;
    if (TwoPlayerMode) {
        task = TaskSpawn(TASK_WORK16, 0, WinnerResultExec, "DispWinnerAndContinue");
        if (task) task->dest = WinnerResultEnd;
    } else if (PlainResultStage(StageNumber)) {
        task = TaskSpawn(TASK_WORK16, 0, PlainResultExec, "NotCalcTotalScore");
    } else if (StageNumber == 70) {
        task = TaskSpawn(TASK_WORK16, 0, TimeResultExec, "CalcTotalTime");
        if (task) task->dest = TimeResultEnd;
    } else if (Mission > 4) {
        return;
    } else if (Mission == 1 || Mission == 2) {
        task = TaskSpawn(TASK_WORK16, 1, TimeResultExec, "CalcTotalTime");
        if (task) task->dest = TimeResultEnd;
    } else {
        task = TaskSpawn(TASK_WORK16, 1, ScoreResultExec, "CalcTotalScore");
        if (task) task->dest = ScoreResultEnd;
    }
    if (!task) {
        GameLogWarn("result: no memory for the result task");
        return;
    }
    // Written through ResultWork for whichever task was spawned, so each result routine has to
    // keep its work area in that layout.
    Work(task)->player = (s8)player;
}

// ---- The score result ----

namespace {

// Fixes bonus, rank and total before anything is shown. The rank is taken from score plus bonus,
// while total starts as the score alone, because CountUp moves the bonus over on screen later.
// Having at least RingTotal rings gives rank 4 whatever the points.
void ScoreResultCompute(ResultWork* w) {
    w->bonus = (u32)ResultTimeBonus(TimeMinutes, TimeSeconds);
    w->perfect = Rings[0] >= RingTotal ? 1 : 0;
    ResultRingsIntoTotal();
    w->rank = w->perfect ? 4 : (s8)ResultScoreRank(StageNumber, Mission, w->bonus + (u32)Score);
    w->total = (u32)Score;
    ResultRank = (u8)w->rank;
    // The pointer may be null, so the rank is copied there only when a record exists.
    if (HudRecord) HudRecord->rank = w->rank;
}

// Moves the bonus into the total 40 points a call from the 21st call on, so 8200 points take 205
// calls. The sum of the two stays the same throughout, which is why the rank can be worked out
// beforehand.
void CountUp(Task* task, ResultWork* w) {
    w->counter++;
    // From the tenth call a button moves all that is left at once. The earlier calls ignore it, so
    // a press made for the previous step does not skip the count.
    if ((PadPress[0] & (PAD_A | PAD_B | PAD_X | PAD_Y | PAD_START)) && w->counter >= 10) {
        w->total += w->bonus;
        w->bonus = 0;
    } else if (w->counter > 20 && w->bonus > 0) {
        // The last step takes only what remains; the bonus is unsigned and would wrap below zero
        // otherwise.
        const u32 step = w->bonus < 40 ? w->bonus : 40;
        w->bonus -= step;
        w->total += step;
        SeStartOnce(SE_COUNT, task, 8);
    }
    // What follows runs once, since it changes the state. A bonus of 0 gets here on the first call
    // without waiting.
    if (w->bonus != 0) return;
    SeKeep(SE_COUNT, w, 1, 0, 120);
    SeSetVolume(w, SE_COUNT, 127);
    // The record is updated before SaveImageBuild so that the image is built with the new result
    // in place.
    StageRecordUpdate((s32)w->total);
    CardWarnRequest = 0;
    SaveImageBuild();
    w->state = 13;
    w->counter = 0;
}

} // namespace

// Runs one state per call, and ScoreResultDisplay reads the same state to know what is on show.
// States 0 and 1 open, 2 computes, 5 to 7 bring in score, time and rings, 10 and 11 bonus and
// total, 12 counts, 14 shows the rank, 15 speaks and 16 waits for the card. State 17 does nothing
// more.
void ScoreResultExec(Task* task) {
    ResultWork* w = Work(task);
    switch (w->state) {
    case 0:
    case 1:
        ResultOpening(task, w, ScoreResultDisplay, StageNumber != 70);
        break;
    case 2:
        // Half cover dims the scene and is waited for, so the values are computed once, just
        // before the first window opens.
        if (!ResultFadeStep(128)) break;
        ScoreResultCompute(w);
        ScoreWindowCreate(540.0f, 100.0f, 208.0f, 96.0f);
        w->state = 3;
        w->counter = 0;
        break;
    case 3:
        if (After(w, 31)) w->state = 4;
        break;
    case 4:
        Vibrate();
        w->state = 5;
        w->counter = 0;
        break;
    case 5:
    case 6:
    case 7:
        // True on the sixth call of the state, by which time the row's flash has reached its last
        // step.
        if (w->counter + 1 == 6) Sound(SE_ROW);
        if (!After(w, 21)) break;
        // States 5 and 6 pass on to the next row; state 7 opens the second window and starts the
        // total-rings bar.
        if (w->state < 7) {
            w->state++;
            Vibrate();
        } else {
            Sound(SE_ROW);
            ScoreWindowCreate(540.0f, 100.0f, 336.0f, 248.0f);
            TotalRingsShow((s32)(TotalRings - (u32)Rings[0]), (s32)TotalRings);
            w->state = 8;
        }
        break;
    case 8:
        if (After(w, 11)) w->state = 9;
        break;
    case 9:
        if (!After(w, 31)) break;
        Vibrate();
        w->state = 10;
        break;
    case 10:
    case 11:
        if (w->counter + 1 == 6) Sound(SE_ROW);
        if (!After(w, 21)) break;
        // Only the move from 10 to 11 brings in another row, so the move to the count does not
        // vibrate.
        if (w->state == 10) Vibrate();
        w->state++;
        break;
    case 12:
        CountUp(task, w);
        break;
    case 13:
        if (After(w, 121)) w->state = 14;
        break;
    case 14:
        if (w->counter + 1 == 6) {
            Sound(SE_RANK);
            Vibrate();
        }
        if (After(w, 31)) w->state = 15;
        break;
    case 15:
        // Has to stand before After, which changes the counter it tests.
        ResultVoiceStep(w);
        if (After(w, 231)) w->state = 16;
        break;
    case 16:
        ResultEndStep(w, 17);
        break;
    default:
        break;
    }
}

// Each part tests for its state or a later one, so it stays once it has appeared, and passes
// equality as the appearing flag, so it flashes in its own state only. The flash follows
// w->counter, which starts at 0 in each of those states.
void ScoreResultDisplay(Task* task) {
    ResultWork* w = Work(task);
    const s32 st = w->state;
    if (st < 3) return;
    ResultDrawScope scope;
    if (!scope.shown) return;
    const f32 d = 0.9998f;
    ResultHeadingDraw();
    if (st >= 4) {
        ResultPicture(TEX_ALL, 128, 227, 117, 134, 0, 99, 0, 17, d, HUD_WHITE);
        ResultPicture(TEX_ALL, 128, 196, 145, 162, 100, 168, 0, 17, d, HUD_WHITE);
        // One ring or none uses a label cut 19 units shorter at its right end.
        if (Rings[0] <= 1)
            ResultPicture(TEX_ALL, 128, 194, 175, 192, 170, 236, 0, 17, d, HUD_WHITE);
        else
            ResultPicture(TEX_ALL, 128, 213, 175, 192, 170, 255, 0, 17, d, HUD_WHITE);
    }
    if (st >= 5) NumberDraw(&ScoreNumber, (u32)Score, st == 5, w->counter);
    if (st >= 6) ResultTimeNumbersDraw(148.0f, st == 6, w->counter);
    if (st >= 7) {
        NumberDraw(&RingsNumber, (u32)(Rings[0] < 0 ? 0 : Rings[0]), st == 7, w->counter);
        NumberDraw(&RingTotalNumber, (u32)(RingTotal < 0 ? 0 : RingTotal), st == 7, w->counter);
        ResultPicture(TEX_ALL, 420, 437, 175, 194, 0, 17, 98, 117, d, HUD_WHITE);
    }
    if (st >= 8 && w->perfect)
        ResultPicture(TEX_ALL, 396, 501, 167, 184, 149, 254, 79, 96, 0.9999f, HUD_WHITE);
    if (st >= 9) {
        ResultPicture(TEX_ALL, 128, 196, 269, 286, 19, 87, 100, 117, d, HUD_WHITE);
        ResultPicture(TEX_ALL, 206, 308, 269, 286, 0, 102, 19, 36, d, HUD_WHITE);
        ResultPicture(TEX_ALL, 128, 217, 305, 322, 102, 191, 19, 36, d, HUD_WHITE);
        ResultPicture(TEX_ALL, 225, 324, 305, 322, 144, 243, 38, 55, d, HUD_WHITE);
    }
    // While state 12 runs, these two numbers change together: the bonus falls as the total rises.
    if (st >= 10) NumberDraw(&BonusNumber, w->bonus, st == 10, w->counter);
    if (st >= 11) NumberDraw(&TotalNumber, w->total, st == 11, w->counter);
    if (st >= 14) ResultRankLetterDraw(w->rank, w->counter, st == 14);
}

void ScoreResultEnd(Task* task) {
    ResultTaskEnd(task, 16);
}

// ---- The framed window ----

namespace {

ScoreWindowWork* WindowWork(Task* task) {
    return SlotAs<ScoreWindowWork*>(task->spare);
}

// The window block belongs to the task and is released here as the task's dest routine. Clearing
// spare afterwards leaves no stale pointer behind.
void ScoreWindowFree(Task* task) {
    ScoreWindowWork* w = WindowWork(task);
    if (w) MemFreeG(w, __FILE__, __LINE__);
    task->spare = 0;
}

// Stretches the whole texture over the rectangle and skips one without width or height.
void FramePiece(s32 entry, f32 x0, f32 y0, f32 x1, f32 y1, f32 depth) {
    if (x1 <= x0 || y1 <= y0) return;
    kzSetTexture(entry);
    HudQuad(x0, y0, x1, y1, depth, 0.0f, 0.0f, 1.0f, 1.0f, HUD_WHITE);
}

} // namespace

// A nine-piece frame: corners of 8 units from `corner`, edges from `edge`, inside from `inside`.
void ResultFrameDraw(f32 left, f32 top, f32 right, f32 bottom, s32 corner, s32 edge, s32 inside, f32 depth) {
    // The border lies outside the given rectangle, so the whole frame is 16 units wider and taller
    // than its inside.
    const f32 c = 8.0f;
    FramePiece(corner, left - c, top - c, left, top, depth);
    FramePiece(corner, right, top - c, right + c, top, depth);
    FramePiece(corner, left - c, bottom, left, bottom + c, depth);
    FramePiece(corner, right, bottom, right + c, bottom + c, depth);
    FramePiece(edge, left, top - c, right, top, depth);
    FramePiece(edge, left, bottom, right, bottom + c, depth);
    FramePiece(edge, left - c, top, left, bottom, depth);
    FramePiece(edge, right, top, right + c, bottom, depth);
    FramePiece(inside, left, top, right, bottom, depth);
}

// Creates a window task with its own heap block. Note the order right, left, bottom, top. Returns
// null when either the task or the block cannot be had.
Task* ResultWindowCreate(s32 level, const char* name, TaskRoutine display4, f32 right, f32 left, f32 bottom,
                         f32 top) {
    Task* task = TaskNewLinked(level, ScoreWindowExec, name);
    if (!task) return nullptr;
    ScoreWindowWork* w =
        static_cast<ScoreWindowWork*>(MemCallocG(1, sizeof(ScoreWindowWork), __FILE__, __LINE__));
    if (!w) {
        // The task exists already but has no block and no dest routine yet, so it is given back
        // here.
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->spare, w);
    task->dest = ScoreWindowFree;
    // A caller's own display goes in disp4; without one the standard frame is drawn from disp2.
    if (display4)
        task->disp4 = display4;
    else
        task->disp2 = ScoreWindowDisplay;
    w->state = 4;
    const f32 cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const f32 targets[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    // The window opens from a 16 by 16 square at its centre. With 540, 100, 208, 96 the centre is
    // (320, 152) and the square runs from 312 to 328 and 144 to 160.
    const f32 starts[4][2] = {
        {cx - 8.0f, cy - 8.0f}, {cx + 8.0f, cy - 8.0f}, {cx - 8.0f, cy + 8.0f}, {cx + 8.0f, cy + 8.0f}};
    for (s32 i = 0; i < 4; i++)
        for (s32 k = 0; k < 2; k++) {
            w->target[i][k] = targets[i][k];
            w->start[i][k] = w->cur[i][k] = starts[i][k];
        }
    return task;
}

Task* ScoreWindowCreate(f32 right, f32 left, f32 bottom, f32 top) {
    return ResultWindowCreate(2, "ScoreWindow", nullptr, right, left, bottom, top);
}

// Gives the current rectangle, which still grows while the window opens. Corners 0 and 3 are top
// left and bottom right. A null window gives an empty rectangle, so the result of a failed create
// can be passed in.
void ResultWindowRect(Task* window, f32* left, f32* top, f32* right, f32* bottom) {
    ScoreWindowWork* w = window ? WindowWork(window) : nullptr;
    if (!w) {
        *left = *top = *right = *bottom = 0.0f;
        return;
    }
    *left = w->cur[0][0];
    *top = w->cur[0][1];
    *right = w->cur[3][0];
    *bottom = w->cur[3][1];
}

// Opens the window in ten equal steps by dividing the distance left by the steps left. A left edge
// going from 312 to 100 moves 212 / 10 = 21.2, then 190.8 / 9 = 21.2, and the tenth call divides
// by 1 and lands on the target. The test on the counter also keeps the divisor from reaching 0.
void ScoreWindowExec(Task* task) {
    ScoreWindowWork* w = WindowWork(task);
    if (!w || w->counter >= 10) return;
    const f32 div = (f32)(10 - w->counter);
    for (s32 i = 0; i < 4; i++)
        for (s32 k = 0; k < 2; k++)
            w->cur[i][k] += (w->target[i][k] - w->cur[i][k]) / div;
    w->counter++;
}

void ScoreWindowDisplay(Task* task) {
    ScoreWindowWork* w = WindowWork(task);
    // The window's pictures, only with their textures (the result's archive loaded).
    if (!w || !TexListSetIfLoaded(&ResultTexList)) return;
    const u8 fog = HudFogOff();
    HudBlendNormal();
    const f32 depth = task->userWord ? 0.9f : 0.99985f;
    // The frame is drawn 5 units lower than the stored corners, a shift that ResultWindowRect does
    // not include.
    ResultFrameDraw(w->cur[0][0], w->cur[0][1] + 5.0f, w->cur[3][0], w->cur[3][1] + 5.0f, TEX_BAR0, TEX_BAR1,
                    TEX_BG0, depth);
    HudFog(fog);
}

// ---- The total-rings bar ----

namespace {

// Laid over the task's work area, so its size must stay that of TaskWork16. `slide` is the bar's
// distance to the right of its resting place, and `shown` is the number drawn, or -1 for none.
struct TotalRingsWork {
    u8 state;
    u8 pad;
    s16 slide;
    s32 oldTotal, newTotal, shown;
};
static_assert(sizeof(TotalRingsWork) == sizeof(TaskWork16));

TotalRingsWork* RingsWork(Task* task) {
    return reinterpret_cast<TotalRingsWork*>(task->work16);
}

// The first call puts the old total on show; each later one moves the bar 20 units left. The new
// total replaces the old at the moment the bar comes to rest, after which nothing changes.
void TotalRingsExec(Task* task) {
    TotalRingsWork* w = RingsWork(task);
    if (w->state == 0) {
        w->shown = w->oldTotal;
        w->state = 1;
    } else if (w->state == 1) {
        w->slide = (s16)(w->slide - 20);
        if (w->slide <= 0) {
            w->shown = w->newTotal;
            w->state = 2;
        }
    }
}

// The half-transparent strip behind the text. It needs no texture, so it is drawn even when the
// result's archive is not loaded.
void TotalRingsBar(Task* task) {
    const f32 s = RingsWork(task)->slide;
    const KzScreenColVertex v[4] = {{s + 214.0f, 215.0f, 0.9997f, 0x80000000u},
                                    {s + 534.0f, 215.0f, 0.9997f, 0x80000000u},
                                    {s + 214.0f, 237.0f, 0.9997f, 0x80000000u},
                                    {s + 534.0f, 237.0f, 0.9997f, 0x80000000u}};
    kzDrawPolygon2D(1, 4, v);
}

void TotalRingsDisplay(Task* task) {
    TotalRingsWork* w = RingsWork(task);
    const f32 s = w->slide;
    if (!TexListSetIfLoaded(&ResultTexList)) return; // the pictures only with their textures
    const u8 fog = HudFogOff();
    HudBlendNormal();
    ResultPicture(TEX_ALL, s + 232.0f, s + 304.0f, 219, 234, 100, 172, 0, 15, 0.9998f, HUD_WHITE);
    ResultPicture(TEX_ALL, s + 308.0f, s + (w->shown > 0 ? 375.0f : 361.0f), 219, 234, 170, 237, 0, 15,
                  0.9998f, HUD_WHITE);
    // Before the first TotalRingsExec call `shown` is -1 and the digits are left out.
    if (w->shown >= 0) {
        DigitsRecord r = {0x89,
                          0x40,
                          {0, 0},
                          9999999,
                          (u32)w->shown,
                          s + 480.0f,
                          (Mission == 1 || Mission == 2) ? 226.0f : 227.0f,
                          0,
                          0.6f,
                          HUD_WHITE};
        // The digits take absolute positions, so the HUD origin is zeroed for this draw and then
        // put back for the HUD's other drawing.
        const f32 savedX = HudOriginX, savedY = HudOriginY;
        HudOriginX = HudOriginY = 0.0f;
        DigitsDraw(&r);
        HudOriginX = savedX;
        HudOriginY = savedY;
    }
    HudFog(fog);
}

} // namespace

// Starts the bar off to the right. Without memory for the task there is simply no bar, and the
// result goes on.
void TotalRingsShow(s32 oldTotal, s32 newTotal) {
    Task* task = TaskSpawn(TASK_WORK16, 2, TotalRingsExec, "DisplayTotalRings");
    if (!task) return;
    task->disp2 = TotalRingsBar;
    task->disp4 = TotalRingsDisplay;
    TotalRingsWork* w = RingsWork(task);
    // A multiple of the 20-unit step, so the bar stops at exactly 0 after 21 moves.
    w->slide = 420;
    w->oldTotal = oldTotal;
    w->newTotal = newTotal;
    w->shown = -1;
}
