// Head-up display and what stage play shows around the game: the number drawer every screen
// uses, the stage clock, technique bonuses and enemy chains, the strip of collected animals,
// the stage results (score, time, without totals, two players), time limits with their
// countdowns and the boss-attack times with their total screen.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

// The HUD's counters record, written by the play counters and the game clock.
struct HudCounters {
    u8 minutes, seconds, frames;       // stage clock
    u8 cpMinutes, cpSeconds, cpFrames; // check-point clock copy
    s16 lives[2];
    s16 rings[2];
    s16 ringTotal; // rings placed in the stage (RingTotal)
    s16 rank;      // rank of the last stage result, 0-4
    s32 score;
    u32 frameCounter; // advanced by the frame step
};
static_assert(sizeof(HudCounters) == 28);
static_assert(offsetof(HudCounters, lives) == 6 && offsetof(HudCounters, score) == 20);
static_assert(offsetof(HudCounters, ringTotal) == 14 && offsetof(HudCounters, rank) == 16);

extern HudCounters HudCountersRecord;
extern HudCounters* HudRecord;

// ---- Digit numbers ----

// The stage's digit-glyph routine (the HUD hook slot the kart mode fills and its free clears):
// fills {left u, top v, right u, bottom v} of its sprite and the texture list that holds it
// (entry 0); a record of flags bit 4 draws that sprite in each of its two places (the kart HUD's
// placeholder of a time not yet set). Null: such records draw with the plain digits.
struct KZS_TEXTURE_LIST;
extern void (*KartDigitSpriteQuery)(f32 uv[4], KZS_TEXTURE_LIST** list);

enum : u8 {
    DIGITS_SCALE = 0x01,  // scale from the record (else 1)
    DIGITS_MAX = 0x08,    // digit count from max, value clamped to max
    DIGITS_GLYPH = 0x10,  // two digits from the stage's glyph routine (KartDigitSpriteQuery); clear without one
    DIGITS_COLON = 0x20,  // every glyph is the colon
    DIGITS_ZEROS = 0x40,  // keep leading zeros
    DIGITS_DEPTH1 = 0x80, // depth 1.0
    LAYOUT_TOP = 0x10,    // y is the top edge
    LAYOUT_BOTTOM = 0x20, // y is the bottom edge
    LAYOUT_FROM_X = 0x40, // least significant digit starts one digit width right of x
    LAYOUT_LEFT = 0x80,   // left-aligned at x
};

// A number shown with the digit glyphs (entries 0-9 and 10, the colon, of the current list).
struct DigitsRecord {
    u8 flags;
    u8 layout; // bits 0-2 depth step, alignment bits above
    u8 pad[2];
    u32 max;
    u32 value;
    f32 x, y;
    u32 spare;
    f32 scale;
    u32 colour; // 0xAARRGGBB
};
static_assert(sizeof(DigitsRecord) == 32);
static_assert(offsetof(DigitsRecord, value) == 8 && offsetof(DigitsRecord, colour) == 28);

// `width` is the digit width at scale 1 (32 for the HUD's digits; a caller may draw them wider).
void DigitsDraw(const DigitsRecord* record, f32 width = 32.0f);
// DigitsDraw from the HUD's digits, for a number drawn outside the HUD's own pass (where another
// display's list is current); the list found is current again after.
void HudDigitsDraw(const DigitsRecord* record, f32 width = 32.0f);
// The depth value the freed-animal counter sets to 0 around its draw.
extern f32 HudDepth;
// The last record DigitsDraw was given, HudDepth then, and the number of calls (tests).
extern DigitsRecord DigitsDrawLast;
extern f32 DigitsDrawDepth;
extern f32 DigitsDrawOriginX; // HudOriginX at the last DigitsDraw
extern f32 DigitsDrawOriginY; // HudOriginY at the last DigitsDraw
extern KZS_TEXTURE_LIST* DigitsDrawList; // the texture list the last DigitsDraw drew from
extern s32 DigitsDrawCount;

// ---- HUD ----

extern u8 HudShown, HudLivesShown, HudRingsShown, HudPopupsOn; // switches, all 1 at start
extern f32 HudOriginX, HudOriginY;                             // added to every HUD position
extern s8 ClockTimerA, ClockTimerB;                            // frame countdowns ticking with the clock
extern u8 HudShowsSecondPlayer;                                // rings of player 2, lives of row 10
extern u8 ResultRank;                                          // rank of the last stage result, 0-4

enum : u32 { HUD_WHITE = 0xFFFFFFFFu, HUD_GREY = 0x80303030u };

// The life icon picture of a character row (a character id, 0-15; the first texture of a
// two-texture row), or null outside the rows.
KZS_TEXTURE_LIST* HudLifeIconList(s32 row);
// The HUD's lives-icon rows take their textures by name from the lives-icon lists the characters
// load (offered once loaded, withdrawn before they are released); a name none of them holds the
// HUD loads itself the first time its row is drawn in a session, and gives back at the session's
// end (HudLifeIconsRelease), with every row's binding.
void HudLifeIconsOffer(KZS_TEXTURE_LIST* list);
void HudLifeIconsWithdraw(KZS_TEXTURE_LIST* list);
void HudLifeIconsRelease();
// The HUD texture list (the session's "CONSOLE" archive), or null when none is loaded.
KZS_TEXTURE_LIST* HudTexListGet();
// Makes the HUD texture list current, as every HUD part does before it draws, and says whether it
// holds a texture: without its archive (whose load has said so) a part draws nothing from it.
bool HudTexListSet();
// r = (window width / 640) / (window height / 480), and the window's width / height.
f32 HudWideFactor();
f32 HudWindowAspect();
// Stages without a score line: 19, 20, 29, 33, 42 and above 60.
s32 HudNoScoreStage(s32 stage);
// A textured screen quad of the current texture (strip order: top-left, top-right,
// bottom-left, bottom-right).
void HudQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 depth, f32 u0, f32 v0, f32 u1, f32 v1, u32 colour);
// Fog off (0) or on (1), sent at once.
void HudFog(s32 on);
// Fog off for a screen draw; returns the fog found, which HudFog gives back after the draw.
u8 HudFogOff();
// Blend bits of the current texture attribute word: source alpha / inverse source alpha.
void HudBlendNormal();
// Hundredths of a second shown for a frame count 0-59: frames x 100 / 60, rounded away from 0.
s32 HudHundredths(s32 frames);

void HudDisplay();
void GameClockTick();
void ClockSet(s8 minutes, s8 seconds, s8 frames);
// Whether the stage clock has moved since *seen (the clock the caller saw last, ~0u before the
// first look), which then takes it. A routine that acts when the clock reads a given frame asks
// this first: a clock held on that frame (a miss, an event) does not act again every step.
bool ClockMoved(u32* seen);
void TimeDrawAt(f32 x, f32 y, s32 minutes, s32 seconds, s32 hundredths);
void RingsDrawAt(u32 blinkColour, s32 player, f32 y);
void LivesDrawAt(s32 row);

// ---- Technique bonuses and enemy chains ----

extern s8 PopupCount;     // pop-ups alive
extern s8 PopupDrawIndex; // stacking slot of the next pop-up drawn this frame
extern Task* EnemyChainCounter;

s32 TechniqueGrade(s32 points);
void TechniqueScoreShow(s32 points);
void EnemyDestroyedScore(s32 points);
void TechniquePopupExec(Task* task);
void TechniquePopupDisplay(Task* task);
void TechniquePopupEnd(Task* task);
void EnemyChainExec(Task* task);
void EnemyChainEnd(Task* task);
s32 EnemyChainBonus(s32 count);

// ---- Strip of collected animals and drives ----

struct AnimalStripEntry {
    s32 value; // 0-20 animals, 21-24 drives
    s32 timer; // 30 appearing (live), 60 falling (pushed out)
};
struct AnimalStrip {
    AnimalStripEntry entries[20]; // 0-9 pushed out, 10-19 the live row, oldest first
    s32 count;                    // live entries 0-10
    f32 level;                    // 1.0 fully shown, down to -0.3
    f32 speed;                    // slide-out speed
    f32 scroll;                   // pending shift after push-outs
    s32 hold;                     // frames to stay shown after activity
};
static_assert(sizeof(AnimalStrip) == 180);

enum : s32 { ANIMAL_STRIP_HERO = 0, ANIMAL_STRIP_DARK = 1, ANIMAL_STRIP_SPARE = 2, ANIMAL_VALUE_COUNT = 25 };
extern AnimalStrip AnimalStrips[3];
extern Task* ExtraTask;
extern const s32 AnimalIconTex[ANIMAL_VALUE_COUNT];

AnimalStrip* AnimalStripOf(s32 player);
// What a player's character collected during stage play (its strip: the live row holds the
// entries, the hold word is kept up by the garden's bring-in manager).
inline AnimalStrip* StageCollectRecord(s32 player) {
    return AnimalStripOf(player);
}
void AnimalStripAdd(s32 value, s32 player);
// A bonus pop-up for the player: the value's icon (animal types 0-20, drives 21-24) in the strip.
void BonusPopupAdd(s32 player, s32 value);
void AnimalStripsReset();
Task* AnimalStripCreate(); // the "Extra_Exec" task of a stage visit, kept in ExtraTask
void AnimalStripExec(Task* task);
void AnimalStripDisplay(Task* task);
void AnimalStripEnd(Task* task);
void AnimalStripDraw(s32 player, f32 shift, f32 y, f32 size);

// ---- Stage results ----

// Result work record (16 bytes) shared by the score and time results.
struct ResultWork {
    s8 state;
    s8 player;
    s8 rank;
    u8 perfect; // every ring of the stage collected
    s32 counter;
    u32 bonus; // time bonus still to add
    u32 total;
};
static_assert(sizeof(ResultWork) == 16);

// Window record of "ScoreWindow" and "MissionWindow"; the task's last word set draws the
// frame at depth 0.9.
struct ScoreWindowWork {
    u8 state; // starts at 4
    u8 pad[3];
    s32 counter;
    f32 cur[4][2];    // current corners
    f32 target[4][2]; // target corners
    f32 start[4][2];  // starting corners
};
static_assert(sizeof(ScoreWindowWork) == 104);

extern KZS_TEXTURE_LIST ResultTexList;
extern KZS_TEXTURE_LIST TwoPlayerTexList;
extern KZS_TEXTURE_LIST BossResultTexList;

void ResultDisplayStart(s32 player);
s32 ResultTimeBonus(s32 minutes, s32 seconds);
s32 ResultScoreRank(s32 stage, s32 mission, u32 points); // points = bonus + score
s32 ResultTimeRank(s32 stage, s32 mission, s32 seconds);
s32 ResultKartRank(s32 character, s32 mission, s32 seconds);
void ScoreResultExec(Task* task);
void ScoreResultDisplay(Task* task);
void ScoreResultEnd(Task* task);
void TimeResultExec(Task* task);
void TimeResultDisplay(Task* task);
void TimeResultEnd(Task* task);
void PlainResultExec(Task* task);
void WinnerResultExec(Task* task);
void WinnerResultDisplay(Task* task);
void WinnerResultEnd(Task* task);
Task* ScoreWindowCreate(f32 right, f32 left, f32 bottom, f32 top);
// A window task of the given level and name drawn by display4 (null: the result frame in disp2).
Task* ResultWindowCreate(s32 level, const char* name, TaskRoutine display4, f32 right, f32 left, f32 bottom,
                         f32 top);
// The window's current corners: left, top, right, bottom.
void ResultWindowRect(Task* window, f32* left, f32* top, f32* right, f32* bottom);
void ScoreWindowExec(Task* task);
void ScoreWindowDisplay(Task* task);
void TotalRingsShow(s32 oldTotal, s32 newTotal);
// Loads a result archive with the loader's switches set; a missing archive is reported once
// (the task's last word remembers it) and the later retries stay quiet. 1 when loaded.
s32 ResultArchiveLoad(Task* task, const char* name, KZS_TEXTURE_LIST* list);
// One step of a result state's frame counter; 1 on the first frame after `frames` frames.
s32 ResultAfter(ResultWork* w, s32 frames);
// States 0 and 1 shared by the score and time results: fade to white, load "RESULT", install
// the display, the victory pose (when `pose`), then fade back in for 181 frames and start the
// clear music. 1 once state 2 has been entered.
s32 ResultOpening(Task* task, ResultWork* w, TaskRoutine display, s32 pose);
// The result voice on the 35th frame of its state (not on stage 70).
void ResultVoiceStep(const ResultWork* w);
// The last wait: black back colour; once the save layer is idle StageEndCode 1 and `next`.
void ResultEndStep(ResultWork* w, s8 next);
// The end routine of the score and time results: ended before its last state `done` the play
// overlay comes back; once state 0 is left the result pictures are released.
void ResultTaskEnd(Task* task, s8 done);
// TotalRings + rings of player 1, at most 9,999,999.
void ResultRingsIntoTotal();
// The five time numbers of a result row at y, flashing in while appearing.
void ResultTimeNumbersDraw(f32 y, s32 appearing, s32 counter);
// Fog off, the result list, normal blending and the HUD origins held at 0 for its life; the fog
// and the origins come back as they were found.
struct ResultDrawScope {
    f32 savedX, savedY;
    u8 savedFog;
    // Whether the result's pictures hold their textures (made current): a display draws nothing
    // otherwise (the archive's load said it was missing).
    bool shown;
    ResultDrawScope();
    ~ResultDrawScope();
};
// The whole-screen viewport for its life when `on` (split-screen and two-player drawing).
struct FullScreenViewport {
    bool on;
    explicit FullScreenViewport(bool when);
    ~FullScreenViewport();
};
// The HUD blink fold of a frame count's low byte: 0-63, up and down over 128 frames.
s32 HudBlinkFold(s32 frame);
// One fade step toward an alpha, with the black back colour (result screens).
s32 ResultFadeStep(s32 alpha);
// Draws a rectangle of a 256-texel texture of the current list.
void ResultPicture(s32 entry, f32 x0, f32 x1, f32 y0, f32 y1, f32 u0, f32 u1, f32 v0, f32 v1, f32 depth,
                   u32 colour);
// The result voice clip of a character row and rank, -1 for none.
s32 ResultVoiceClip(s32 row, s32 rank);
// The character row of a player (byte 3 of its PlayerWork), -1 without a player.
s32 PlayerCharRow(s32 player);
// The flash-in scale and alpha of a row appearing for `counter` frames.
void ResultFlash(s32 counter, f32* scale, u32* alpha);
// A nine-piece frame around a rectangle: 8-unit corners and edges and the inside, by entries of
// the current list.
void ResultFrameDraw(f32 left, f32 top, f32 right, f32 bottom, s32 corner, s32 edge, s32 inside, f32 depth);
void ResultRankLetterDraw(s32 rank, s32 counter, s32 appearing);
void ResultHeadingDraw();

// ---- Time limits and countdowns ----

extern const s8 MissionTimeLimits[][3]; // {stage, minutes, seconds}, ended by stage 91
// The mission-3 limit of a stage (stages 34-38 take 36's row, none is 10:00); 0 when the
// stage has no mission-3 limit (stage 70 gets 5:00 for the mission text only).
void MissionTimeLimitGet(s32 stage, s32* minutes, s32* seconds);
void CountdownTimersStart();
Task* TimeLimit2PCreate(s32 minutes);
Task* GameOverTimerCreate(s32 minutes, s32 seconds);
void TimeLimit2PExec(Task* task);
void TimeLimit2PDisplay(Task* task);
void GameOverTimerExec(Task* task);
void GameOverTimerDisplay(Task* task);
s32 TimeLimitReached(s32 minutes, s32 seconds);
// The two-player battle's winner at the time limit by the characters' rule: 0, 1, or 3 a draw.
s32 TimeLimitWinner();

// ---- Boss-attack times ----

struct BossTimeEntry {
    s32 id, minutes, seconds, hundredths;
};
struct BossTimeListRec {
    s32 count;
    BossTimeEntry entries[18];
    BossTimeEntry groups[3]; // ids 17, 18, 19: entries 0-7, 8-15, 16-17
    s32 minutes, seconds, hundredths;
};
static_assert(sizeof(BossTimeListRec) == 4 + 18 * 16 + 3 * 16 + 12);

extern BossTimeListRec BossTimeList;
extern u8 BossAttackCleared[3];
extern u8 BossTotalActive;
extern s32 BossTotalTimer, BossTotalRows, BossTotalCourse;

s32 BossLabelId(s32 stage, s32 player1Char);
void BossTimeSum(s32 n, s32 first, BossTimeEntry* total);
void BossTimeRecord();
void BossTotalStart();
void BossTotalExec(Task* task);
void BossTotalDisplay(Task* task);
void BossTotalEnd(Task* task);
