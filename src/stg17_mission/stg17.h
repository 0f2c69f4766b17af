// Stage 17, the city street at night: a walker stage along a road of shaking and collapsing
// slabs, street furniture that leans or breaks, parked cars that crash away, toppling slabs,
// presses, barrels and lights. Its module on the stage frame: mode record, init and free, the
// per-frame fall test, the background task "BgExec" (the sky around the camera), the damaged
// walker's smoke task and the 85-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;

extern SetObjList Stage17Objects;
extern void* Stage17SetBlock;
extern Task* Stage17BgTask;    // the "BgExec" task, or null
// The stage's set-up record.
extern const StageFrame* const Stage17Frame;

// A player below this height misses (exactly this height does not).
inline constexpr f32 STG17_FALL_HEIGHT = -260.0f;

void Stage17Prolog();
void Stage17Init();
void Stage17Free();
// The stage sub-program: while the fall-kill watcher exists and handles no miss, each player that
// has not missed yet and lies below STG17_FALL_HEIGHT starts its miss.
void Stage17Exec(Task* task);
void Stg17BgDisplay(Task* task);
void Stg17BgFree(Task* task);
void Stage17MotionsRegister();
void Stage17MotionsRelease();
