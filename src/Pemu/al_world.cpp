// The garden world registry and its control task.
#include "src/Pemu/al_world.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

// Keeps a fixed table of entries through which garden tasks find, aim at, link with and message
// each other. Registering claims the first free entry of a category and puts its address into the
// task's work56, where the calls that take a task pick it up again through ALW_EntryOf. Links and
// targets are pointers between entries, not tasks. ALW_ControlCreate clears the table, so it has
// to run before an area's objects register. Its control task then aims the light each frame,
// schedules life timers, rolls for headwear, swaps the fruit counters and has the objects stored
// in stage loop state 17.
ALW_Entry ALW_Table[ALW_CATEGORY_COUNT][ALW_CATEGORY_SIZE];
s32 ALW_Count[ALW_CATEGORY_COUNT];
// Entries past a category's capacity are never handed out: category 2 uses indexes 0 to 9 of its
// 64. The last category has capacity 0, so registering in it returns 0. A capacity must not exceed
// ALW_CATEGORY_SIZE.
const s32 ALW_Capacity[ALW_CATEGORY_COUNT] = {32, 16, 10, 48, 10, 16, 32, 16, 16, 32, 0};
u16 ALW_LinkIdCounter = 0;
Task* ALW_Control = nullptr;
s32 PemuUpdateEnabled = 0;

namespace {
// Control task state: its mode byte is the common record's action byte.
s32 RememberedPlayerAction = -1; // survives area changes
s32 FrameParity = 0;
// FrameParity picks the counter being filled; the other one holds the finished count of the frame
// before.
s32 ParityCounters[2] = {0, 0};
s32 StoreArmed = 1; // the objects are stored once per visit of stage loop state 17

// work56 can hold either a registry entry or a record of the task's own, and only the address
// tells them apart.
bool InTable(const void* p) {
    const auto* base = reinterpret_cast<const u8*>(&ALW_Table[0][0]);
    const auto* q = reinterpret_cast<const u8*>(p);
    return q >= base && q < base + sizeof ALW_Table;
}

// Returns the value before the step, so ids run 0 to 255 and then start again at 0. An id can
// therefore repeat while an older link still carries it; partner lookups compare pointers instead.
s32 NextLinkId() {
    const s32 id = ALW_LinkIdCounter;
    ALW_LinkIdCounter = static_cast<u16>(ALW_LinkIdCounter >= 255 ? 0 : ALW_LinkIdCounter + 1);
    return id;
}

// A target whose entry has been freed counts as no target, which sends the callers to their
// fallback task.
ALW_Entry* TargetTaskEntry(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e && e->target && e->target->task ? e->target : nullptr;
}
} // namespace

// Gives null for a null task, an empty slot or a task with its own record. It does not check that
// the entry still names this task as owner.
ALW_Entry* ALW_EntryOf(Task* task) {
    if (!task || !task->work56 || !InTable(task->work56)) return nullptr;
    return reinterpret_cast<ALW_Entry*>(task->work56);
}

// Category and index are left alone: they mark the entry's place in the table and are filled in by
// ALW_Init.
void ALW_EntryReset(ALW_Entry* e) {
    e->kind = 0;
    e->state = 0;
    e->command = 0;
    e->auxWord = 0;
    e->aux = -1;
    e->task = nullptr;
    e->partner = nullptr;
    e->data = nullptr;
    e->linkId = -1;
}

void ALW_Init() {
    for (s32 c = 0; c < ALW_CATEGORY_COUNT; ++c) {
        ALW_Count[c] = 0;
        for (s32 i = 0; i < ALW_CATEGORY_SIZE; ++i) {
            ALW_Entry* e = &ALW_Table[c][i];
            ALW_EntryReset(e);
            e->category = static_cast<s16>(c);
            e->index = static_cast<s16>(i);
        }
    }
}

s32 ALW_Register(s32 category, Task* task, s32 kind, void* data) {
    if (!task || category < 0 || category >= ALW_CATEGORY_COUNT) return 0;
    // The entry pointer lives in the task's 56-byte slot; a task that owns a real record there
    // cannot be registered (the record would be lost and the entry freed with the task).
    if (task->work56 && !InTable(task->work56)) {
        GameLogWarn("ALW_Register: task already has its own 56-byte record");
        return 0;
    }
    for (s32 i = 0; i < ALW_Capacity[category]; ++i) {
        ALW_Entry* e = &ALW_Table[category][i];
        if (e->task) continue;
        ++ALW_Count[category];
        e->kind = static_cast<s16>(kind);
        e->data = data;
        e->task = task;
        task->work56 = reinterpret_cast<TaskWork56*>(e);
        // Capacities of 32 and 16 keep this index well within a byte. PemuZivCreate reads it back
        // right after registering.
        if ((category == ALW_CAT_PEMU || category == ALW_CAT_EGG) && task->data1)
            task->data1->byte3 = static_cast<u8>(i);
        return 1;
    }
    return 0;
}

s32 ALW_Remove(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (!e) {
        if (task && task->work56 && InTable(task->work56)) task->work56 = nullptr;
        return 1;
    }
    ALW_Unpair(task);
    // ALW_Init frees entries without touching the tasks' work56, so a task may arrive here with an
    // entry it no longer owns. Without this test the count would drop below the number of live
    // entries.
    if (e->task == task) {
        --ALW_Count[e->category];
        ALW_EntryReset(e);
    }
    task->work56 = nullptr;
    return 1;
}

// Here n counts occupied entries, not table indexes: with entries 0, 2 and 5 taken, n = 1 gives
// entry 2. Removing an entry during a walk shifts the numbers of those after it.
ALW_Entry* ALW_GetNthEntry(s32 category, s32 n) {
    if (category < 0 || category >= ALW_CATEGORY_COUNT || n < 0 || n >= ALW_Capacity[category]) return nullptr;
    s32 seen = 0;
    for (s32 i = 0; i < ALW_Capacity[category]; ++i) {
        ALW_Entry* e = &ALW_Table[category][i];
        if (!e->task) continue;
        if (seen == n) return e;
        ++seen;
    }
    return nullptr;
}

Task* ALW_GetNth(s32 category, s32 n) {
    ALW_Entry* e = ALW_GetNthEntry(category, n);
    return e ? e->task : nullptr;
}

void ALW_SetTarget(Task* task, Task* other) {
    ALW_Entry* a = ALW_EntryOf(task);
    ALW_Entry* b = ALW_EntryOf(other);
    if (a && b) a->target = b;
}

// Turns by at most one step towards the target, or the fallback if there is none, and returns the
// angle left after that step. It also returns 0 when there is nothing to aim at, so 0 alone does
// not prove the task faces anything.
s32 ALW_TurnToTarget(Task* task, Task* fallback, s32 rate) {
    if (!task || !task->data1) return 0;
    ALW_Entry* t = TargetTaskEntry(task);
    Task* aim = t ? t->task : fallback;
    if (!aim || !aim->data1) return 0;
    const s32 yaw = AlYawToTask(task, aim);
    if (MoveWork* m = MoveWorkOf(task)) m->goalAngle = yaw;
    task->data1->ang[1] = AngleApproach(task->data1->ang[1], yaw, rate);
    return AngleDistance(task->data1->ang[1], yaw);
}

// A negative result means there was nothing to measure to; check for it before comparing with a
// range.
f32 ALW_TargetDistance(Task* task, Task* fallback) {
    if (!task || !task->data1) return -1.0f;
    ALW_Entry* t = TargetTaskEntry(task);
    Task* aim = t ? t->task : fallback;
    if (!aim || !aim->data1) return -1.0f;
    return kzDistance(&task->data1->pos, &aim->data1->pos);
}

// A former partner is not told about the new link. Its pointer stays, but ALW_GetPartner rejects
// it because this entry no longer points back.
s32 ALW_Pair(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    ALW_Entry* eb = ALW_EntryOf(b);
    if (!ea || !eb) return 0;
    ea->partner = eb;
    eb->partner = ea;
    const s32 id = NextLinkId();
    ea->linkId = id;
    eb->linkId = id;
    return 1;
}

// The other entry is not changed, so ALW_GetPartner finds nothing for this link unless that entry
// already points back.
s32 ALW_LinkOneWay(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    ALW_Entry* eb = ALW_EntryOf(b);
    if (!ea || !eb) return 0;
    ea->partner = eb;
    ea->linkId = NextLinkId();
    return 1;
}

s32 ALW_Unpair(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (!e) return 1;
    ALW_Entry* old = e->partner;
    e->state = 0;
    e->partner = nullptr;
    e->linkId = -1;
    if (old) {
        // The far side loses its state and link only if it points back; it may be paired with a
        // third entry by now.
        if (old->partner == e) {
            old->state = 0;
            old->partner = nullptr;
        }
        old->linkId = -1;
    }
    return 1;
}

ALW_Entry* ALW_GetPartner(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (!e || !e->partner || e->partner->partner != e) return nullptr;
    return e->partner;
}

Task* ALW_PartnerTask(Task* task) {
    ALW_Entry* p = ALW_GetPartner(task);
    return p ? p->task : nullptr;
}

ALW_Entry* ALW_GetPartnerOfCat(Task* task, s32 category) {
    ALW_Entry* p = ALW_GetPartner(task);
    return p && p->category == category ? p : nullptr;
}

// One-way links count too. If the other task is not registered, any link at all gives 1.
s32 ALW_LinkedElsewhere(Task* task, Task* other) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (!e || !e->partner) return 0;
    return e->partner != ALW_EntryOf(other) ? 1 : 0;
}

s32 ALW_HeldPosValid(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e && (e->state & ALW_STATE_HELD) ? 1 : 0;
}

s32 AlItemIsHeld(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e && (e->state & ALW_STATE_TAKEN) ? 1 : 0;
}

// Reaches only a mutual partner. The mailbox holds one value, so a second command overwrites one
// not yet taken.
s32 ALW_SendCommand(Task* task, s32 value) {
    ALW_Entry* p = ALW_GetPartner(task);
    if (!p) return 0;
    p->command = static_cast<s16>(value);
    return 1;
}

// Reading empties the mailbox. 0 means no command, so 0 cannot be sent as a meaningful value.
s32 ALW_TakeCommand(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (!e) return 0;
    const s32 c = e->command;
    e->command = 0;
    return c;
}

namespace {
// A treasure hunter's digging turns up headwear now and then.
void HeadwearDig() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    Task* player = PlayerTaskTbl[0];
    if (!pw || !player || !player->data1 || (pw->charId != 4 && pw->charId != 5)) return;
    if (GardenItemCount(ALW_CAT_HEADWEAR) >= 24) return;
    const s32 action = player->data1->action;
    // Compares with the action remembered from an earlier run, so one change from 61 to 62 gives
    // one roll, however long 62 lasts.
    if (RememberedPlayerAction == 61 && action == 62) {
        const f32 n = static_cast<f32>(ALW_Count[ALW_CAT_HEADWEAR]);
        // The chance falls with the headwear registered now: 0.2 with none, 0.05 with one, 0.0125
        // with three.
        if (PemuRand() < 0.2f / ((n + 1.0f) * (n + 1.0f))) {
            if (GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_HEADWEAR)) {
                const KZS_VECTOR& p = player->data1->pos;
                const KZS_VECTOR at = {p.x, p.y + 2.0f, p.z};
                const KZS_VECTOR up = {0.0f, 1.5f, 0.0f};
                const s32 yaw = static_cast<s32>(PemuRand() * 65536.0f);
                r->area = static_cast<s16>(GardenArea);
                // If the object can't be created, the record is cleared again so that it does not
                // stay behind without one.
                if (!ALO_ObakeHeadCreate(GardenArea == GARDEN_AREA_DARK ? 2 : 1, &at, yaw, &up, r))
                    GardenItemRecordClear(r);
            }
        }
    }
    RememberedPlayerAction = action;
}

// The garden's main light falls from high above, turned with the camera (the matrix the camera
// left current).
void GardenLightAim() {
    const KZS_VECTOR from = {100000.0f, 1000000.0f, -100000.0f};
    KZS_VECTOR v = from;
    if (kzMatrixStack.current) kzCalcVector(&from, &v, kzMatrixStack.current);
    GardenMainLightSet(v.x, v.y, v.z);
}

void ALW_ControlExec(Task* task) {
    TaskData1* d = task->data1;
    GardenLightAim();
    if (d->action == 0) {
        d->action = 1;
        RememberedPlayerAction = -1;
    } else if (d->action == 1) {
        // Areas 1 to 3 lead to mode 2, the working mode; elsewhere mode 3 leaves only the light
        // and the counters running.
        d->action = GardenArea >= 1 && GardenArea <= 3 ? 2 : 3;
    }
    if (d->action == 2) {
        PemuLifeTimerSchedule();
        HeadwearDig();
    }
    // Flip first, then clear: with parity going from 0 to 1, counter 1 restarts at zero while
    // counter 0 keeps its total for ALW_GrowingFruitLastFrame.
    FrameParity ^= 1;
    ParityCounters[FrameParity] = 0;
}

void ALW_ControlDisplay(Task*) {
    if (StageLoopState == 17) {
        if (StoreArmed) GardenObjectsStore();
        // ALW_ControlCreate does not rearm this; only a display call in another stage loop state
        // does.
        StoreArmed = 0;
    } else {
        StoreArmed = 1;
    }
}

void ALW_ControlDestruct(Task*) {
    ALW_Control = nullptr;
    ALW_Init();
}
} // namespace

void ALW_GrowingFruitCount() {
    ++ParityCounters[FrameParity];
}

s32 ALW_GrowingFruitLastFrame() {
    return ParityCounters[FrameParity ^ 1];
}

s32 ALW_ControlCreate() {
    if (ALW_Control) TaskRelease(ALW_Control);
    ALW_Control = nullptr;
    Task* t = StageTaskCreate(1, ALW_ControlExec, "ALW_Control");
    if (t) {
        t->disp = ALW_ControlDisplay;
        t->dest = ALW_ControlDestruct;
        ALW_Control = t;
    }
    // Runs even if no task could be created, and the function still returns 1.
    ALW_Init();
    PemuLifeTimerReset();
    PemuUpdateEnabled = 1;
    return 1;
}

void GardenMainLightSet(f32 x, f32 y, f32 z) {
    KZS_VECTOR v = {x, y, z};
    if (kzUnitVector(&v) <= 0.0f) return;
    kzSetLightVector(0, v.x, v.y, v.z);
    kzApplyLight(0);
}
