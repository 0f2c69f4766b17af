// WIND and WIND2: invisible updraft areas. A player inside one, not rising faster than 1.0, is
// pushed up by 0.4 for the next 9 frames (a short vibration when a push period starts). WIND is a
// column open at the bottom whose top lies 20 above the placement, WIND2 a closed box.
// SET: position; rotation y turns the area; P1, P2, P3 = half extents along its local x, y, z
// (P2 unused by WIND). Placed by stages 3 and 32.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

enum : s32 { WIND_PUSH_FRAMES = 9 };

void WindCreate(Task* task);  // "WIND"
void Wind2Create(Task* task); // "WIND2"
void WindExec(Task* task);
// Whether the point lies in the area of the record (index byte 0 column, 1 box).
bool WindInside(const TaskData1* area, const KZS_VECTOR& point);
