// Stage 34, the hero's part of the Wendrel machinery stage (its folder's objects are placed by
// stages 35-38 too). Its module on the stage frame: mode record, init and free, the first-frame
// routine and the per-frame exec (music change half-way, the ambient sound, the messenger lines
// 21 and 22), the area classifier "BgClip" that fills LandAreaMask from the camera, the
// start-of-stage input lock "InputColi" and the 83-entry object list.
#pragma once
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;
struct StageMotionRecord;
struct StageNamedMotions;
struct SeParamTable;

namespace stg34 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_SWITCH = 9,
    TYPE_GLIGHTSW = 62,
    TYPE_ELEPIL = 65,
    TYPE_ELEPIL2 = 66,
    TYPE_BLOCK = 67,
    TYPE_BLOCK2 = 68,
    TYPE_SHUTTER = 69,
    TYPE_STEP = 70,
    TYPE_LAZER = 74,
    TYPE_STEPB = 75,
    TYPE_WDSWITCH = 76,
    TYPE_COUNT = 83,
};
} // namespace stg34

extern SetObjList Stage34Objects;
extern void* Stage34SetBlock;
extern StageMotionRecord Stage34Motions[3];
extern StageNamedMotions Stage34NamedMotions;
// The sound-effect table of the Wendrel stages 34 to 38 (bank 5, cues 0-23).
extern const SeParamTable WendrelSeTable;

extern s32 LandAreaMaskPrev;  // LandAreaMask before this frame's classification
extern Task* MusicChangeTask; // the watcher, null while none runs, Stage34MusicDone after the change
extern Task* const Stage34MusicDone;
extern u8 MessengerShown[2]; // lines 21 and 22

// The "stg34_water" texture list of the object texture table (the background's waters).
struct KZS_TEXTURE_LIST;
KZS_TEXTURE_LIST* Stage34WaterList();
extern KZS_TEXTURE_LIST texlist_stg34_water2;

void Stage34Prolog();
void Stage34Init();
void Stage34Free();
// First frame of the stage task: input lock, music, messenger line 21; then Stage34Exec.
void Stage34Start(Task* task);
void Stage34Exec(Task* task);
void Stage34MusicChange(Task* task);
// The area bit of a camera position (first match of the stage's z bands wins).
u32 Stage34AreaOf(f32 x, f32 y, f32 z);
void BgClip(Task* task);
// The input lock: player 1 steers only once the hero has touched it (made for the tries that start
// at the stage's start, not at a check point).
Task* InputColiCreate();
void InputColi(Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage34Frame;
