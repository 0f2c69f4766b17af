// Stage 18's small objects: the warp rings "WARP" and "WARP_N" (the warp-hole sequence for player
// 1), the large pot "TSUBO" that a treasure hunter's attack breaks for good, the small pot
// "MINITSUBO" that players carry (its first lift may free an animal), and the water-splash
// animation "EffectShibukiExec" (31 frames) that the ferry turtle raises.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : u8 { TSUBO_WHOLE = 0, TSUBO_BROKEN = 1 };
enum : s32 { SHIBUKI_FRAMES = 31 };

namespace stg18 {
void WarpCreate(Task* task);
void WarpDisplay(Task* task);
void TsuboCreate(Task* task);
void TsuboExec(Task* task);
void TsuboDisplay(Task* task);
void MiniTsuboCreate(Task* task);
void MiniTsuboDisplay(Task* task);
Task* EffectShibukiCreate(const KZS_VECTOR* point, f32 size);
void EffectShibukiExec(Task* task);
void EffectShibukiDisplay(Task* task);
} // namespace stg18
