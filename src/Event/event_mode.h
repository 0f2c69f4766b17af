// Event mode (module "EVENT"): plays the cut-scenes of one story step, one after the other
// (load, start, opening text, play, end, replay, save wait), and reports back to the game-mode
// machine with 1 when the step is done or -2 after a soft reset.
#pragma once
#include "src/Kzutil/kzscreen.h"
#include "src/gametypes.h"

struct Task;
struct ModelDeform;

enum : s32 {
    EVENT_QUEUE_LENGTH = 4,
    EVENT_NUMBER_COUNT = 610, // numbers 0-609 are counted
    EVENT_SEEN_MAX = 200,
    EVENT_TASK_MAX = 16,
    EVENT_MOVIE_FIRST = 400, // numbers from here on are movies
};

// States of the module's machine.
enum : s32 {
    EVMODE_LOAD = 0,
    EVMODE_START = 1,
    EVMODE_OPENING = 2,
    EVMODE_PLAY = 3,
    EVMODE_END = 4,
    EVMODE_REPLAY = 5,
    EVMODE_SAVE_WAIT = 7,
};

extern s32 EventModeState;
extern s32 EventQueue[EVENT_QUEUE_LENGTH]; // a negative entry ends the list early
extern s32 EventQueueIndex;                // next entry to load
extern s32 EventCurrent;                   // number of the last load (event, movie or -2)
extern s32 EventRestartRequest;            // set by the device warning: replay the event from its start
extern s32 EventResetDone;                 // a soft reset was asked for during the event
extern s32 EventStepCounter;               // logic steps of the play state (50 Hz compensation)
extern f64 EventSaveStamp;                 // ms when the save wait began
extern s32 EventLoop;                      // 1: the scene time wraps (outside story mode)
extern Task* EventTaskTable[EVENT_TASK_MAX];
extern s32 EventTaskCount;
extern ModelDeform* EventDeformCopies[2]; // of the scene's deformable tree, when it has one
extern s32 EventEndDone;                   // the current event's end processing has run
extern KZS_CAMERA EventCamera;             // the camera the scenes pose
extern KZS_VECTOR EventCameraPos;          // published camera position
extern KZS_VECTOR EventCameraTarget;       // and the point 500 units along its view
// The core's skip flag: while set, events 28, 208, 210 and 211 may be skipped too (read only).
extern u8 EventSkipAllowed;
// While clear, a story step that starts with the closing event 360 or 361 plays movie 401.
extern u8 EventClosingLive;

struct KZS_TEXTURE_LIST;
// The "forMovie" texture list the mode loads.
KZS_TEXTURE_LIST* EventForMovieTextures();

// The viewing counters of event numbers 0-609 are the progress's emblem flags (Emblems).

// The motion frame at which a player held in a cut-scene pose (action 54) is drawn: the
// current frame of the playing mini event (minievent.h).
extern f32 PoseFrame;
struct TaskData1;
struct PlayerWork;
struct KZS_MOTION;
// True for a player held in a cut-scene pose (action 54 with the event's parts record); *motion
// (when asked) is then the record's first part group's motion, which poses the body at PoseFrame.
bool PlayerPoseMotion(const TaskData1* d, const PlayerWork* pw, const KZS_MOTION** motion);
