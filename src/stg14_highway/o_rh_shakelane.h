// The shaking lanes of the highway: "SCOL", an invisible trigger area on the road, and "SLANE", a
// drivable road segment (dynamic land) that reacts when a player reaches its trigger. By its type
// (SET z angle AND 0xF, modulo 6) a lane shakes and drops away (0, 1, 4), tilts and settles at
// 15 degrees (2), swings to 30 degrees either side and damps (3) or stays (5). Lane and trigger
// share a lane number, the low 4 bits of their SET x angles, through a table of 16 trigger slots.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/stg17_mission/mission_helpers.h"

struct Task;

// The trigger table: the first trigger that claims a lane number keeps it.
struct Stg14TriggerTable {
    s32 count;      // triggers that hold a slot
    Task* slot[16];
};
static_assert(sizeof(Stg14TriggerTable) == 68);
extern Stg14TriggerTable* Stg14LaneTriggers;

// SCOL data1: action = player near, index = player number + 1, byte3 = shake timer, timer = shake
// counter; the task's userWord is its hit word (set by its lane to start or keep a shake).
// SLANE data1: action = state, byte3 = bounce timer, timer = delay word, scale.y = the remaining
// drop (signed: positive rests at the bottom, negative fades away). userWord: RHLANE_* flags.
struct Stg14LaneWork {
    KZS_OBJECT node; // the lane's land entry
    f32 fallSpeed;
    s32 tilt;        // 16-bit angle of the land entry's tilt
    f32 fade;        // 1.0 opaque
    f32 bounce;      // y offset of the drawn lane
    f32 swingSpeed;  // degrees a frame
    f32 swingAngle;  // degrees
};
static_assert(sizeof(Stg14LaneWork) == 80);

enum : u8 {
    RHLANE_WAIT = 0,
    RHLANE_SHAKE = 1,
    RHLANE_FALL = 2,
    RHLANE_TILTED = 3,
    RHLANE_FADE = 4,
    RHLANE_DOWN = 5,
    RHLANE_TILT = 6,
    RHLANE_SWING = 7,
};
enum : u32 {
    RHLANE_BROKEN = 0x1, // broken (shake), tilt limit reached (tilt) or damping (swing)
    RHLANE_SIDE = 0x2,   // swing side -1
};

void Stg14ShakeTriggerCreate(Task* task); // "SCOL"
void Stg14ShakeTriggerExec(Task* task);
void Stg14ShakeTriggerFree(Task* task);
void Stg14ShakeLaneCreate(Task* task); // "SLANE"
void Stg14ShakeLaneExec(Task* task);
void Stg14ShakeLaneDraw(Task* task);
void Stg14ShakeLaneDrawFade(Task* task);
void Stg14ShakeLaneFree(Task* task);
Stg14LaneWork* Stg14LaneWorkOf(const Task* task);
// The lane's type: SET z angle AND 0xF, modulo 6.
s32 Stg14ShakeLaneType(const Task* task);
// Node n of a debris chain (the first child and its siblings), null past the end of the chain.
KZS_OBJECT* Stg14ShakeLaneDebrisNode(KZS_OBJECT* first, s32 n);
