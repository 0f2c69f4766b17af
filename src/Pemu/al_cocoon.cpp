// The turns of a creature's life, each shown by a cocoon that wraps the body: a child grows into a
// grown kind, a creature dies and is reborn as a ziv, or dies for good and its slot is emptied;
// and the short routines of a child that has just hatched.
#include <cmath>
#include <cstring>

#include "port/achievements.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace {
// The life-turn values of the creature's AI parameter record.
constexpr f32 kEvolveGrowth = 1.0f;
constexpr f32 kAxisBound = 0.5f;
constexpr f32 kAlignBound = 0.5f;
constexpr s32 kPoseTime = 200;
// Also sets the cocoon's closing speed in PemuCocoonExec, so changing it alters both the
// creature's wait and the fade.
constexpr s32 kCloseTime = 1800;
constexpr s32 kOpenTime = 900;
constexpr s32 kOpenTime2 = 900;
constexpr s32 kSettleTime = 100;
constexpr s32 kFadeTime = 930;
constexpr f32 kCocoonGrow = 0.2f;
constexpr f32 kCocoonShrink = 0.8f;
constexpr f32 kCocoonLeast = 0.1f;
constexpr s32 kRebirthAttachment = 50;
constexpr s32 kRebirthNeed = 700;

// The cocoon's common record: action the state, index its counter, byte3 the model index,
// ang[1] its yaw, scale x the size, scale y the opacity, scale z the opacity's step.
enum : u8 { COCOON_NEW, COCOON_GROWING, COCOON_CLOSING, COCOON_CLOSED, COCOON_OPENING, COCOON_VANISHING };

void CocoonState(TaskData1* d, s32 state) {
    d->action = static_cast<u8>(state);
    d->index = 0;
}

// The pose both turns start with, by the posture class of the running motion.
void TurnPose(Task* task, const s32 (*table)[2]) {
    // PemuBhvEvolve undoes these two calls in its last state; PemuBhvDeath does not, as it ends
    // with the creature gone.
    PemuColliShape1Mark(task);
    PemuColliBodyOff(task);
    s32 p = PemuPosture(task);
    // A posture outside the table's four rows uses row 0.
    if (p < 0 || p > 3) p = 0;
    PemuMotionTo(task, table[p][0], table[p][1]);
}

// Counter A counts the frames of a state; the state ends on the frame on which the counter,
// before its increment, is above the state's time.
bool StateOver(PemuWork* w, s32 time) {
    // With time 200 the counter reads 0 to 200 on the first 201 calls, and the 202nd call ends the
    // state.
    if (w->bhvCountA++ <= time) return false;
    w->bhvCountA = 0;
    return true;
}

void NextState(PemuWork* w, s32 state) {
    w->bhvState = static_cast<s16>(state);
    w->bhvCountA = 0;
}

// Kinds 6, 9, 12, 15 and 18 get one tune and 7, 10, 13, 16 and 19 another; 5, 8, 11, 14 and 17
// stay silent.
void BirthJingle(s32 kind) {
    if (kind >= 20 && kind <= 22) {
        JingleStart("pemu_g_born_c.adx");
    } else if (kind >= 6 && kind <= 18 && (kind - 6) % 3 == 0) {
        JingleStart("pemu_g_born_h.adx");
    } else if (kind >= 7 && kind <= 19 && (kind - 7) % 3 == 0) {
        JingleStart("pemu_g_born_d.adx");
    }
}

} // namespace

void PemuCandCocoon(Task* task, f32* best) {
    // A best of 1 means another candidate has already claimed the creature; setting it to 1 below
    // shuts out later ones that test the same way.
    if (*best >= 1.0f) return;
    PemuSlot* s = PemuSlotOf(task);
    if (s->kind != 2 || !(s->growth >= kEvolveGrowth)) return;
    // The cap applies even when the next test puts the turn off, so growth cannot pile up while
    // waiting.
    s->growth = kEvolveGrowth;
    if (!PemuMoveSlow(task)) return;
    PemuBehaviorSet(task, PemuBhvEvolve, -1);
    *best = 1.0f;
    PemuWork* w = PemuWorkOf(task);
    w->followUp = 0;
    w->followUpArg = 0;
}

void PemuCandDeath(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    if (PemuSlotOf(task)->lifeLow != 0 || !PemuMoveSlow(task)) return;
    PemuBehaviorSet(task, PemuBhvDeath, -1);
    *best = 1.0f;
    PemuWork* w = PemuWorkOf(task);
    w->followUp = 0;
    w->followUpArg = 0;
}

// Runs on counters alone and never asks the cocoon how far it is, so the turn completes even if no
// cocoon could be spawned. The kind changes at the end of state 2, with the cocoon nearly opaque,
// and the opening starts one further wait later.
s32 PemuBhvEvolve(Task* task) {
    static const s32 kPose[4][2] = {{47, 15}, {62, 15}, {42, 15}, {42, 35}};
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        TurnPose(task, kPose);
        NextState(w, 1);
        break;
    case 1:
        if (StateOver(w, kPoseTime)) {
            PemuCocoonSpawn(task, 0);
            NextState(w, 2);
        }
        break;
    case 2:
        if (StateOver(w, kCloseTime)) {
            // The pick runs first and already writes the new kind to the slot; the shape change
            // then receives that kind.
            PemuShapeChangeKind(PemuEvolveKindPick(task), task);
            NextState(w, 3);
        }
        break;
    case 3:
        if (StateOver(w, kOpenTime)) {
            NextState(w, 4);
            PemuCocoonOpen(task);
            BirthJingle(PemuSlotOf(task)->kind);
        }
        break;
    case 4:
        if (StateOver(w, kOpenTime2)) NextState(w, 5);
        break;
    default:
        if (StateOver(w, kSettleTime)) {
            PemuColliShape1Unmark(task);
            PemuColliBodyOn(task);
            return 1;
        }
        break;
    }
    return 0;
}

// States 2, 3, 4 are death for good and 2, 5, 6 are rebirth. It never returns 1: either path ends
// by giving up the slot or retiring the task.
s32 PemuBhvDeath(Task* task) {
    static const s32 kPose[4][2] = {{47, 15}, {62, 15}, {42, 15}, {62, 45}};
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        TurnPose(task, kPose);
        PemuEyeSet(-1, 3, task);
        PemuMouthSet(-1, task, 4);
        PemuEmoteSet(task, 5, 300);
        NextState(w, 1);
        break;
    case 1:
        if (StateOver(w, kPoseTime)) {
            PemuCocoonSpawn(task, PemuRebirthAllowed(task) ? 1 : 2);
            NextState(w, 2);
        }
        break;
    case 2:
        if (StateOver(w, kCloseTime)) {
            w->flags &= ~(0x200u | PEMU_FLAG_SHADOW | PEMU_FLAG_BALL);
            if (PemuRebirthAllowed(task)) {
                PemuRebirthAsZiv(task);
                NextState(w, 5);
            } else {
                JingleStart("pemu_g_dead.adx");
                NextState(w, 3);
            }
        }
        break;
    case 3:
        if (StateOver(w, kOpenTime)) {
            PemuCocoonOpen(task);
            NextState(w, 4);
        }
        break;
    case 4:
        if (StateOver(w, kFadeTime)) PemuReleaseSlot(task);
        break;
    case 5:
        if (StateOver(w, kOpenTime)) {
            PemuCocoonOpen(task);
            NextState(w, 6);
        }
        break;
    default:
        // Only the task goes here; the slot's life continues in the ziv, so it must not be emptied
        // as in state 4.
        if (StateOver(w, kFadeTime)) TaskRetire(task);
        break;
    }
    return 0;
}

// Does more than pick: it also updates the garden record, may unlock an achievement, and resets
// the slot's growth and axes, so call it once per turn.
s32 PemuEvolveKindPick(Task* task) {
    PemuSlot* s = PemuSlotOf(task);
    const f32 a = s->axisA, b = s->axisB, c = s->alignment;
    s32 kind;
    // Both axes must lie strictly inside the bound; exactly 0.5 counts as outside.
    if (a > -kAxisBound && a < kAxisBound && b > -kAxisBound && b < kAxisBound) {
        kind = (s->marks & 0x1FFFFFu) == 0x1FFFFFu && s->attachment > 80 && s->rebirths >= 2 ? 20 : 5;
    } else if (a < b) {
        // The two diagonals cut the plane into quarters: a 0, b 0.6 gives 11; a -0.6, b 0.2 gives
        // 14; a 0.6, b 0.2 gives 17; a 0, b -0.6 gives 8.
        kind = b > -a ? 11 : 14;
    } else {
        kind = b > -a ? 17 : 8;
    }
    GardenRecord* r = GardenRecordCurrent();
    // Alignment shifts the base kind by 1 or 2, so 11 becomes 12 or 13 and 20 becomes 21 or 22.
    // Each side sets its own bit and looks for the other's, so the achievement comes whichever was
    // raised first.
    if (c >= kAlignBound) {
        ++kind;
        if (r->openAreas & 0x40) AchievementQueueUnlock(0, 7, QELWAchievement::Instance());
        r->openAreas |= 0x10;
        JingleStart("pemu_g_born_h2.adx");
    } else if (c <= -kAlignBound) {
        kind += 2;
        if (r->openAreas & 0x10) AchievementQueueUnlock(0, 7, QELWAchievement::Instance());
        r->openAreas |= 0x40;
        JingleStart("pemu_g_born_d2.adx");
    }
    s->growth = 0.0f;
    s->axisA = 0.0f;
    s->axisB = 0.0f;
    s->kind = static_cast<u8>(kind);
    PemuEvolveGeneStep(s, s->genes);
    return kind;
}

s32 PemuRebirthAllowed(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    // Both limits are strict: an attachment of exactly 50 or a need of exactly 700 refuses
    // rebirth.
    return s->attachment > kRebirthAttachment && s->needs[7] < kRebirthNeed ? 1 : 0;
}

void PemuRebirthAsZiv(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuSlot* s = w->slot;
    ++s->rebirths;
    PemuRebirth(s, s->genes);
    ALW_Remove(task);
    const f32 at[3] = {w->common.pos.x, w->common.pos.y, w->common.pos.z};
    Task* ziv = PemuZivCreate(nullptr, s, 0, at, 2);
    //! The creature lives on only to show its cocoon opening: it keeps a private copy of the slot
    //! from here on, so that nothing it still does changes the ziv's slot (a slot it owned passes
    //! to the ziv).
    auto* copy = static_cast<PemuSlot*>(MEM_CALLOC(1, sizeof(PemuSlot)));
    // Must come before the free below, which may release s. Bytes past PEMU_SLOT_USED stay zero
    // from the allocation.
    if (copy) std::memcpy(copy, s, PEMU_SLOT_USED);
    if (ziv && w->slotOwned) PemuWorkOf(ziv)->slotOwned = 1;
    if (copy) {
        // Without a ziv nobody else takes over an owned slot, so it is freed here once copied.
        if (w->slotOwned && !ziv) MEM_FREE(s);
        w->slot = copy;
        w->slotOwned = 1;
    } else if (ziv && w->slotOwned) {
        w->slotOwned = 0; // the ziv frees the slot; this creature still points at it
    }
    w->flags &= ~PEMU_FLAG_LIFE;
}

void PemuCocoonSpawn(Task* task, s32 model) {
    PemuWork* w = PemuWorkOf(task);
    // One cocoon at a time; PemuCocoonDestroy clears the pointer and so allows the next.
    if (w->cocoonTask) return;
    Task* c = TaskSpawnChild(TASK_DATA1, PemuCocoonExec, task);
    if (!c) return;
    c->disp = PemuCocoonDisplay;
    c->dest = PemuCocoonDestroy;
    c->data1->byte3 = static_cast<u8>(model);
    c->data1->ang[1] = 0;
    c->data1->scale = {0.0f, 0.0f, 0.0f};
    CocoonState(c->data1, COCOON_NEW);
    w->cocoonTask = c;
}

void PemuCocoonOpen(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // The cocoon must have reached COCOON_CLOSED first, because that is where the opacity step
    // turns negative. The callers' two waits, over 2700 frames together, outlast the roughly 1820
    // it needs to close.
    if (w->cocoonTask) CocoonState(w->cocoonTask->data1, COCOON_OPENING);
}

void PemuCocoonExec(Task* task) {
    TaskData1* d = task->data1;
    // Follows the creature; without a parent it stays where it last was.
    if (task->parent && task->parent->data1) d->pos = task->parent->data1->pos;
    f32& size = d->scale.x;
    f32& opacity = d->scale.y;
    f32& step = d->scale.z;
    switch (d->action) {
    case COCOON_NEW:
        opacity = kCocoonLeast;
        CocoonState(d, COCOON_GROWING);
        [[fallthrough]];
    case COCOON_GROWING:
        // Closes a fifth of the gap each time: 0.2, 0.36, 0.488. It would only creep toward 1, so
        // it is set to 1 once past 0.99, on the 21st step.
        size += (1.0f - size) * kCocoonGrow;
        if (size > 0.99f) {
            size = 1.0f;
            // 0.9 over 1800 frames is 0.0005 a frame.
            step = (1.0f - kCocoonLeast) / static_cast<f32>(kCloseTime);
            CocoonState(d, COCOON_CLOSING);
        }
        break;
    case COCOON_CLOSING:
        opacity += step;
        if (GardenArea == GardenAreaRequested) SeKeepOwned(4124, task, &d->pos, 1, -5, 61);
        if (opacity > 1.0f) {
            opacity = 1.0f;
            // Prepared now for the opening: -0.9 over 900 frames is -0.001 a frame. COCOON_CLOSED
            // then does nothing until PemuCocoonOpen changes the state.
            step = (kCocoonLeast - 1.0f) / static_cast<f32>(kOpenTime);
            CocoonState(d, COCOON_CLOSED);
        }
        break;
    case COCOON_OPENING:
        opacity += step;
        if (opacity < kCocoonLeast) {
            PemuSoundVol(task, 4125, -5);
            opacity = kCocoonLeast;
            CocoonState(d, COCOON_VANISHING);
        }
        break;
    case COCOON_VANISHING:
        // Falls below 0.1 on the 11th step from full size, and the task retires.
        size *= kCocoonShrink;
        if (size < 0.1f) TaskRetire(task);
        break;
    default:
        break;
    }
    // Stops at 255 instead of wrapping round to 0.
    if (d->index < 255) ++d->index;
}

void PemuCocoonDisplay(Task* task) {
    const TaskData1* d = task->data1;
    static DataExportCache cocoons;
    auto* model =
        static_cast<KZS_OBJECT*>(DataTableEntryOnce(&cocoons, "MayuObjectList", "cocoon", d->byte3, 3, DataEntrySize<KZS_OBJECT>()));
    if (!model) return; // a missing model draws nothing
    StageLightSet(StageLightObjIndex);
    const f32 opacity = d->scale.y;
    // Full opacity draws as solid. Below it the offset is the shortfall, so opacity 0.1 gives
    // -0.9.
    if (opacity < 1.0f) {
        AlTranslucent = 1;
        AlAlphaOffset = opacity - 1.0f;
    }
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
        const f32 k = d->scale.x * 1.4f;
        kzScale(k, k, k);
        AlChunkObjectDrawTop(model);
        kzPopMatrix();
    }
    // These globals outlive the call, so they are reset even when the matrix push failed;
    // otherwise later draws could inherit the cocoon's fade.
    AlAlphaOffset = 0.0f;
    AlTranslucent = 0;
    StageLightSetForPlayer(0);
}

void PemuCocoonDestroy(Task* task) {
    Task* parent = task->parent;
    // Cleared only if the parent still points at this cocoon; a stale pointer would block the next
    // spawn and let PemuCocoonOpen write to a dead task.
    if (parent && parent->data1 && PemuWorkOf(parent)->cocoonTask == task) PemuWorkOf(parent)->cocoonTask = nullptr;
}

// ---- A child just out of its ziv ----
namespace {
s32 HatchPose(Task* task, s32 motion) {
    // While PemuMotionOpen returns nonzero the end test is skipped, so the routine cannot finish
    // on that call.
    if (PemuMotionOpen(task, motion, 15)) return 0;
    return PemuMotionEnded(task);
}
} // namespace

s32 PemuBhvHatchA(Task* task) {
    return HatchPose(task, 206);
}

s32 PemuBhvHatchB(Task* task) {
    return HatchPose(task, 205);
}

s32 PemuBhvHatchTumble(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 271, 15);
        // Faces the way it is moving: velocity along +x gives about 0x4000, and along -x about
        // -0x4000, which the mask turns into about 0xC000. With no sideways speed the yaw is kept,
        // as there is no direction to take.
        if (MoveWork* m = MoveWorkOf(task); m && (m->velocity.x != 0.0f || m->velocity.z != 0.0f))
            w->common.ang[1] =
                kzFloatToInt(std::atan2(m->velocity.x, m->velocity.z) * (65536.0f / (2.0f * 3.14159265f))) &
                0xFFFF;
        PemuEyeSet(-1, 1, task);
        PemuEmoteSet(task, 5, 150);
        w->bhvState = 1;
        break;
    case 1:
        if (w->common.status & 0x1) {
            PemuMotionTo(task, 159, 15);
            // Here the counter runs down, unlike in StateOver: 180 ends on the 180th call. A
            // PemuRand value from 0 up to but below 1 gives 180 to 300.
            w->bhvCountA = 180 + static_cast<s32>(PemuRand() * 121.0f);
            w->bhvState = 2;
        }
        break;
    default:
        if (--w->bhvCountA <= 0) return 1;
        break;
    }
    return 0;
}
