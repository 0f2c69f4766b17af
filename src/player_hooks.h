// The stage hooks that the player rules call (installed by stage inits, cleared by stage frees,
// see stage_frame.h), with the player sub-task and shield headers the rules use with them.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/figure/commoneffect/ef_barrier.h" // shields and stars
#include "src/playersub.h"                      // sub-tasks, idle voice, splashes

struct Task;
struct PlayerWork;

// Stage hooks (null: not called). The damage hook (also called RingLossHook) gets the index of a
// hurt player whose hit no shield absorbed; the stages install the ring scatter there.
extern void (*PlayerDamageHook)(s32 player);
// The heroine's special idle: both set and the hook answering non-zero. No stage sets the flag.
extern u8 SpecialIdleFlag;
extern s32 (*SpecialIdleHook)();
