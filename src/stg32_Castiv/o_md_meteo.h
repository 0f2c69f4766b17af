// Stage 32's spinning meteor ("METEO"): bursts into 30 pieces as soon as any player body touches
// it. Its two models (by the kind, scale x bit 0), their texture list and the three piece models
// come from the data module.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

namespace stg32 {
enum : s32 { METEO_PIECES = 30 };
void MeteoCreate(Task* task);
void MeteoBreakExec(Task* task);
void Meteo32Display(Task* task);
// The model tree of a kind (0 or 1), null when the data module lacks it.
KZS_OBJECT* MeteoModel(s32 kind);
// The collision radius of a kind: 0.7 x its model's bounding radius (0 without the model).
f32 MeteoColliRadius(s32 kind);

// One piece of a meteor burst: the offset (0, offset, 0) and the velocity (0, speed, 0) both
// turned by random Z and X angles within two turns (the piece starts spun by them), the piece at
// centre + the turned offset, raised by raise; floor -100000. Shared by the meteors of stage 32.
void MeteorPieceAdd(const KZS_VECTOR* centre, f32 offset, f32 speed, f32 raise, void* model, KZS_TEXTURE_LIST* list,
                    u32 flags);
} // namespace stg32
