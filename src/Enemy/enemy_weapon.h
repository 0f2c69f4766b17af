// Shared steps of the enemies' shots (bullets, bombs, lasers, capsules): facing the flight,
// the land probe of a small shot, the firer's release and the shape switches.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct ColliShape;

// Pitch (x) := asin(-vy / |v|) and yaw (y) := atan2(vx, vz) as angles; a zero velocity faces
// pitch 0 and yaw 0 (the quotient would have no value).
void EnemyShotFace(TaskData1* data1, const KZS_VECTOR* velocity);
// Probe of a small shot: offset 0, ceiling height and wall radius r, floor offset -r.
void EnemyShotProbe(EnemyWork* work, f32 r);
// The end of a shot's frame: a shot whose state is over retires; a live one stays in the
// collision lists and counts the frame (not during a time stop).
void EnemyShotFrameEnd(Task* task, TaskData1* data1, bool live);
// The four land-contact steps in their order.
void EnemyLandSteps(EnemyWork* work, TaskData1* data1);
// 1 when the task's parent is being released (its exec is TaskRelease).
s32 EnemyParentGone(const Task* task);
// A new child of parent with a common record, or a level-3 task named name with one; null (and
// nothing left behind) on failure.
Task* EnemyShotTask(Task* parent, TaskRoutine exec, const char* name);
// Set-up shared by the one-shape shots: the shape attached in collision kind 3 kept out of the
// players' near lists, the bounding radius, the EnemyWork with the velocity, the facing and the
// small probe (3); the shot's EnemyWork, or null (the task released or retired) on failure.
EnemyWork* EnemyShotSetup(Task* task, const ColliShape* shape, f32 radius, const KZS_VECTOR* velocity);
// One step of a straight flight: position += velocity, acceleration cleared.
void EnemyShotMove(TaskData1* data1, EnemyWork* work);
// One frame of a burst or blast: scale x grows by step up to limit (the shape's radius a with
// it, when one is given), then scale y fades by 0.05 a frame; the y angle turns by 0x100. True
// once the fade has gone below -1.
bool EnemyBurstStep(TaskData1* data1, f32 limit, f32 step, ColliShape* grow);
// Length of a vector.
f32 EnemyVecLength(const KZS_VECTOR* v);

// What a robot's gun fires.
enum EnemyGunShot : s32 { ENEMY_GUN_BULLET, ENEMY_GUN_LASER, ENEMY_GUN_CAPTURE };
// How a robot aims a shot from the muzzle: the vector (speed along x) turned toward a player.
using EnemyGunAim = void (*)(const KZS_VECTOR* muzzle, const TaskData1* data1, KZS_VECTOR* vector);
// One shot of a robot's gun from a muzzle in its own space: the muzzle carried into the world,
// the shot's speed (float148) aimed by `aim`, then a bullet (with landFlag), a laser of byte 71's
// size (0 when that is not positive) or a capture bullet.
void EnemyGunFire(Task* task, TaskData1* data1, EnemyWork* work, KZS_VECTOR muzzle, EnemyGunShot shot,
                  u8 landFlag, EnemyGunAim aim);
