// Flying wreck pieces (see ef_wreck.h).
#include "src/stg13_brisvale/ef_wreck.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stg13_brisvale/o_carcrash.h"
#include "src/task.h"

namespace {
// Moves and draws pieces of debris that tumble, bounce on the land and fade out. WreckSpawn builds
// a task with a work record of its own; WreckExec then flies it, resolves contact in a frame laid
// along the ground and removes it. WreckGround refreshes that ground only now and then, so pivot
// and tilt carry over between probes. WreckDisplay counts the draws in which the piece was culled,
// and WreckExec ends the piece by that count.
constexpr f32 kDeg = 182.0444f;
const ColliShape kWreckShape = {0, COLLI_FORM_SPHERE, 0x70, 0x00, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

KZS_VECTOR Apply(const KZS_MATRIX& m, const KZS_VECTOR& v, u8 vectorOnly) {
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, vectorOnly);
    return out;
}

const KZS_MESH_MODEL* ModelOf(const WreckWork* w) {
    return w->model ? static_cast<const KZS_MESH_MODEL*>(w->model->model) : nullptr;
}

void Remove(Task* task) {
    SetObjectRetireOrRelease(task);
}
} // namespace

WreckWork* WreckWorkOf(const Task* task) {
    return task ? reinterpret_cast<WreckWork*>(task->work64) : nullptr;
}

// Sizes, angles and velocity are copied, but texList and model are kept as pointers and must
// outlive the piece. A null model gives a piece that flies undrawn.
Task* WreckSpawn(KZS_TEXTURE_LIST* texList, KZS_OBJECT* model, const KZS_VECTOR* halfSize, const KZS_VECTOR* position,
                 const KZS_ANGLE* angles, const KZS_VECTOR* velocity, s32 lifetime) {
    if (!halfSize || !position || !angles || !velocity) return nullptr;
    Task* task = TaskNewLinked(3, WreckExec, "ObjectCrashObjExec");
    if (!task) return nullptr;
    task->data1 = TaskData1New();
    // The zeroed memory matters: tilt, age, hidden count and the last probe's hit all have to
    // start from zero.
    auto* w = task->data1 ? static_cast<WreckWork*>(MEM_CALLOC(1, sizeof(WreckWork))) : nullptr;
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    TaskData1* d = task->data1;
    w->model = model;
    w->texList = texList;
    w->halfSize = *halfSize;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, position->x, position->y, position->z);
    kzRotateY(&m, angles[1]);
    kzRotateX(&m, angles[0]);
    kzRotateZ(&m, angles[2]);
    const KZS_MESH_MODEL* mm = ModelOf(w);
    // The position kept is the model's centre, so the piece tumbles about it, and WreckDisplay
    // takes the centre off again. Centre (0, 5, 0) spawned unturned at (10, 0, 0) gives (10, 5,
    // 0).
    d->pos = Apply(m, mm ? KZS_VECTOR{mm->center[0], mm->center[1], mm->center[2]} : KZS_VECTOR{0, 0, 0}, 0);
    for (s32 k = 0; k < 3; k++) {
        d->ang[k] = angles[k];
        // A random value of 0 gives -3 degrees, about -546 angle units, and 16384 gives no spin.
        w->spin[k] = kzFloatToInt(((f32)GameRandom() / 32768.0f - 0.5f) * 6.0f * kDeg);
    }
    w->velocity = *velocity;
    // Until a probe finds land, the ground is taken to lie 10000 below, far out of reach of the
    // contact test.
    w->pivot = {d->pos.x, d->pos.y - 10000.0f, d->pos.z};
    task->disp = WreckDisplay;
    task->dest = WreckDestroy;
    if (ColliAttach(task, &kWreckShape, 1, 4) && d->colli) {
        const f32 h = std::sqrt(halfSize->x * halfSize->x + halfSize->y * halfSize->y + halfSize->z * halfSize->z);
        // Half sizes 3, 4 and 12 give a diagonal of 13 and so 9.1; the radius has to be worked out
        // again after this change.
        d->colli->shapes[0].a = 0.7f * h;
        ColliCalcRadius(task);
    }
    task->userWord = (u32)(lifetime > 0 ? lifetime : 0);
    return task;
}

void WreckGround(Task* task) {
    TaskData1* d = task->data1;
    WreckWork* w = WreckWorkOf(task);
    if (!d || !w) return;
    const bool had = w->probe.yBelow.hit != 0;
    KZS_VECTOR p = d->pos;
    // Once ground is known, the probe looks ahead by ten times the velocity. A miss leaves pivot
    // and tilt as they were, and the next probe starts from the piece itself.
    if (had) p = {p.x + 10.0f * w->velocity.x, p.y + 10.0f * w->velocity.y, p.z + 10.0f * w->velocity.z};
    p.y += 15.0f;
    w->probe = LandAxesQuery{};
    w->probe.pos = p;
    LandGetNearestSides(&w->probe);
    if (!w->probe.yBelow.hit) return;
    w->pivot = {d->pos.x, w->probe.yBelow.height, d->pos.z};
    CrashFloorAngles(w->probe.yBelow, w->tilt);
}

void WreckExec(Task* task) {
    TaskData1* d = task->data1;
    WreckWork* w = WreckWorkOf(task);
    if (!d || !w) {
        task->exec = TaskRelease;
        return;
    }
    CrashLifeTick(task);
    // Probes only when the sum is a multiple of 32: 64 does, 63 does not.
    if ((((u32)(u16)d->timer + task->userWord) & 31u) == 0) WreckGround(task);
    CrashFly(d, &w->velocity, w->spin, w->probe);
    // Contact in the tilted frame about the pivot.
    KZS_MATRIX g, gi;
    CrashGroundFrame(w->pivot, w->tilt, &g, &gi);
    KZS_VECTOR p = Apply(gi, d->pos, 0);
    KZS_VECTOR v = Apply(gi, w->velocity, 1);
    KZS_MATRIX rot = kzUnitMatrix;
    kzRotateY(&rot, d->ang[1]);
    kzRotateX(&rot, d->ang[0]);
    kzRotateZ(&rot, d->ang[2]);
    const KZS_VECTOR corner = Apply(rot, w->halfSize, 1);
    // The turned corner's height stands for the piece's reach. With reach 4 and p.y 3 the piece is
    // lifted to 4, and a v.y of -6 becomes 3.
    if (std::fabs(corner.y) > p.y) {
        // Landing cuts the remaining count to 22; the age test exempts pieces that touch the
        // ground just after they spawn.
        if (d->timer == 0 && w->age > 5 && task->userWord > 22) task->userWord = 22;
        p.y = std::fabs(corner.y);
        v = {v.x * 0.5f, std::fabs(v.y) * 0.5f, v.z * 0.5f};
        for (s32 k = 0; k < 3; k++)
            w->spin[k] = (s16)(u16)(u32)(w->spin[k] / 2);
    } else {
        v = {v.x * 0.995f, v.y * 0.995f, v.z * 0.995f};
        for (s32 k = 0; k < 3; k++)
            w->spin[k] = kzFloatToInt((f32)w->spin[k] * 0.995f);
    }
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Close to the ground, slow and with each spin within 127 units, about 0.7 degrees, the piece
    // stops sliding.
    if (p.y - std::fabs(corner.y) < 1.0f && w->spin[0] >= -127 && w->spin[0] <= 127 && w->spin[1] >= -127 &&
        w->spin[1] <= 127 && w->spin[2] >= -127 && w->spin[2] <= 127 && speed < 0.3f)
        v = {0.0f, 0.0f, 0.0f};
    d->pos = Apply(g, p, 0);
    w->velocity = Apply(g, v, 1);
    if (w->hidden > 19) {
        Remove(task);
        return;
    }
    if (d->timer != 0) {
        d->timer++;
        if (d->timer > 15) {
            Remove(task);
            return;
        }
    }
    if (d->colli) ColliEnlist(task);
    w->age++;
}

void WreckDisplay(Task* task) {
    TaskData1* d = task->data1;
    WreckWork* w = WreckWorkOf(task);
    if (!d || !w) return;
    const KZS_MESH_MODEL* mm = ModelOf(w);
    const f32 radius = mm ? mm->radius : 0.0f;
    KZS_VECTOR view = d->pos;
    if (kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    const f32 depth = -view.z;
    // With radius 5 a piece is still drawn up to 35 behind the camera; a fading one is also
    // skipped when nearer than 10.
    if (depth < -(radius + 30.0f) || depth > 600.0f || (depth < 10.0f && d->timer != 0)) {
        w->hidden++;
        return;
    }
    w->hidden = 0;
    // The piece is drawn only with its own list holding its textures: without it (the data lack the
    // street furniture's list, or its archive did not load) it would take whatever list an earlier
    // display left current, or come out untextured.
    if (!mm || !DataTextureListSetIfLoaded(w->texList, "wreck piece") || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzRotateZ(m, d->ang[2]);
    kzTranslate(m, -mm->center[0], -mm->center[1], -mm->center[2]);
    if (d->timer != 0) {
        // Timer 1 gives f 0.947 and h 241 with red at 248; by 15 h is near 51 and red near 153, so
        // the piece reddens as it thins.
        const f32 f = 1.0f - (f32)d->timer / 15.0f * 0.8f;
        if (f > 0.01f) {
            s32 h = kzFloatToInt(f * 255.0f);
            h = h < 0 ? 0 : (h > 255 ? 255 : h);
            const u32 colour = ((u32)h << 24) | ((u32)(h / 2 + 128) << 16) | ((u32)h << 8) | (u32)h;
            LateDrawModelParam(const_cast<KZS_MESH_MODEL*>(mm), colour);
        }
    } else if (!w->noPlainDraw) {
        LateDrawModel(const_cast<KZS_MESH_MODEL*>(mm));
    }
    kzPopMatrix();
}

void WreckDestroy(Task* task) {
    if (task->work64) MEM_FREE(task->work64);
    // Cleared so that WreckWorkOf gives null from here on and the record cannot be freed twice.
    task->work64 = nullptr;
    task->work56 = nullptr;
}
