// The clear switch (see o_cc_clearswitch.h).
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/task.h"
#include "src/utility.h"

// A floor button built on the keyhole's record and state runner. Creation makes the record, takes
// a land slot, marks the task with the switch's kind and publishes it here; each exec then runs
// the current state and refreshes a bit telling whether a player is near. Waiting checks what
// player 1 stands on, sinking lowers the depth, the land slot and the riders together, and the
// pressed state is the keyhole's own routine. Other code learns of the press through
// ClearSwitchPressed, and the display reads the same depth.
Task* ClearSwitchTask = nullptr;

namespace {
constexpr f32 kDefaultClip = 168100.0f;
constexpr f32 kDepth = 3.0f;
// Five steps of 0.6 make up the full depth of 3.
constexpr f32 kStep = 0.6f;

// The button's collision model is the data module's ("object_stg34_cl_clearswitch"); without it the
// switch stands without a land slot (one log line).
const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg34_cl_clearswitch", "clear switch"));
}

FloorCarryWork* Carry(Task* task) {
    // Null when the task has no carry record; SetMove then does nothing and the button still
    // sinks.
    return task->work56 ? reinterpret_cast<FloorCarryWork*>(task->work56) : nullptr;
}
void SetMove(Task* task, f32 dy) {
    // The vertical movement of this frame for whatever the floor carries. It has to match the
    // change of the depth, or a rider and the button would part.
    if (FloorCarryWork* c = Carry(task)) c[0].move = {0.0f, dy, 0.0f};
}

using StateRoutine = void (*)(Task*);
// Ordered by the CLEARSW_ values: waiting, sinking, pressed.
const StateRoutine kStates[3] = {ClearSwitchWait, ClearSwitchSink, KeyholeSunkExec};
} // namespace

s32 ClearSwitchState(const Task* task) {
    const KeyholeWork* w = KeyholeWorkOf(task);
    // With -1 for a missing record, the comparison in ClearSwitchPressed fails instead of reading
    // as waiting or pressed.
    return w ? w->state : -1;
}

f32 ClearSwitchDepth(const Task* task) {
    const KeyholeWork* w = KeyholeWorkOf(task);
    return w ? w->offset : 0.0f;
}

bool ClearSwitchPressed() {
    return ClearSwitchTask && ClearSwitchState(ClearSwitchTask) == CLEARSW_PRESSED;
}

void ClearSwitchCreate(Task* task) {
    if (!task->data1) return;
    if (SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kDefaultClip)) return;
    KeyholeWork* w = KeyholeWorkNew(task);
    // Without a record nothing is installed or published, so a failed switch is never seen through
    // ClearSwitchTask.
    if (!w) return;
    StageObjectStart(task, ClearSwitchExec, ClearSwitchDisplay, ClearSwitchFree);
    // The slot may be null, and every later use tests it or falls back to the task's own position.
    w->landSlot = KeyPuzzleLandTake(task, LandTemplate());
    // ClearSwitchWait recognises the floor under the player by this kind; without it the button
    // would never sink.
    task->data1->kind = CLEARSW_KIND;
    // With more than one switch, the one created last holds the pointer.
    ClearSwitchTask = task;
}

void ClearSwitchExec(Task* task) {
    KeyholeWork* w = KeyholeWorkOf(task);
    if (!w) return;
    KeyholeStatesRun(task, kStates);
    // Near bit: a player's body centre within 23.1 of the button.
    const KZS_VECTOR at = w->landSlot ? KZS_VECTOR{w->landSlot->pos[0], w->landSlot->pos[1], w->landSlot->pos[2]}
                                      : task->data1->pos;
    bool near = false;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        // A player without a collision shape has no body centre to measure and is passed over.
        if (!pd || !pd->colli || !pd->colli->shapes || pd->colli->shapeCount == 0) continue;
        KZS_VECTOR c;
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &c);
        const f32 dx = c.x - at.x, dy = c.y - at.y, dz = c.z - at.z;
        // Squared lengths are compared, which saves the root: offsets of 20 and 10 give 500, below
        // 533.61, so that counts as near.
        if (dx * dx + dy * dy + dz * dz < 23.1f * 23.1f) near = true;
    }
    // Written both ways each frame, so the bit drops again once both players have left.
    if (near)
        task->data1->status |= 0x100;
    else
        task->data1->status &= (u16)~0x100;
}

void ClearSwitchWait(Task* task) {
    // Clears the carry movement, so a rider is not moved while the button rests.
    SetMove(task, 0.0f);
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    // Player 1 must exist, have a work record and have status bit 1 set before the carrier is
    // looked at.
    if (!p || !pw || !(p->status & 1)) return;
    const Task* floor = pw->carrier;
    // The match is by kind and not by task pointer.
    if (floor && floor->data1 && floor->data1->kind == CLEARSW_KIND) KeyholeWorkOf(task)->nextState = CLEARSW_SINKING;
}

void ClearSwitchSink(Task* task) {
    KeyholeWork* w = KeyholeWorkOf(task);
    const f32 next = w->offset - kStep;
    // The depth runs -0.6, -1.2, -1.8, -2.4; the fifth step reaches -3 and takes the other branch,
    // which also requests the pressed state.
    if (next > -kDepth) {
        w->offset = next;
        SetMove(task, -kStep);
    } else {
        // Moves by what is left, here 3 - 2.4 = 0.6, so the carried distance adds up to the depth.
        // It must come before offset is overwritten.
        SetMove(task, -(kDepth + w->offset));
        w->offset = -kDepth;
        w->nextState = CLEARSW_PRESSED;
    }
    // Set from the switch's base height plus the depth, not added up frame by frame, so no error
    // gathers in the slot.
    if (w->landSlot) w->landSlot->pos[1] = task->data1->pos.y + w->offset;
}

// At the switch's place and heading: the base (draw flags 0x2400 while it is drawn), then the
// button lowered by the depth.
void ClearSwitchDisplay(Task* task) {
    static DataExportCache base, button, list;
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !kzPushMatrix()) return;
    // The base and the button draw with the switch's list alone.
    const bool listed = DataTextureListSetOnce(&list, "texlist_stg34_clearswitch", "clear switch");
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    if (auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&base, "object_stg34_clearswitch_base", "clear switch"));
        listed && tree) {
        DrawCtrlSet(0x2400);
        kzDrawObject(tree);
        DrawCtrlClear(0x2400);
    }
    if (auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&button, "object_stg34_clearswitch_button", "clear switch"));
        listed && tree) {
        // Applied after the base is drawn, so only the button sinks.
        kzTranslate(kzMatrixStack.current, 0.0f, ClearSwitchDepth(task), 0.0f);
        kzDrawObject(tree);
    }
    kzPopMatrix();
}

void ClearSwitchFree(Task* task) {
    // Cleared only if it still points to this task, so freeing an old switch does not hide a newer
    // one.
    if (ClearSwitchTask == task) ClearSwitchTask = nullptr;
    KeyholeWork* w = KeyholeWorkOf(task);
    if (!w) return;
    // The slot's pointer lives in the record, so it must be given back before the record is freed.
    KeyPuzzleLandFree(task, w->landSlot);
    MEM_FREE(w);
    task->work16 = nullptr;
}
