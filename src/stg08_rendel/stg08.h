// Stage 8, the vault hall: the treasure-hunt heroine's two-storey vault (upper hall and lower
// hall divided at the height -210) with walls of cash boxes, laser barriers, containers and
// updrafts. Its module on the stage frame: mode record, init and free, the per-frame rules (the
// cash-box group switches, the timed voice hints, the fall below the hall), the background task
// "BgExec" (clear colour, fog choice, far cash boxes), the two-player land change, the hunt data
// and the 85-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct LandTable;
struct HuntHintEntry;

extern SetObjList Stage8Objects;
extern void* Stage8SetBlock;
// The first "BgExec" task of the stage (its common record's byte 1, bit 0: player 1 stands in a
// fog switch), or null.
extern Task* Stg08BgTask;
// The height added to a late-drawn model's position when point lights are picked for it: 150,
// 50 while stage 8 runs.
extern f32 LateLightLift;

enum : s32 {
    STG08_HALL_DIVIDE = -210,   // upper hall above, lower hall at or below
    STG08_FALL_LIMIT = -1100,   // a player below it misses
};

void Stage08Prolog();
void Stage8Init();
void Stage8Free();
void Stg08FrameRoutine(Task* task);
void Stg08BgExec(Task* task);
void Stg08BgDisplay(Task* task);
void Stg08BgDestruct(Task* task);
// The two-player land change: upper-hall entries lose their detail bit (bit 0 of detail-class
// entries, bit 31 of the others without flag 0x200); lower-hall entries get it.
void Stage8TwoPlayerLand(LandTable* land);
