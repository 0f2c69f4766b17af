// The golem arena's platforms (see o_golem_ashiba.h).
#include "src/BossGolem/o_golem_ashiba.h"

#include <cmath>

#include "src/BossGolem/golem.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

Task* AshibaTable[ASHIBA_COUNT] = {};
s32 AshibaShakeEndSound = 11;

namespace {
constexpr const char* kFile = "o_golem_ashiba";
constexpr f32 kRadius = 210.0f;
constexpr f32 kHeight = 200.0f;

// The platform's land: a top slab 80 wide and 90 deep along the ring's radius, and the body
// under it.
const ComObjBlock& Top() {
    static ComObjBlock block;
    ComObjBlockOnce(&block, 40.0f, -10.0f, 0.0f, 45.0f);
    return block;
}
const ComObjBlock& Body() {
    static ComObjBlock block;
    ComObjBlockOnce(&block, 30.0f, -200.0f, -10.0f, 30.0f);
    return block;
}
// Models of the two parities (stage data: none yet, nothing is drawn).
KZS_TEXTURE_LIST* g_tex[2] = {nullptr, nullptr};
KZS_MESH_MODEL* g_models[2] = {nullptr, nullptr};

// A copy of the block's node at the owner's place and heading, registered with the word given.
void Register(KZS_OBJECT* slot, const ComObjBlock& block, Task* owner, u32 attr) {
    const TaskData1* d = owner->data1;
    *slot = block.node;
    slot->evalFlags &= ~3u;
    slot->pos[0] = d->pos.x;
    slot->pos[1] = d->pos.y;
    slot->pos[2] = d->pos.z;
    slot->ang[0] = slot->ang[2] = 0;
    slot->ang[1] = d->ang[1];
    DynColliAdd(attr, slot, owner);
}

s32 Number(const Task* t) {
    return (s32)t->spare;
}
s32& CountWord(TaskData1* d) {
    return *reinterpret_cast<s32*>(&d->scale.z);
}
void CarryMove(Task* t, const KZS_VECTOR& move) {
    if (!t->work56) return;
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(t->work56);
    carry[0].move = move;
    carry[1].move = move;
}
void ShakeClear(AshibaWork* w) {
    w->shake = {0.0f, 0.0f, 0.0f};
    w->shakeVel = {0.0f, 0.0f, 0.0f};
    w->counter = 0;
    w->crackFrame = 0.0f;
}
void ShakeStart(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    w->shake = {0.0f, 0.0f, 0.0f};
    w->shakeVel = {0.1f, 1.0f, 0.2f};
    w->tiltX = 64;
    w->tiltZ = 32;
    w->counter = 0;
    t->data1->byte3 = ASHIBA_SHAKE;
}
Task* At(s32 i) {
    return i >= 0 && i < ASHIBA_COUNT ? AshibaTable[i] : nullptr;
}
void Sound(Task* t, s32 id, s32 volume) {
    SeStart((SeId)id, t, 0, 0);
    SeSetVolume(t, (SeId)id, (s8)volume);
}

void Shake(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    f32* o = &w->shake.x;
    f32* v = &w->shakeVel.x;
    for (int k = 0; k < 3; k++) {
        o[k] += v[k];
        v[k] = v[k] * 0.9f - o[k] * 1.99f;
    }
    if (++w->counter >= 60) {
        t->data1->byte3 = ASHIBA_SINK;
        ShakeClear(w);
        Sound(t, AshibaShakeEndSound, 25);
    }
}

void Sink(Task* t) {
    TaskData1* d = t->data1;
    AshibaWork* w = AshibaWorkOf(t);
    d->scale.y -= 0.08f;
    d->scale.y *= 0.997f;
    d->pos.y += d->scale.y;
    if (w->crackFrame < 36.0f) w->crackFrame += 1.0f;
    if (d->pos.y <= d->scale.x) {
        if (PlayerData1Tbl[0]) {
            //! 100 / distance, but the full 100 within 1 rather than an endless shake.
            const f32 dist = kzDistance(&PlayerData1Tbl[0]->pos, &d->pos);
            CameraScreens[0].shakeState = 1;
            CameraScreens[0].shakeCount = 2;
            CameraScreens[0].shakeAmp = dist > 1.0f ? 100.0f / dist : 100.0f;
        }
        w->crackFrame = 36.0f;
        d->pos.y = d->scale.x;
        w->counter = 0;
        d->byte3 = ASHIBA_CRACK;
    }
}

void Crack(Task* t) {
    AshibaWork* w = AshibaWorkOf(t);
    if (w->crackFrame < (f32)(ASHIBA_CRACK_FRAMES - 1)) {
        w->crackFrame += 1.0f;
        return;
    }
    t->data1->byte3 = ASHIBA_IDLE;
    ShakeClear(w);
}

void Rise(Task* t) {
    TaskData1* d = t->data1;
    d->pos.y += d->scale.y;
    if (d->pos.y >= d->scale.x) {
        d->pos.y = d->scale.x;
        d->scale.y = 0.0f;
        d->byte3 = ASHIBA_IDLE;
    }
}

void Revive(Task* t) {
    if (StageLost) t->data1->byte3 = ASHIBA_IDLE;
}
} // namespace

AshibaWork* AshibaWorkOf(const Task* task) {
    return task ? reinterpret_cast<AshibaWork*>(task->work64) : nullptr;
}
s32 AshibaCountOf(const Task* task) {
    return task && task->data1 ? *reinterpret_cast<const s32*>(&task->data1->scale.z) : 3;
}

void AshibaRingCreate() {
    for (s32 i = 0; i < ASHIBA_COUNT; i++) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, AshibaExec, "ObjectAshibaExec");
        if (!t) continue;
        auto* w = static_cast<AshibaWork*>(MemCallocG(1, sizeof(AshibaWork), kFile, __LINE__));
        if (!w) {
            TaskRelease(t);
            continue;
        }
        t->work64 = reinterpret_cast<TaskWork64*>(w);
        t->spare = (u32)i;
        t->disp = AshibaDisplay;
        t->dest = AshibaDestroy;
        AshibaTable[i] = t;
        TaskData1* d = t->data1;
        const KZS_ANGLE a = i * 5461 + (i + 2) / 3;
        d->pos = {kzSin(a) * kRadius, kHeight, kzCos(a) * kRadius};
        d->ang[1] = a;
        d->action = ASHIBA_IDLE;
        d->byte3 = ASHIBA_NO_ACTION;
        d->scale.x = kHeight;
        d->scale.y = 0.0f;
        CountWord(d) = 0;
        w->stand = 1;
        if (Task* body = TaskSpawnChild(TASK_DATA1, AshibaBodyExec, t)) {
            body->dest = AshibaBodyFree;
            if (KZS_OBJECT* slot = LandSlotNew()) {
                body->work64 = reinterpret_cast<TaskWork64*>(slot);
                Register(slot, Body(), body, 0x28400001u);
            }
        }
        if (KZS_OBJECT* slot = LandSlotNew()) {
            w->topSlot = slot;
            Register(slot, Top(), t, 0x28000001u);
        }
    }
}

void AshibaExec(Task* task) {
    TaskData1* d = task->data1;
    AshibaWork* w = AshibaWorkOf(task);
    if (!d || !w) return;
    if (d->byte3 != ASHIBA_NO_ACTION) {
        d->action = d->byte3;
        d->byte3 = ASHIBA_NO_ACTION;
    }
    const f32 y0 = d->pos.y;
    switch (d->action) {
    case ASHIBA_SHAKE:
        Shake(task);
        break;
    case ASHIBA_SINK:
        Sink(task);
        break;
    case ASHIBA_CRACK:
        Crack(task);
        break;
    case ASHIBA_RISE:
        Rise(task);
        break;
    case ASHIBA_REVIVED:
        Revive(task);
        break;
    default:
        break;
    }
    CarryMove(task, {0.0f, d->pos.y - y0, 0.0f});
    if (w->topSlot) {
        w->topSlot->pos[0] = d->pos.x;
        w->topSlot->pos[1] = d->pos.y;
        w->topSlot->pos[2] = d->pos.z;
    }
    if (w->stand && PlayerInSphere(&d->pos, 97.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void AshibaBodyExec(Task* task) {
    Task* top = task->parent;
    TaskData1* d = task->data1;
    if (!top || !top->data1 || !d) return;
    d->pos = top->data1->pos;
    if (auto* slot = reinterpret_cast<KZS_OBJECT*>(task->work64)) {
        slot->pos[0] = d->pos.x;
        slot->pos[1] = d->pos.y;
        slot->pos[2] = d->pos.z;
    }
    const AshibaWork* w = AshibaWorkOf(top);
    if (w && w->stand && PlayerInSphere(&d->pos, 85.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void AshibaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const AshibaWork* w = AshibaWorkOf(task);
    if (!d || !w || d->action == ASHIBA_GONE || d->action == ASHIBA_REVIVED) return;
    KZS_MESH_MODEL* model = g_models[Number(task) & 1];
    if (!model || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (d->action == ASHIBA_SHAKE) {
        kzTranslate(m, w->shake.x, w->shake.y, w->shake.z);
        kzRotateZ(m, (KZS_ANGLE)(32.0f * w->shake.y));
        kzRotateX(m, (KZS_ANGLE)(64.0f * w->shake.y));
    }
    if (g_tex[Number(task) & 1]) kzSetTextureList(g_tex[Number(task) & 1]);
    PointLightPick(&d->pos, 87.0f);
    PointLightSwitchOn(&d->pos, d->ang);
    kzDrawMeshModel(model);
    PointLightSwitchOff();
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void AshibaDestroy(Task* task) {
    const s32 i = Number(task);
    if (i >= 0 && i < ASHIBA_COUNT && AshibaTable[i] == task) AshibaTable[i] = nullptr;
    if (AshibaWork* w = AshibaWorkOf(task)) {
        if (w->topSlot) {
            DynColliRemove(task, w->topSlot);
            LandSlotFree(w->topSlot);
            w->topSlot = nullptr;
        }
    }
}

void AshibaBodyFree(Task* task) {
    if (auto* slot = reinterpret_cast<KZS_OBJECT*>(task->work64)) {
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    task->work64 = nullptr;
}

s32 AshibaCount(s32 i) {
    Task* t = At(i);
    return t ? AshibaCountOf(t) : 3;
}

s32 AshibaCountAround(s32 i) {
    s32 c = AshibaCount(((i % 12) + 12) % 12);
    for (s32 n : {(i + 11) % 12, (i + 1) % 12}) {
        const s32 k = AshibaCount(n);
        if (k < c) c = k;
    }
    return c;
}

s32 AshibaLowestCount() {
    s32 c = 3;
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        if (AshibaCount(i) < c) c = AshibaCount(i);
    return c;
}

f32 AshibaHeight(s32 i) {
    Task* t = At(i);
    return t && t->data1 && t->data1->action != ASHIBA_GONE ? t->data1->pos.y : -1.0f;
}

u8 AshibaAction(s32 i) {
    Task* t = At(i);
    if (!t || !t->data1) return ASHIBA_GONE;
    return t->data1->byte3 != ASHIBA_NO_ACTION ? t->data1->byte3 : t->data1->action;
}

void AshibaHit(s32 i) {
    Task* t = At(i);
    if (!t) return;
    TaskData1* d = t->data1;
    d->scale.x = d->pos.y - 15.0f;
    d->scale.y = 0.0f;
    if (++CountWord(d) >= 3) {
        if ((i & 1) == 0) {
            AshibaBreak(i);
        } else {
            CountWord(d) = 2;
        }
        return;
    }
    ShakeStart(t);
}

void AshibaHitE(s32 i) {
    Task* t = At(i);
    if (!t) return;
    TaskData1* d = t->data1;
    if (CountWord(d) == 0) {
        CountWord(d) = 1;
        d->scale.x = d->pos.y - 15.0f;
        d->scale.y = 0.0f;
        ShakeStart(t);
    } else if (CountWord(d) == 1 && (i & 1) == 0) {
        AshibaBreak(i);
    }
}

void AshibaBreak(s32 i) {
    Task* t = At(i);
    if (!t || (i & 1)) return;
    AshibaWork* w = AshibaWorkOf(t);
    if (w) w->stand = 0;
    CountWord(t->data1) = 3;
    t->data1->byte3 = ASHIBA_GONE;
    // The broken parts come from the module's list of the platform's pieces (none yet).
}

void AshibaPreBreak(s32 i) {
    Task* t = At(i);
    if (!t || (i & 1)) return;
    if (AshibaWork* w = AshibaWorkOf(t)) w->stand = 0;
    CountWord(t->data1) = 3;
    t->data1->byte3 = ASHIBA_GONE;
}

void AshibaRestoreAll() {
    for (Task* t : AshibaTable) {
        if (!t) continue;
        TaskData1* d = t->data1;
        const s32 c = CountWord(d);
        if (c != 1 && c != 2) continue;
        d->scale.x = kHeight;
        d->scale.y = (kHeight - d->pos.y) / 240.0f;
        CountWord(d) = 0;
        d->byte3 = ASHIBA_RISE;
    }
}

void AshibaReviveBroken() {
    for (Task* t : AshibaTable) {
        if (!t) continue;
        TaskData1* d = t->data1;
        if (CountWord(d) != 3) continue;
        d->pos.y = kHeight;
        d->scale.x = kHeight;
        d->scale.y = 0.0f;
        CountWord(d) = 0;
        if (AshibaWork* w = AshibaWorkOf(t)) w->stand = 1;
        d->byte3 = ASHIBA_REVIVED;
    }
}
