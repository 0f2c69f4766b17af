// The key of the key puzzle (see o_pc_key.h).
#include "src/stg28_Hobbrin/o_pc_key.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"

// Runs a key that a player can carry to its pair's keyhole, where it glides in, sinks and stays.
// KeyStateStep drives it: a state asks for the next one through nextState, and the following step
// runs that state's enter routine before its exec. The usual path is free, glide, sink, seated; a
// lost key goes through the return state and is free again. Key and keyhole find each other
// through this table, one column per pair. The KeyWork record holds home, velocity and state, and
// must exist before the exec and display routines can do anything.
Task* KeyPuzzleSlots[3][2] = {};

namespace {
constexpr u16 kCarried = 0x8000;

// Shapes of the free key. The narrow second cylinder has the same numbers as kPinShape, which
// alone remains once the key leaves the free state for the keyhole.
const ColliShape kFreeShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, {0, 0, 0}},
};
const ColliShape kPinShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, {0, 0, 0}};
const ColliShape kCompanionShape = {0, COLLI_FORM_SPHERE, 0, 0, 0x440400, {0.0f, 4.5f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// Each pair's key body, second key model and pedestal are the data module's; the keys take their
// pair's texture list, the pedestals their own.
DataExportCache g_body[2], g_second[2], g_pedestal[2], g_tex[2], g_pedestalTex[2];
const char* const kBodyNames[2] = {"object_stg28_key0", "object_stg28_key1"};
const char* const kSecondNames[2] = {"object_stg28_key_second0", "object_stg28_key_second1"};
const char* const kPedestalNames[2] = {"object_stg28_key_pedestal0", "object_stg28_key_pedestal1"};
const char* const kListNames[2] = {"texlist_stg28_key0", "texlist_stg28_key1"};
const char* const kPedestalListNames[2] = {"texlist_stg28_key_pedestal0", "texlist_stg28_key_pedestal1"};

using StateRoutine = void (*)(Task*);
// Requests no further state, so a seated key stays where the sink left it and only keeps its pin
// shape enlisted.
void SeatedExec(Task* task) {
    ColliEnlist(task);
}
void ObjStateRestart(Task* task) {
    // The restart: the next step enters the free state again.
    if (KeyWork* w = KeyWorkOf(task)) w->nextState = KEY_FREE;
}
// Both tables are indexed by the state number, so their rows must keep the order of the KEY_
// states; a new state needs a row in each and a wider bound in KeyStateStep.
const StateRoutine kEnter[5] = {KeyFreeEnter, KeyGlideEnter, KeySinkEnter, KeySeatedEnter, KeyReturnEnter};
const StateRoutine kExec[5] = {KeyFreeExec, KeyGlideExec, KeySinkExec, SeatedExec, ObjStateRestart};

// Null while no keyhole of this pair is registered, so callers test the result before using it.
Task* KeyholeOf(const Task* key) {
    return KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][KeyPuzzlePair(key->data1)];
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Player1Within(const KZS_VECTOR& p, f32 r) {
    const TaskData1* pd = PlayerData1Tbl[0];
    return pd && Distance(pd->pos, p) < r;
}

// Brightness for the pulsing key, quick up and slow down: step 0 gives 0.4, step 7 gives 0.7,
// steps 14 and 15 give 1.0, step 37 gives 0.7 and step 59 is back at 0.4.
f32 Pulse() {
    const s32 n = ClockStep(GameFrameCount, 1, 60);
    const f32 f = n <= 14 ? (f32)n / 14.0f : (f32)(59 - n) / 44.0f;
    return 0.4f + 0.6f * f;
}
} // namespace

// The result indexes the two-column tables here, so it must stay 0 or 1; a missing record counts
// as pair 0.
s32 KeyPuzzlePair(const TaskData1* data1) {
    if (!data1) return 0;
    return SetParamMod(data1->scale.z, 2);
}

KeyWork* KeyWorkOf(const Task* task) {
    return task ? SlotAs<KeyWork*>(task->work16) : nullptr;
}

f32 DistanceXZ(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    const f32 dx = a->x - b->x, dz = a->z - b->z;
    return std::sqrt(dx * dx + dz * dz);
}

// Projects through whatever matrix is current, so the caller must have the view there. With a 90
// degree view angle k is 320, and a view point (50, 0, -100) lands 160 from the centre, inside the
// 320 by 240 half-screen.
s32 PointOnScreen(const KZS_VECTOR* point) {
    if (!point) return 0;
    KZS_VECTOR v;
    kzCalcPointCurrent(point, &v);
    // A depth of exactly zero becomes positive and so fails the next test, which keeps only points
    // with negative z, those in front of the camera.
    const f32 z = v.z == 0.0f ? 0.001f : v.z;
    if (!(z < 0.0f)) return 0;
    const f32 k = 320.0f / std::tan(kzAngleToRadians(KzViewAngle) * 0.5f);
    const f32 sx = -(v.x / -z) * k, sy = (v.y / -z) * k;
    return std::fabs(sx) < 320.0f && std::fabs(sy) < 240.0f;
}

void KeyCreate(Task* task) {
    TaskData1* d = task->data1;
    Task* child = TaskSpawnChild(TASK_DATA1, KeyCompanionExec, task);
    if (!child) return;
    child->data1->pos = d->pos;
    ColliAttach(child, &kCompanionShape, 1, 9);
    child->data1->kind = 6;
    // Without a record the key gets no routines, so the companion already spawned is told to
    // release itself.
    if (!KeyWorkNew(task)) {
        child->exec = TaskRelease;
        return;
    }
    KeyPuzzleSlots[KEYPUZZLE_KEY][KeyPuzzlePair(d)] = task;
    StageObjectStart(task, KeyExec, KeyDisplay, KeyDestruct);
}

KeyWork* KeyWorkNew(Task* task) {
    auto* w = static_cast<KeyWork*>(MemCallocG(1, sizeof(KeyWork), "o_pc_key", 479));
    if (!w) return nullptr;
    SlotSet(task->work16, w);
    w->vel = {0.0f, 0.0f, 0.0f};
    // Home is the position at creation; the pedestal, the lost test and the return all use it, so
    // the position must be set before this call.
    w->home = task->data1->pos;
    w->state = KEY_FREE;
    w->nextState = -1;
    w->frames = 0;
    // Called directly because nextState is -1, which means no request: KeyStateStep would
    // otherwise run the free exec without its enter routine.
    KeyFreeEnter(task);
    return w;
}

void KeyExec(Task* task) {
    // Registers again on each step, so the slot is refilled even if another key of the pair had
    // taken or cleared it.
    KeyPuzzleSlots[KEYPUZZLE_KEY][KeyPuzzlePair(task->data1)] = task;
    KeyStateStep(task);
}

void KeyStateStep(Task* task) {
    KeyWork* w = KeyWorkOf(task);
    if (!w) return;
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->frames = 0;
        if (w->state >= 0 && w->state < 5) kEnter[w->state](task);
    }
    if (w->state >= 0 && w->state < 5) kExec[w->state](task);
    // Counted after the exec, so a state's first exec sees 0.
    w->frames++;
}

void KeyFreeEnter(Task* task) {
    ComObjPhys* p = ComObjPhysOf(task);
    // The free state is entered again after a return with the physics record still attached; only
    // the bounce and friction values are then set anew.
    if (!p) {
        ColliAttach(task, kFreeShapes, 3, 9);
        p = ComObjPhysAttach(task); // the liftable kind 10 with the 64-byte record
        if (!p) return;
    }
    p->wallBounce = 0.5f;
    p->floorBounce = 0.25f;
    p->floorFriction = 0.5f;
    p->physFlags |= 0x18u;
}

void KeyFreeExec(Task* task) {
    TaskData1* d = task->data1;
    KeyWork* w = KeyWorkOf(task);
    if (d->status & kCarried) {
        for (s32 i = 0; i < 2; i++) {
            // Looks for the player holding this key and copies his tilt; the heading is mirrored
            // about a quarter turn, so a player at 0x1000 gives the key 0x3000.
            const PlayerWork* pw = PlayerWorkTbl[i];
            const TaskData1* pd = PlayerData1Tbl[i];
            if (!pw || !pd || pw->held != task) continue;
            d->ang[0] = pd->ang[0];
            d->ang[1] = (KZS_ANGLE)(0x4000 - pd->ang[1]);
            d->ang[2] = pd->ang[2];
            break;
        }
        ComObjPhysStep(task);
        return;
    }
    d->ang[0] = 0;
    d->ang[2] = 0;
    if (KeyAtKeyhole(task)) {
        w->nextState = KEY_GLIDING;
        // The free shapes and the physics record go before the glide, whose enter routine attaches
        // the pin shape on the next step.
        ColliDetach(task);
        ComObjPhysFree(task);
        d->status &= (u16) ~(0x40u | 0x200u);
        return;
    }
    // Player 1 has to come back to the pedestal to recover a lost key: the next step puts it home,
    // and the one after makes it free.
    if (KeyIsLost(task) && Player1Within(w->home, 15.0f)) {
        w->nextState = KEY_RETURNING;
        return;
    }
    if (Player1Within(d->pos, 100.0f)) SeOnTaskKeepAt(task, 6, -15, 15);
    ComObjPhysStep(task);
}

s32 KeyAtKeyhole(Task* task) {
    const Task* hole = KeyholeOf(task);
    if (!hole || !hole->data1) return 0;
    const KeyholeWork* hw = KeyholeWorkOf(hole);
    if (!hw || hw->state != 0) return 0;
    const TaskData1* d = task->data1;
    const TaskData1* h = hole->data1;
    // With the keyhole at height 50 the key must lie between 58 and 62, and less than 23.3556 away
    // horizontally.
    return DistanceXZ(&h->pos, &d->pos) < 23.3556f && std::fabs(d->pos.y - (h->pos.y + 10.0f)) < 2.0f;
}

s32 KeyIsLost(Task* task) {
    const KeyWork* w = KeyWorkOf(task);
    if (!w || w->state != KEY_FREE) return 0;
    const KZS_VECTOR& p = task->data1->pos;
    // A key less than 150 from home is not lost. Further away, it is lost if the key or its home
    // is off screen, or if either is 300 or more from the camera, so it does not vanish from one
    // place and appear in another in plain view.
    if (Distance(p, w->home) < 150.0f) return 0;
    if (!PointOnScreen(&p) || !PointOnScreen(&w->home)) return 1;
    const s32 s = CameraCurScreen;
    const CameraView* v = (s >= 0 && s < 4) ? CameraViewPtr[s] : nullptr;
    if (v && (Distance(p, v->pos) >= 300.0f || Distance(w->home, v->pos) >= 300.0f)) return 1;
    return 0;
}

void KeyGlideEnter(Task* task) {
    ColliAttach(task, &kPinShape, 1, 4);
    // An address one byte into the task gives this sound an owner value different from the task
    // pointer; KeySeatedEnter uses the same value.
    void* owner = reinterpret_cast<u8*>(task) + 1;
    SeStart(8, owner, 0, 0);
    SeSetVolume(owner, 8, 125);
}

void KeyGlideExec(Task* task) {
    KeyWork* w = KeyWorkOf(task);
    const Task* hole = KeyholeOf(task);
    if (hole && hole->data1) {
        TaskData1* d = task->data1;
        const KZS_VECTOR& h = hole->data1->pos;
        const f32 seat = h.y + 10.0f;
        d->ang[1] = (KZS_ANGLE)(d->ang[1] + 384);
        KZS_VECTOR dir = {h.x - d->pos.x, 0.0f, h.z - d->pos.z};
        const f32 len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
        // Skipped when the key is exactly over the keyhole, where the length is zero and the
        // division would fail.
        if (len > 0.0f) dir = {dir.x / len, 0.0f, dir.z / len};
        w->vel.x += dir.x * 0.02f;
        w->vel.z += dir.z * 0.02f;
        w->vel.y -= 0.08f;
        // Damping after a push of 0.02 limits the horizontal speed: it settles where 0.9 * (v +
        // 0.02) = v, at 0.18 per step.
        w->vel.x *= 0.9f;
        w->vel.z *= 0.9f;
        const f32 left = (h.x - d->pos.x) * (h.x - d->pos.x) + (h.z - d->pos.z) * (h.z - d->pos.z);
        // Arrives when the distance left is shorter than one step, compared as squares. The exact
        // height test works because the clamp below assigns this same seat value. After 900 frames
        // the key is put in place regardless, so it cannot circle forever.
        if ((d->pos.y == seat && left < w->vel.x * w->vel.x + w->vel.z * w->vel.z) || w->frames > 900) {
            d->pos = {h.x, seat, h.z};
            w->nextState = KEY_SINKING;
        } else {
            d->pos.x += w->vel.x;
            d->pos.y += w->vel.y;
            d->pos.z += w->vel.z;
            if (d->pos.y < seat) d->pos.y = seat;
        }
    }
    ColliEnlist(task);
}

void KeySinkEnter(Task* task) {
    KeyWork* w = KeyWorkOf(task);
    if (const Task* hole = KeyholeOf(task); hole && hole->data1) task->data1->ang[1] = hole->data1->ang[1];
    // Clears the fall speed, which kept growing during the glide even while the clamp held the key
    // at seat height.
    w->vel = {0.0f, 0.0f, 0.0f};
}

void KeySinkExec(Task* task) {
    KeyWork* w = KeyWorkOf(task);
    TaskData1* d = task->data1;
    if (const Task* hole = KeyholeOf(task); hole && hole->data1) {
        // The sink starts 10 above the keyhole and ends at 7.1281, a drop of 2.8719. Speed grows
        // by 0.08 a step, so eight steps cover 0.08 * 36 = 2.88 and reach it.
        const f32 seat = hole->data1->pos.y + 7.1281f;
        w->vel.y -= 0.08f;
        d->pos.y += w->vel.y;
        if (d->pos.y <= seat || w->frames > 180) {
            d->pos.y = seat;
            w->nextState = KEY_SEATED;
        }
    }
    if (Player1Within(d->pos, 100.0f)) SeOnTaskKeepAt(task, 6, -15, 15);
    ColliEnlist(task);
}

void KeySeatedEnter(Task* task) {
    void* owner = reinterpret_cast<u8*>(task) + 1;
    SeStart(9, owner, 0, 0);
    SeSetVolume(owner, 9, 125);
}

void KeyReturnEnter(Task* task) {
    if (const KeyWork* w = KeyWorkOf(task)) task->data1->pos = w->home;
}

void KeyCompanionExec(Task* task) {
    const Task* key = task->parent;
    // Copies only the position, so the companion's sphere follows the key through each of its
    // states.
    if (key && key->data1) task->data1->pos = key->data1->pos;
    ColliEnlist(task);
}

void KeyDisplay(Task* task) {
    const KeyWork* w = KeyWorkOf(task);
    const TaskData1* d = task->data1;
    if (!w || !kzPushMatrix()) return;
    const s32 pair = KeyPuzzlePair(d);
    const f32 pulse = Pulse();
    const bool onGround = w->state == KEY_FREE && !(d->status & kCarried);
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    // The key's two parts draw with its list alone, the pedestal with its own.
    const bool listed = DataTextureListSetOnce(&g_tex[pair], kListNames[pair], "KEY");
    KZS_CHUNK_MODEL* body = DataChunkModelOnce(&g_body[pair], kBodyNames[pair], "KEY");
    KZS_CHUNK_MODEL* second = DataChunkModelOnce(&g_second[pair], kSecondNames[pair], "KEY");
    if (!listed) body = second = nullptr;
    if (onGround)
        DrawModelColourOverride(body, 1.0f, pulse, pulse, pulse);
    else if (body)
        kzDrawModel(body);
    if (second) kzDrawModel(second);
    kzPopMatrix();
    // The lost test projects through the view itself, not through the pedestal's placement.
    const bool lost = KeyIsLost(task) != 0;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, w->home.x, w->home.y, w->home.z);
    // While the key is lost, a pulsing image of it stands at home to show where it can be
    // recovered.
    if (lost) {
        DrawModelColourOverride(body, 1.0f, pulse, pulse, pulse);
        if (second) kzDrawModel(second);
    }
    kzTranslate(kzMatrixStack.current, 0.0f, 0.2f, 0.0f);
    const bool pedestalListed = DataTextureListSetOnce(&g_pedestalTex[pair], kPedestalListNames[pair], "KEY");
    KZS_CHUNK_MODEL* pedestal = DataChunkModelOnce(&g_pedestal[pair], kPedestalNames[pair], "KEY");
    if (pedestalListed && pedestal) kzDrawModel(pedestal);
    kzPopMatrix();
}

void KeyDestruct(Task* task) {
    ComObjPhysFree(task);
    KeyWork* w = KeyWorkOf(task);
    // The state is saved to the SET entry before the record that holds it is freed.
    if (w && task->setStatus) task->setStatus->userByte = (u8)w->state;
    if (w) MemFreeG(w, "o_pc_key", 515);
    task->work16 = nullptr;
    const s32 pair = KeyPuzzlePair(task->data1);
    // Clears the slot only if it still names this task, so another key registered for the same
    // pair keeps its entry.
    if (KeyPuzzleSlots[KEYPUZZLE_KEY][pair] == task) KeyPuzzleSlots[KEYPUZZLE_KEY][pair] = nullptr;
}
