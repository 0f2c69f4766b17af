// The unmanned gun (MUJINGUN): a floating turret that bobs in place, turns toward player 1 while
// player 1 is inside its detection circle and fires homing shots at random (stage 24 the power
// core's, the Wendrel stages their own). Its sphere is solid and takes no damage. SET
// parameters: 1 firing strength in percent (at most 100; the chance per frame is 0.3 x it
// percent), 2 shot speed minus 0.5, 3 the circle packed in one number (whole part the radius,
// fraction f the centre at -1000 f along the local x axis).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

void MujinGunCreate(Task* task);
void MujinGunExec(Task* task);
// The displays: stage 24's (its mesh model, drawn late) and stage 36's (its model with its UV
// animation at 5 x the frame counter, drawn at once); the creation picks by the stage.
void MujinGunDraw(Task* task);
void MujinGunDisplay(Task* task);
// The detection circle of a gun: its centre and radius (from SET parameter 3 and the placement).
void MujinGunCircle(const Task* gun, KZS_VECTOR* centre, s32* radius);
// The bob offset (kept in the task word).
f32 MujinGunBob(const Task* gun);
