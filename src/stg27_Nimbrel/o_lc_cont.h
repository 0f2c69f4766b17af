// Solid scenery of the dark base: CONT, a large container (an upright shape of radius 50 and
// height 85), and KAZOBJ, a decoration of six kinds chosen by SET scale x (clamped to the table)
// through the table set-up the engine stage shares; kinds 3-5 glow (drawn without fog).
#pragma once
#include "src/gametypes.h"

struct Task;
struct RoadObjTable;

enum : s32 { STAGE27_DECO_KINDS = 6 };

extern const RoadObjTable Stage27DecoTable;

namespace stg27 {
void ContCreate(Task* task);
void ContExec(Task* task);
void ContDisp(Task* task);
void KazObjCreate(Task* task);
// Kinds 3-5: the table decoration's draw with the fog off.
void KazObjGlowDisp(Task* task);
} // namespace stg27
