// Stage 39, the two-player street arena on stage 17's background archive: the common objects and
// stage 17's objects, the battle music from the shared "BgmStart", and "BgExec", whose display
// draws the sky above the camera and, while drawing screen 0, sets screen 0's land area mask from
// that camera.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;

namespace stg39 {
enum : u16 { TYPE_COUNT = 51 };
} // namespace stg39

extern SetObjList Stage39Objects;
extern void* Stage39SetBlock;
// The stage's set-up record.
extern const StageFrame* const Stage39Frame;

void Stage39Prolog();
void Stage39Init();
void Stage39Free();
void Stage39BgDisplay(Task* task);
// Screen 0's land area mask for a camera at (x, z): 14 when z is below 100, else 28 when x is
// below 100, else 56.
s32 Stage39AreaMask(f32 x, f32 z);
