// Stage 5, the pumpkin hill: a treasure-hunt stage of the treasure hunters at night, with graves,
// a ghost train and its turntable, fire-spitting statues and pumpkin walls. Its module on the
// stage frame: mode record, init and free, the per-frame routine that keeps the updraft manager
// ("ObjSetManExec", which blows players falling below the hill back up), the background task
// "BgExec" (sky and two turning cloud layers), the hunt tables it hands to the hunt rules and the
// 88-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct HuntHintEntry;
struct PathData;

extern SetObjList Stage05Objects;
// The SET data block of the running stage, or null.
extern void* Stage05SetBlock;
// The updraft manager while it exists, or null.
extern Task* Stage05Updraft;
// The background task while the stage runs, or null.
extern Task* Stage05BgTask;
// The stage's five routes of travelling pieces (its hiding places are the shared HuntHintTable).
extern PathData* Stage05HuntRoutes[5];
// The stage's set-up record.
extern const StageFrame* const Stage05Frame;

enum : s32 {
    STAGE05_UPDRAFT_FRAMES = 120,  // a lift ends at the latest when its state was 120..126
    STAGE05_UPDRAFT_TRIGGER = 18,  // height + 1500 below this starts a lift (below -1482)
};

void Stage05Prolog();
void Stage05Init();
void Stage05Free();
// Per-frame routine: makes the updraft manager when none exists and runs it once at once.
void Stage05Exec(Task* task);
// The updraft manager's exec and destructor.
void ObjSetManExec(Task* task);
void ObjSetManDestroy(Task* task);
// The per-player lift state kept in the manager's timer field (players 0 and 1): 0 armed,
// 1..127 lifting, -1 spent.
s8 Stage05UpdraftState(const Task* task, s32 player);
// The background task's display pass.
void Stage05BgDisplay(Task* task);
