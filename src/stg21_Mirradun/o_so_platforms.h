// Stage 21's walkable platforms: "ASHIBA", a footing that swings along its heading and bobs on a
// post, and "KAITEN", a turntable that spins at a fixed rate and carries player 1 round with it.
// Both are dynamic land pieces that hand their movement of the frame to the players' carry
// records (56-byte record).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

void Stg21AshibaCreate(Task* task);
void Stg21AshibaExec(Task* task);
void Stg21AshibaDraw(Task* task);
// Where an ASHIBA of these SET values stands at frame n (the creation's bob is w, the exec's
// w - 1).
KZS_VECTOR Stg21AshibaPlace(const KZS_VECTOR& rest, const s32 ang[3], const KZS_VECTOR& scale, u32 n, bool exec);

void Stg21KaitenCreate(Task* task);
void Stg21KaitenExec(Task* task);
void Stg21KaitenDraw(Task* task);
void Stg21KaitenLayerInit(Task* task);
void Stg21KaitenLayerExec(Task* task);
// The turntable's angle and land piece.
KZS_ANGLE Stg21KaitenAngle(const Task* task);
KZS_OBJECT* Stg21KaitenLand(const Task* task);
