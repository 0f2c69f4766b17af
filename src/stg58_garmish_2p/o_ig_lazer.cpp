// Stage 58's laser barrier LAZER (see stg58.h): two emitters 10 x (scale x + 1) either side of its
// centre, a beam between them that swings along the object's own z axis by the game clock
// (amplitude scale y, scale z degrees a frame) and shows on every second frame, the phase
// alternating from one LAZER to the next. A touch of the beam by a partner's shape 2 flashes
// once, then smoke rises from the touch point while the hit timer runs down.
#include <cstddef>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_fog.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

using stg58::LazerPose;

s32 Stage58LazerCount = 0;

namespace {
const char kFile[] = "o_ig_lazer.cpp";

// The collision child's shapes: the two emitters and the beam between them (centres and the
// beam's half length are set every frame). The beam capsule is turned a quarter turn about z, so
// that its axis runs along x from one emitter to the other.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0x800200, {0, 0, 0}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0x800200, {0, 0, 0}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 230, 0x800600, {0, 0, 0}, 1.5f, 5.0f, 0.0f, 0, {0, 0, 0x4000}},
};

// The emitters' and the beam's models come from the data module by name (a missing one is
// logged once and not drawn).
DataExportCache g_models[3] = {};
KZS_CHUNK_MODEL* Emitter(s32 i) {
    return i == 0 ? DataChunkModelOnce(&g_models[0], "object_stg58_lazer_emitter_a", "LAZER")
                  : DataChunkModelOnce(&g_models[1], "object_stg58_lazer_emitter_b", "LAZER");
}
KZS_CHUNK_MODEL* Beam() {
    return DataChunkModelOnce(&g_models[2], "object_stg58_lazer_beam", "LAZER");
}
KZS_TEXTURE_NAME g_texNames[4] = {
    {"zud32_sh001", 0, nullptr}, {"zud64_ig015", 0, nullptr}, {"zud64_ig017", 0, nullptr}, {"zud64_sh001", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 4};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

Task* Child(const Task* task) {
    return task->child;
}

// The object's frame: translate, rotate Y, Z, X (each when non-zero), translate (0, 0, swing).
bool PushFrame(const TaskData1* d, f32 swing) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    kzTranslate(m, 0.0f, 0.0f, swing);
    return true;
}
} // namespace

// The emitters' and the beam's named list, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stage58LazerTextureLists[] = {&g_tex, nullptr};

LazerPose* Stage58LazerPoseOf(const Task* task) {
    return task ? reinterpret_cast<LazerPose*>(task->work64) : nullptr;
}

f32 Stage58LazerSwing(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

void Stage58LazerCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    auto* pose = static_cast<LazerPose*>(MemCallocG(1, sizeof(LazerPose), kFile, __LINE__));
    if (!pose) return; // tried again next frame
    task->work64 = reinterpret_cast<TaskWork64*>(pose);
    Stage58LazerCount++;
    task->data1->action = (u8)(Stage58LazerCount & 1);
    task->exec = Stage58LazerExec;
    task->disp = Stage58LazerDisplay;
    task->disp2 = Stage58LazerBeamDisplay;
    task->dest = Stage58LazerFree;
    Stage58LazerPoseUpdate(task);
}

void Stage58LazerPoseUpdate(Task* task) {
    TaskData1* d = task->data1;
    LazerPose* p = Stage58LazerPoseOf(task);
    if (!d || !p) return;
    const f32 rate = SetParamFloat(d->scale.z) * 182.04445f;
    const s32 step = rate > -2147483520.0f && rate < 2147483520.0f ? (s32)rate : 0;
    const f32 swing = kzSin((KZS_ANGLE)(u32)((u32)step * (u32)GameFrameCount)) * SetParamFloat(d->scale.y);
    SlotSet(task->userWord, swing);
    const f32 half = 10.0f * (SetParamFloat(d->scale.x) + 1.0f);
    p->emitterA = {half, 0.0f, 0.0f};
    p->emitterB = {-half, 0.0f, 0.0f};
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    if (d->ang[2]) kzRotateZ(&m, d->ang[2]);
    kzCalcPoint(&m, &p->emitterAWorld, &p->emitterA, 0);
    kzCalcPoint(&m, &p->emitterBWorld, &p->emitterB, 0);
    if (d->ang[0]) kzRotateX(&m, d->ang[0]);
    p->matrix = m;
    const KZS_VECTOR along = {0.0f, 0.0f, swing};
    kzCalcPoint(&m, &p->swingWorld, &along, 0);
}

void Stage58LazerExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    LazerPose* p = Stage58LazerPoseOf(task);
    if (!d || !p) return;
    d->timer = (s16)(u16)((u16)d->timer + 1);
    Stage58LazerPoseUpdate(task);

    Task* child = Child(task);
    const ColliInfo* ci = child && child->data1 ? child->data1->colli : nullptr;
    if (ci && (ci->flags & COLLI_HIT) && ci->lastOtherShape == stg58::LAZER_BEAM_SHAPE) {
        if (d->byte3 == 0) {
            const Task* other = ci->hits[0].other;
            if (other && other->data1) p->hitPoint = other->data1->pos;
            FlashStart(p->hitPoint.x, p->hitPoint.y, p->hitPoint.z, 8.0f, 2, 12.0f);
        }
        d->byte3 = stg58::LAZER_HIT_FRAMES;
    } else {
        if (d->byte3 > stg58::LAZER_PUFF_ABOVE) {
            const f32 r1 = Rand(), r2 = Rand(), r3 = Rand(), r4 = Rand();
            const KZS_VECTOR v = {(r1 - 0.5f) * 0.1f, (r2 - 0.5f) * 0.1f + 0.3f, (r3 - 0.5f) * 0.1f};
            DustSpawnE(&v, &p->hitPoint, r4 * 0.5f + 1.2f, 10.0f);
        }
        if (d->byte3) d->byte3--;
    }

    if (!child) child = ComObjColliChildCreate(task, kShapes, 3, 1);
    if (child && child->data1 && child->data1->colli && child->data1->colli->shapeCount >= 3) {
        TaskData1* c = child->data1;
        c->pos = p->swingWorld;
        c->ang[0] = 0;
        c->ang[1] = d->ang[1];
        c->ang[2] = d->ang[2];
        ColliShape* s = c->colli->shapes;
        s[0].centre = p->emitterA;
        s[1].centre = p->emitterB;
        s[2].b = kzDistance(&p->emitterA, &p->emitterB) * 0.5f;
        ColliCalcRadius(child);
    }
}

void Stage58LazerDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const LazerPose* p = Stage58LazerPoseOf(task);
    // Drawn only with its own list holding its textures.
    if (!d || !p || !TexListSetIfLoaded(&g_tex)) return;
    if (!PushFrame(d, Stage58LazerSwing(task))) return;
    const KZS_VECTOR* local[2] = {&p->emitterA, &p->emitterB};
    const KZS_VECTOR* world[2] = {&p->emitterAWorld, &p->emitterBWorld};
    for (s32 i = 0; i < 2; i++) {
        if (!CameraNearSq(world[i], 90000.0f) || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, local[i]->x, local[i]->y, local[i]->z);
        const KZS_ANGLE spin = (KZS_ANGLE)(-(s32)((u16)d->timer * 128));
        if (spin) kzRotateX(kzMatrixStack.current, spin);
        if (KZS_CHUNK_MODEL* emitter = Emitter(i)) kzDrawModel(emitter);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void Stage58LazerBeamDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !Stage58LazerPoseOf(task) || !TexListSetIfLoaded(&g_tex)) return;
    if (!PushFrame(d, Stage58LazerSwing(task))) return;
    if (((u32)d->action + (u32)GameFrameCount) & 1u) {
        if (kzPushMatrix()) {
            // The length along x and the spin about x commute: the length is given with the draw.
            const KZS_VECTOR length = {SetParamFloat(d->scale.x) + 1.0f, 1.0f, 1.0f};
            const KZS_ANGLE spin = (KZS_ANGLE)((u16)d->timer * 896);
            if (spin) kzRotateX(kzMatrixStack.current, spin);
            const u8 fog = KzFogEnable; // given back as found after the beam
            StageDrawFog(0);
            if (KZS_CHUNK_MODEL* beam = Beam()) DrawModelScaled(&length, beam);
            StageDrawFog(fog);
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void Stage58LazerFree(Task* task) {
    if (LazerPose* p = Stage58LazerPoseOf(task)) MemFreeG(p, kFile, __LINE__);
    task->work64 = nullptr;
}
