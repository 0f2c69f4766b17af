// Shake columns (SCOL) and shaking road slabs (SLANE, SLANE2) of the city street.
//
// A column is an invisible sphere (centre = placed position, radius = parameter 1 + 10) that
// registers in ShakeColumnTable at slot (rotation x low byte) mod 17. While any slab bound to it
// asks for shaking (the column's trigger, its userWord), it shakes the camera, rumbles the pad of
// player 1 and plays rumble sounds. Column TaskData1: action 1 while a player is inside; index set
// to 1 once a player was inside; byte3 the shake timer (0..60); timer the shake counter.
//
// A slab is dynamic ground bound to one column. Variant v: 0, 1, 4 shake then fall; 2 tilts up
// to 15 degrees; 3 seesaws to 30; 5 only trembles with its column. SLANE takes v from rotation z
// (low four bits), SLANE2 from rotation x bits 12-15 and pitches by its whole rotation z.
// Parameter 2 is the fall distance |p2|: above 0 the slab stays down (and comes back down after
// a respawn), 0 or below it fades out and is gone for good. Slab TaskData1: action the state;
// byte3 its own tremble timer; timer the distance index; userWord the tilt/seesaw bits and the lit
// flag. The ShakeLaneWork is kept in the TaskWork64 slot, the players' carry blocks in the
// 56-byte record.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { SHAKE_COLUMN_SLOTS = 18, SHAKE_COLUMN_SLOT_MOD = 17 };
// The columns by slot (18 entries, slot 17 never used); null while no column exists.
extern Task** ShakeColumnTable;

enum ShakeLaneState : u8 {
    SLANE_WAITING = 0,
    SLANE_SHAKING = 1,
    SLANE_FALLING = 2,
    SLANE_TILTED = 3,
    SLANE_FADING = 4,
    SLANE_FALLEN = 5,
    SLANE_TILTING = 6,
    SLANE_SEESAW = 7,
};

struct ShakeLaneWork {
    KZS_OBJECT node; // the dynamic land node
    f32 upSpeed;     // negative while falling
    s32 roll;        // 16-bit angle units
    f32 fade;        // 1.0 opaque
    f32 shakeOffset; // tremble height
    f32 angSpeed;    // degrees per frame
    f32 degrees;     // tilt or seesaw angle
};
static_assert(sizeof(ShakeLaneWork) == 80);
ShakeLaneWork* ShakeLaneWorkOf(const Task* task);

// Frames of column shaking before a shaking slab falls.
inline constexpr s32 SLANE_FALL_COUNT = 120;

void Stg17ShakeColumnCreate(Task* task);
void Stg17ShakeColumnExec(Task* task);
void Stg17ShakeColumnFree(Task* task);

void Stg17ShakeLaneCreate(Task* task);  // SLANE
void Stg17ShakeLane2Create(Task* task); // SLANE2
void Stg17ShakeLaneExec(Task* task);
void Stg17ShakeLane2Exec(Task* task);
void Stg17ShakeLaneDisplay(Task* task);
void Stg17ShakeLaneDisplay3(Task* task);
void Stg17ShakeLane2Display(Task* task);  // SLANE2: also pitched by its SET rotation z
void Stg17ShakeLane2Display3(Task* task);
void Stg17ShakeLaneFree(Task* task);

// The variant 0..5 of a slab's SET rotation.
s32 ShakeLaneVariant(const KZS_ANGLE* ang, bool second);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17ShakeLaneTextureLists[];
