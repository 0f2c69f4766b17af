// The alarm eyes ("ObjectEyeExec"): at a robot's alarm up to four eyes appear at free places of
// a ring around player 1, face him, shoot a beam for 30 frames and spin away. The robot's alarm
// lasts until the last eye has gone.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { EYE_APPEAR = 0, EYE_BEAM = 1, EYE_VANISH = 2, EYE_PLACES = 12 };

struct EyeWork {
    s32 state;
    s32 next;
    s32 phase; // beam: 0 extend, 1 retract
    s32 frames;
    s32 place;
    f32 beam;
    s32 spinAngle;
    s32 spinSpeed;
    f32 scale[3];
    f32 scaleStep[3];
    f32 retract;
    f32 retractStep;
};
static_assert(sizeof(EyeWork) == 64);

// Place i of the ring around player 1 (offset (25 sin a, 20, 25 cos a), a = i x 5461).
KZS_VECTOR EyePlaceOffset(s32 i);
// The free places: not behind land seen from player 1 and not within 25 of the camera.
void EyePlacesBuild();
// An eye at a random free place (taken off the list); null when none is free.
Task* ObjectEyeCreate(s32 index);
void ObjectEyeExec(Task* task);
void ObjectEyeEnd(Task* task);
void ObjectEyeDisp(Task* task);
