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
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"

namespace {
constexpr u32 kHeadwearMark = 1u << 16;

// The object of a tag that touches the creature this frame (the hit cursor starts afresh).
Task* Touching(Task* task, u8 tag) {
    ColliHitCursorReset();
    const ColliHit* h = ColliHitByTag(task, tag);
    return h ? h->other : nullptr;
}

// The item the creature holds with a mutual link, or null.
Task* Held(Task* task) {
    ALW_Entry* p = ALW_GetPartner(task);
    return p ? p->task : nullptr;
}
} // namespace

s32 PemuCheckHeadwear(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->queue.index < 0 || w->queue.index >= 16) return 0;
    if (w->queue.routines[w->queue.index] == PemuBhvHeadwearApproach) return 0;
    Task* item = Touching(task, AL_TAG_HEADWEAR);
    if (!item || !item->data1 || AlItemIsHeld(item)) return 0;
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 0;
    m->goal = item->data1->pos;
    PemuBehaviorSet(task, PemuBhvHeadwearApproach, -1);
    return 1;
}

s32 PemuBhvHeadwearApproach(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 202, 15);
        w->bhvCountA = 60;
        w->bhvState = 1;
    }
    if (MoveWorkTurnToGoal(task, 1536) >= 182) return 0;
    Task* item = Touching(task, AL_TAG_HEADWEAR);
    if (item && item->data1) {
        if (AlItemIsHeld(item)) return 0; // another creature has it: wait, without giving up
        if (PlayerData1Tbl[0]) PlayerDropHeld(0, PlayerData1Tbl[0]);
        PemuHoldTake(item, task);
        const bool putOn = (w->slot->marks & kHeadwearMark) && w->slot->lookD[0] == 0;
        PemuBehaviorSet(task, PemuBhvHeadwearLook, -1);
        PemuBehaviorAppend(task, putOn ? PemuBhvHeadwearPutOn : PemuBhvHeadwearPutDown);
        return 0;
    }
    return --w->bhvCountA <= 0 ? 1 : 0;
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
    if (!Held(task)) return 1;
    return --w->bhvCountA <= 0 ? 1 : 0;
}

s32 PemuBhvHeadwearPutOn(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 199, 35);
        PemuEmoteSet(task, 1, 120);
        w->bhvState = 1;
    } else if (w->bhvState == 1 && PemuMotionStopped(task)) {
        if (Task* item = Held(task)) {
            const s32 kind = item->data1->ang[0];
            w->slot->lookD[0] = static_cast<u8>(kind > 0 && kind < 256 ? kind : 0);
            ALW_Entry* e = ALW_EntryOf(item);
            if (e && e->data) GardenItemRecordClear(static_cast<GardenItemRecord*>(e->data));
            ALW_Unpair(task);
            TaskRetire(item);
        }
        PemuMotionTo(task, 200, 35);
        w->bhvState = 2;
    }
    return Held(task) ? 0 : 1;
}

s32 PemuBhvHeadwearPutDown(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 201, 35);
        w->bhvState = 1;
        return Held(task) ? 0 : 1;
    }
    Task* item = Held(task);
    if (!item) return 1;
    if (!PemuMotionEnded(task)) return 0;
    if (MoveWork* m = MoveWorkOf(item)) {
        const s32 back = w->common.ang[1] + 29127;
        m->velocity = {kzSin(back) * 0.3f, 0.7f, kzCos(back) * 0.3f};
    }
    ALW_Unpair(task);
    return 1;
}
