// Stage 24, the fox's walker run inside a huge engine. Its module on the stage frame: mode record,
// init and free, the per-frame exec (the "ObjSetManExec" task, the fog record, the hatches' pull
// on the players through the gravity sources), "ObjSetManExec" (the power core kept while a
// player is near it, the story's two voices), the background task "BgExec" (UV animation, the
// sky, the flip-book land and the poison land) and the 93-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct GravityRecord;

namespace stg24 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_DYNAMITE = 18,
    TYPE_BRIDGE = 65,
    TYPE_HATCH_A = 66,
    TYPE_HATCH_B = 67,
    TYPE_STEP = 68,
    TYPE_WIND = 69,
    TYPE_WIND2 = 70,
    TYPE_BRIDGE_DYNA = 71,
    TYPE_DORYOKURO = 72,
    TYPE_SHUTTER = 73,
    TYPE_MUJINGUN = 74,
    TYPE_KAZOBJ = 75,
    TYPE_LASTSTEP = 76,
    TYPE_CAMV = 77,
    TYPE_CAMH = 78,
    TYPE_CAPSULEBOMB_FAR = 79,
    TYPE_L_ORANGE = 80,
    TYPE_L_BLUE = 81,
    TYPE_EECONT = 82,
    TYPE_DITCH = 83,
    TYPE_MACHINE = 84,
    TYPE_LAZER = 85,
    TYPE_STEPB = 87,
    TYPE_TANK = 88,
    TYPE_CAPSULEBOMB = 89,
    TYPE_SHUTTER_FAR = 90,
    TYPE_STEP_FAR = 91,
    TYPE_STEPB_FAR = 92,
    TYPE_COUNT = 93,
};

// "ObjSetManExec": keeps the power core (its only child) while player 1 exists and a player is
// within 1500 of the core point; its timer word counts the story voices.
void ObjSetManExec(Task* task);
void ObjSetManForget(Task* task);
} // namespace stg24

// The power core's point and the point of the story voices.
extern const KZS_VECTOR Stage24CorePoint;
extern const KZS_VECTOR Stage24VoicePoint;

extern SetObjList Stage24Objects;
// The stage's set-up record.
extern const StageFrame* const Stage24Frame;
extern void* Stage24SetBlock;
extern Task* Stage24BgTask;

void Stage24Prolog();
void Stage24Init();
void Stage24Free();
// Every play frame: "ObjSetManExec" when missing, the stage fog record, then for each player the
// gravity sources' answer at its position (bit 1 move by the offset, bit 2 cancel one gravity
// step, bit 3 miss).
void Stage24Exec(Task* task);
// The gravity sources' effect on one player (the third step of the exec).
void Stage24GravityEffects(s32 player, const GravityRecord& record);

// "BgExec" and its passes.
void Stage24BgExec(Task* task);
void Stage24BgDraw(Task* task);
void Stage24BgDrawPoison(Task* task);
void Stage24BgForget(Task* task);
// Whether the sky is drawn for a camera at (x, z): not within 180 of the core room's centre.
bool Stage24SkyVisible(f32 x, f32 z);
// The flip-book land's texture entry at a frame count (0,0,1,1,2,2,3,3,4,4,4,4,3,3,2,2,1,1).
s32 Stage24UvLandFrame(s32 frame);
// The poison land's texture entry at a frame count (0..12, each held 2 frames).
s32 Stage24PoisonFrame(s32 frame);
