// Services that the player rules call and that belong to other parts of the game (the player
// sub-tasks and the stage hooks), for as long as their owners have not built them. Minimal
// stand-ins: weak definitions, so the owner's own definition takes over without a change here;
// each does the least its callers need.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/figure/commoneffect/ef_barrier.h" // shields and stars
#include "src/playersub.h"                      // sub-tasks, idle voice, splashes

struct Task;
struct PlayerWork;

// Stage hooks (null: not called). The damage hook (also called RingLossHook) gets the index of a
// hurt player whose hit no shield absorbed; the stages install the ring scatter there.
extern void (*PlayerDamageHook)(s32 player);
// The heroine's special idle: both set and the hook answering non-zero.
extern u8 SpecialIdleFlag;
extern s32 (*SpecialIdleHook)();

