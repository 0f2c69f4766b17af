// Pieces the two-player stages share: the battle-music start ("BgmStart") and the background task
// "BgExec" with its hide test and camera-following sky.
//
// HOW A TWO-PLAYER STAGE USES THEM
//  - Battle music: give the stage a row in kBattleMusic (stage_2p.cpp: the start-pose phase P and
//    frame F at which the music starts, or the countdown value, the music, and whether phase 255
//    of the start poses already counts as "before" and stops the music), then set
//    `f.bgmStart = BattleMusicStart;` in its StageFrame (`f.bgmStartNoDemo = 1` where demo
//    playback takes the init's music instead). The frame makes the level-0 "BgmStart" task in
//    two-player play; one routine serves every stage through its row (a stage without a row
//    stays silent, logged once). A stage that makes the task itself calls
//    `StageTaskCreate(0, BattleMusicStart, "BgmStart")`.
//  - "BgExec": `TwoPlayerBgExecCreate(row)` in the stage's early or background step makes the
//    level-1 task with the row's exec (null: NullRoutine), displays (main, first further =
//    disp2, second further = disp3) and destructor (null: NullRoutine).
//  - Displays: start with `if (TwoPlayerScreenHidden()) return;` (TaskLevelsHiddenHere on the
//    screen being drawn: 1 hides screen 0, 2 screen 1, 3 every screen); `TwoPlayerSkyDraw(sky)`
//    draws a sky at the current screen's camera without fog (fog switched back on after it).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/task.h"

struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct CameraView;
struct StageLightRecord;

// ---- Battle-music start ------------------------------------------------------------------------
enum : s16 {
    BATTLE_MUSIC_COUNTDOWN = -1, // phase value of a row that compares the start countdown instead
};
struct BattleMusicRow {
    s16 stage;
    s16 phase; // P: the start-pose phase (0 player 1 poses, 1 player 2 poses) or BATTLE_MUSIC_COUNTDOWN
    s16 frame; // F: the frame within the phase, or the countdown value
    u8 stop255; // phase 255 (before the poses begin) counts as before the start: the music is stopped
    u8 pad;
    const char* music;
};
static_assert(sizeof(BattleMusicRow) == 12);

// The row of a stage, or null.
const BattleMusicRow* BattleMusicRowOf(s32 stage);
// One logic step of the rule for a row: in the stage loop's state 7 the music is stopped; in play
// (state 16) with both players in the start pose (action 54) the music starts at (P, F) and is
// stopped before it; otherwise nothing.
void BattleMusicStep(const BattleMusicRow& row);
// Exec of "BgmStart": BattleMusicStep with the row of StageNumber.
void BattleMusicStart(Task* task);

// "BrokenDownSmokeExec" (the damaged walker's smoke watcher) for player 1 and, when player 2
// exists, for player 2 (each only when its slot is free).
void TwoPlayerBrokenDownSmoke();

// The hunt of a two-player stage on a one-player stage's pieces: that stage's routes from the
// data module where it has them (form 0, into routes[0]), then the hunt's tables with the
// shared hint index, the hint texts named and those routes.
struct PathData;
void TwoPlayerHuntTablesSet(s32 routeStage, PathData** routes, s32 routeCount, const char* texts);

// The preset light rows A and B of the twin arenas (StageFrame::lightA / lightB).
extern const StageLightRecord TwoPlayerLightA;
extern const StageLightRecord TwoPlayerLightB;

// ---- "BgExec" --------------------------------------------------------------------------------
struct TwoPlayerBgRow {
    TaskRoutine exec;  // null: NullRoutine
    TaskRoutine disp;  // main display
    TaskRoutine disp2; // first further display
    TaskRoutine disp3; // second further display
    TaskRoutine dest;  // null: NullRoutine
};
// The task (level 1, name "BgExec", with a TaskData1), or null when it cannot be made.
Task* TwoPlayerBgExecCreate(const TwoPlayerBgRow& row, s32 level = 1, const char* name = "BgExec");

// Whether the background-hide byte hides the screen being drawn (TaskLevelsHiddenHere).
bool TwoPlayerScreenHidden();

// A sky that follows the current screen's camera in x and z.
struct TwoPlayerSky {
    KZS_OBJECT* tree;            // drawn as an object tree (null: none)
    KZS_OBJECT* mesh;            // or as a mesh object (null: none)
    KZS_TEXTURE_LIST* textures;  // set before the draw (null: left)
    f32 height;                  // y of the sky (added to the camera's y with atCameraHeight)
    u8 atCameraHeight;
    u8 keepFog; // the fog is left as it is
    u8 missingLogged;
    KZS_VECTOR scale; // applied after the translation; x = 0: none
};
// Fog off, the matrix at the camera (x, height rule, z), the sky drawn, the matrix popped, fog
// on. False when the screen has no camera or the sky has no model (logged once per sky), or when
// its own texture list holds no texture (its archive did not load): then nothing is drawn.
bool TwoPlayerSkyDraw(TwoPlayerSky& sky);
// The current screen's camera, or null.
const CameraView* TwoPlayerScreenCamera();
