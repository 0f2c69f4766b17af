// Stage 37, the heroine's shaft in the Wendrel machinery: its module on the stage frame (mode
// record, init and free, the 80-entry object list, the stage motions), the area mask from the
// position along the shaft ("BgClip"; the camera's under an easy-set camera), the rising bubbles
// and the shaft's sound ("BgExec"), the poison slab "PoisonColi" and the harmless wall
// "FallColi", the cover that opens when switch 4 is turned on ("BgCoverOpenExec": a 480-frame
// camera scene and a collision change) and the closing scene ("BgAnimeExec": after the clear
// switch two fixed shots of 121 and 600 frames, then the stage is cleared).
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct KZS_OBJECT;
struct StageMotionRecord;

namespace stg37 {
enum : u16 {
    TYPE_STEP = 59,
    TYPE_CCSWITCH = 65,
    TYPE_GLIGHTSW = 68,
    TYPE_CLEARSW = 70,
    TYPE_GOALDOOR = 76,
    TYPE_NOINPCOL = 79,
    TYPE_COUNT = 80,
};
enum : s32 {
    COVER_SWITCH = 4,
    COVER_FRAMES = 480,
    CLOSING_FIRST_SHOT = 120, // the first shot ends once the count passes this
    CLOSING_SECOND_SHOT = 600,
    CLOSING_VOICE = 1758,
    LINE_START = 21,
    LINE_COVER = 22,
};
// States of the cover and of the closing scene (the task's index byte).
enum : u8 { SCENE_WAIT = 0, SCENE_RUN = 1, SCENE_END = 2, SCENE_IDLE = 3 };
} // namespace stg37

// The bubble task's record.
struct BubbleWork {
    u32 lastFrame; // the last game frame seen
    s32 cell;      // animation cell 0-59
    s32 age;       // frames
    f32 top;       // the bubble ends above this height
    f32 rise;      // per frame
    f32 size;      // 0.5-1.0
};
static_assert(sizeof(BubbleWork) == 24);

extern SetObjList Stage37Objects;
extern void* Stage37SetBlock;
// The stage motions the last register found in the data module (of six; ended by slot -1).
extern StageMotionRecord Stage37Motions[7];
extern Task* Stage37CoverTask;   // "BgCoverOpenExec", or null
extern Task* Stage37ClosingTask; // "BgAnimeExec", or null

void Stage37Prolog();
void Stage37Init();
void Stage37Free();
void Stage37Start(Task* task);
void Stage37Exec(Task* task);
void Stage37BgClip(Task* task);
void Stage37BgExec(Task* task);
void Stage37BgDisplay(Task* task);
void Stage37BgDisplay2(Task* task);
// The area bit of a z along the shaft: 2 from -330 up, 8 below -700, else 4.
u32 Stage37AreaOf(f32 z);

// The fixed slab and wall.
Task* PoisonColiCreate();
Task* FallColiCreate();
void FallColi(Task* task);

// The cover: its task with the two collision tasks it owns, and its routines.
Task* BgCoverOpenCreate();
void BgCoverOpenExec(Task* task);
void BgCoverOpenDisplay(Task* task);
void BgCoverOpenDisplay2(Task* task);
void BgCoverOpenDestroy(Task* task);
// "BgColiExec": a dynamic land slot filled from the template, solid every frame; its radius in the
// task's user word. Null when no slot or task.
Task* BgColiExecCreate(const KZS_OBJECT* shape, f32 radius, u32 flags);
void BgColiExec(Task* task);
void BgColiDestroy(Task* task);

// The closing scene.
Task* BgAnimeCreate();
void BgAnimeExec(Task* task);
void BgAnimeDisplay(Task* task);
void BgAnimeDisplay2(Task* task);

// The bubbles: one attempt (5 in 100) of the upper (0) or lower (1) kind; the task or null.
Task* BubbleAttempt(s32 kind);
Task* BubbleCreate(s32 kind, f32 r1, f32 r2);
void BubbleExec(Task* task);
void BubbleDisplay(Task* task);
void BubbleFree(Task* task);
BubbleWork* BubbleOf(const Task* task);
