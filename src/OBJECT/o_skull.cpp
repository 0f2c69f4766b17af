// Skulls: liftable, static, and popping out of the ground.
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/common_textures.h"

#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/task.h"
#include "src/datalib.h"
#include "src/texture.h"

namespace {
// While this status bit is set, SkullExec keeps a resting skull opaque and holds its idle count at
// 0.
const u16 kCarried = 0x8000;
const u32 kWork64Word = 0x1300;

// A and B while resting, C while waiting or popping.
const ColliShape kSkullShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x70, 0x00, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x27, 0x00, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x00, 0, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};
const ColliShape kStaticShape = {0, COLLI_FORM_SPHERE, 0x77, 0x00, 0, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f,
                                 0, {0, 0, 0}};

// One cache shared by all skulls; SkullDisplay fills it through DataChunkModelOnce.
DataExportCache g_skullModel; // "object_skull" from the data module
KZS_TEXTURE_NAME g_skullTexNames[1] = {{"sikake_25_64", 0, nullptr}};
KZS_TEXTURE_LIST g_skullTex = {g_skullTexNames, 1};

// work16 holds the number itself, not a pointer to it, so there is nothing to free.
void OpacitySet(Task* t, f32 v) {
    SlotSet(t->work16, v);
}

// Resting shapes (A, B) on and C off, or the other way round.
void RestShapes(Task* t, bool resting) {
    if (!t->data1->colli) return;
    if (resting) {
        ColliShapeEnable(t, 0);
        ColliShapeEnable(t, 1);
        ColliShapeDisable(t, 2);
    } else {
        ColliShapeDisable(t, 0);
        ColliShapeDisable(t, 1);
        ColliShapeEnable(t, 2);
    }
}

// The velocity lies in the first words of work64 and is copied out bytewise. The task must have
// that record, as there is no null check.
KZS_VECTOR Velocity(const Task* t) {
    KZS_VECTOR v{};
    std::memcpy(&v, t->work64->word, sizeof(v));
    return v;
}
void VelocitySet(Task* t, const KZS_VECTOR& v) {
    std::memcpy(t->work64->word, &v, sizeof(v));
}

// Skulls from the stage's set are retired for good through their set entry; those spawned by
// SkullObjCreate may have none and just retire their task.
void Leave(Task* t) {
    if (t->setStatus)
        SetObjectRetireNoRespawn(t);
    else
        TaskRetire(t);
}
} // namespace

f32 SkullOpacity(const Task* task) {
    return SlotAs<f32>(task->work16);
}

// Leaves the skull waiting with only shape C on. PSkullCreate and SkullObjCreate change the state
// afterwards, so they must call this first.
void SkullInit(Task* task) {
    TaskData1* d = task->data1;
    task->disp = SkullDisplay;
    task->exec = SkullExec;
    task->dest = SkullDestroy;
    d->index = SKULL_RESTING;
    // The low byte of the placed z angle is a parameter, not a turn: its high four bits set the
    // chance of a minimal and its low four bits the kind.
    d->byte3 = (u8)d->ang[2];
    ColliAttach(task, kSkullShapes, 3, 4);
    RestShapes(task, false);
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        p->floorBounce = 0.1f;
        p->physFlags |= COMOBJ_MAY_REST;
    }
    d->index = SKULL_WAITING;
    OpacitySet(task, 1.0f);
    if (task->work64) task->work64->word[12] = kWork64Word;
}

void KSkullCreate(Task* task) {
    if (ComObjCull(task)) return;
    SkullInit(task);
}

void PSkullCreate(Task* task) {
    if (ComObjCull(task)) return;
    SkullInit(task);
    task->data1->index = SKULL_RESTING;
    RestShapes(task, true);
}

Task* SkullObjCreate(const KZS_VECTOR* point, f32 speed) {
    // KSkullCreate is only the starting exec; SkullInit below replaces it with SkullExec.
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, KSkullCreate, "ObjectSkullObj");
    if (!t) return nullptr;
    if (!t->data1 || !t->work64) {
        TaskRelease(t);
        return nullptr;
    }
    SkullInit(t);
    TaskData1* d = t->data1;
    if (point) d->pos = *point;
    // SkullInit attached the physics before the position was set. Without this, the last position
    // would be left from before the move to the given point.
    if (ComObjPhys* p = ComObjPhysOf(t)) p->lastPos = d->pos;
    d->ang[1] = (KZS_ANGLE)(s32)((f32)GameRandom() / 32768.0f * 65536.0f);
    VelocitySet(t, {0.0f, speed, 0.0f});
    d->index = SKULL_POPPING;
    return t;
}

void SkullExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    switch (d->index) {
    // With the timer at 0 the skull lands when its upward speed turns negative; a non-zero timer
    // counts down to the landing instead. A start speed of 2 turns negative after 19 moves, about
    // 16.5 units up, and the resting state's physics takes over from there.
    case SKULL_POPPING: {
        KZS_VECTOR v = Velocity(task);
        bool land = false;
        if (d->timer == 0)
            land = v.y < 0.0f;
        else
            land = --d->timer == 0;
        if (land) {
            d->timer = 0;
            d->index = SKULL_RESTING;
            RestShapes(task, true);
            return;
        }
        v.x *= 0.99f;
        v.z *= 0.99f;
        v.y = v.y * 0.99f - 0.1f;
        d->pos.x += v.x;
        d->pos.y += v.y;
        d->pos.z += v.z;
        VelocitySet(task, v);
        ColliEnlist(task);
        break;
    }
    case SKULL_WAITING:
        // A hit gives an upward speed of 2 and leaves the sideways speed alone; the movement
        // itself starts with the next step.
        if (d->colli && (d->colli->flags & COLLI_HIT)) {
            KZS_VECTOR v = Velocity(task);
            v.y = 2.0f;
            VelocitySet(task, v);
            d->index = SKULL_POPPING;
        }
        ColliShapeEnable(task, 2);
        ColliEnlist(task);
        break;
    default:
        if (d->status & kCarried) {
            OpacitySet(task, 1.0f);
            for (s32 i = 0; i < 2; i++) {
                if (!PlayerWorkTbl[i] || PlayerWorkTbl[i]->held != task) continue;
                if (PlayerData1Tbl[i]) d->ang[1] = (KZS_ANGLE)(0x4000 - PlayerData1Tbl[i]->ang[1]);
                SetStatus* s = task->setStatus;
                // The set entry remembers the roll, and it is marked before rolling, so a failed
                // roll is not repeated at the next lift. A skull without a set entry gets no roll.
                if (s && s->userByte == 0) {
                    s->userByte = 1;
                    const s32 n = d->byte3 >> 4;
                    // The chance is n x 0.1 + 0.05: n = 3 gives 35%, n = 10 or more is certain and
                    // n = 0 never spawns. A byte of 0x35 means n = 3 and kind 5 % 3 = 2.
                    if (n != 0 && (f32)GameRandom() / 32768.0f < (f32)n * 0.1f + 0.05f)
                        MinimalSpawn((d->byte3 & 0xF) % 3, d->pos.x, d->pos.y + 3.0f, d->pos.z);
                }
                break;
            }
            // Being carried restarts the idle time, so a skull just put down does not fade at
            // once.
            d->timer = 0;
            ComObjPhysStep(task);
            break;
        }
        // Once idle long enough, the skull fades only while no player is within 50; one coming
        // back in time makes it opaque again.
        if (d->timer < SKULL_IDLE_STEPS || PlayerInSphere(&d->pos, 50.0f)) {
            if (d->timer < SKULL_IDLE_STEPS) d->timer++;
            OpacitySet(task, 1.0f);
            ComObjPhysStep(task);
            break;
        }
        if (SkullOpacity(task) <= 0.01f) {
            Leave(task);
            return;
        }
        {
            // From full opacity the fade takes about 60 steps; the check above then removes the
            // skull on the following step.
            f32 o = SkullOpacity(task) - 1.0f / 60.0f;
            OpacitySet(task, o < 0.0f ? 0.0f : o);
        }
        ComObjPhysStep(task);
        break;
    }
}

void SkullDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const f32 opacity = SkullOpacity(task);
    // The push is tried last, so a missing texture returns without leaving a matrix on the stack.
    if (!TexListSetIfLoaded(&g_skullTex) || !kzPushMatrix()) return;

    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // A fading skull keeps its colours and shows at its opacity, blended normally.
    const MaterialAlphaKeep kept = MaterialAlphaBegin(opacity);
    KzTexState* ts = opacity < 1.0f ? kzCurrentTexState : nullptr;
    const u32 blend = ts ? ts->attribute : 0;
    // Replaces only the top six bits of the attribute and keeps the low 26. An opaque skull has a
    // null ts and leaves the state untouched.
    if (ts) ts->attribute = (blend & 0x03FFFFFFu) | 0x94000000u;
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_skullModel, "object_skull", "skull")) kzDrawModel(model);
    // The texture state is shared, so the old attribute is put back before anything else is drawn.
    if (ts) ts->attribute = blend;
    MaterialAlphaEnd(kept);
    kzPopMatrix();
}

void SkullDestroy(Task* task) {
    ComObjPhysFree(task);
    task->work56 = nullptr;
    // Clears the stored opacity, which is a plain number in a pointer-sized slot and must not be
    // taken for memory to free.
    task->work16 = nullptr;
}

void SkullStaticCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->disp = SkullDisplay;
    task->exec = SkullStaticExec;
    task->dest = SkullDestroy;
    OpacitySet(task, 1.0f);
    // The placed x scale works as a switch here: below 1 the skull is solid, at 1 or more it is
    // only drawn. SkullStaticExec repeats the same test before enlisting.
    if (task->data1->scale.x < 1.0f) ColliAttach(task, &kStaticShape, 1, 4);
}

void SkullStaticExec(Task* task) {
    if (ComObjCull(task)) return;
    if (task->data1->scale.x < 1.0f && task->data1->colli) ColliEnlist(task);
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSkullTextureLists[] = {&g_skullTex, nullptr};
