// Headwear: a creature that touches a free hat or mask takes it and looks at it; one with the
// headwear mark that wears nothing puts it on, any other puts it down behind itself.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/task.h"

namespace {
constexpr u32 kHeadwearMark = 1u << 16;

} // namespace

s32 PemuCheckHeadwear(Task* task) {
    const PemuBhvRoutine r = PemuBehaviorRunning(task);
    if (r == PemuBhvHeadwearApproach || r == PemuBhvFruitEat || r == PemuBhvSleepDeep) return 0;
    return PemuApproachStart(task, AL_TAG_HEADWEAR, PemuBhvHeadwearApproach);
}

s32 PemuBhvHeadwearApproach(Task* task) {
    static const PemuApproachSpec kSpec = {AL_TAG_HEADWEAR, 182, true, 0, PemuBhvHeadwearLook};
    const s32 result = PemuApproachStep(task, kSpec);
    PemuWork* w = PemuWorkOf(task);
    if (PemuBehaviorRunning(task) == PemuBhvHeadwearLook && w->queue.count == 1) {
        // Taken: after the look it goes on the head, or down behind the creature.
        const bool putOn = (w->slot->marks & kHeadwearMark) && w->slot->lookD[0] == 0;
        PemuBehaviorAppend(task, putOn ? PemuBhvHeadwearPutOn : PemuBhvHeadwearPutDown);
    }
    return result;
}

s32 PemuBhvHeadwearLook(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 190, 35);
        PemuEmoteSet(task, 3, 120);
        PemuSound(task, 24604);
        w->bhvCountA = 120 + static_cast<s32>(PemuRand() * 61.0f);
        w->bhvState = 1;
    }
    if (!ALW_PartnerTask(task)) return 1;
    return --w->bhvCountA <= 0 ? 1 : 0;
}

s32 PemuBhvHeadwearPutOn(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 199, 35);
        PemuEmoteSet(task, 1, 120);
        w->bhvState = 1;
    } else if (w->bhvState == 1 && PemuMotionStopped(task)) {
        if (Task* item = ALW_PartnerTask(task)) {
            const s32 kind = item->data1->ang[0];
            w->slot->lookD[0] = static_cast<u8>(kind > 0 && kind < 256 ? kind : 0);
            // The record is freed with the item: the entry forgets it, as the item's task lives
            // on until its next exec and a store in between must not write into a free record.
            if (ALW_Entry* e = ALW_EntryOf(item); e && e->data) {
                GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
                e->data = nullptr;
            }
            ALW_Unpair(task);
            TaskRetire(item);
        }
        PemuMotionTo(task, 200, 35);
        w->bhvState = 2;
    }
    return ALW_PartnerTask(task) ? 0 : 1;
}

s32 PemuBhvHeadwearPutDown(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 201, 35);
        w->bhvState = 1;
        return ALW_PartnerTask(task) ? 0 : 1;
    }
    Task* item = ALW_PartnerTask(task);
    if (!item) return 1;
    if (!PemuMotionEnded(task)) return 0;
    if (MoveWork* m = MoveWorkOf(item)) {
        const s32 back = w->common.ang[1] + 29127;
        m->velocity = {kzSin(back) * 0.3f, 0.7f, kzCos(back) * 0.3f};
    }
    ALW_Unpair(task);
    return 1;
}
