// Play session start and end. Minimal stand-in until the session set-up is built: the loop state,
// the end code and the task lists only.
#include "src/stage_session.h"

#include "src/main_gc.h"
#include "src/stage_loop.h"
#include "src/task.h"

s32 InGameFlag = 0;

s32 StageSessionStart() {
    InGameFlag = 1;
    StageLoopState = StoryChain ? 3 : 0;
    StageEndCode = 0;
    return 1;
}

s32 StageSessionEnd() {
    TaskReleaseAll();
    InGameFlag = 0;
    return 1;
}
