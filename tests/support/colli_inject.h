// Collision fixtures for tests: shapes made in one line, objects with a collision record, and
// hit entries written straight into a record as the collision pass would leave them.
#pragma once
#include "src/c_colli.h"
#include "src/task.h"

// A shape of the given form and sizes, centred at c (object space unless attr says otherwise).
ColliShape ColliTestShape(u8 form, f32 a, f32 b = 0.0f, f32 c = 0.0f, KZS_VECTOR centre = {0, 0, 0},
                          u32 attr = 0, u8 pushMask = 0, u8 state = 0);

// A level-3 task with TaskData1 at pos and an owned copy of the shapes; null when attaching fails.
Task* ColliTestObject(s32 kind, const ColliShape* shapes, s32 count, KZS_VECTOR pos = {0, 0, 0});

// Puts one hit entry {ownShape, otherShape, flags, other} into the task's first free entry, sets
// the touched flag and recordFlags on the record, as a pass would. 0 when there is no free entry.
s32 ColliInjectHit(Task* task, s32 ownShape, Task* other, s32 otherShape, u16 entryFlags = 0,
                   u16 recordFlags = 0);

// A target as the players' near lists see it: a level-3 task of collision kind 2 or 3 with one
// sphere of radius r, marked for the near lists and enlisted by its own exec every frame, with a
// 56-byte record when asked. Null when it cannot be made.
Task* ColliTestTarget(s32 kind, KZS_VECTOR pos, f32 r, bool work56 = false);
