// Stage 41, the two-player treasure-hunt race on the canyon ground of stage 16, with stage 16's
// objects: its module on the stage frame (mode record, init, free and the once-only exec that
// makes the set piece "Bg2Exec"), the per-player land-group clip with its 570/600 height band
// ("BgClip"), the canyon light for each player ("CalcLightForPlayer") and the ambient sounds that
// follow the players ("BgExec").
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/stagelight.h"

struct SetObjList;
struct Task;

extern SetObjList Stage41Objects;
extern void* Stage41SetBlock;
// BgClip's state per player: previous position and height state (1 below, 0 above).
extern KZS_VECTOR Stage41PrevPos[2];
extern s32 Stage41HeightState[2];
// CalcLight's state: each player's previous height and the light record it computes for the
// next frame (copied into light record 10 or 11 one frame late).
extern f32 Stage41PrevY[2];
extern StageLightRecord Stage41PlayerLight[2];

void Stage41Prolog();
void Stage41Init();
void Stage41Free();
void Stage41FirstFrame(Task* task);
void Stage41BgClip(Task* task);
void Stage41CalcLight(Task* task);
void Stage41BgExec(Task* task);
