// The gun cursor of a mech boss's gun pass and its machine-gun fire: the cursor lies on the
// ground ahead of the boss, turns toward player 1 within limits and hurts player 1 near the line
// from its foot up to the gun; under it the fire task shoots a tracer from the gun every third
// frame, with muzzle flashes, sparks and sound, and the cursor throws sparks and ground flashes.
#include <cmath>
#include <cstring>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Enemy/Spark/e_spark.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
const char* const kFile = "b_grobo_cursor";

// A sphere of radius 7, attack 3 / defence 3.
const ColliShape kCursorShape = {0, COLLI_FORM_SPHERE, 0, 0xAF, 0, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

using grobo::PtrIn;
using grobo::PtrSet;

using kzvec::Add;
using kzvec::Scale;
using kzvec::Sub;

// Toward target by at most step (0: at once), signed; the move is the short way round and lands
// next to value, so a target a whole turn off (a boss yaw past a half turn) is not taken as far.
s32 Approach(s32 value, s32 target, s32 step) {
    s32 e = (s16)(target - value);
    if (step) e = e < -step ? -step : e > step ? step : e;
    return value + e;
}

Task* Child(Task* parent, u8 flags, TaskRoutine exec) {
    if (!parent) return nullptr;
    Task* t = TaskSpawnChild(flags, exec, parent);
    if (t && !t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    return t;
}

// One of the gun pass's effect models, in the boss effects' texture list and blend: at the point,
// turned about y then z, scaled.
void EffectDraw(KZS_OBJECT* model, const KZS_VECTOR& at, s32 yaw, s32 roll, const KZS_VECTOR& scale) {
    // Without the effects archive (its load said so) nothing is drawn, under no other list.
    if (!model || !TexListSetIfLoaded(&GroboEff2Tex) || !kzPushMatrix()) return;
    kzTranslateOpt(nullptr, at.x, at.y, at.z);
    kzRotateYOpt((KZS_ANGLE)yaw, nullptr);
    kzRotateZOpt((KZS_ANGLE)roll, nullptr);
    kzScale(scale.x, scale.y, scale.z);
    GroboEffectBegin(0xFFFFFFFFu);
    DrawCtrlSet(0x800);
    kzDrawObject(model);
    DrawCtrlClear(0x800);
    GroboEffectEnd();
    kzPopMatrix();
}

void CursorDisplay(Task* task) {
    static DataExportCache model;
    const TaskData1* d = task->data1;
    if (!d) return;
    EffectDraw(static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_grobo_cursor", "GroboCursor")), d->pos, 0, 0,
               {1.0f, 1.0f, 1.0f});
}

// Along its flight: turned to the heading of its start-to-end line (a quarter turn on, the model
// lies along x) and down its slope, a little flattened.
void TracerDisplay(Task* task) {
    static DataExportCache model;
    const TaskData1* d = task->data1;
    const KZS_VECTOR* muzzle = d ? PtrIn<KZS_VECTOR>(d->ang[0]) : nullptr;
    const KZS_VECTOR* target = d ? PtrIn<KZS_VECTOR>(d->ang[1]) : nullptr;
    if (!muzzle || !target) return;
    const KZS_VECTOR start = Add(*muzzle, GroboRotY({2.0f, -0.2f, 0.0f}, d->ang[2]));
    const KZS_VECTOR end = Add(*target, GroboRotY({4.0f, 0.0f, 0.0f}, d->ang[2]));
    const f32 dx = end.x - start.x, dy = 0.0f - start.y, dz = end.z - start.z;
    const s32 h = GroboAtan2(dx, dz);
    const s32 pitch = GroboAtan2(dy, std::sqrt(dx * dx + dz * dz));
    EffectDraw(static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_grobo_tracer", "GroboTracer")), d->pos,
               h + 0x4000, -pitch, {1.0f, 0.8f, 1.0f});
}

// Model A for choices 0 and 2, B for 1 and 3, turned by its heading and pitch, at its sizes.
void GunFireDisplay(Task* task) {
    static DataExportCache a, b;
    const TaskData1* d = task->data1;
    if (!d) return;
    auto* model = static_cast<KZS_OBJECT*>((d->index & 1) ? DataExportOnce(&b, "object_grobo_gunfire_b", "GroboGunFire")
                                                          : DataExportOnce(&a, "object_grobo_gunfire_a", "GroboGunFire"));
    EffectDraw(model, d->pos, d->ang[1], d->ang[0], d->scale);
}

// Model A for frames 0-1, B for 2, C after; scaled (1.7, 1.5, 1.7), then by its own sizes.
void GroundFlashDisplay(Task* task) {
    static DataExportCache a, b, c;
    const TaskData1* d = task->data1;
    if (!d) return;
    void* model = d->index <= 1   ? DataExportOnce(&a, "object_grobo_groundflash_a", "GroboGroundFlash")
                  : d->index == 2 ? DataExportOnce(&b, "object_grobo_groundflash_b", "GroboGroundFlash")
                                  : DataExportOnce(&c, "object_grobo_groundflash_c", "GroboGroundFlash");
    const KZS_VECTOR size = {1.7f * d->scale.x, 1.5f * d->scale.y, 1.7f * d->scale.x};
    EffectDraw(static_cast<KZS_OBJECT*>(model), d->pos, d->ang[1], 0, size);
}

void GroundFlashCreate(Task* cursor) {
    Task* t = Child(cursor, TASK_DATA1, GroboGroundFlashExec);
    if (!t) return;
    TaskData1* d = t->data1;
    d->pos = cursor->data1->pos;
    d->ang[1] = cursor->data1->ang[1];
    PtrSet(d->ang[0], &cursor->data1->pos);
    const f32 r = GroboRandom();
    d->scale = {r + 1.0f, 0.7f * (r + 1.0f), 0.0f};
    t->disp = GroundFlashDisplay;
}

// The fire task's private words in its 64-byte record.
struct FireWork {
    s32 spin;
    u32 spare[5];
    KZS_VECTOR* bossVelocity; // word 6
    u32 spare2[9];
};
static_assert(sizeof(FireWork) == 64);

struct TracerWork {
    KZS_VECTOR velocity;
    KZS_VECTOR tail;
    u32 spare[10];
};
static_assert(sizeof(TracerWork) == 64);

void TracerCreate(Task* fire, s32 phase) {
    Task* t = Child(fire, TASK_DATA1 | TASK_WORK64, GroboTracerExec);
    if (!t || !t->work64) {
        if (t) TaskRelease(t);
        return;
    }
    TaskData1* d = t->data1;
    d->ang[0] = fire->data1->ang[0];
    d->ang[1] = fire->data1->ang[1];
    d->ang[2] = phase;
    if (const KZS_VECTOR* m = PtrIn<KZS_VECTOR>(d->ang[0])) d->pos = *m;
    t->disp = TracerDisplay;
}

void MuzzleFlashCreate(KZS_VECTOR* muzzle, const KZS_VECTOR& dir, const KZS_VECTOR& offset) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 3, GroboGunFireExecute, "GroboGunFireExecute");
    if (!t) return;
    if (!t->data1 || !t->work64) {
        TaskRelease(t);
        return;
    }
    TaskData1* d = t->data1;
    d->pos = *muzzle;
    d->ang[1] = GroboAtan2(dir.x, dir.z);
    const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    d->ang[0] = len > 0.0f ? kzAngleFromRadians(std::asin(dir.y / len)) : 0;
    PtrSet(d->ang[2], muzzle);
    d->scale = {0.6f + 0.6f * GroboRandom(), 0.6f + 0.6f * GroboRandom(), 0.6f + 0.6f * GroboRandom()};
    d->index = (u8)(((u32)(GameFrameCount & 0xFF) + (u32)(s32)(4.0f * GroboRandom())) & 3);
    std::memcpy(t->work64->word, &offset, sizeof(offset));
    t->disp = GunFireDisplay;
}
} // namespace

// ---- Cursor ----
GroboCursorWork* GroboCursorWorkOf(const Task* cursor) {
    return cursor ? SlotAs<GroboCursorWork*>(cursor->work64) : nullptr;
}

Task* GroboCursorCreate(const GroboCursorDesc* desc, Task* boss) {
    if (!desc || !boss || !boss->data1) return nullptr;
    Task* t = Child(boss, TASK_DATA1, GroboCursorExec);
    if (!t) return nullptr;
    auto* w = static_cast<GroboCursorWork*>(MemCallocG(1, sizeof(GroboCursorWork), kFile, 108));
    if (!w) {
        TaskRetire(t);
        return nullptr;
    }
    w->desc = *desc;
    w->player = PlayerData1Tbl[0] ? &PlayerData1Tbl[0]->pos : nullptr;
    w->bossPos = &boss->data1->pos;
    w->bossAngles = boss->data1->ang;
    TaskData1* d = GroboPartStart(t, w, CursorDisplay, GROBO_CURSOR_HOME);
    d->pos = {boss->data1->pos.x, 1.0f, boss->data1->pos.z};
    // Its yaw and pitch are its own, relative to the boss: they start at 0, not at the angles a
    // child takes from its parent.
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    ColliAttach(t, &kCursorShape, 1, 3);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    return t;
}

bool GroboCursorBeamHits(const KZS_VECTOR* cursor, const KZS_VECTOR* gun, const KZS_VECTOR* player) {
    if (!cursor || !gun || !player || player->y > gun->y) return false;
    KZS_LINE line = {{cursor->x, 0.0f, cursor->z}, {gun->x - cursor->x, gun->y, gun->z - cursor->z}};
    KZS_VECTOR foot;
    return kzLineDistance(&line, &foot, player) < 10.0f;
}

void GroboCursorExec(Task* task) {
    TaskData1* d = task->data1;
    GroboCursorWork* w = GroboCursorWorkOf(task);
    if (!d || !w || TimeStopMask) return;
    const GroboCursorDesc& c = w->desc;
    const KZS_VECTOR boss = w->bossPos ? *w->bossPos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    const s32 bossY = w->bossAngles ? w->bossAngles[1] : 0;
    const TaskData1* p = PlayerData1Tbl[0];
    f32 L = c.reach;
    if (d->action == GROBO_CURSOR_TRACK && p) {
        const f32 dx = p->pos.x - boss.x, dz = p->pos.z - boss.z;
        d->ang[1] = Approach(d->ang[1], GroboAtan2(dx, dz) - bossY, c.turnStep);
        d->ang[1] = d->ang[1] < c.minYaw ? c.minYaw : d->ang[1] > c.maxYaw ? c.maxYaw : d->ang[1];
        const f32 a = std::sqrt(dx * dx + dz * dz);
        if (a < c.reach) {
            const s32 f = GroboAtan2(boss.y, a);
            if (f > c.maxPitch) {
                d->ang[2] = c.maxPitch;
            } else {
                d->ang[2] = f;
                L = c.reach * kzCos((KZS_ANGLE)f);
            }
        } else {
            d->ang[2] = 0;
        }
    } else {
        d->ang[1] = Approach(d->ang[1], 0, c.turnStep);
        d->ang[2] = Approach(d->ang[2], 0, c.turnStep);
        if (d->ang[2]) L = c.reach * kzCos((KZS_ANGLE)d->ang[2]);
    }
    const s32 a = bossY + d->ang[1];
    d->pos = {boss.x + L * kzSin((KZS_ANGLE)a), 1.0f, boss.z + L * kzCos((KZS_ANGLE)a)};

    if (ColliHit* h = ColliHitByObject(task))
        if (h->other && h->other->data1 && h->other->data1->colli) h->other->data1->colli->flags |= COLLI_DAMAGED;
    ColliEnlist(task);
    if (p && GroboCursorBeamHits(&d->pos, c.gunPoint, &p->pos)) PlayerData1Tbl[0]->status |= 0x4;
    const KZS_VECTOR spark = GroboRotY({1.0f, 0.5f, 0.0f}, (s32)(GroboRandom() * 65536.0f));
    SparkBurst(5, &d->pos, &spark);
    if (d->timer++ > 4) {
        GroundFlashCreate(task);
        d->timer = 0;
    }
}

void GroboGroundFlashExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || TimeStopMask) return;
    if (++d->index > 3) TaskRetire(task);
}

// ---- Fire ----
Task* GroboMarkerCreate(const GroboMarkerDesc* desc, Task* cursor) {
    if (!desc || !cursor || !cursor->data1) return nullptr;
    Task* t = Child(cursor, TASK_DATA1 | TASK_WORK64, GroboMarkerExec);
    if (!t) return nullptr;
    if (!t->work64) {
        TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->byte3 = 2;
    PtrSet(d->ang[0], desc->muzzle);
    PtrSet(d->ang[1], desc->target);
    auto* fw = reinterpret_cast<FireWork*>(t->work64);
    //! The spin turns the muzzle flashes on an angle of the fire task's own, so that it leaves the
    //! cursor's yaw (its tracking of the player) alone.
    PtrSet(d->ang[2], &fw->spin);
    fw->bossVelocity = desc->bossVelocity;
    t->dest = NullRoutine;
    return t;
}

void GroboMarkerExec(Task* task) {
    TaskData1* d = task->data1;
    auto* fw = reinterpret_cast<FireWork*>(task->work64);
    if (!d || !fw || TimeStopMask) return;
    KZS_VECTOR* muzzle = PtrIn<KZS_VECTOR>(d->ang[0]);
    KZS_VECTOR* target = PtrIn<KZS_VECTOR>(d->ang[1]);
    if (!muzzle || !target) return;
    if (d->timer++ == d->byte3) {
        TracerCreate(task, d->action * 0x5555);
        d->timer = 0;
        KZS_VECTOR dir = Sub(*target, *muzzle);
        const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        if (len > 0.0f) dir = Scale(dir, 1.0f / len);
        if (GroboRandom() < 0.2f) {
            const KZS_VECTOR bv = fw->bossVelocity ? *fw->bossVelocity : KZS_VECTOR{0.0f, 0.0f, 0.0f};
            const KZS_VECTOR v = {bv.x + 0.5f * dir.x, dir.y - 0.2f, bv.z};
            SparkBurst(6, muzzle, &v);
        }
        if (GroboRandom() < 1.0f / 3.0f) {
            MuzzleFlashCreate(muzzle, GroboRotY({0.0f, 0.0f, -1.0f}, fw->spin), {-2.0f, -0.1f, 0.0f});
            SeStartAt(9, muzzle, nullptr, 0, 50);
        }
        d->action = (u8)(d->action >= 2 ? 0 : d->action + 1);
    }
    fw->spin += 0x1000;
    if (fw->spin >= 0x2500) fw->spin = 0;
    SeRepeatAt(10, task, target, 1, 0, 6);
    SeAutoPan(task, 10);
}

void GroboTracerExec(Task* task) {
    TaskData1* d = task->data1;
    auto* tw = reinterpret_cast<TracerWork*>(task->work64);
    if (!d || !tw || TimeStopMask || GameHoldFlag) return;
    const KZS_VECTOR* muzzle = PtrIn<KZS_VECTOR>(d->ang[0]);
    const KZS_VECTOR* target = PtrIn<KZS_VECTOR>(d->ang[1]);
    if (!muzzle || !target) {
        TaskRetire(task);
        return;
    }
    const KZS_VECTOR start = Add(*muzzle, GroboRotY({2.0f, -0.2f, 0.0f}, d->ang[2]));
    KZS_VECTOR end = Add(*target, GroboRotY({4.0f, 0.0f, 0.0f}, d->ang[2]));
    end.y = 0.0f;
    const KZS_VECTOR span = {end.x - start.x, 0.0f - start.y, end.z - start.z};
    tw->velocity = Scale(span, 0.07f);
    d->pos = Add(start, Scale(tw->velocity, (f32)d->byte3));
    tw->tail = Add(d->pos, Scale(span, 0.4f));
    if (tw->tail.y < 0.0f) tw->tail = end;
    d->byte3++;
    if (d->pos.y < 0.0f) TaskRetire(task);
}

void GroboGunFireExecute(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work64 || TimeStopMask || GameHoldFlag) return;
    KZS_VECTOR offset;
    std::memcpy(&offset, task->work64->word, sizeof(offset));
    if (const KZS_VECTOR* m = PtrIn<KZS_VECTOR>(d->ang[2])) d->pos = Add(*m, offset);
    if (++d->timer >= 3) TaskRetire(task);
}
