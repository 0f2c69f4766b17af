// Stage 42's floating platforms (see o_ss2_dodai.h).
#include "src/stg42_tarvovsdravik2/o_ss2_dodai.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/land_local.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg42 {
} // namespace stg42

using namespace stg42;

namespace {
// Runs the platforms of the course and the generator that lays them. A platform waits until player
// 1 stands on it, counts down in its timer, then sinks slowly and later tumbles until it is out of
// range. Each one owns a private copy of the collision node and model, kept in the task's user
// word: DodaiSetup registers it as dynamic land, the fall moves it along and DodaiEnd takes it
// back. The generator reuses its own position as the x of the next platform and its timer as the
// play time.
constexpr const char* kFile = "stg42_tarvovsdravik2/o_ss2_dodai";
// The cap counts per player and frame: 64 platforms of 300 units cover 19200 units, and a longer
// gap is finished in later frames because the generator's x is kept.
constexpr s32 kMaxPerFrame = 64;

// The result stays below 1 as long as GameRandom stays below 32768; the spin ranges in Fall rest
// on that.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// Null until DodaiSetup has succeeded and again after DodaiEnd, so callers test it.
KZS_OBJECT* OwnedNode(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->userWord);
}

// The look of the platform: the data module's tree of mesh models.
DataExportCache g_look;

void NearBit(Task* task) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* node = OwnedNode(task);
    const LandColliModel* m = node ? static_cast<const LandColliModel*>(node->model) : nullptr;
    // The radius comes from the platform's own model, which DodaiSetup has already raised by 15,
    // so the sphere reaches 31 past the template's radius.
    const f32 r = m ? m->radius + 16.0f : 16.0f;
    if (PlayerInSphere(&d->scale, r))
        d->status |= DODAI_NEAR;
    else
        d->status &= (u16)~DODAI_NEAR;
}

void NodeFollow(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* node = OwnedNode(task);
    if (!node) return;
    // Only the height and the angles are copied, as x and z do not change after DodaiSetup.
    // Without this the land players stand on would stay behind while the drawn platform sinks.
    node->pos[1] = d->pos.y;
    for (s32 i = 0; i < 3; i++) node->ang[i] = d->ang[i];
}

void Drop(Task* task) {
    TaskData1* d = task->data1;
    DodaiFall* f = DodaiFallOf(task);
    d->action = DODAI_FALLING;
    const KZS_ANGLE ang[3] = {(KZS_ANGLE)d->ang[0], (KZS_ANGLE)d->ang[1], (KZS_ANGLE)d->ang[2]};
    DustRectBurstD(&d->pos, ang, 150.0f, 50.0f, 7.0f, 0.5f, 1.0f);
    const TaskData1* p1 = PlayerData1Tbl[0];
    const PlayerWork* w1 = PlayerWorkTbl[0];
    const KZS_OBJECT* node = OwnedNode(task);
    // The screen shakes only when player 1 is on the ground and its floor is this very node, not
    // for a drop elsewhere on the course.
    if (p1 && w1 && node && (p1->status & PLST_GROUND) && w1->floorObj == node) {
        CameraScreen& cs = CameraScreens[0];
        cs.shakeState = 1;
        cs.shakeCount = 60;
        cs.shakeAmp = 2.0f;
    }
    if (f) {
        // The slow sinking speed: from height 0 it takes about 667 frames to pass -100, where the
        // tumble starts. The copy in saved[5] is kept in step with it.
        f->speed = -0.15f;
        std::memcpy(&f->saved[5], &f->speed, sizeof(f32));
    }
    SeStartAt(4, &d->pos, task, 0, 80);
}

void Fall(Task* task) {
    TaskData1* d = task->data1;
    DodaiFall* f = DodaiFallOf(task);
    NearBit(task);
    if (!f) return;
    d->pos.y += f->speed;
    for (s32 i = 0; i < 3; i++) d->ang[i] = (KZS_ANGLE)(d->ang[i] + f->spin[i]);
    NodeFollow(task);
    // Down to -100 the platform sinks level at constant speed; the range test, the acceleration
    // and the spin below start after that.
    if (d->pos.y >= -100.0f) return;
    // Out of range, DODAI_END sends the next call into the default branch of ObjectSS2Dodai, which
    // hands the task to TaskRelease.
    if (SetObjectCullFarSet(task)) {
        d->status &= (u16)~DODAI_NEAR;
        d->action = DODAI_END;
        return;
    }
    // Gains 0.1 a frame and stops at -2.1: from -0.15 the limit is reached on the 20th step.
    f->speed = f->speed - 0.1f < -2.1f ? -2.1f : f->speed - 0.1f;
    // The spins are drawn once. The x spin is 24 minus a multiple of 16 (24, 8, -8 or -24), so it
    // is never 0 and this test fails from then on.
    if (f->spin[0] == 0 && f->spin[1] == 0 && f->spin[2] == 0) {
        f->spin[0] = 24 - ((s32)(64.0f * Rand()) & ~15);
        f->spin[1] = 32 - ((s32)(64.0f * Rand()) & ~15);
        f->spin[2] = (s32)(16.0f * Rand() - 32.0f);
        std::memcpy(f->saved, f, 7 * sizeof(u32));
    }
    SeStartOnceAt(5, task, &d->pos, 40, 120);
}
} // namespace

const KZS_OBJECT* stg42::DodaiTemplate() {
    static DataExportCache node;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&node, "object_stg42_cl_dodai", "stage 42 platform"));
}

DodaiFall* stg42::DodaiFallOf(const Task* task) {
    return task ? reinterpret_cast<DodaiFall*>(task->work56) : nullptr;
}

// Works on a copy of the node, so the registered land is not touched. Clearing the YXZ bit goes
// with the ZYX order in which DodaiDisp turns the platform. Without a model the plain position is
// returned.
KZS_VECTOR stg42::DodaiBoundCentre(const TaskData1* d, const KZS_OBJECT* node) {
    const LandColliModel* m = node ? static_cast<const LandColliModel*>(node->model) : nullptr;
    if (!d || !m) return d ? d->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    KZS_OBJECT placed = *node;
    placed.evalFlags &= ~(u32)KZOBJ_ROTATE_YXZ;
    placed.pos[0] = d->pos.x;
    placed.pos[1] = d->pos.y;
    placed.pos[2] = d->pos.z;
    for (s32 i = 0; i < 3; i++) placed.ang[i] = d->ang[i];
    KZS_VECTOR c;
    LandRotatedCentre(&placed, m, &c);
    return c;
}

u32 stg42::DodaiLandFlags(f32 radius) {
    return 0x08000001u | LandSizeClass(radius);
}

// Any early return leaves the action at DODAI_SETUP, so the whole step is tried again on the next
// frame. The user word is filled only when both allocations have succeeded.
void stg42::DodaiSetup(Task* task) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* from = DodaiTemplate();
    const LandColliModel* fromModel = LandTemplateModel(from);
    if (!fromModel) return;
    auto* node = static_cast<KZS_OBJECT*>(MemAllocG(sizeof(KZS_OBJECT), kFile, 120));
    if (!node) return;
    auto* model = static_cast<LandColliModel*>(MemAllocG(sizeof(LandColliModel), kFile, 122));
    if (!model) {
        MemFreeG(node, kFile, 124);
        return;
    }
    *node = *from;
    *model = *fromModel;
    node->model = model;
    node->evalFlags &= ~3u;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    for (s32 i = 0; i < 3; i++) node->ang[i] = d->ang[i];
    // Raised on the private copy, so the template keeps its radius. It must come before the land
    // flags, which are derived from the raised value.
    model->radius += 15.0f;
    SlotSet(task->userWord, node);
    DynColliAdd(DodaiLandFlags(model->radius), node, task);
    d->scale = DodaiBoundCentre(d, node);
    task->disp = DodaiDisp;
    task->dest = DodaiEnd;
    d->action = DODAI_STANDING;
}

void stg42::DodaiEnd(Task* task) {
    KZS_OBJECT* node = OwnedNode(task);
    if (!node) return;
    if (node->model) {
        // The node has to leave the dynamic land list before its memory goes, or the list would
        // point at freed records. Clearing the user word at the end makes a second call harmless.
        DynColliRemove(task, node);
        MemFreeG(node->model, kFile, 150);
        node->model = nullptr;
    }
    MemFreeG(node, kFile, 153);
    SlotSet(task->userWord, (KZS_OBJECT*)nullptr);
}

void stg42::ObjectSS2Dodai(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (task->setStatus && ComObjCull(task)) return;
    switch (d->action) {
    case DODAI_SETUP:
        DodaiSetup(task);
        break;
    case DODAI_STANDING:
        NearBit(task);
        // The counter is set to 720 on the frame of first contact and leaves that frame as 721;
        // the test passes at 901, which is 181 frames after contact.
        if (d->timer > DODAI_DROP_AT) Drop(task);
        break;
    case DODAI_FALLING:
        Fall(task);
        break;
    default:
        task->exec = TaskRelease;
        return;
    }
    const PlayerWork* w1 = PlayerWorkTbl[0];
    const KZS_OBJECT* node = OwnedNode(task);
    // byte3 makes the trigger a one-time event: stepping off does not stop the countdown, and
    // stepping on again does not restart it.
    if (!d->byte3 && w1 && node && w1->floorObj == node) {
        d->byte3 = 1;
        d->timer = DODAI_TRIGGERED;
    }
    // The countdown stands still during a time stop and once the stage is cleared. The upper bound
    // keeps the 16-bit counter from wrapping to negative.
    if (!TimeStopMask && !StageCleared && d->byte3 && d->timer < 0x7FFF) d->timer = (s16)(d->timer + 1);
}

void stg42::DodaiDisp(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_OBJECT* node = OwnedNode(task);
    auto* look = static_cast<KZS_OBJECT*>(DataExportOnce(&g_look, "meshobject_stg42_dodai", "DODAI"));
    // The push is tested last, so no earlier return leaves a matrix on the stack.
    if (!d || !look || !node || !kzPushMatrix()) return;
    const LandColliModel* m = static_cast<const LandColliModel*>(node->model);
    KZS_MATRIX* mx = kzMatrixStack.current;
    kzTranslate(mx, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZYX(mx, d->ang[2], d->ang[1], d->ang[0]);
    PointLightPick(&d->scale, m ? m->radius : 0.0f);
    const KZS_ANGLE ang[3] = {(KZS_ANGLE)d->ang[0], (KZS_ANGLE)d->ang[1], (KZS_ANGLE)d->ang[2]};
    PointLightSwitchOn(&d->pos, ang);
    DrawCtrlSet(0x2400);
    kzDrawMeshObject(look);
    DrawCtrlClear(0x2400);
    PointLightSwitchOff();
    kzPopMatrix();
}

Task* stg42::DodaiSpawn(f32 x, bool hurry) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, ObjectSS2Dodai, "ObjectSS2Dodai");
    if (!t) return nullptr;
    t->data1->pos = {x, 0.0f, 0.0f};
    // Starts at the limit with the trigger already set: the set-up frame counts to 901 and the
    // next one drops it. With byte3 set, a landing cannot put the counter back to 720.
    if (hurry) {
        t->data1->timer = DODAI_DROP_AT;
        t->data1->byte3 = 1;
    }
    return t;
}

void stg42::DodaiGenExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case DODAIGEN_SETUP:
        d->action = DODAIGEN_RUN;
        d->pos.x = 0.0f;
        break;
    case DODAIGEN_RUN:
        if (StageCleared) {
            if (Task* last = DodaiSpawn(-300.0f, false)) last->data1->timer = -32768;
            d->action = DODAIGEN_DONE;
            break;
        }
        // Both players advance the same x, so the one further ahead decides. With a player at 0
        // the first pass lays platforms at 0 to 1800 and leaves x at 2100.
        for (s32 p = 0; p < 2; p++) {
            const TaskData1* pd = PlayerData1Tbl[p];
            if (!pd) continue;
            // A player thrown far ahead gets its platforms over several frames.
            for (s32 n = 0; n < kMaxPerFrame && d->pos.x - pd->pos.x < (f32)DODAI_AHEAD; n++) {
                DodaiSpawn(d->pos.x, (d->status & DODAIGEN_HURRY_BIT) != 0);
                d->pos.x += (f32)DODAI_SPACING;
            }
        }
        break;
    default:
        break;
    }
    if (!TimeStopMask) {
        // The play time is an unsigned word: ten minutes do not fit a signed one.
        s32 t = (u16)d->timer + 1;
        // Held at 36000 so the word never wraps. It is stored as -29536 in the signed field, and
        // the u16 cast above reads it back as 36000.
        if (t > DODAIGEN_HURRY) {
            t = DODAIGEN_HURRY;
            d->status |= DODAIGEN_HURRY_BIT;
        }
        d->timer = (s16)(u16)t;
    }
}
