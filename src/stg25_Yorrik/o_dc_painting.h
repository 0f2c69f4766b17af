// PAINTING: a wall painting (|p3| mod 3) turned by its y and x angles, p1 + 1 times as wide and
// high. SCORPION: a scorpion carving (|p3| mod 6) set at its three SET angles (Z, X, Y), laid
// flat by a further quarter turn about X when the integer part of p2 is odd, p1 + 1 times as
// wide and high. Both are lit by the point lights where they hang; neither is solid.
#pragma once
#include "src/Kzutil/kzmath.h"

struct Task;
struct TaskData1;

// stage 26 has a PAINTING of its own
namespace stg25 {
void PaintingCreate(Task* task);
void PaintingDisplay(Task* task);
void ScorpionCreate(Task* task);
void ScorpionDisplay(Task* task);
// The carving's place: translation and turns (Z, X, Y, then -0x4000 about X for an odd p2) into
// m, and the angles the lights are picked with (the SET turns read back) into lights.
void ScorpionPlace(const TaskData1* d, KZS_MATRIX* m, KZS_ANGLE lights[3]);
} // namespace stg25
