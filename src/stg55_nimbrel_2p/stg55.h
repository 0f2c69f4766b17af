// Stage 55, the dark race for two on the dark base's ground objects: its module on the stage
// frame, the light task "LiExec" (the drawn screen's player's headlight and a fixed green spot
// over the middle), light bombs made as children of that task on the stage's own state, and the
// background task "BgInit" with the animated poison surface.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;

namespace stg55 {
enum : s32 {
    OBJECT_COUNT = 81,
    TYPE_MINIMAL = 33,
    TYPE_SHUTTER = 70,
    TYPE_BALLOON_GEN = 80,
    POISON_STEPS = 13,
};
} // namespace stg55

extern SetObjList Stage55Objects;
extern void* Stage55SetBlock;
extern Task* Stage55LiTask;
extern Task* Stage55BgTask;
extern u32 Stage55LightBombMask;
extern Task* Stage55LightBombSlots[5];

void Stage55Prolog();
void Stage55Init();
void Stage55Free();
void Stage55Exec(Task* task);

void Stage55FlashHook(const KZS_VECTOR* position, const void* descriptor, f32 strength, f32 extra);
void Stage55LightBombExec(Task* task);
void Stage55LightBombEnd(Task* task);
void Stage55LightDisplay(Task* task);
void Stage55LiEnd(Task* task);
void Stage55BgStart(Task* task);
void Stage55PoisonDisplay(Task* task);
void Stage55BgEnd(Task* task);
void Stage55MotionsRegister();
void Stage55MotionsRelease();
// The poison model's texture field at game frame t: its two top bits kept, the texture number
// 1 + (t / 2) mod 13.
u16 Stage55PoisonTexture(u16 field, u32 t);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage55Frame;
