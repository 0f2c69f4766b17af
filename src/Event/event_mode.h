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
// The motion frame at which a player held in a cut-scene pose (action 54) is drawn. Minimal
// stand-in: the cut-scene player that moves it is not built yet, so it stays at 0.
extern f32 PoseFrame;
struct TaskData1;
struct PlayerWork;
struct KZS_MOTION;
// True for a player held in a cut-scene pose (action 54 with the event's parts record); *motion
// (when asked) is then the record's first part group's motion, which poses the body at PoseFrame.
bool PlayerPoseMotion(const TaskData1* d, const PlayerWork* pw, const KZS_MOTION** motion);

// The cut-scene to play next: event number and three parameters (-1 none), set by the story
// sequence before the game-mode machine starts the "EVENT" module.
struct EventSettingsRec {
    s32 event;
    s32 param[3];
};
extern EventSettingsRec EventSettings;

// In-stage mini events. Minimal stand-in until the event player is built: loading records the
// event number and counts the calls; the "miniEventExec" task ends the event at its first step
// (MiniEventActive := 0).
extern s32 MiniEventLoaded;    // number of the last event loaded, -1 none
extern s32 MiniEventLoadCalls; // loads since start-up
void MiniEventLoad(s32 event);
struct Task;
void miniEventExec(Task* task);
