// Stage load, start and the play frame: the routines the stage frame loop calls to load a
// stage, make it ready, start play, run one play frame (one or two logic steps, then one draw)
// and stop or restart play.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct KZS_TEXTURE_LIST;

extern s32 LogicSteps;      // logic steps of the current frame: 1, or 2 in every fifth frame of video mode 2
extern s32 LogicStepIndex;  // index of the step being run; 0 between frames
extern u8 StepCycle;        // frame counter of the two-step rule, 0-4
extern s8 FrozenPlayer;     // 0, or n = 1/2 while only player n - 1 moves (a frozen frame)
extern u8 RestartKeep;      // 1 while a restart keeps rings, score and clock
extern s16 Game2PCountdown; // frames the two-player start picture stays on screen
extern u8 PlayOverlayFlag;  // 1 while play's own overlays are drawn; 0 while a result screen covers play
//! Boss and effect tasks make no step while this is set; nothing sets it, so it stays 0.
extern u8 GameHoldFlag;
extern KZS_TEXTURE_LIST Game2PPicture;
extern s32 VideoMode;                                     // 2: every fifth frame runs two logic steps
extern s16 LoadedStageNumber;                             // the stage number StageLoad loaded
extern s32 DebugRingToggle, DebugToggleB, DebugUnlockAll; // flipped by the debug keys
extern u8 StageCleared;                                   // 1 once the stage is cleared
extern u8 StageLost;                                      // 1 after the stage was lost
// Set by modes outside the stages; both 0 at load. While either is set the stages that blend
// their fog (27, 30, 32) hold a neutral fog.
extern u8 FogOverrideFlagA;
extern u8 FogOverrideFlagB;
extern u8 PemuKeyTaken; // 1 once the stage's Pemu key was collected; cleared at play start
extern u8 PlayEnded;    // 1 while play is stopped (start, hand-over, clear, miss)
// 0 while a warp, a mini event or a result display runs, 1 otherwise.
extern u8 InPlayFlag;
extern u8 ClockStopped; // 1 stops the stage clock
// 1 while the direct start of the test stage (stage 0) holds: StageLoad loads stage 0 instead of
// the garden; cleared when another stage is loaded.
extern u8 TestStageAllowed;

// Routines and data a stage may install for the characters (null: not called / no list). The
// routines are stage hook slots (src/stage_frame.h): a stage's free clears the defaults it put in;
// the glide list is cleared when the stage is left.
struct KZS_OBJECT;
extern void (*ItemGetHook)(s32 player, s32 item);                          // an item dug up
extern void (*StageDigHookA)(const KZS_VECTOR* position, f32 size);        // dig reward 1
extern void (*StageDigHookB)(const KZS_VECTOR* position);                  // dig reward 6
extern void (*StageHitHook)(const KZS_VECTOR* point, f32 a, s32 b, f32 c); // a battle knock-back
extern void (*StageParticleHook)(const KZS_VECTOR* point, const KZS_VECTOR* offset, f32 scale);
// The areas where gliding is allowed: entries until one without a model.
struct GlideArea {
    u32 mask;          // bit n: base character n may glide here
    KZS_OBJECT* model; // the area's land model
};
extern const GlideArea* GlideAreaList;

// Test seam: called by StageLoad once the stage's module started (null: nothing is called). The
// program leaves it empty on purpose; a test program puts its plain stage world here, which takes
// the place of the module's own init and free while a test has given that world an object list.
extern void (*StageLoadedHook)();
// Loads the stage of StageNumber; 1 when its module started, 0 when not (logged).
s32 StageLoad();
// The module's init, then StageRestartInit. Nothing runs for a module that did not start.
void StageInit();
void StageStart();
void StageLeave();
void StageStop();
void PlayStop();
void PlayStartFlags();
// One play frame: 0, or 1 / 2 when controller 1 / 2 asked for the pause.
s32 PlayFrame();
void PlayFrameFrozenRun();
void DrawFrame();
void HoldFrame();
void MessageOnlyFrame();
// Stops play and puts the players back at their check points or starts, gravity first made normal
// (a check point brings back the gravity it saved).
void RestartPrep();
void RestartKeepProgress();
void RestartOrNext();
void StageRestartInit();
// StageRestartInit for the restarts that return to the last check point (the pause menu's and
// the time limit's restart, the in-place restart that keeps progress): in one-player play the
// players' check-point records outlive the reset, so they stand where they last passed one; in
// two-player play the restart begins the match again from the starts.
void StageRestartAtCheckpoint();
void RestartReset();
// Draws the tasks of the frame (two screens in split-screen play).
void FrameDraw();
