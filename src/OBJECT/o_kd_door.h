// Key door ("KDDOOR") and lying key door ("DOORT"): a heavy door in a frame that opens, slowly
// and shaking, once the key platform of its number has been activated; the leaf rises (or slides
// sideways) and the door, once open, is gone for good.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    KDDOOR_CLOSED = 0,
    KDDOOR_OPENING = 1,
    KDDOOR_DONE = 2,
    KDDOOR_SLIDES = 0x100,       // rotation x bit: the leaf slides sideways
    KDDOOR_TOWARD_MINUS = 0x200, // rotation x bit: it slides toward -x
    KDDOOR_SHAPES = 5,
    SE_KDDOOR = 0x1016,
};

// The door's record (in its 64-byte slot).
struct KdDoorWork {
    f32 offset; // how far the leaf has travelled
};

void DoorTCreate(Task* task);
void KdDoorCreate(Task* task);
void KdDoorExec(Task* task);
void KdDoorDisplay(Task* task);
void KdDoorDestroy(Task* task);
KdDoorWork* KdDoorWorkOf(const Task* task);
// One dust particle at a local point of the door, taken through its matrix.
void KdDoorDust(Task* task, const KZS_VECTOR* local);
