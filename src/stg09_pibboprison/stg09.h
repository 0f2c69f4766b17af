// Stage 9, the prison compound (a walker stage of the hero story): its mode record, object list,
// init and free over the stage frame, the per-frame clear colour and the stage motion.
#pragma once
#include "src/gametypes.h"

struct Task;
struct StageFrame;
struct SetObjList;

enum : s32 {
    STG09_OBJECT_COUNT = 99,
    STG09_BACK_COLOUR = (s32)0xFF250D00, // the clear colour behind the land during play
};

extern SetObjList Stg09Objects;
extern void* Stg09SetBlock;
// The background task "BgExec" (null when none).
extern Task* Stage09BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage09Frame;

void Stage09Prolog();
void Stage09Init();
void Stage09Free();
// Per-frame routine: the clear colour, every logic step.
void Stage09Exec(Task* task);

void Stage09MotionsRegister();
void Stage09MotionsRelease();
