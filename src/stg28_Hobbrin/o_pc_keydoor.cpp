// The key door of the key puzzle (see o_pc_keydoor.h).
#include "src/stg28_Hobbrin/o_pc_keydoor.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg28_Hobbrin/o_pc_key.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Each pair's frame and door, each with its texture list, and the collision-model node are the
// data module's.
DataExportCache g_frame[2], g_door[2], g_tex[2], g_frameTex[2];
// Indexed by the 0 or 1 that KeyPuzzlePair returns, like the three name tables below; entry n of
// each table belongs to cache entry n of the same kind.
const char* const kFrameNames[2] = {"object_stg28_keydoor_frame0", "object_stg28_keydoor_frame1"};
const char* const kDoorNames[2] = {"object_stg28_keydoor0", "object_stg28_keydoor1"};
const char* const kListNames[2] = {"texlist_stg28_keydoor0", "texlist_stg28_keydoor1"};
const char* const kFrameListNames[2] = {"texlist_stg28_keydoor_frame0", "texlist_stg28_keydoor_frame1"};

const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_keydoor", "stage 28 key door"));
}

// The 22.5 in the second shape is its size while the door moves or stands open. KeyDoorFrameExec
// rewrites that value every frame, so changing it here alone has no lasting effect.
const ColliShape kFrameShapes[2] = {
    {0, COLLI_FORM_SEGMENT, 0, 0, 0x2000, {0.0f, 2.5f, 2.5f}, 2.5f, 30.0f, 0.0f, 0, {0, 0, 0x4000}},
    {0, COLLI_FORM_BOX, 0, 0, 0x2000, {0.0f, 25.0f, 2.5f}, 30.0f, 22.5f, 2.5f, 0, {0, 0, 0}},
};
const ColliShape kSensorShape = {0, COLLI_FORM_BOX, 0, 0, 0x2000, {0.0f, 50.0f, -50.0f}, 100.0f, 100.0f, 10.0f, 0, {0, 0, 0}};

using StateRoutine = void (*)(Task*);
void ShutState(Task*) {}
// Indexed by KeyDoorWork::state, so the order must follow the KEYDOOR_ enum. The last entry does
// nothing, which is why a shut door stays shut.
const StateRoutine kStates[5] = {KeyDoorWaitState, KeyDoorRiseState, KeyDoorOpenState, KeyDoorCloseState, ShutState};

// Stores the float's bit pattern in the integer userWord. A plain assignment would convert the
// number and lose the fraction, so a lift of 0.13 would become 0. KeyDoorLift reads it back the
// same way.
void SetLift(Task* task, f32 lift) {
    std::memcpy(&task->userWord, &lift, sizeof(lift));
}

// Words 0 to 2 of work64 keep the place the door was created at. KeyDoorDisplay draws the frame
// model there, so the frame stays put while data1->pos rises with the lift.
KZS_VECTOR* DrawPos(Task* task) {
    return reinterpret_cast<KZS_VECTOR*>(&task->work64->word[0]);
}
// Words 3 to 5 hold the unlifted position. KeyDoorExec derives the height from it afresh each
// frame, so rounding errors do not add up.
KZS_VECTOR* RestPos(Task* task) {
    return reinterpret_cast<KZS_VECTOR*>(&task->work64->word[3]);
}

// Null while no keyhole of this pair is registered, so callers have to allow for that.
const Task* HoleOf(const Task* task) {
    return KeyPuzzleSlots[KEYPUZZLE_KEYHOLE][KeyPuzzlePair(task->data1)];
}

// Whether a player's body touched the sensor this frame (the touched bit is cleared).
bool SensorTouched(Task* task) {
    KeyDoorWork* w = KeyDoorWorkOf(task);
    Task* s = w ? w->sensor : nullptr;
    if (!s || !s->data1 || !s->data1->colli || !(s->data1->colli->flags & COLLI_HIT)) return false;
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByPlayer(s);
    if (!hit || !hit->other) return false;
    // Cleared only once a player's hit is found, so one touch is reported once. A hit by something
    // else returns earlier and leaves the bit alone.
    s->data1->colli->flags &= (u16)~COLLI_HIT;
    return true;
}

// Uses data1->pos, which includes the lift, unlike the frame model. Without its texture list the
// model is dropped, so it cannot be drawn with whatever list was set before.
void DrawDoor(Task* task, bool ghost) {
    const TaskData1* d = task->data1;
    const s32 pair = KeyPuzzlePair(d);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const bool listed = DataTextureListSetOnce(&g_tex[pair], kListNames[pair], "KEYDOOR");
    KZS_CHUNK_MODEL* door = DataChunkModelOnce(&g_door[pair], kDoorNames[pair], "KEYDOOR");
    if (!listed) door = nullptr;
    if (ghost)
        DrawModelUniformFaded(door, 1.0f);
    else if (door)
        kzDrawModel(door);
    kzPopMatrix();
}
} // namespace

KeyDoorWork* KeyDoorWorkOf(const Task* task) {
    return task ? SlotAs<KeyDoorWork*>(task->work16) : nullptr;
}

f32 KeyDoorLift(const Task* task) {
    f32 lift = 0.0f;
    if (task) std::memcpy(&lift, &task->userWord, sizeof(lift));
    return lift;
}

// Acquires everything that can fail first and installs the routines only afterwards, so an early
// return leaves the task in its creation routine. The land slot is the exception: it may be null,
// and the door still runs.
void KeyDoorCreate(Task* task) {
    if (ComObjCull(task)) return;
    if (!task->work64 || !task->work56) return;
    // A failed step stops here and the creation runs again next frame: the children made before
    // it go with it, so the retries do not pile them up.
    Task* frame = TaskSpawnChild(TASK_DATA1, KeyDoorFrameExec, task);
    if (!frame) return;
    Task* sensor = TaskSpawnChild(TASK_DATA1, DoorColliExec, task);
    if (!sensor) {
        TaskRelease(frame);
        return;
    }
    // The block comes back zeroed, so frames starts at 0 without being set below.
    auto* w = static_cast<KeyDoorWork*>(MemCallocG(1, sizeof(KeyDoorWork), "o_pc_keydoor", 549));
    if (!w) {
        TaskRelease(sensor);
        TaskRelease(frame);
        return;
    }
    SlotSet(task->work16, w);
    TaskData1* d = task->data1;
    KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][KeyPuzzlePair(d)] = task;
    task->disp = KeyDoorDisplay;
    task->disp2 = KeyDoorDisplayGhost;
    task->exec = KeyDoorExec;
    task->dest = KeyDoorDestruct;
    w->landSlot = KeyPuzzleLandTake(task, LandTemplate());
    *DrawPos(task) = d->pos;
    ColliAttach(frame, kFrameShapes, 2, 4);
    ColliAttach(sensor, &kSensorShape, 1, 4);
    w->sensor = sensor;
    for (Task* c : {frame, sensor}) {
        c->data1->pos = d->pos;
        c->data1->ang[0] = 0;
        c->data1->ang[1] = d->ang[1];
        c->data1->ang[2] = 0;
    }
    SetLift(task, 0.0f);
    w->state = KEYDOOR_WAITING;
    w->nextState = -1;
    *RestPos(task) = d->pos;
}

// Takes a pending state, runs its routine, then turns the resulting lift into position, carry
// movement and land height. Because the routine runs first, a new lift reaches all three in the
// same frame.
void KeyDoorExec(Task* task) {
    KeyDoorWork* w = KeyDoorWorkOf(task);
    if (!w) return;
    TaskData1* d = task->data1;
    KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][KeyPuzzlePair(d)] = task;
    // A state chosen by a routine starts on the next frame. The frame count is not reset here,
    // unlike in KeyholeStatesRun, so a routine that enters a counted state must zero it.
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
    }
    if (w->state >= 0 && w->state < 5) kStates[w->state](task);
    const f32 old = d->pos.y;
    d->pos.y = RestPos(task)->y + KeyDoorLift(task);
    auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56);
    // Both carry records get this frame's change in height, not the total lift. A steady rise
    // gives about 0.133 (50 / 375); a drop from lift 20 straight to 0 gives -20 in a single frame.
    for (s32 i = 0; i < 2; i++) carry[i].move = {0.0f, d->pos.y - old, 0.0f};
    if (w->landSlot) {
        w->landSlot->pos[0] = d->pos.x;
        w->landSlot->pos[1] = d->pos.y;
        w->landSlot->pos[2] = d->pos.z;
    }
    ComObjNearBit(d, &d->pos, 81.0f);
}

void KeyDoorWaitState(Task* task) {
    KeyDoorWork* w = KeyDoorWorkOf(task);
    const KeyholeWork* hw = KeyholeWorkOf(HoleOf(task));
    // A keyhole already sunk opens the door as well: a door placed beyond its clip from the
    // keyhole is made only when a player comes near, maybe after the keyhole went down.
    if (hw && (hw->state == KEYHOLE_SINKING || hw->state == KEYHOLE_SUNK)) {
        w->frames = 0;
        w->nextState = KEYDOOR_RISING;
    }
}

// While the keyhole is missing nothing advances: the count, the lift and the sensor check all
// wait, and the rise resumes where it stopped.
void KeyDoorRiseState(Task* task) {
    if (!HoleOf(task)) return;
    KeyDoorWork* w = KeyDoorWorkOf(task);
    w->frames++;
    // Linear in the frame count: frame 75 gives 75 / 375 * 50 = 10.
    SetLift(task, (f32)w->frames / 375.0f * 50.0f);
    if (w->frames >= 375) {
        KeyDoorQuake(task);
        SetLift(task, 50.0f);
        w->nextState = KEYDOOR_OPEN;
    }
    // Tested after the end of the rise on purpose: if both happen in frame 375, this later write
    // wins and the door goes to shut with lift 0 instead of to open.
    if (SensorTouched(task)) {
        SetLift(task, 0.0f);
        SeStartAt(2, &task->data1->pos, task, 0, 100);
        w->nextState = KEYDOOR_SHUT;
    }
    SeKeepOwned(1, task, &task->data1->pos, 1, 100, 15);
}

void KeyDoorOpenState(Task* task) {
    if (!HoleOf(task)) return;
    KeyDoorWork* w = KeyDoorWorkOf(task);
    if (SensorTouched(task)) {
        SetLift(task, 50.0f);
        w->nextState = KEYDOOR_CLOSING;
        // KeyDoorCloseState counts from here; a left-over 375 from the rise would end the closing
        // on its first frame.
        w->frames = 0;
    }
}

// Runs to its end without looking at the keyhole or the sensor, so nothing can stop or reverse a
// closing door.
void KeyDoorCloseState(Task* task) {
    KeyDoorWork* w = KeyDoorWorkOf(task);
    w->frames++;
    // 16384 is a quarter turn, so the cosine falls from 1 to 0 over 30 frames, slowly at first and
    // fastest at the floor. At frame 15 the angle is 8192 and the lift about 35.4.
    SetLift(task, kzCos((KZS_ANGLE)(s32)((f32)w->frames / 30.0f * 16384.0f)) * 50.0f);
    if (w->frames >= 30) {
        KeyDoorQuake(task);
        SetLift(task, 0.0f);
        SeStartAt(2, &task->data1->pos, task, 0, 100);
        w->nextState = KEYDOOR_SHUT;
    }
}

void KeyDoorQuake(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const KZS_VECTOR& q = task->data1->pos;
    const f32 dx = p->pos.x - q.x, dy = p->pos.y - q.y, dz = p->pos.z - q.z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The cap also avoids dividing by a distance near 0. At distance 16 the strength is 0.5.
    const f32 s = dist > 1.0f ? 8.0f / dist : 8.0f;
    CameraScreen& cs = CameraScreens[0];
    // A running shake is replaced only by one at least as strong, so a distant door cannot weaken
    // a stronger shake.
    if (cs.shakeCount <= 0 || s >= cs.shakeAmp) {
        cs.shakeAmp = s;
        cs.shakeState = 1;
        cs.shakeCount = 2;
    }
}

// Copies the door's position and heading each frame, so the frame's collision rises with the door.
// If the door's work is gone it returns before enlisting, and there is no collision that frame.
void KeyDoorFrameExec(Task* task) {
    const Task* door = task->parent;
    const KeyDoorWork* w = KeyDoorWorkOf(door);
    if (!door || !door->data1 || !w) return;
    task->data1->pos = door->data1->pos;
    task->data1->ang[1] = door->data1->ang[1];
    if (ColliInfo* c = task->data1->colli; c && c->shapeCount > 1)
        c->shapes[1].b = (w->state == KEYDOOR_WAITING || w->state == KEYDOOR_SHUT) ? 30.0f : 22.5f;
    // Has to follow the size change above, since the radius depends on the shapes, and precede the
    // enlisting.
    ColliCalcRadius(task);
    ColliEnlist(task);
}

s32 KeyDoorLineOfSight(const Task* task) {
    return task ? LineOfSightPanel(task->data1, 0.0f, 30.0f, -10.0f, 50.0f) : 0;
}

// Draws the fixed frame, then the door only if the view line misses it. KeyDoorDisplayGhost makes
// the same test the other way round, so the two conditions must stay opposite or the door is drawn
// twice or not at all.
void KeyDoorDisplay(Task* task) {
    if (!task->work64) return;
    DrawCtrlSet(0x2400);
    const TaskData1* d = task->data1;
    const KZS_VECTOR& at = *DrawPos(task);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        const s32 pair = KeyPuzzlePair(d);
        const bool listed = DataTextureListSetOnce(&g_frameTex[pair], kFrameListNames[pair], "KEYDOOR");
        KZS_CHUNK_MODEL* frame = DataChunkModelOnce(&g_frame[pair], kFrameNames[pair], "KEYDOOR");
        if (listed && frame) kzDrawModel(frame);
        kzPopMatrix();
    }
    if (!KeyDoorLineOfSight(task)) DrawDoor(task, false);
    DrawCtrlClear(0x2400);
}

void KeyDoorDisplayGhost(Task* task) {
    if (!KeyDoorLineOfSight(task)) return;
    DrawCtrlSet(0x800);
    DrawDoor(task, true);
    DrawCtrlClear(0x800);
}

// The land slot goes first because its pointer lives in the work block. Clearing work16 then makes
// KeyDoorWorkOf return null instead of freed memory.
void KeyDoorDestruct(Task* task) {
    KeyDoorWork* w = KeyDoorWorkOf(task);
    if (w) {
        KeyPuzzleLandFree(task, w->landSlot);
        MemFreeG(w, "o_pc_keydoor", 568);
    }
    task->work16 = nullptr;
    const s32 pair = KeyPuzzlePair(task->data1);
    // Cleared only if it still points to this task, so another door registered for the pair is not
    // dropped.
    if (KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][pair] == task) KeyPuzzleSlots[KEYPUZZLE_KEYDOOR][pair] = nullptr;
}
