// Stage 5's fire statue and its fireballs (see o_pp_firejizoo.h).
#include "src/stg05_pumpkin/o_pp_firejizoo.h"

#include <bit>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/o_bubble.h"
#include "src/sound.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs a statue that alternates between breathing fire and resting, and the fireballs it throws as
// short-lived tasks of their own. FireJizooStep is the state machine: a strike pushes the head
// back and forces a rest, and otherwise the jaw opens, fire comes for a timed phase, and the jaw
// closes for a timed rest. Action, timer and a short delay in byte 3 live in TaskData1; head push,
// hold and jaw angle live in JizooWork, which the display reads. Each shot is aimed by
// JizooBreathAim and handed to JizooFireCreate, after which the fireball moves, ages and ends
// without the statue.
const char kFile[] = "o_pp_firejizoo";
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[] = {TEX("zud64_loco002"), TEX("zud64_mo001"), TEX("zud64_mo002"), TEX("zud64_mo003")};
KZS_TEXTURE_NAME g_flameNames[] = {TEX("flame01"), TEX("flame02"), TEX("flame03"), TEX("flame04"), TEX("flame05"),
                                   TEX("flame06"), TEX("flame07"), TEX("flame08"), TEX("flame09"), TEX("flame10")};
#undef TEX
KZS_TEXTURE_LIST g_tex = {g_names, 4};
KZS_TEXTURE_LIST g_flameTex = {g_flameNames, 10};
// The statue's body, head and jaw models from the data module.
DataExportCache g_body, g_head, g_jaw;
const KZS_VECTOR kHeadNode = {0.0f, 8.0f, -4.25f};
// Measured from the body, not the head, since the jaw is drawn after the head's matrix is popped.
const KZS_VECTOR kJawNode = {0.0f, 10.076f, 1.925f};
const ColliShape kStatueShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 9.8f, 0.0f}, 5.0f, 10.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x20, 0x400, {0.0f, 8.0f, -4.5f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kFireShape[1] = {
    {0, COLLI_FORM_SPHERE, 0, 0xe2, 0x400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}
// Reads a float's bits back from a pointer-sized slot, with no numeric conversion; FWord is the
// reverse. 1.0 travels as 0x3F800000.
f32 WordF(uintptr_t w) {
    return std::bit_cast<f32>((u32)w);
}
uintptr_t FWord(f32 f) {
    return std::bit_cast<u32>(f);
}
void Draw(void* m) {
    if (m) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m));
}
// Does nothing while the fog is locked; otherwise the update has to follow for the new setting to
// take effect.
void FogSend(u8 on) {
    if (KzFogLock) return;
    KzFogEnable = on;
    kzUpdateFog();
}
} // namespace

// Length of a firing or resting phase: the set parameter plus 120 steps, held to 0 to 32767. A
// parameter of 60 gives 180 and one of -200 gives 0.
s16 JizooPhaseFrames(const TaskData1* d) {
    const s32 p = SetParamInt(d->scale.y);
    if (p <= -120) return 0;
    // Compared before adding, so a huge parameter cannot overflow; from 32647 upwards the result
    // is 32767.
    return p >= 0x7FFF - 120 ? (s16)0x7FFF : (s16)(p + 120);
}

JizooWork* FireJizooWorkOf(const Task* task) {
    return task ? SlotAs<JizooWork*>(task->work64) : nullptr;
}

void FireJizooCreate(Task* task) {
    if (ComObjCull(task)) return;
    // The work record comes before the routines are installed, so a failed allocation leaves a
    // task without them.
    JizooWork* w = TaskWorkReplace<JizooWork>(task->work64, kFile, 70, 71);
    if (!w) return;
    StageObjectStart(task, FireJizooExec, FireJizooDisplay, FireJizooDestroy);
    TaskData1* d = task->data1;
    d->action = JIZOO_IDLE;
    ColliAttach(task, kStatueShapes, 2, 4);
    // With no delay set, the first firing phase starts as soon as the jaw is open; later ones wait
    // 30 steps more.
    d->byte3 = 0;
}

void FireJizooExec(Task* task) {
    FireJizooStep(task, false);
}

f32 FireJizooWaterAt(const KZS_VECTOR* p) {
    // Without a water hook the level is far below the stage, so nothing counts as submerged.
    return WaterHeightHook ? WaterHeightHook(p) : -100000.0f;
}

void FireJizooStep(Task* task, bool water) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    JizooWork* w = FireJizooWorkOf(task);
    if (!w) return;
    // Silencing and recovery.
    if ((d->ang[0] & 1) || (d->status & 4)) {
        w->headPush = 3.0f;
        d->action = JIZOO_RESTING;
        d->timer = JizooPhaseFrames(d);
        w->hold = JIZOO_HOLD;
        // The strike is taken: the hold and the head's recovery run once the hits stop.
        d->status &= (u16)~4u;
    } else if (w->hold != 0) {
        w->hold--;
    } else if (w->headPush > 0.0f) {
        // A push of 3 shrinks by 0.3 a step, so the head takes about ten steps to return once the
        // hold has run out.
        w->headPush -= 0.3f;
        const KZS_VECTOR& p = d->pos;
        if (w->headPush <= 0.0f && (!water || p.y + 10.0f > FireJizooWaterAt(&p) + 1.0f)) {
            w->headPush = 0.0f;
            // A recovered statue goes straight to firing instead of finishing its rest, with 30
            // steps of delay after the jaw opens.
            d->action = JIZOO_FIRING;
            d->byte3 = 30;
            d->timer = JizooPhaseFrames(d);
        }
    }
    if (d->colli && d->colli->shapeCount > 1) {
        // Keeps the head's sphere with the drawn head: right after a strike its z is -4.25 + 3 =
        // -1.25.
        d->colli->shapes[1].centre = {kHeadNode.x, kHeadNode.y, kHeadNode.z + w->headPush};
    }
    // Has to come before the phases below, as several of them return early and would leave the
    // statue without collision.
    ColliEnlist(task);
    if (d->action == JIZOO_FIRING) {
        // The jaw opens by 145 a step and stops at the limit. Each of these steps returns, so
        // neither the delay nor the phase timer runs until it is fully open.
        if (w->jaw < JIZOO_JAW_OPEN) {
            w->jaw += 145;
            if (w->jaw > JIZOO_JAW_OPEN) w->jaw = JIZOO_JAW_OPEN;
            return;
        }
        if (d->byte3 != 0) {
            d->byte3--;
            return;
        }
        if (water) SeKeepOwned(4, task, &d->pos, 1, 10, 30);
        // The low byte of rotation z sets the gap: 0 fires on each frame, 4 on every fifth. Adding
        // 1 also avoids a division by zero. The count is global, so statues with the same gap fire
        // together.
        if (GameFrameCount % ((d->ang[2] & 0xFF) + 1) == 0) JizooFireSpawnAt(task, water);
        if (d->timer != 0) {
            d->timer--;
        } else {
            d->action = JIZOO_RESTING;
            // Stored now for the next firing phase, where it is counted down once the jaw is open.
            d->byte3 = 30;
            d->timer = JizooPhaseFrames(d);
        }
        return;
    }
    // Closes by 182 units, about one degree, a step. The rest timer waits until the jaw is shut.
    if (w->jaw > 0) {
        w->jaw -= 182;
        if (w->jaw < 0) w->jaw = 0;
        return;
    }
    // The exact comparison works because recovery stores a plain 0. While the head is pushed back
    // the rest does not count down.
    if (w->headPush == 0.0f) {
        if (d->timer == 0) {
            d->action = JIZOO_FIRING;
            d->timer = JizooPhaseFrames(d);
        } else {
            d->timer--;
        }
    }
}

void JizooFireSpawn(Task* statue) {
    JizooFireSpawnAt(statue, false);
}

JizooBreath JizooBreathAim(const TaskData1* d, f32 factor, f32 (*rnd)()) {
    // Built from the identity rather than on the drawing stack, so it can be used outside a
    // display routine.
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR mouth = {0.0f, 9.0f, 6.0f};
    const KZS_VECTOR ahead = {0.0f, 0.0f, 1.5f};
    JizooBreath b;
    KZS_VECTOR dir;
    // The mouth is a point and takes the statue's position; the direction below is a vector and
    // takes only its turn. With no turn and the statue at the origin, fire starts at (0, 9, 6).
    kzCalcPoint(&m, &b.start, &mouth, 0);
    kzCalcVector(&ahead, &dir, &m);
    // Each axis is scattered by up to 0.05 either way. With factor 1 the base speed is 1.5.
    b.velocity.x = dir.x * factor + (rnd() - 0.5f) * 0.1f;
    b.velocity.y = dir.y * factor + (rnd() - 0.5f) * 0.1f;
    b.velocity.z = dir.z * factor + (rnd() - 0.5f) * 0.1f;
    b.size = 2.2f + 0.8f * rnd();
    return b;
}

void JizooFireSpawnAt(Task* statue, bool water) {
    const TaskData1* d = statue->data1;
    // A set parameter of 0 gives factor 1, the plain speed.
    const JizooBreath b = JizooBreathAim(d, SetParamFloat(d->scale.x) + 1.0f, Rnd);
    // Tested at the mouth, which must be more than 1 above the water for fire to come out.
    if (water && !(b.start.y > FireJizooWaterAt(&b.start) + 1.0f)) return;
    JizooFireCreate(&b.start, &b.velocity, b.size);
}

Task* JizooFireCreate(const KZS_VECTOR* start, const KZS_VECTOR* velocity, f32 size) {
    Task* t = TaskSpawn(TASK_DATA1, 3, JizooFireExec, "JizooFireExec");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *start;
    // A starting roll of up to 60 degrees either way; 182.04445 is 65536 / 360, the angle units in
    // a degree.
    d->ang[2] = (KZS_ANGLE)((Rnd() - 0.5f) * 120.0f * 182.04445f);
    // The roll added on each step, up to 1.5 degrees either way.
    d->ang[0] = (KZS_ANGLE)((Rnd() - 0.5f) * 3.0f * 182.04445f);
    // The scale field carries the velocity, which JizooFireExec adds to the position.
    d->scale = *velocity;
    d->ang[1] = 0x4000 + (KZS_ANGLE)((Rnd() - 0.5f) * 10.0f * 182.04445f);
    t->disp3 = JizooFireDisplay;
    t->dest = TaskWorkSlotsClear; // the slots hold the size, age and colour, not records
    t->work64 = reinterpret_cast<TaskWork64*>(FWord(size));
    // The starting age, below 0.5, so that fireballs do not change pictures in step.
    t->work56 = reinterpret_cast<TaskWork56*>(FWord(0.5f * Rnd()));
    // The low byte varies from 160 to 239 and the other 24 bits are set.
    t->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)(0xffffff00u | (u32)(160 + (s32)(80.0f * Rnd()))));
    ColliAttach(t, kFireShape, 1, 4);
    return t;
}

f32 JizooFireAge(const Task* task) {
    return WordF(reinterpret_cast<uintptr_t>(task->work56));
}

void JizooFireExec(Task* task) {
    TaskData1* d = task->data1;
    d->ang[2] += d->ang[0];
    d->pos.x += d->scale.x;
    d->pos.y += d->scale.y;
    d->pos.z += d->scale.z;
    task->work64 = reinterpret_cast<TaskWork64*>(FWord(WordF(reinterpret_cast<uintptr_t>(task->work64)) + 0.22f));
    // Sideways speed loses 4 % a step. The vertical speed also gains 0.05, so it tends towards
    // 1.25 upwards, where loss and gain are equal, and the flame rises as it slows.
    d->scale.x *= 0.96f;
    d->scale.z *= 0.96f;
    d->scale.y = d->scale.y * 0.96f + 0.05f;
    // Half a unit a step from a start below 0.5 reaches 10 on the 20th step, unless a contact ends
    // the fireball sooner.
    const f32 age = JizooFireAge(task) + 0.5f;
    task->work56 = reinterpret_cast<TaskWork56*>(FWord(age));
    if (age >= 10.0f || (d->colli && (d->colli->flags & 1))) {
        TaskRelease(task);
        return;
    }
    ColliEnlist(task);
}

void JizooFireDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const f32 size = WordF(reinterpret_cast<uintptr_t>(task->work64));
    // The whole part of the age is the picture, so each of the ten shows for about two steps; the
    // limits keep the index inside the list.
    s32 frame = (s32)JizooFireAge(task);
    if (frame < 0) frame = 0;
    if (frame > 9) frame = 9;
    // The flame draws with its pictures, and not without them.
    if (!TexListSetIfLoaded(&g_flameTex)) return;
    // Replaces the top six bits of the attribute and keeps the rest. After the flame those bits
    // are set to a fixed value, not to what they were.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x84000000u;
    const u8 fog = KzFogEnable; // given back as found after the flame
    FogSend(0);
    BillboardDrawIndexed(frame, &d->pos, size, size, d->ang[2], (u32)reinterpret_cast<uintptr_t>(task->work16), 0,
                         0.0f);
    FogSend(fog);
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

void FireJizooDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const JizooWork* w = FireJizooWorkOf(task);
    // The push comes last, so the earlier failures have nothing to pop.
    if (!w || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    Draw(StageObjectModel(&g_body, "object_stg05_firejizoo_body", "FIRJIZ"));
    // The head is drawn on a pushed copy, which keeps its tilt and push out of the jaw's matrix.
    if (kzPushMatrix()) {
        KZS_MATRIX* h = kzMatrixStack.current;
        kzTranslate(h, kHeadNode.x, kHeadNode.y, kHeadNode.z);
        // About -25 degrees. The push is applied after this turn, so the head slides along its own
        // tilted axis.
        kzRotateX(h, -4551);
        kzTranslate(h, 0.0f, 0.0f, w->headPush);
        Draw(StageObjectModel(&g_head, "object_stg05_firejizoo_head", "FIRJIZ"));
        kzPopMatrix();
    }
    // m is the body's level again after the head's pop, so this offset starts from the body.
    kzTranslate(m, kJawNode.x, kJawNode.y, kJawNode.z);
    if (w->jaw) kzRotateX(m, w->jaw);
    Draw(StageObjectModel(&g_jaw, "object_stg05_firejizoo_jaw", "FIRJIZ"));
    kzPopMatrix();
}

void FireJizooDestroy(Task* task) {
    JizooWork* w = FireJizooWorkOf(task);
    if (w) MemFreeG(w, kFile, 230);
    // Cleared after the free, so that FireJizooWorkOf gives null rather than the freed record.
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinStatueTextureLists[] = {&g_tex, &g_flameTex, nullptr};
