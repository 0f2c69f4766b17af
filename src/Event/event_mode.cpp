// Event mode (module "EVENT"). Minimal stand-in until the cut-scene player is built: the mode
// ends on its first frame, as a skipped cut-scene does.
#include "src/Event/event_mode.h"

#include "src/module_table.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/task.h"

EventState EventStateRecord;
s32 EventWarnSeen = 0;
f32 PoseFrame = 0.0f;
EventSettingsRec EventSettings = {-1, {-1, -1, -1}};
s32 MiniEventLoaded = -1;
s32 MiniEventLoadCalls = 0;

namespace {
void EventModeInit() {}
void EventModeFree() {}
s32 EventModeExec() {
    return 1;
}
ModeRecord EventMode = {{'E', 'V', 'E', 'N', 'T', ' ', ' ', ' '},
                        2,
                        EventModeInit,
                        EventModeFree,
                        MODE_EXEC_FRAME(EventModeExec)};
} // namespace

bool PlayerPoseMotion(const TaskData1* d, const PlayerWork* pw, const KZS_MOTION** motion) {
    if (!d || !pw || d->action != PLACT_SPECIAL_POSE || !pw->parts) return false;
    const PlayerEventParts* parts = static_cast<const PlayerEventParts*>(pw->parts);
    if (motion) *motion = static_cast<const KZS_MOTION*>(parts->group[0].motion);
    return true;
}

void EventModuleProlog() {
    CurrentMode = &EventMode;
}

void MiniEventLoad(s32 event) {
    MiniEventLoaded = event;
    MiniEventLoadCalls++;
}

void miniEventExec(Task* task) {
    MiniEventActive = 0;
    TaskRetire(task);
}
