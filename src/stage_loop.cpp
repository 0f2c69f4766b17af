// Stage frame loop. Minimal stand-in until the stage loop is built: the first frame starts the
// stage module and runs its init and its exec task, later frames run the task levels until the
// game sets an end code, which leaves to the title.
#include "src/stage_loop.h"

#include "src/gamelog.h"
#include "src/module_table.h"
#include "src/task.h"

s16 StageLoopState = 0;
s16 StageEndCode = 0;
s16 StageNumber = 0;
s16 NextStageNumber = 0;
u8 GardenVisitPending = 0;
u8 SysMessageNumber = 0;
GardenHook GardenHooks[GARDEN_HOOK_COUNT] = {};
u8 BattleKind = 0;
u8 CardErrorFlag = 0;
u8 MiniEventActive = 0;
u8 TwoPlayerMode = 0;
u8 Player1Char = 0;
u8 Mission = 0;

namespace {
enum : s16 { kLoad = 0, kPlay = 16, kLeft = 50 };
} // namespace

s32 StageFrameLoop() {
    if (StageLoopState != kPlay && StageLoopState != kLeft) {
        if (!StageModuleStart()) {
            GameLogWarn("stage: stage %d cannot start; back to the title", static_cast<int>(StageNumber));
            StageLoopState = kLeft;
            return -2;
        }
        if (CurrentMode && CurrentMode->init) CurrentMode->init();
        if (CurrentMode && CurrentMode->kind == 0)
            TaskSpawn(0, 2, ModeExecTask(CurrentMode), "pfo->exec.subprgmanager");
        StageLoopState = kPlay;
        return 0;
    }
    if (StageLoopState == kLeft) return -1;
    TaskRunLevels();
    if (StageEndCode == 0) return 0;
    ModuleEnd();
    StageLoopState = kLeft;
    return -1;
}
