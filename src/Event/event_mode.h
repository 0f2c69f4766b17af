// Event mode (module "EVENT"): the real-time cut-scene player.
#pragma once
#include "src/gametypes.h"

// The cut-scene player's state record.
struct EventState {
    s32 eventNumber; // event being played, -1 none
    s32 frame;       // frame of the running event
    s32 status;
    s32 spare[5];
};
static_assert(sizeof(EventState) == 32);

extern EventState EventStateRecord;
// Set to 1 by the device warning screen after a warning during a cut-scene. Minimal stand-in:
// nothing reads it yet.
extern s32 EventWarnSeen;
