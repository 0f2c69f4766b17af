// Stage 36, the fox's walker part of the Wendrel machinery, the twin of stage 35: its module on
// the stage frame (mode record, init and free, the 84-entry object list), the area tracker
// "BgClip" (11 areas from player 1's position into LandAreaMask), the collision body "BgColiExec"
// that is solid only in the last area, the two messenger lines on area changes, the start voice
// and start sound, the hum that changes with the area, and the background task "BgExec".
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct KZS_OBJECT;

namespace stg36 {
enum : u16 {
    TYPE_GLIGHTSW = 62,
    TYPE_MUJINGUN = 67,
    TYPE_CCSWITCH = 72,
    TYPE_GOALDOOR = 80,
    TYPE_SG_ITEMBOX = 82,
    TYPE_SG_RING = 83,
    TYPE_COUNT = 84,
};
enum : s32 {
    START_SOUND_FRAMES = 150,
    START_SOUND_LEVEL = 25,
    QUIET_HUM_LEVEL = 25,
    START_VOICE = 1757,
    LINE_FIRST = 21,
    LINE_LAST = 22,
};
} // namespace stg36

extern SetObjList Stage36Objects;
extern void* Stage36SetBlock;
extern Task* Stage36BgTask;    // the BgExec task, or null
extern Task* Stage36BodyTask;  // the BgColiExec task, or null
extern s32 Stage36StartCount;  // frames of the start sound played

void Stage36Prolog();
void Stage36Init();
void Stage36Free();
void Stage36Start(Task* task);
void Stage36Exec(Task* task);
void Stage36BgClip(Task* task);
void Stage36BgExec(Task* task);
void Stage36BgDestroy(Task* task);
void Stage36BgDisplay(Task* task);
// The BgColiExec task with its collision body in a dynamic land slot; null when no slot or task.
Task* BgColiBodyCreate();
// Bit 0x100 of the task's status (solid) only in area 0x200 and while time runs.
void BgColiBodyExec(Task* task);
// The collision body's template (a box 197 wide, y -29 to 50, z -100.04 to 110).
const KZS_OBJECT* Stage36BodyTemplate();

// The area bit of a point (first match of the stage's tests wins).
u32 Stage36AreaOf(f32 x, f32 y, f32 z);
