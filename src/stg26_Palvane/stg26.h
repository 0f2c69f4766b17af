// Stage 26, the dark building hunt: a treasure-hunt stage in a dark building with water pools.
// Its module on the stage frame: mode record, init and free, the area clip ("BgClip"), the
// background task ("BgExec": texture scrolls, four bobbing pieces, the ambient sound of four
// boxes, the area scenery and the water surface drawn only from above), the under-water fog and
// specks ("FogExec"), the two hide-zone managers, the fourteen player motions it lends, the
// heroine's hiding stand, and the 94-entry object list. In one-player play its first frame makes
// the robot radar and the two patrol robots.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct StageMotionRecord;

namespace stg26 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_TREASURE = 64,
    TYPE_COFFIN = 67,
    TYPE_HIDELIGHT = 75,
    TYPE_HIDECOLI = 76,
    TYPE_VASE = 89,
    TYPE_WARPCOLI = 90,
    TYPE_COUNT = 94,
};
} // namespace stg26

extern SetObjList Stage26Objects;
// The stage's set-up record.
extern const StageFrame* const Stage26Frame;
extern void* Stage26SetBlock;
// The stage motions the last register found in the data module (of fourteen; ended by slot -1).
extern StageMotionRecord Stage26Motions[15];
// The under-water specks task, or null.
extern Task* Stage26MizugomiTask;
// The specks under water: drawn with the stage's water sprites while shown.
void Stage26MizugomiDisp(Task* task);
// Texture scrolls and bobbing heights of the background.
extern s32 Stage26Scroll[4];
extern f32 Stage26Bob[4];
extern s32 Stage26BobDir[4];

void Stage26Prolog();
void Stage26Init();
void Stage26Free();
// The mode exec: in one-player play the radar and the two robots; then it runs no more.
void Stage26FirstFrame(Task* task);

// The area bit of a point (y is not used).
u32 Stage26AreaMask(f32 x, f32 z);
// The water height under (x, z); -20000 where there is none.
f32 Stage26WaterHeightAt(f32 x, f32 z);
// The water height under the current screen's camera.
f32 Stage26WaterHeight();
void Stage26BgClip(Task* task);
void Stage26BgExec(Task* task);
void Stage26BgDisp(Task* task);
void Stage26WaterDisp(Task* task);
void Stage26FogDisp(Task* task);
void Stage26MotionsRegister();
// The ambient sound's volume at height y of a box whose floor is at floor (-15 at the floor).
s32 Stage26AmbientVolume(f32 y, f32 floor);
// 1 while player 1 was in a HIDELIGHT zone in the previous frame (the heroine's hiding stand).
s32 Stage26HideLightHook();
