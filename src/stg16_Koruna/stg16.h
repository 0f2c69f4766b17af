// Stage 16, the canyon hunt: a treasure-hunt stage in a deep canyon round the upright axis
// x = 200, z = 0, split at the height 600 into the cliffs above and the canyon floor below,
// where wind columns lift players and loose rocks. Its module on the stage frame: mode record,
// init, free and the once-only exec ("Bg2Exec"), the land-group clip ("BgClip"), the canyon
// light that follows player 1 ("CalcLightForPlayer"), the wind sounds and whirlwinds ("BgExec"),
// the hunt tables and the 85-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct PathData;
struct StageMotionRecord;
struct StageNamedMotions;
struct KZS_TEXTURE_LIST;
struct StageLightRecord;

namespace stg16 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_WIND = 58,
    TYPE_ROCK = 59,
    TYPE_FLAG = 63,
    TYPE_BOARD = 64,
    TYPE_BOX = 65,
    TYPE_STONEHEAD = 66,
    TYPE_FAN = 67,
    TYPE_BOARD2 = 68,
    TYPE_POLE = 69,
    TYPE_BONE = 70,
    TYPE_WARP = 72,
    TYPE_FLAGLOW = 74,
    TYPE_WARP_N = 83,
    TYPE_COUNT = 85,
};
} // namespace stg16

extern SetObjList Stage16Objects;
// The far piece's named list (drawn by "Bg2Exec"), for the binding of a stage that makes it.
extern KZS_TEXTURE_LIST* Stg16FarTextureLists[];
extern void* Stage16SetBlock;
// The twelve routes of the travelling hunt pieces.
extern PathData* Stage16HuntRoutes[12];
// Motion 86 as the last init found it in the data module (ended by slot -1).
extern StageMotionRecord Stage16Motions[2];
extern StageNamedMotions Stage16NamedMotions;
// The per-player smoke tasks (slot 1 only in two-player play).
extern Task* Stage16SmokeTasks[2];
// BgClip's state per player: lower-area flag and previous position.
extern s32 Stage16LowerFlag[2];
extern KZS_VECTOR Stage16PrevPos[2];
// The canyon light's previous height of player 1.
extern f32 Stage16LightPrevY;
// The stage's set-up record.
extern const StageFrame* const Stage16Frame;

void Stage16Prolog();
void Stage16Init();
void Stage16Free();
// The mode record's exec: makes "Bg2Exec" once, then becomes NullRoutine.
void Stage16Exec(Task* task);

// "BgClip": each player's lower-area flag (hysteresis 570/600) and its screen's land groups.
void Stg16BgClip(Task* task);
// The land-group mask of a screen: lower (or near the axis) 0x1E / 0x100000 by x < 580, else
// 0xC00 / 0x1400 / 0x1C00 by x < -275, x < 900.
s32 Stg16LandGroups(bool lower, f32 x);
// The lower flag of a player at height y whose previous height was prevY: lower at 570 and
// below, upper at 600 and above; in between the side it came from flips it (rising from below
// 570 makes it upper, falling from above 600 lower), else it stays.
s32 Stg16LowerStep(s32 lower, f32 y, f32 prevY);
// The canyon light for a player at pos: pointing from the canyon's light point (200, 600, 0),
// brighter and bluer near the axis (full within 0, plain from 300 on).
void Stg16CanyonLightCompute(StageLightRecord* light, const KZS_VECTOR& pos);
// "CalcLightForPlayer": light record 10 follows player 1 inside the canyon, one frame late.
void Stg16CalcLight(Task* task);
// "BgExec": the canyon's wind sounds.
void Stg16BgSound(Task* task);
// The distance volume of the wind sounds: 125 within 75, `far` from 400 on, linear between.
s32 Stg16WindVolume(f32 distance, s32 far);
void Stg16BgSky(Task* task);
void Stg16BgWhirlwinds(Task* task);
void Stg16Bg2Draw(Task* task);
