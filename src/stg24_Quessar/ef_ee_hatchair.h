// The air stream drawn flowing into an open hatch ("HatchAirExec"): 35 particles that spiral in
// and shrink toward the opening, each restarting near the outer end when it arrives.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { HATCH_AIR_PARTICLES = 35 };

struct HatchAirRecord {
    KZS_VECTOR* points; // 35 particle positions in the stream's frame
    u16* countdown;     // 35 frames until each particle restarts
    s32 count;
};
static_assert(sizeof(HatchAirRecord) == 12);

// The stream as a child of parent (or a level-3 task "HatchAirExec" culled like a SET object
// when parent is null), with angles, position, length a and sprite size factor. Null on failure.
Task* HatchAirCreate(const KZS_ANGLE* angles, const KZS_VECTOR* position, f32 length, f32 size, Task* parent);
void HatchAirExec(Task* task);
void HatchAirDraw(Task* task);
void HatchAirFree(Task* task);
// A particle restarted: mode bit 1 anywhere along the length (else in its outer fifth), mode bit 0
// placed at the inner end; countdown := the frames it needs to shrink to the inner end.
void HatchAirParticleReset(KZS_VECTOR* particle, u16* countdown, f32 length, s32 mode);
HatchAirRecord* HatchAirRecordOf(const Task* task);
