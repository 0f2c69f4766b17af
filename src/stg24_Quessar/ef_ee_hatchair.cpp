// The hatch air stream (see ef_ee_hatchair.h).
#include "src/stg24_Quessar/ef_ee_hatchair.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace {
// The air sprite's texture list comes from the data module (without it the sprites draw untextured).
DataExportCache g_airTex = {};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Length and sprite size are plain floats that HatchAirCreate stores in the task's work56 and
// work16 slots; neither slot holds a pointer here.
f32 Length(const Task* t) {
    return SlotAs<f32>(t->work56);
}
f32 Size(const Task* t) {
    return SlotAs<f32>(t->work16);
}

// One exec step of the stream: turn about Z by 172, scale (0.985, 0.985, 0.96).
KZS_MATRIX Step() {
    // With 65536 units to a full turn, 172 is about 0.94 degrees a frame. Z shrinks faster than x
    // and y, and HatchAirParticleReset takes its lifetimes from the same 0.96: change one without
    // the other and particles restart short of the inner end or beyond it.
    KZS_MATRIX m = ComObjIdentity;
    kzRotateZ(&m, 172);
    for (s32 r = 0; r < 3; r++) {
        m.m[r * 4 + 0] *= 0.985f;
        m.m[r * 4 + 1] *= 0.985f;
        m.m[r * 4 + 2] *= 0.96f;
    }
    return m;
}
} // namespace

HatchAirRecord* HatchAirRecordOf(const Task* task) {
    return task ? reinterpret_cast<HatchAirRecord*>(task->work64) : nullptr;
}

void HatchAirParticleReset(KZS_VECTOR* particle, u16* countdown, f32 a, s32 mode) {
    const f32 b = 0.07f * a;
    // The inner end b lies at 7% of the length. For a = 100, b is 7 and z runs from 7 to 107 with
    // mode bit 1, or from 87 to 107 without it.
    const f32 z = (mode & 2) ? b + a * Random01() : b + a * (0.2f * Random01() + 0.8f);
    KZS_MATRIX m = ComObjIdentity;
    const KZS_ANGLE ax = (KZS_ANGLE)((Random01() * 80.0f - 40.0f) * 182.04445f);
    const KZS_ANGLE ay = (KZS_ANGLE)((Random01() * 90.0f - 45.0f) * 182.04445f);
    if (ax) kzRotateX(&m, ax);
    if (ay) kzRotateY(&m, ay);
    const KZS_VECTOR v = {0.0f, 0.0f, z};
    kzCalcPoint(&m, particle, &v, 1);
    const f32 e = z > 0.0f ? b / z : 1.0f;
    // Solves z * 0.96^n = b for n. For a = 100 and z = 107, e is about 0.065 and n about 66.8,
    // stored as 66. A particle already at b would get 0 frames, hence the floor of 1, which also
    // catches a NaN; the ceiling keeps n within a u16.
    f32 n = e > 0.0f ? std::log(e) / std::log(0.96f) : 1.0f;
    if (!(n >= 1.0f)) n = 1.0f;
    if (n > 65000.0f) n = 65000.0f;
    *countdown = (u16)n;
    if (mode & 1) {
        // Scaling by e = b / z moves the point along its own ray to distance b.
        particle->x *= e;
        particle->y *= e;
        particle->z *= e;
    }
}

Task* HatchAirCreate(const KZS_ANGLE* angles, const KZS_VECTOR* position, f32 length, f32 size, Task* parent) {
    if (!angles || !position) return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, HatchAirExec, parent)
                     : TaskSpawn(TASK_DATA1, 3, HatchAirExec, "HatchAirExec");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *position;
    std::memcpy(d->ang, angles, sizeof d->ang);
    if (!parent && SetObjectCullFarSet(t)) return nullptr;
    auto* rec = static_cast<HatchAirRecord*>(MemCallocG(1, sizeof(HatchAirRecord), "ef_ee_hatchair", 134));
    auto* pts = static_cast<KZS_VECTOR*>(MemCallocG(HATCH_AIR_PARTICLES, sizeof(KZS_VECTOR), "ef_ee_hatchair", 142));
    auto* cnt = static_cast<u16*>(MemCallocG(HATCH_AIR_PARTICLES, sizeof(u16), "ef_ee_hatchair", 143));
    // The free handler is not set until all three blocks exist, so this path has to give back
    // whatever was allocated before it releases the task.
    if (!rec || !pts || !cnt) {
        if (cnt) MemFreeG(cnt, "ef_ee_hatchair", 147);
        if (pts) MemFreeG(pts, "ef_ee_hatchair", 148);
        if (rec) MemFreeG(rec, "ef_ee_hatchair", 150);
        TaskRelease(t);
        return nullptr;
    }
    t->work64 = reinterpret_cast<TaskWork64*>(rec);
    t->exec = HatchAirExec;
    t->disp3 = HatchAirDraw;
    t->dest = HatchAirFree;
    SlotSet(t->work56, length);
    SlotSet(t->work16, size);
    rec->points = pts;
    rec->countdown = cnt;
    rec->count = HATCH_AIR_PARTICLES;
    d->action = 0;
    // Mode 2 scatters the first particles over the whole length, so the stream looks full at once.
    // Later restarts take their mode from d->action, set to 0 above, and begin in the outer fifth.
    for (s32 i = 0; i < HATCH_AIR_PARTICLES; i++)
        HatchAirParticleReset(&pts[i], &cnt[i], length, 2);
    return t;
}

void HatchAirExec(Task* task) {
    TaskData1* d = task->data1;
    HatchAirRecord* r = HatchAirRecordOf(task);
    // byte3 counts the draws in a row that found the stream out of depth range. Past 3 the
    // particles stand still, until HatchAirDraw sets it back to 0.
    if (!d || !r || d->byte3 > 3) return;
    const KZS_MATRIX m = Step();
    for (s32 i = 0; i < r->count; i++) {
        const KZS_VECTOR p = r->points[i];
        kzCalcPoint(&m, &r->points[i], &p, 1);
        const u16 was = r->countdown[i];
        r->countdown[i] = (u16)(was - 1);
        // The test uses the value before the decrement: at 0 the u16 has just wrapped to 65535,
        // and the reset overwrites it in the same pass.
        if (was == 0) HatchAirParticleReset(&r->points[i], &r->countdown[i], Length(task), d->action);
    }
}

void HatchAirDraw(Task* task) {
    TaskData1* d = task->data1;
    const HatchAirRecord* r = HatchAirRecordOf(task);
    if (!d || !r) return;
    if (!ViewDepthInRange(&d->pos, 100.0f, 300.0f)) {
        if (d->byte3 < 255) d->byte3++;
        return;
    }
    d->byte3 = 0;
    const u8 fog = KzFogEnable; // given back as found after the air stream
    KzFogEnable = 0;
    kzUpdateFog();
    if (DataTextureListSetOnce(&g_airTex, "texlist_stg24_hatchair", "hatch air stream") && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        JunglePlacedMatrix(d, m, true);
        EffBlendAdd(); // the air stream adds light
        kzSetTexture(0);
        const f32 s = Size(task);
        // Each pass puts the unit world matrix and the billboard state back: the quads are
        // written in view space.
        SpriteDrawBegin(1);
        BillboardDrawList(r->points, r->count, 0.0f, 0.75f * s, 0.75f * s, 0xFFDFDFDFu);
        const KZS_MATRIX step = Step();
        // The second pass shows the same points one exec step further in, larger and brighter, so
        // each particle has a dimmer, smaller copy behind it. The step goes into the pushed matrix
        // and is dropped by the pop.
        kzMultiplyMatrix(m, m, &step);
        SpriteDrawBegin(1);
        BillboardDrawList(r->points, r->count, 0.0f, s, s, 0xFFFFFFFFu);
        kzPopMatrix();
        EffBlendNormal();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void HatchAirFree(Task* task) {
    if (HatchAirRecord* r = HatchAirRecordOf(task)) {
        if (r->points) MemFreeG(r->points, "ef_ee_hatchair", 288);
        if (r->countdown) MemFreeG(r->countdown, "ef_ee_hatchair", 289);
        MemFreeG(r, "ef_ee_hatchair", 294);
    }
    // The record is gone, so its slot must not be read again; the other two held floats and need
    // no freeing.
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
}
