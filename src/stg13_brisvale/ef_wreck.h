// Flying wreck pieces "ObjectCrashObjExec": a piece thrown off a car rammed by the truck. It falls,
// spins, bounces off the road and the nearest walls, settles, fades toward red after its lifetime
// and goes when no screen has drawn it for 20 frames. Only the cars make them.
//
// Task (level 3): TaskData1 angles, position, timer = fade frame (0 while not fading); TaskWork64
// slot: the WreckWork; userWord: the lifetime counter.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/land.h"

struct Task;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

constexpr f32 WRECK_HALF_HEIGHT = 10.0f; // half height of every thrown piece

struct WreckWork {
    KZS_VECTOR velocity;
    KZS_VECTOR pivot;   // on the ground under the piece once known, else the spawn point - 10000 y
    KZS_ANGLE tilt[3];  // pitch and heading of the ground under it, 0
    KZS_ANGLE spin[3];  // per frame
    s32 age;
    LandAxesQuery probe; // the probe point and the six nearest sides
    s32 hidden;          // frames in a row not drawn
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* model;
    s32 noPlainDraw;
    KZS_VECTOR halfSize;
};
WreckWork* WreckWorkOf(const Task* task);

// The piece task, or null (nothing left behind).
Task* WreckSpawn(KZS_TEXTURE_LIST* texList, KZS_OBJECT* model, const KZS_VECTOR* halfSize, const KZS_VECTOR* position,
                 const KZS_ANGLE* angles, const KZS_VECTOR* velocity, s32 lifetime);
void WreckGround(Task* task);
void WreckExec(Task* task);
void WreckDisplay(Task* task);
void WreckDestroy(Task* task);
