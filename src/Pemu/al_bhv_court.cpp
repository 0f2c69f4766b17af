// Courtship and breeding: a grown creature whose breeding need is full sits in a courtship field
// with a ring of flowers; another that comes into the field walks up, the two dance to a jingle
// and the one that came lays a ziv whose genes are bred from both.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/move.h"
#include "src/task.h"

namespace {
constexpr s32 kCourtshipTime = 9000;
constexpr f32 kJoinerPush = 0.038f;
constexpr u8 kTagBody = 129;
constexpr f32 kSlowSpeed = 0.1f; // below this a creature counts as barely moving

bool CourtingKind(Task* task) {
    const s32 k = PemuSlotOf(task)->kind;
    return k != 2 && !(k >= 20 && k <= 25);
}

Task* FieldTouching(Task* task) {
    return ColliFirstHitOnShapeByTag(task, 1, AL_FIELD_COURTSHIP);
}

// The partner of category 0 when the link runs both ways.
ALW_Entry* MutualPartner(Task* task) {
    return ALW_GetPartnerOfCat(task, ALW_CAT_PEMU);
}

void Motion(Task* task, s32 entry) {
    PemuMotionTo(task, entry, 15);
}

void Mark(Task* task, s32 parameter) {
    PemuEyeSet(-1, 4, task);
    PemuEmoteSet(task, 4, parameter);
}

void Counters(PemuWork* w) {
    w->bhvCountA = 0;
    w->bhvCountB = 0;
}

void StepScale(PemuWork* w, f32 scale) {
    w->motion.stepScale = scale;
}

// A small hop backward.
void Hop(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    const s32 yaw = PemuWorkOf(task)->common.ang[1];
    m->velocity.x += -kzSin(yaw) * 0.25f;
    m->velocity.y += 0.8f;
    m->velocity.z += -kzCos(yaw) * 0.25f;
}

// The hop comes in the 21st frame of motion 468, or in its last when it is shorter (without the
// motion file it ends at once), so that a dance never ends without its hop and ziv. bhvCountB
// marks it done.
bool HopFrame(Task* task, PemuWork* w) {
    const bool due = w->bhvCountA++ == 20 || PemuMotionEnded(task);
    if (!due || w->bhvCountB) return false;
    w->bhvCountB = 1;
    return true;
}

// When motion 468 ends the pair lets go and the closing motion repeats lo..hi times.
void AfterHop(Task* task, PemuWork* w, s16 closingState, s32 lo, s32 hi) {
    if (!PemuMotionEnded(task)) return;
    ALW_Unpair(task);
    Motion(task, 492);
    w->bhvState = closingState;
    Counters(w);
    w->bhvCountB = PemuRandRange(lo, hi);
}

// Repeats the closing motion until it has ended bhvCountB times.
s32 Closing(Task* task, PemuWork* w) {
    if (PemuMotionEnded(task)) ++w->bhvCountA;
    return w->bhvCountA >= w->bhvCountB ? 1 : 0;
}

s32 CourtshipStep(Task* task, PemuWork* w) {
    switch (w->bhvState) {
    case 0: {
        PemuColliShape1Mark(task);
        w->bhvCountA = 0;
        PemuFlowerRingCreate(task);
        AlFieldAttach(kCourtshipTime - 120, &w->common.pos, task, AL_FIELD_COURTSHIP, 30.0f);
        w->bhvState = 1;
        return 0;
    }
    case 1:
        Motion(task, 62);
        Mark(task, kCourtshipTime - 300);
        w->bhvState = 2;
        return 0;
    case 2:
        if (++w->bhvCountA == kCourtshipTime / 2) w->slot->needs[3] = 0;
        if (w->bhvCountA > kCourtshipTime) return 1;
        if (ALW_TakeCommand(task) == 1) {
            if (ALW_Entry* p = MutualPartner(task); p && p->task && p->task->data1)
                if (MoveWork* m = MoveWorkOf(task)) m->goal = p->task->data1->pos;
            Motion(task, 48);
            w->bhvState = 3;
            Counters(w);
            if (w->attachedTaskB) TaskRetire(w->attachedTaskB);
            w->attachedTaskB = nullptr;
        }
        return 0;
    case 3:
        if (w->bhvCountA++ > 30) MoveWorkTurnToGoal(task, 1024);
        if (PemuMotionEnded(task)) {
            if (!MutualPartner(task)) return 1;
            Motion(task, 252);
            Counters(w);
            w->bhvState = 4;
        }
        return 0;
    case 4:
        StepScale(w, 1.5f);
        // Without its joiner the dance ends as an unjoined courtship does.
        if (!MutualPartner(task)) return 1;
        if (ALW_TakeCommand(task) == 1) {
            Motion(task, 468);
            w->slot->needs[3] = 0;
            w->bhvState = 5;
            Counters(w);
        }
        return 0;
    case 5:
        if (HopFrame(task, w)) Hop(task);
        AfterHop(task, w, 6, 3, 6);
        return 0;
    default:
        return Closing(task, w);
    }
}

void LayZiv(Task* task, Task* courter) {
    const PemuWork* w = PemuWorkOf(task);
    const s32 yaw = w->common.ang[1];
    const f32 at[3] = {w->common.pos.x + 2.0f * kzSin(yaw), w->common.pos.y, w->common.pos.z + 2.0f * kzCos(yaw)};
    u8 genes[PEMU_GENE_BYTES];
    PemuGenesBreed(courter, task, genes);
    if (PemuSlot* slot = GardenSlotNew()) PemuZivCreate(genes, slot, 0, at, 1);
}
} // namespace

s32 PemuBhvCourtship(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const s32 r = CourtshipStep(task, w);
    w->flowerKeep = 1;
    return r;
}

namespace {
s32 JoinStep(Task* task, PemuWork* w) {
    switch (w->bhvState) {
    case 0: {
        if (!FieldTouching(task)) return 1;
        const s32 p = PemuPosture(task);
        Motion(task, p == 1 ? 48 : p == 2 ? 38 : 238);
        w->bhvState = 1;
        w->bhvCountA = 0;
        return 0;
    }
    case 1: {
        if (!PemuMotionEnded(task)) return 0;
        Motion(task, 120);
        Mark(task, 400);
        Task* field = FieldTouching(task);
        if (!field) return 1;
        if (MoveWork* m = MoveWorkOf(task)) {
            m->goal.x = field->data1->pos.x;
            m->goal.z = field->data1->pos.z;
        }
        if (field->parent && field->parent->data1) ALW_LinkOneWay(task, field->parent);
        w->bhvState = 2;
        return 0;
    }
    case 2: {
        if (ALW_TakeCommand(task) == 3) return 1;
        MoveWorkTurnToGoal(task, 512);
        PemuPushAlongYaw(task, kJoinerPush);
        const ALW_Entry* own = ALW_EntryOf(task);
        const ALW_Entry* linked = own ? own->partner : nullptr; // one-sided until the pairing
        if (linked && linked->task && ColliFirstHitOnShapeByTag(task, 1, kTagBody) == linked->task) {
            Task* courter = linked->task;
            if (ALW_LinkedElsewhere(courter, task)) return 1;
            ALW_Pair(task, courter);
            ALW_SendCommand(task, 1);
            JingleStart("pemu_g_dance.adx");
            Motion(task, 252);
            w->bhvState = 3;
            Counters(w);
            return 0;
        }
        StepScale(w, 1.4f);
        if (!FieldTouching(task)) return 1;
        return w->bhvLongTimer-- <= 0 ? 1 : 0;
    }
    case 3:
        if (!MutualPartner(task)) return 1;
        StepScale(w, 1.5f);
        if (w->bhvCountA++ > 300) {
            ALW_SendCommand(task, 1);
            Motion(task, 468);
            w->slot->needs[3] = 0;
            w->bhvState = 4;
            Counters(w);
        }
        return 0;
    case 4:
        if (HopFrame(task, w)) {
            Hop(task);
            if (const ALW_Entry* p = MutualPartner(task); p && p->task) LayZiv(task, p->task);
        }
        AfterHop(task, w, 5, 4, 7);
        return 0;
    default:
        return Closing(task, w);
    }
}
} // namespace

s32 PemuBhvCourtshipJoin(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const s32 r = JoinStep(task, w);
    // A joiner that gives up on its way lets go of its one-sided link to the courter: left
    // standing, it would make every creature that later joins this one's own courtship find it
    // linked elsewhere and give up.
    if (r == 1 && w->bhvState == 2) ALW_Unpair(task);
    return r;
}

void PemuCandCourtship(Task* task, f32* best) {
    if (!CourtingKind(task)) return;
    PemuSlot* s = PemuSlotOf(task);
    if (s->needs[3] != 10000 || FieldTouching(task)) return;
    if (GardenResidentCount(GardenArea) >= 8) {
        s->needs[3] = 0;
        return;
    }
    const MoveWork* m = MoveWorkOf(task);
    const f32 speed = m ? std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) : 0.0f;
    if (!(speed < kSlowSpeed) || !(*best < 1.0f)) return;
    PemuCandWin(task, PemuBhvSitDown, 1.0f, best);
    PemuBehaviorAppend(task, PemuBhvCourtship);
}

void PemuCandCourtshipJoin(Task* task, f32* best) {
    if (!CourtingKind(task)) return;
    if (PemuSlotOf(task)->needs[3] <= 5000 || !FieldTouching(task)) return;
    const f32 score = PemuScoreJitter(0.88f * 0.99f);
    if (score > *best) PemuCandWin(task, PemuBhvCourtshipJoin, score, best);
}
