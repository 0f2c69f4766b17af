// Stage 6, the rail mountain: the rival's high-speed run on a mountain with rails to grind. Its
// module runs the stage frame (src/stage_frame.h) with the values below and adds its own pieces:
// the two-player music holder, the sky and cloud background task, the one rail motion it lends
// to the shared motion table, the smoke footsteps of both players and the stand of the players
// when the stage is left.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;

// The 85-entry object list.
extern SetObjList Stage6Objects;
// The SET data block of the running stage, or null.
extern void* Stage6SetBlock;
// The background task ("BgExec"), or null.
extern Task* Stage6BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage6Frame;

void Stage6Prolog();
void Stage6Init();
void Stage6Free();
// The background: the exec keeps, per screen, whether its camera is past the mountain's
// shoulder (bit n of the action byte) and a frame counter 0..13 (timer); the sky is drawn in the
// main pass, the two scrolling cloud layers and the haze in the third.
void Stage6BgExec(Task* task);
void Stage6SkyDisplay(Task* task);
void Stage6CloudDisplay(Task* task);
// The rail motion into its shared slot when that slot is empty.
void Stage6MotionsAdd();
// Both players stood (unless frozen in the start poses) and the rail motion's slot emptied when
// it still holds it.
void Stage6PlayersReset();
