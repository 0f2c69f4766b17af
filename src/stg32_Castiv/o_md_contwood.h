// Stage 32's floating boxes: "IRON3" (an iron box only a player with his character's power
// upgrade breaks; in two-player play a wooden box), "MDCONTWOOD" (a wooden box any breaking
// attack breaks) and "SOLID3" (never breaks). They spin by their SET scale x; near a player they
// carry a glow child that lights their surroundings. A broken box bursts into panels, scores 20
// and retires for good.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

namespace stg32 {
enum : u8 { BOX_WHOLE = 0, BOX_BREAKING = 1, BOX_BROKEN = 2 };
enum : s32 { BOX_BREAK_FRAMES = 3, BOX_SCORE = 20 };

// Whether a hit breaks a box: a task of kind 6 always; else a player's collision task by his
// base character, action and motion (see the cases in the source).
s32 BreakAttackTest(Task* obj, Task* hitter);
// Whether the player behind the hit has his base character's power upgrade.
s32 BreakUpgradeTest(const Task* hitter);

void IronCreate(Task* task);
void IronExec(Task* task);
void IronDisplay(Task* task);
void ContWoodCreate(Task* task);
void ContWoodExec(Task* task);
void ContWoodDisplay(Task* task);
void SolidCreate(Task* task);
void SolidExec(Task* task);
void SolidDisplay(Task* task);
// The glow child: a render texture and a point light round its parent.
void ContainerGlowStart(Task* task);
void ContainerGlowDisplay(Task* task);
void ContainerGlowDestroy(Task* task);
} // namespace stg32
