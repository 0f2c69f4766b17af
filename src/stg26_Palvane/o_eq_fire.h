// The open fires of the dark building: fire pots (FIREPOT), two kinds of torch (TORCH, TORCH2),
// a fire-breathing wall mouth (MOUTH) and a great fire bowl ringed by eight flames (SNAKEPOT).
// Their flames hurt a player who touches them and are drawn in the second display pass without
// fog and additively, so that they glow in the dark. Variant |p3| mod 3; sizes s1 = p1 + 1 and
// s2 = p2 + 1. The flame counter (0 to 15) sits in the task's spare word.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_CHUNK_MODEL;

namespace stg26 {
// Each fire crackles with sound 0 of the stage bank (FireCrackle), enlists its collision and
// steps its counter (FireCounterStep); MOUTH and SNAKEPOT enlist before the crackle.
// The first-frame counter: trunc(r x 16).
u32 FireCounterStart();
// Draws a flame model without fog, additively, at the current matrix; the counter picks its
// texture frame.
void FlameDraw(KZS_CHUNK_MODEL* model, u32 counter);
// After a glow of the building: the usual chunk blend and material bits stand.
void GlowStateAfter();

void FirepotCreate(Task* task);
void FirepotExec(Task* task);
void FirepotDisplay(Task* task);
void FirepotFlameDisplay(Task* task);
void TorchCreate(Task* task);
void TorchExec(Task* task);
void TorchDisplay(Task* task);
void TorchFlameDisplay(Task* task);
void Torch2Create(Task* task);
void Torch2Exec(Task* task);
void Torch2Display(Task* task);
void Torch2FlameDisplay(Task* task);
void MouthCreate(Task* task);
void MouthExec(Task* task);
void MouthDisplay(Task* task);
void MouthFlowDisplay(Task* task);
// The bowl's creation repeats in the next frame while its land child cannot be made.
void SnakepotCreate(Task* task);
void SnakepotExec(Task* task);
void SnakepotDisplay(Task* task);
void SnakepotFlameDisplay(Task* task);
void SnakepotChildStart(Task* task);
void SnakepotChildExec(Task* task);
// The flame points of the bowl (before scaling), in order.
extern const KZS_VECTOR SnakepotFlamePoints[8];
} // namespace stg26
