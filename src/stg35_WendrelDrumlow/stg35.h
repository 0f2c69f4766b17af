// Stage 35, the villain's walker part of the Wendrel machinery: its module on the stage frame
// (mode record, init and free, the 82-entry object list), the area tracker "BgClip" that splits
// the level into 19 areas and feeds LandAreaMask from player 1's position, seven fixed U-shaped
// fences, the start and last-area messenger lines, the swelling machine hum, and the background
// task "BgExec" that places the ground spot and draws the set pieces.
// Also here, shared by the Wendrel stages 35 to 38: the messenger line of a stage.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;

namespace stg35 {
enum : u16 {
    TYPE_GLIGHTSW = 62,
    TYPE_SHUTTER = 65,
    TYPE_STEP = 66,
    TYPE_LASTSTEP = 68,
    TYPE_CAPSULEBOMB = 69,
    TYPE_LAZER = 70,
    TYPE_CCSWITCH = 72,
    TYPE_BLOCK = 73,
    TYPE_GOALDOOR = 80,
    TYPE_COUNT = 82,
};
enum : s32 { FENCE_COUNT = 7, LINE_START = 21, LINE_LAST = 22 };
} // namespace stg35

extern SetObjList Stage35Objects;
extern void* Stage35SetBlock;
extern Task* Stage35BgTask; // the BgExec task, or null

void Stage35Prolog();
void Stage35Init();
void Stage35Free();
// First frame of the stage task: the fences, the flags cleared, the start line when player 1
// starts in area 0x2; then Stage35Exec.
void Stage35Start(Task* task);
// Every frame: the hum (sound 21) kept and levelled, nothing while time stands still.
void Stage35Exec(Task* task);
void Stage35BgClip(Task* task);
void Stage35BgExec(Task* task);
void Stage35BgDestroy(Task* task);
void Stage35BgDisplay(Task* task);

// The set-up steps stages 35 and 36 share, with each stage's background routines: early, the
// area tracker ("BgClip", level 0), a black back colour and the set pieces' start; after the
// paths, the "BgExec" task (level 1) with its display and destructor, kept in *keep, and then
// player 1's damaged-walker smoke (not made when the task could not be).
struct WendrelBgRoutines {
    TaskRoutine clip;
    TaskRoutine exec;
    TaskRoutine disp;
    TaskRoutine dest;
    Task** keep;
};
void WendrelBgEarly(const WendrelBgRoutines& bg);
void WendrelBgCreate(const WendrelBgRoutines& bg);

// The area bit of a point (first match of the stage's tests wins).
u32 Stage35AreaOf(f32 x, f32 y, f32 z);
// The messenger's line in a window of 600 frames through a "MsgerDmyTaskExec" task (the
// placeholder text when the table lacks the line); the task or null.
Task* WendrelMessageOpen(s32 line);
// The line opened once per play (MessengerShown[shown] marks it) on the frame player 1's area
// goes from one of the areas `from` (PrevLandAreaMask) into one of `to` (LandAreaMask[0]).
void WendrelMessageOnCrossing(s32 shown, s32 from, s32 to, s32 line);
