// The key of the key puzzle ("KEY"): a glowing key on a pedestal that players lift, carry and
// throw like any liftable object. Dropped close to the keyhole of its pair it leaves the hands
// for good: it spins and glides to the keyhole's centre, sinks into it and seats itself, which
// starts the keyhole and through it the key door. A key lost far from its pedestal comes back
// when player 1 steps onto the pedestal. A companion child carries an attack sphere with it.
// Key, keyhole and key door find each other through KeyPuzzleSlots by their pair number.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : s32 { KEY_FREE = 0, KEY_GLIDING = 1, KEY_SINKING = 2, KEY_SEATED = 3, KEY_RETURNING = 4 };
enum : s32 { KEYPUZZLE_KEY = 0, KEYPUZZLE_KEYHOLE = 1, KEYPUZZLE_KEYDOOR = 2 };

// Rows key, keyhole, key door; columns pair 0 and 1.
extern Task* KeyPuzzleSlots[3][2];

struct KeyWork {
    s32 state;
    s32 nextState; // -1 none
    s32 frames;    // steps in the current state
    KZS_VECTOR vel;
    KZS_VECTOR home;
};

// The pair of an object: the integer part of |third SET parameter| mod 2.
s32 KeyPuzzlePair(const TaskData1* data1);
KeyWork* KeyWorkOf(const Task* task);

void KeyCreate(Task* task);
void KeyExec(Task* task);
void KeyDisplay(Task* task);
void KeyDestruct(Task* task);
KeyWork* KeyWorkNew(Task* task);
void KeyStateStep(Task* task);
void KeyFreeEnter(Task* task);
void KeyFreeExec(Task* task);
void KeyGlideEnter(Task* task);
void KeyGlideExec(Task* task);
void KeySinkEnter(Task* task);
void KeySinkExec(Task* task);
void KeySeatedEnter(Task* task);
void KeyReturnEnter(Task* task);
// Whether a free key lies in its keyhole's catch zone (within 23.3556 across, within 2 of the
// keyhole's y + 10).
s32 KeyAtKeyhole(Task* task);
// Whether a free key 150 or more from its pedestal is off screen or 300 or more from the camera
// (or its pedestal is).
s32 KeyIsLost(Task* task);
void KeyCompanionExec(Task* task);
// Whether a point lies on the current 640 x 480 screen in front of the camera.
s32 PointOnScreen(const KZS_VECTOR* point);
f32 DistanceXZ(const KZS_VECTOR* a, const KZS_VECTOR* b);
