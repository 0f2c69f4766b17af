// Fruit: grown on the garden's trees or brought in, carried about and eaten bite by bite by the
// creatures.
#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The fruit models of the data module by kind (kinds 20 and 21 share one model).
const char* const kFruitNames[AL_FRUIT_KINDS] = {
    "object_al_fruit00", "object_al_fruit01", "object_al_fruit02", "object_al_fruit03", "object_al_fruit04",
    "object_al_fruit05", "object_al_fruit06", "object_al_fruit07", "object_al_fruit08", "object_al_fruit09",
    "object_al_fruit10", "object_al_fruit11", "object_al_fruit12", "object_al_fruit13", "object_al_fruit14",
    "object_al_fruit15", "object_al_fruit16", "object_al_fruit17", "object_al_fruit18", "object_al_fruit19",
    "object_al_fruit20", "object_al_fruit20", "object_al_fruit22", "object_al_fruit23",
};
DataExportCache g_fruitModels[AL_FRUIT_KINDS] = {};

// A fruit keeps its kind in ang[0], its yaw in ang[1] and the bites left in ang[2]. A kind out of
// range reads as 0, so the result can index the kind tables.
s32 Kind(const TaskData1* d) {
    return d->ang[0] >= 0 && d->ang[0] < AL_FRUIT_KINDS ? d->ang[0] : 0;
}

// The creature holding the fruit (mutual link of a creature entry), or null.
Task* Holder(Task* task) {
    ALW_Entry* p = ALW_GetPartner(task);
    return p && p->category == ALW_CAT_PEMU ? p->task : nullptr;
}

// Runs once, when the last bite is gone, on top of what each bite gave through FruitBiteApply.
void FinishEffect(Task* pemu, s32 kind) {
    if (!pemu || !PemuSlotOf(pemu)) return;
    switch (kind) {
    case 5:
        PemuAlignmentAdd(pemu, 0.15f);
        break;
    case 6:
        PemuAlignmentAdd(pemu, -0.15f);
        break;
    case 10: {
        u16& need = PemuSlotOf(pemu)->needs[3];
        // The need is unsigned, so the sum is at least 10000 and the need ends at 10000 whatever
        // it was.
        need = static_cast<u16>(need + 10000 > 10000 ? 10000 : need + 10000);
        break;
    }
    default:
        break;
    }
}

void Held(Task* task, TaskData1* d) {
    const s32 command = ALW_TakeCommand(task);
    if (d->index == 0) {
        AlItemStateEnter(task);
        d->timer = 0;
    }
    // The timer moves only in steps whose command is 2 and otherwise keeps its count. The test
    // reads it before the increment, so values 0 to 180 pass by and the bite falls on the 182nd
    // such step.
    if (command == 2 && d->timer++ > 180) {
        d->ang[2] -= 1;
        d->timer = 0;
        if (Task* h = Holder(task)) FruitBiteApply(h, Kind(d), d->ang[2] <= 0);
        // Half a unit for each bite left, so 2 bites give 1.0. The second collision shape and the
        // hold size must shrink together with the fruit.
        const f32 size = static_cast<f32>(d->ang[2] > 0 ? d->ang[2] : 0) * 0.5f;
        if (d->colli && d->colli->shapeCount > 1) d->colli->shapes[1].a = size;
        if (ALW_Entry* e = ALW_EntryOf(task)) e->holdSize = size;
    }
    // The holder gets its effect and command 4 while the link still stands. The record is then
    // emptied and unlinked from the entry, since GardenItemsStore would otherwise write this fruit
    // into a record another item may have taken.
    if (d->ang[2] <= 0) {
        Task* h = Holder(task);
        FinishEffect(h, Kind(d));
        if (h) ALW_SendCommand(task, 4);
        if (ALW_Entry* e = ALW_EntryOf(task)) {
            GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
            e->data = nullptr;
        }
        TaskRetire(task);
        return;
    }
    if (AlItemCarried(task)) {
        // The partner is told before the unpairing, because afterwards there is no link to send
        // the command over.
        if (ALW_GetPartner(task)) ALW_SendCommand(task, 6);
        ALW_Unpair(task);
        AlItemStateSet(task, AL_ITEM_CARRIED, 0);
        return;
    }
    if (!AlHeldFollow(task)) AlItemStateSet(task, AL_ITEM_MOVING, 1);
}
} // namespace

s32 AlFruitBites(Task* task) {
    return task && task->data1 ? task->data1->ang[2] : 0;
}

// One bite: a child (kind 2) grows four times as much as the others. Life rises by 3 up to
// lifePoints, so 98 of 100 becomes 100; for a child the ceiling is raised only afterwards, so this
// bite's 3 points are still cut at the old one.
void FruitBiteApply(Task* pemu, s32 kind, s32 last) {
    PemuSlot* s = pemu ? PemuSlotOf(pemu) : nullptr;
    if (!s) return;
    const bool child = s->kind == 2;
    PemuGrowthAdd(pemu, child ? 0.005f : 0.00125f);
    const s32 life = s->lifeLow + 3;
    s->lifeLow = static_cast<u16>(life > s->lifePoints ? s->lifePoints : life);
    if (child) PemuLifeAdd(pemu, 5); // the life ceiling, with the life clipped to it
    if (kind >= 0 && kind < AL_FRUIT_KINDS) PemuStatGain(pemu, kind, 3, last);
}

// Runs one step of the state in d->action, then the end step common to all states, which is
// skipped only when the fruit has been eaten up.
void ALO_FruitExecutor(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MoveWork* m = MoveWorkOf(task);
    if (!d || !m) return;
    switch (d->action) {
    case AL_ITEM_DROPPED:
        AlItemDroppedStep(task, 20);
        break;
    case AL_ITEM_RESTING:
        AlItemRestingStep(task, 1);
        break;
    case AL_ITEM_MOVING:
        AlItemStateEnter(task);
        AlObjFloat(task, 2.5f);
        AlItemSettleInARow(task, 30);
        if (AlItemCarried(task)) AlItemStateSet(task, AL_ITEM_CARRIED, 0);
        // Tested after the carried check, so the held state wins when both apply.
        if (ALW_HeldPosValid(task)) AlItemStateSet(task, AL_ITEM_HELD, 0);
        AlItemPhysics(task);
        break;
    case AL_ITEM_CARRIED:
        // Handed whole to a creature: it grows fonder of the player.
        if (AlItemCarriedStep(task)) {
            Task* h = Holder(task);
            // Only an unbitten fruit counts, so taking a half-eaten one back and handing it over
            // again earns nothing. A child gains 0.025, the others 0.01.
            if (h && d->ang[2] == AL_FRUIT_BITES && PemuSlotOf(h))
                PemuAttachmentAdd(h, 1, PemuSlotOf(h)->kind == 2 ? 0.025f : 0.01f);
        }
        break;
    case AL_ITEM_HELD:
        Held(task, d);
        // Held retires the task after the last bite, which shows as a changed exec; the end step
        // must not run on it then.
        if (task->exec != ALO_FruitExecutor) return; // eaten up
        break;
    default:
        AlItemStateUnknown(task, "ALO_FruitExecutor");
        break;
    }
    AlItemExecEnd(task, 0.24f);
}

KZS_OBJECT* AlFruitModel(s32 kind) {
    if (kind < 0 || kind >= AL_FRUIT_KINDS) return nullptr;
    // Kinds 20 and 21 go through one cache entry as they share a model.
    const s32 k = kind == 21 ? 20 : kind;
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_fruitModels[k], kFruitNames[k], "garden fruit"));
}

void FruitDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !AlObjVisible(task, 2.5f, 2.5f, 2.0f)) return;
    const s32 kind = Kind(d);
    // The size follows the bites left: 3 give (0.9 + 0.3) * 0.8 = 0.96, 1 gives 0.48.
    f32 s = (static_cast<f32>(d->ang[2]) * 0.3f + 0.3f) * 0.8f;
    if (kind == 9) s *= 0.8f;
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        KZS_MATRIX* c = kzMatrixStack.current;
        // Off the player's hands the lift depends on the size, so an eaten-down fruit sits lower:
        // 0.96 gives 1.328, 0.48 gives 1.064.
        kzTranslate(c, d->pos.x, d->pos.y + (AlItemCarried(task) ? 0.4f : s * 0.55f + 0.8f), d->pos.z);
        if (d->ang[2] > 0) {
            kzRotateYOpt(d->ang[1], nullptr);
            kzScale(s, s, s);
            // Under a tree's canopy the draw control bits are set for this one model and must be
            // cleared again, or they would carry over to later draws.
            const bool shaded = ColliFirstHitOnShapeByTag(task, 1, AL_TAG_CANOPY) != nullptr;
            if (shaded) DrawCtrlSet(0x2400);
            if (KZS_OBJECT* o = AlFruitModel(kind)) AlChunkObjectDrawTop(o);
            if (shaded) DrawCtrlClear(0x2400);
        }
        kzPopMatrix();
    }
    // Reached even when the matrix push fails, so the object light is selected again on both
    // paths.
    StageLightSet(StageLightObjIndex);
}

// Makes a fruit in the dropped state, whole unless its record says otherwise. The record is
// optional and is updated in place; null comes back for an unknown kind or when no task can be
// had.
Task* FruitCreate(s32 kind, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity, GardenItemRecord* record) {
    if (kind < 0 || kind >= AL_FRUIT_KINDS) {
        GameLogWarn("FruitCreate: fruit kind %d unknown, none is made", kind);
        return nullptr;
    }
    Task* task = AlItemTaskSpawn(4, ALO_FruitExecutor, "ALO_FruitExecutor", 0.65f);
    if (!task) return nullptr;
    task->disp = FruitDisplay;
    task->dest = AlItemDestruct;
    TaskData1* d = task->data1;
    AlItemShapesAttach(task, 2.0f, -4.0f, 8.0f, AL_TAG_FRUIT);
    if (position) d->pos = *position;
    d->ang[1] = yaw;
    if (velocity) MoveWorkOf(task)->velocity = *velocity;
    AlItemFrameEnd(task);
    AlItemStateSet(task, AL_ITEM_DROPPED, 1);
    d->ang[0] = kind;
    d->ang[2] = AL_FRUIT_BITES;
    if (record) {
        // A free record has kind -1 and a cleared param of 0. It is filled first, so that a new
        // fruit does not trip the damage warning below.
        if (record->kind == -1) record->param = AL_FRUIT_BITES;
        if (record->param < 1 || record->param > AL_FRUIT_BITES) {
            GameLogWarn("FruitCreate: a fruit record with %d bites left is taken as whole", record->param);
            record->param = AL_FRUIT_BITES;
        }
        d->ang[2] = record->param;
        // A kind of 0 or more marks the record as taken, so GardenItemRecordFree no longer hands
        // it out.
        record->kind = static_cast<s16>(kind);
    }
    // The hold sizes are set only for a registered fruit; one that could not be registered is
    // still returned.
    if (ALW_Register(ALW_CAT_FRUIT, task, kind, record)) AlItemHoldSet(task, 2.0f, 1.0f);
    return task;
}
