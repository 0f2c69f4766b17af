// The kindergarten's rooms: one runs at a time as a child task of the kindergarten master. The
// hall leads to a corridor of six doors and an information board; each door opens a service
// room (shop, classroom, health centre, principal's office, naming room), which ends by asking
// for the corridor again in front of its door. Also the room cameras, the doors and the animated
// staff figures several rooms use.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    KINDER_HALL = 0,
    KINDER_CORRIDOR = 1,
    KINDER_SHOP = 2,
    KINDER_CLASSROOM = 3,
    KINDER_HEALTH = 4,
    KINDER_PRINCIPAL = 6,
    KINDER_NAMING = 8,
    KINDER_ROOM_COUNT = 9,
    KINDER_DOORS = 6,
    KINDER_SPOT_BOARD = 6,
};

extern s32 KinderRoom;      // the room being shown (-1 none)
extern s32 KinderRoomValue; // the value its request carried
extern Task* KinderRoomTask; // the current room's exec task, or null
// The creature carried into the kindergarten (the rooms' brought creature), or null.
extern Task* KinderHeldPemu;

struct KinderDoor {
    s32 room, value, model;
    f32 x, y, z;
    s32 yaw;
};
static_assert(sizeof(KinderDoor) == 28);
extern const KinderDoor KinderDoors[KINDER_DOORS];

struct KinderRoomEntry {
    f32 x, z;
    s32 yaw;
};
extern const KinderRoomEntry KinderRoomEntries[7];

struct KinderDoorLabel {
    u32 message;
    u32 colour; // RGBA
};
extern const KinderDoorLabel KinderDoorLabels[7];

// Ends the current room (with all the master's other children) and starts the requested one;
// a room number without a room logs and starts the corridor at entry 0.
void KinderRoomSwitch();
// The kindergarten's object texture list ("AL_STG_KINDER_OBJ_TEX"), loaded when it starts.
struct KZS_TEXTURE_LIST;
KZS_TEXTURE_LIST* KinderObjTexList();
// 1 when the number names a room.
s32 KinderRoomValid(s32 room);

// A door's common record: position and yaw, model in index, state in action (0 closed,
// 1 opening, 2 open, 3 closing) and the opening frame in scale.x.
Task* KinderDoorCreate(Task* parent, s32 model, f32 x, f32 y, f32 z, s32 yaw);
void KinderDoorExec(Task* task);

// The spot (door 0..5, board 6) player 1 selects at (x, z) facing yaw; -1 none.
s32 KinderSpotSelect(f32 x, f32 z, s32 yaw);

// The corridor's private record (its task's motion slot points at it).
struct KinderCorridorWork {
    s32 state; // 1 walking, 2 door opening, 3 information board
    s32 spot;  // selected spot, -1 none
    s32 shown; // spot whose label is laid out, -1 none
    s32 countdown;
    s32 plate; // plate animation counter
    s32 boardStep;
    Task* doors[KINDER_DOORS];
    u8* messages;
    struct AlMsgWindow* windows[2];
    struct AlGlyphList* label;
};

// ---- Cameras ----
struct KinderCameraSetup {
    f32 x, y, z;
    s32 angX, angY;
    s32 changed;
};
extern KinderCameraSetup KinderCamera;
// Pushes the camera routine at the level above the top with the set-up; the level, or -1.
s32 KinderCameraPush(f32 x, f32 y, f32 z, s32 hall);
void KinderCameraRelease(s32* level);
// The hall camera's depth step: a tenth of the way toward the player's z plus 40 (40 at z <= 0).
f32 KinderHallCameraZ(f32 cameraZ, f32 playerZ);

// ---- Staff figures ----
enum : s32 {
    KINDER_FIGURE_BUYER = 0,
    KINDER_FIGURE_KEEPER = 1,
    KINDER_FIGURE_PRINCIPAL = 2,
    KINDER_FIGURE_DOCTOR = 3,
};
struct KinderFigureWork {
    s32 kind;
    s32 motion; // 0..2, 3 the scripted sequence
    f32 frame;
    s32 step;
    s32 counter;
};
// The motion a draw r picks for a figure (3: its scripted sequence).
s32 KinderFigureChoose(s32 kind, f32 r);
// One frame of a figure's motion; returns 1 when a new motion was drawn.
s32 KinderFigureStep(KinderFigureWork* w);
// Where and by which motion a figure is drawn: the keeper's third motion moves it on by
// (0.2, 0, 0.5) and turns it by 0xEE38; a scripted sequence plays the second motion.
s32 KinderFigurePose(const KinderFigureWork* w, const TaskData1* at, TaskData1* out);
void KinderDoorDisplay(Task* task);
Task* KinderStaffFigureCreate(Task* room, s32 kind, f32 x, f32 y, f32 z, s32 yaw);
struct KinderSwayWork {
    s32 angle;
    s32 phase; // 0 rising, 1 falling, 2 resting
    s32 rest;
};
void KinderSwayStep(KinderSwayWork* w);
Task* KinderSwayFigureCreate(Task* room);

// Service room execs.
void KinderHallExec(Task* task);
void KinderCorridorExec(Task* task);
void KinderShopExec(Task* task);
void KinderClassExec(Task* task);
void KinderHealthExec(Task* task);
void KinderPrincipalExec(Task* task);
void KinderNamingExec(Task* task);

// A service room's start: its fixed camera and player 1 suspended; the end releases the camera.
void KinderServiceBegin(f32 x, f32 y, f32 z);
void KinderServiceEnd();
