// Player local frame: turns of vectors between the world and a player's own frame (x forward,
// y up, z sideways) and the return of the world velocity into the local speed after the
// collision step.
#pragma once
#include "src/Kzutil/kztypes.h"

struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// v := Ry(angle y) Rx(-angle x) Rz(-angle z) v.
void VecWorldToLocal(KZS_VECTOR* v, const TaskData1* data1);
// The inverse: v := Rz(angle z) Rx(angle x) Ry(-angle y) v.
void VecLocalToWorld(KZS_VECTOR* v, const TaskData1* data1);
// The same with the frame of an up vector and a heading instead of the x and z angles.
void VecWorldToLocalUp(const KZS_VECTOR* up, KZS_ANGLE heading, KZS_VECTOR* v);
void VecLocalToWorldUp(const KZS_VECTOR* up, KZS_ANGLE heading, KZS_VECTOR* v);
// Turns by explicit angles (x, y, z): the same as the data1 forms.
void VecWorldToLocalAngles(KZS_VECTOR* v, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az);
void VecLocalToWorldAngles(KZS_VECTOR* v, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az);
// After the collision step: the world velocity back into spd, angles cut to 16 bits, slope.
void PlayerSpeedToLocal(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
