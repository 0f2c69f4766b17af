// The first final boss's breath puffs and its arena's spark decorations (see last1.h). A puff is a
// short-lived dust sprite blown from the snout: it flies straight out over a limited reach, then
// drifts up and slows while its eight dust frames run out. "ENESPARK" objects draw one of two
// fixed models.
#include <cmath>

#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Pemu/al_math.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// The working state of one puff, kept in the task's work64 block, so a new field must still pass
// the size check below. velocity is distance per run of the task; travelled counts up to reach,
// and that comparison ends the straight flight.
struct PuffRec {
    KZS_VECTOR velocity;
    u8 kind; // 0 light, 1 dark
    u8 frame;
    f32 travelled;
    f32 reach;
};
static_assert(sizeof(PuffRec) <= sizeof(TaskWork64));
PuffRec* Puff(const Task* t) {
    return t && t->work64 ? reinterpret_cast<PuffRec*>(t->work64) : nullptr;
}
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

Task* Puff(const KZS_VECTOR* direction, const KZS_VECTOR* origin, f32 reach, bool wide) {
    if (!direction || !origin) return nullptr;
    // The factor 10430.38 is 65536 / 2π: angles here count 65536 to a full turn.
    const s32 e = kzFloatToInt(std::atan2(direction->x, direction->z) * 10430.38f);
    const f32 r1 = Rand(), r2 = Rand(), r3 = Rand();
    const f32 s = 5.0f + 5.0f * r2;
    // Spreads the puffs evenly about the direction. With r1 going from 0 to 1, a wide puff leaves
    // within 12288 either side (67.5 degrees) and a narrow one within 6144 (33.75 degrees).
    const s32 g = wide ? e + 12288 - kzFloatToInt(r1 * 24576.0f) : e + 6144 - kzFloatToInt(r1 * 12288.0f);
    const f32 h = wide ? 20.0f - 20.0f * r3 : 20.0f - 10.0f * r3;
    const KZS_VECTOR p = {origin->x + kzSin(g) * s, origin->y + h, origin->z + kzCos(g) * s};
    KZS_VECTOR v = {p.x - origin->x, 0.0f, p.z - origin->z};
    VecScaleTo(&v, &v, wide ? 1.2f : 0.84f);
    // Set after the scaling, so the small rise takes no part in the horizontal speed.
    v.y = wide ? 0.05f : 0.01f;
    // The puff starts s units out already, so that much comes off its reach: 50 with s at 7.5
    // leaves 42.5 to fly.
    return BL1BreathCreate(&v, &p, reach - s, wide ? 1 : 0);
}
} // namespace

Task* BL1BreathCreate(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 reach, s32 kind) {
    if (!velocity || !position) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, BL1BreathExec, "BL1BreathExec");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    PuffRec* r = Puff(t);
    r->velocity = *velocity;
    r->kind = kind ? 1 : 0;
    r->frame = 0;
    r->travelled = 0.0f;
    r->reach = reach;
    d->pos = *position;
    // byte3 is the reload value for timer: six runs for each of the eight dust frames, 48 runs in
    // all.
    d->byte3 = 6;
    d->timer = 6;
    d->scale = kind ? KZS_VECTOR{14.0f, 14.0f, 0.0f} : KZS_VECTOR{11.2f, 14.0f, 0.0f};
    t->disp = BL1BreathDisplay;
    t->dest = NullRoutine;
    return t;
}

Task* BreathPuffNarrow(const KZS_VECTOR* direction, const KZS_VECTOR* origin, f32 reach) {
    return Puff(direction, origin, reach, false);
}
Task* BreathPuffWide(const KZS_VECTOR* direction, const KZS_VECTOR* origin, f32 reach) {
    return Puff(direction, origin, reach, true);
}

void BL1BreathExec(Task* t) {
    TaskData1* d = t->data1;
    PuffRec* r = Puff(t);
    // A time stop holds both the movement and the frame timer, so a puff resumes where it was.
    if (!d || !r || TimeStopMask) return;
    KZS_VECTOR& v = r->velocity;
    if (d->index == 0) {
        d->pos = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
        r->travelled += std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Reach and lifetime are separate limits. At a speed of 1.2 the 48 runs cover about 57.6
        // units, so a puff with more reach left than that ends before it drifts.
        if (r->travelled >= r->reach) d->index = 1;
    } else {
        v.x *= 0.95f;
        v.z *= 0.95f;
        v.y += 0.008f;
        d->pos = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
        // The puff gets narrower and taller as it drifts. The floor keeps the width above zero.
        d->scale.x = d->scale.x - 0.075f < 0.15f ? 0.15f : d->scale.x - 0.075f;
        d->scale.y += 0.075f;
    }
    if (--d->timer <= 0) {
        if (r->frame + 1 >= 8) {
            // Stays on the last picture, so the texture index remains in range until the task is
            // released.
            r->frame = 7;
            t->exec = TaskRelease;
        } else {
            r->frame++;
            d->timer = d->byte3;
        }
    }
}

void BL1BreathDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const PuffRec* r = Puff(t);
    if (!d || !r || !TexListHoldsTexture(&DustTexList)) return; // only with the dust pictures
    // Alpha-blended (source alpha, inverse source alpha), white for a light puff and black for a
    // dark one, stretched by its two scales.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    // Shared by all puffs, so the texture index has to be written before each draw.
    static KZS_SPRITE_FRAME frame = {32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    frame.textureIndex = (s16)r->frame;
    const KZS_SPRITE sprite = {d->pos, d->scale.x / 32.0f, d->scale.y / 32.0f, 0, &DustTexList, &frame};
    const f32 c = r->kind ? 0.0f : 1.0f;
    ConstMaterialColour = {1.0f, c, c, c};
    kzSetTextureList(&DustTexList);
    kzDrawSprite3D(0, &sprite, 0x32);
    // The colour is a shared global; cleared so that this tint does not carry over to later draws.
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
}

// ---- Spark decorations ----
void EneSparkCreate(Task* t) {
    // A nonzero result skips the setup, leaving the handlers below unset.
    if (SetObjectCullFarSet(t)) return;
    t->exec = ObjectDeleteOutOfRange;
    t->disp = EneSparkDisplay;
    t->dest = NullRoutine;
}

void EneSparkDisplay(Task* t) {
    const TaskData1* d = t->data1;
    KZS_OBJECT* const* models = LastBoss1Exports.spark;
    // The push is tested last: each earlier return leaves the matrix stack untouched, and the
    // single pop below matches it. Only the lowest bit of index picks the model, so 3 draws model
    // 1.
    if (!d || !models[d->index & 1] || !TexListSetIfLoaded(&LastBoss1EffTex) || !kzPushMatrix()) return;
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    kzSetDrawMatrices();
    kzDrawObjectCallback(models[d->index & 1], kzNodeDrawModel);
    kzPopMatrix();
}
