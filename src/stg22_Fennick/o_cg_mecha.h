// The small objects that dress stage 22's machine world: pistons (MECHA), ratchet pistons (DITCH,
// also placed by stage 24), capsule lifts (CAPSULE), the animated arrow sign (ARROW), flickering
// lamps (LIGHT_A), running-light panels (LIGHT_BCDE), the table decoration (KAZ3) and the
// liftable object (PIC). Most only animate by the frame counter.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// MECHA's record (its 64-byte slot): the six pistons' speeds and offsets (0 to 20).
struct MechaWork {
    f32 speed[6];
    f32 offset[6];
};
static_assert(sizeof(MechaWork) == 48);

namespace stg22 {
void MechaCreate(Task* task);
void MechaExec(Task* task);
void MechaDraw(Task* task);
void MechaFree(Task* task);
void DitchCreate(Task* task);
void DitchExec(Task* task);
void DitchDraw(Task* task);
void CapsuleCreate(Task* task);
void CapsuleDraw(Task* task);
void ArrowCreate(Task* task);
void ArrowDraw(Task* task);
void LightACreate(Task* task);
void LightAExec(Task* task);
void LightADraw(Task* task);
void LightBcdeCreate(Task* task);
void LightBcdeExec(Task* task);
void LightBcdeDraw(Task* task);
void Kaz3Create(Task* task);
void Kaz3Draw(Task* task);
void PicCreate(Task* task);
} // namespace stg22

// The destructor of table decorations (stage 22's KAZ3, stage 24's KAZOBJ): the sub-record slots
// emptied, the state byte kept in the SET status's user byte across respawns.
void DecoTableFree(Task* task);

// One step of a DITCH offset (9.4 a step; rising past 0.1 it turns to -9.4 going down, falling
// below -50 to -37.6 going up); *up is the direction bit.
f32 DitchStep(f32 v, bool* up);
// The heights of CAPSULE's two capsules at a frame for the SET period (at most 1 when <= 0).
void CapsuleHeights(s32 frame, f32 period, f32* first, f32* second);
// The LIGHT_BCDE kind of a SET parameter: trunc, 0..3.
s32 LightBcdeKind(f32 param);
// The brightness of lamp k of a chain of c lamps at a frame (0 to 1).
f32 LampChainBrightness(s32 frame, s32 c, s32 k);
