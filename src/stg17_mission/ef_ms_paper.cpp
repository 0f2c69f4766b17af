// Flying paper sheets (see ef_ms_paper.h).
#include "src/stg17_mission/ef_ms_paper.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/task.h"
#include "src/texture.h"

// Throws paper sheets and carries them until they fade. PaperSheetSpawn starts the manager task
// when none is live and links a new record into the global list. The manager's exec moves the
// sheets, frees those that Move reports as faded and retires once the list is empty, while its
// display draws from the same list. The list owns the records, so a pointer returned by the spawn
// is good only until that sheet fades or the manager is freed.
Task* PaperManagerTask = nullptr;
PaperSheet* PaperSheetList = nullptr;

namespace {
constexpr f32 kDeg = 182.04445f;

f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

KZS_VECTOR Centre(const KZS_CHUNK_MODEL* m) {
    return m ? KZS_VECTOR{m->center[0], m->center[1], m->center[2]} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

f32 Radius(const KZS_CHUNK_MODEL* m) {
    return m ? m->radius : 0.0f;
}

f32 EffectSize(const PaperSheet* s) {
    return Radius(s->model) * ((s->flags & PAPER_SMALL) ? 0.9f : 0.3f);
}

// Spawn and display both place a sheet through this one rotation order; if they differed, a sheet
// would jump from its spawn pose on its first draw.
void Transform(KZS_MATRIX* m, const KZS_VECTOR& p, const KZS_ANGLE* a) {
    kzTranslate(m, p.x, p.y, p.z);
    if (a[2]) kzRotateZ(m, a[2]);
    if (a[1]) kzRotateY(m, a[1]);
    if (a[0]) kzRotateX(m, a[0]);
}

// One frame of a sheet; false once it has faded out.
bool Move(PaperSheet* s) {
    s->pos.x += s->vel.x;
    s->pos.y += s->vel.y;
    s->pos.z += s->vel.z;
    if (s->pos.y <= s->floor) {
        s->vel.x *= 0.99f;
        s->vel.z *= 0.99f;
        if (s->flags & PAPER_NOBOUNCE) {
            // Below the floor there is no gravity and no clamp, so such a sheet sinks on at a
            // slowly shrinking speed.
            s->vel.y *= 0.99f;
        } else {
            s->pos.y = s->floor;
            if (std::fabs(s->vel.y) < 0.1f) {
                s->vel.y = 0.0f;
                s->vel.x *= 0.6f;
                s->vel.z *= 0.6f;
                s->spin[0] = s->spin[1] = s->spin[2] = 0.0f;
                // A settled sheet comes back here each frame, as its height stays at the floor and
                // its fall at 0. It therefore fades in about 15 frames while the timer still runs,
                // and twice as fast once the timer is out.
                s->alpha = s->alpha < 1.0f / 15.0f ? 0.0f : s->alpha - 1.0f / 15.0f;
            } else {
                // A fall of 0.5 per frame comes back as a rise of 0.3.
                s->vel.y *= -0.6f;
                for (f32& sp : s->spin)
                    sp *= 0.6f;
            }
        }
        if (s->flags & PAPER_SPARKS) {
            const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
            SparkSpawnB(&s->pos, &still, EffectSize(s), Radius(s->model) + 1.0f);
            s->flags &= (u16)~PAPER_SPARKS;
        }
        // Zero alpha makes the return below false, so the sheet is freed in this same frame.
        if (s->flags & PAPER_VANISH) s->alpha = 0.0f;
    } else {
        if ((s->flags & PAPER_DUST) && R() < 0.1f) {
            const KZS_VECTOR v = {s->vel.x * 0.7f, s->vel.y * 0.7f, s->vel.z * 0.7f};
            DustSpawnE(&v, &s->pos, EffectSize(s), 0.0f);
        }
        if ((s->flags & PAPER_FLUTTER) && R() < 0.05f) {
            s->vel.x += (R() - 0.5f) * 0.2f;
            s->vel.z += (R() - 0.5f) * 0.2f;
        }
        s->vel.x *= 0.99f;
        s->vel.z *= 0.99f;
        // Drag and gravity balance at a fall of 2 per frame, where 1 % of the speed equals 0.02.
        s->vel.y = s->vel.y * 0.99f - 0.02f;
    }
    for (s32 k = 0; k < 3; k++) {
        s->ang[k] += (KZS_ANGLE)(s32)(s->spin[k] * kDeg);
        s->spin[k] *= 0.99f;
    }
    if (s->timer > 0)
        s->timer--;
    else
        s->alpha -= 1.0f / 15.0f;
    // Fifteen steps of 1/15 leave a rounding rest: what is left below that counts as faded.
    return s->alpha > 1e-5f;
}
} // namespace

PaperSheet* PaperSheetSpawn(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 floor, const KZS_VECTOR* velocity,
                            const s32* spin, KZS_TEXTURE_LIST* texList, KZS_CHUNK_MODEL* model) {
    if (!position || !angles || !velocity) return nullptr;
    if (!TaskManagerLive(&PaperManagerTask)) {
        Task* t = TaskSpawn(TASK_DATA1, 3, EfMsPaper3DExec, "EfMsPaper3DExec");
        if (!t) return nullptr;
        t->disp = EfMsPaper3DDisplay;
        t->dest = EfMsPaper3DFree;
        PaperManagerTask = t;
    }
    auto* s = static_cast<PaperSheet*>(MEM_CALLOC(1, sizeof(PaperSheet)));
    // A manager made just above then finds an empty list and retires on its next run.
    if (!s) return nullptr;
    KZS_MATRIX m = kzUnitMatrix;
    Transform(&m, *position, angles);
    const KZS_VECTOR c = Centre(model);
    // The position kept is the placed model's centre. The display takes the centre off again
    // before drawing, so the sheet turns about its middle and still starts exactly where the
    // caller placed it.
    kzCalcPoint(&m, &s->pos, &c, 0);
    for (s32 k = 0; k < 3; k++)
        s->ang[k] = angles[k];
    s->vel = *velocity;
    s->timer = (s16)(80 - (s32)(R() * -5.0f));
    s->flags = PAPER_NEW;
    s->alpha = 1.0f;
    if (spin) {
        for (s32 k = 0; k < 3; k++)
            s->spin[k] = (f32)spin[k];
    } else {
        const f32 k[3] = {0.1f, 0.06f, 0.05f};
        // The cast leaves whole degrees: 0.1 x 182.04 x 0.5 is 9.1, so the first axis gets at most
        // 9 either way, the others 5 and 4.
        for (s32 i = 0; i < 3; i++)
            s->spin[i] = (f32)(s32)((R() - 0.5f) * k[i] * kDeg);
    }
    s->texList = texList;
    s->model = model;
    s->floor = floor;
    s->next = PaperSheetList;
    PaperSheetList = s;
    return s;
}

void EfMsPaper3DExec(Task* task) {
    // The link points at whichever pointer leads to the current sheet, so the head and a middle
    // sheet are unlinked alike. It advances only past a sheet that stays.
    PaperSheet** link = &PaperSheetList;
    while (PaperSheet* s = *link) {
        if (Move(s)) {
            link = &s->next;
            continue;
        }
        *link = s->next;
        MEM_FREE(s);
    }
    if (!PaperSheetList) TaskManagerRetire(task, &PaperManagerTask);
}

// The matrix push is tested last, so a sheet skipped for want of a model or textures leaves the
// stack balanced.
void EfMsPaper3DDisplay(Task*) {
    for (PaperSheet* s = PaperSheetList; s; s = s->next) {
        // A sheet draws with its list holding its textures, and not without them.
        if (!s->model || !TexListSetIfLoaded(s->texList) || !kzPushMatrix()) continue;
        KZS_MATRIX* m = kzMatrixStack.current;
        Transform(m, s->pos, s->ang);
        // A fading sheet draws with its alpha as the constant colour's.
        const f32 keptAlpha = ConstMaterialColour.a;
        if (s->alpha < 1.0f) ConstMaterialColour.a = s->alpha;
        kzTranslate(m, -s->model->center[0], -s->model->center[1], -s->model->center[2]);
        if ((s->flags & PAPER_TINT) && s->alpha < 1.0f) {
            const f32 a = s->alpha * 255.0f;
            const u32 alpha = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : (u32)a);
            ModelDrawTinted((alpha << 24) | 0xFFFFFFu, s->model);
        } else {
            kzDrawModel(s->model);
        }
        ConstMaterialColour.a = keptAlpha;
        kzPopMatrix();
    }
}

void EfMsPaper3DFree(Task* task) {
    if (!TaskManagerForget(task, &PaperManagerTask)) return; // the sheets are a later manager's
    while (PaperSheet* s = PaperSheetList) {
        // The next pointer is read before its record is freed.
        PaperSheetList = s->next;
        MEM_FREE(s);
    }
}
