// The small behaviour routines that many behaviours chain (standing up, sitting down, turning,
// walking to a goal or the registry target, noticing, showing off) and how a creature holds an
// object in its hands.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
// A posture change: the motion and blend length by posture class (-1: nothing to do).
s32 PostureChange(Task* task, const s32 (*table)[2]) {
    // The first call starts the motion and later calls wait for its end, so bhvState must be 0 on
    // entry, as every queue change leaves it.
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        const s32 p = PemuPosture(task);
        // A posture outside 0 to 3 or a -1 row ends the routine on its first call, so a chain can
        // open with PemuBhvStandUp whatever the posture.
        if (p < 0 || p > 3 || table[p][0] < 0) return 1;
        PemuMotionTo(task, table[p][0], table[p][1]);
        w->bhvState = 1;
        return 0;
    }
    return PemuMotionEnded(task);
}

// Stands for 30 calls, starts the walk motion on the 31st, then steers and pushes until the goal
// or registry target is nearer than 4 units.
s32 WalkTo(Task* task, bool target) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (w->bhvState == 0) {
        if (w->bhvCountA == 0) {
            PemuEyeSet(-1, 4, task);
            // Replaces the 3600 that every queue change sets; the standing calls count against
            // these 1800 too.
            w->bhvLongTimer = 1800;
        }
        if (++w->bhvCountA > 30) {
            PemuMotionTo(task, PemuStatEffective(task, 2) < 150 ? 115 : 100, 0);
            w->bhvState = 1;
        }
    } else {
        if (target) {
            ALW_TurnToTarget(task, nullptr, 384);
        } else {
            MoveWorkTurnToGoal(task, 384);
        }
        // Read after the turn, so the push follows the new heading; yaw 0 pushes along +z.
        const s32 yaw = w->common.ang[1];
        if (m) {
            m->push.x = kzSin(yaw) * 0.055f * 0.8f;
            m->push.z = kzCos(yaw) * 0.055f * 0.8f;
        }
        const f32 d = target ? ALW_TargetDistance(task, nullptr) : MoveWorkGoalDistance(task);
        if (d < 4.0f) return 1;
    }
    w->motion.stepScale = 1.5f;
    // Giving up drops the rest of the chain as well. The 0 returned afterwards keeps PemuAiMain
    // from advancing the queue that was just replaced.
    if (--w->bhvLongTimer <= 0) PemuBehaviorSet(task, PemuBhvIdle, -1);
    return 0;
}

s32 TurnAround(Task* task, s32 lo, s32 hi) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 100, 15);
        w->bhvState2 = PemuRand() < 0.5f ? -1 : 1;
        // With lo 45, hi 90 and a draw of 0.5 this gives 45 + 23 = 68. The countdown ends on the
        // 69th call, after 69 * 364 = 25116 units, about 138 degrees.
        w->bhvCountA = lo + static_cast<s32>(PemuRand() * static_cast<f32>(hi - lo + 1));
        w->bhvState = 1;
    }
    // The mask makes 65536 units a full turn, so one step of 364 is about 2 degrees and a left
    // step from 0 wraps to 65172.
    w->common.ang[1] = (w->common.ang[1] + w->bhvState2 * 364) & 0xFFFF;
    w->motion.stepScale = 1.6f;
    return w->bhvCountA-- <= 0 ? 1 : 0;
}
} // namespace

s32 PemuPosture(Task* task) {
    return PemuWorkOf(task)->motion.mode;
}

// A creature without a motion table counts as ended; otherwise routines that wait here would never
// finish.
s32 PemuMotionEnded(Task* task) {
    const PemuWork* w = PemuWorkOf(task);
    return !w->motion.table || (w->motion.flags & MOTION_CTRL_END) ? 1 : 0;
}

s32 PemuMotionStopped(Task* task) {
    const PemuWork* w = PemuWorkOf(task);
    return !w->motion.table || (w->motion.flags & MOTION_CTRL_STOPPED) ? 1 : 0;
}

void PemuSoundVol(Task* task, s32 id, s32 volume) {
    if (!GardenAreaChanging()) SeStartAt(id, &task->data1->pos, task, 0, static_cast<s8>(volume));
}

void PemuSound(Task* task, s32 id) {
    PemuSoundVol(task, id, 0);
}

s32 PemuBhvStandUp(Task* task) {
    // Rows are indexed by posture and hold the motion and its blend frames.
    static const s32 kPose[4][2] = {{-1, 0}, {48, 40}, {38, 40}, {38, 35}};
    return PostureChange(task, kPose);
}

s32 PemuBhvSitDown(Task* task) {
    static const s32 kPose[4][2] = {{47, 40}, {-1, 0}, {42, 40}, {42, 35}};
    return PostureChange(task, kPose);
}

s32 PemuBhvTurnToGoal(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 100, 15);
        w->bhvState = 1;
    }
    return MoveWorkTurnToGoal(task, 512) < 182 ? 1 : 0;
}

s32 PemuBhvWalkToGoal(Task* task) {
    return WalkTo(task, false);
}

s32 PemuBhvWalkToTarget(Task* task) {
    return WalkTo(task, true);
}

// PemuBehaviorSet empties the queue, so it has to come before the appends. A null routine ends the
// chain there and the creature goes idle.
void PemuWalkToTargetThen(Task* task, Task* target, PemuBhvRoutine a, PemuBhvRoutine b) {
    ALW_SetTarget(task, target);
    PemuBehaviorSet(task, PemuBhvWalkToTarget, -1);
    PemuBehaviorAppend(task, a);
    PemuBehaviorAppend(task, b);
}

void PemuBehaviorSetList(Task* task, std::initializer_list<PemuBhvRoutine> routines) {
    // The list must hold at least one routine, since the first is read unchecked. The queue takes
    // 15 in total; PemuBehaviorAppend silently drops the rest.
    const PemuBhvRoutine* r = routines.begin();
    PemuBehaviorSet(task, *r, -1);
    while (++r != routines.end()) PemuBehaviorAppend(task, *r);
}

void PemuNoticeThen(Task* task, Task* target, std::initializer_list<PemuBhvRoutine> then) {
    PemuBehaviorSet(task, PemuBhvStandUp, -1);
    ALW_SetTarget(task, target);
    PemuBehaviorAppend(task, PemuBhvNotice);
    for (PemuBhvRoutine r : then) PemuBehaviorAppend(task, r);
}

s32 PemuBhvNotice(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuEmoteSet(task, 1, 180);
        w->bhvLongTimer = 1800;
        w->bhvState = 1;
    }
    // Ends on the 121st call. PemuBehaviorAdvance does not clear the mark, so it can outlast this
    // routine; PemuFaceReset clears it.
    return ++w->bhvCountA >= 121 ? 1 : 0;
}

s32 PemuBhvFaceTarget(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // PemuMotionOpen is true only on the first call, so the count is set once. The routine ends by
    // time, on the 91st call, whether or not the turn is complete.
    if (PemuMotionOpen(task, 100, 15)) w->bhvCountA = 90;
    ALW_TurnToTarget(task, nullptr, 512);
    w->motion.stepScale = 1.6f;
    return w->bhvCountA-- <= 0 ? 1 : 0;
}

s32 PemuBhvTurnAroundA(Task* task) {
    return TurnAround(task, 45, 90);
}

s32 PemuBhvTurnAroundB(Task* task) {
    // Equal bounds leave no spread: 91 calls of 364 units, roughly a half turn.
    return TurnAround(task, 90, 90);
}

s32 PemuBhvTurnAroundC(Task* task) {
    return TurnAround(task, 0, 90);
}

s32 PemuBhvShowOff(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuMotionOpen(task, 190, 0);
    if (MoveWork* m = MoveWorkOf(task); m && (m->flags & MOVE_ON_GROUND)) {
        m->velocity.x *= 0.9f;
        m->velocity.y *= 0.9f;
        m->velocity.z *= 0.9f;
    }
    // The field is placed once, on the 62nd call, 3 units ahead of the creature; a show cut short
    // before that leaves none.
    if (++w->bhvCountA <= 61) return 0;
    const s32 yaw = w->common.ang[1];
    const KZS_VECTOR at = {w->common.pos.x + kzSin(yaw) * 3.0f, w->common.pos.y + 1.0f, w->common.pos.z + kzCos(yaw) * 3.0f};
    AlFieldAttach(10, &at, task, AL_FIELD_SHOW_OFF, 3.5f);
    return 1;
}

// ---- Holding ----
void PemuHoldTake(Task* item, Task* creature) {
    // Pairing comes first because PemuHeldPosUpdate finds the item through the partner link; on
    // failure no flag has been touched.
    if (!ALW_Pair(creature, item)) {
        GameLogWarn("PemuHoldTake: the creature or the item is not registered");
        return;
    }
    ALW_EntryOf(item)->state |= ALW_STATE_TAKEN;
    PemuWorkOf(creature)->flags |= PEMU_FLAG_HAND_A | PEMU_FLAG_HAND_B;
    PemuHeldPosUpdate(creature);
}

s32 PemuHeldPosUpdate(Task* creature) {
    ALW_Entry* item = ALW_GetPartner(creature);
    if (!item) return 0;
    const PemuWork* w = PemuWorkOf(creature);
    const KZS_VECTOR& l = w->handPoint[0];
    const KZS_VECTOR& r = w->handPoint[1];
    const f32 dx = r.x - l.x, dy = r.y - l.y, dz = r.z - l.z;
    const f32 half = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
    // Hands 6 apart give half = 3, and with a holdSize of 4 the item sits 5 units ahead of the
    // hands.
    const f32 d = std::sqrt(item->holdSize * item->holdSize + half * half);
    const s32 yaw = w->common.ang[1];
    const bool a = (w->flags & PEMU_FLAG_HAND_A) != 0, b = (w->flags & PEMU_FLAG_HAND_B) != 0;
    if (a || b) {
        KZS_VECTOR base = a && b ? KZS_VECTOR{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f, (l.z + r.z) * 0.5f} : (a ? l : r);
        item->heldPos = {base.x + kzSin(yaw) * d, base.y, base.z + kzCos(yaw) * d};
        //! Lowered once per update from the hands' height; without a hand the position stays.
        item->heldPos.y -= item->holdOffset;
    }
    // Renewed on each update and cleared by AlHeldFollow, so the item moves only when its holder
    // has updated since the last follow.
    item->state |= ALW_STATE_HELD;
    item->holdYaw = yaw;
    return 1;
}

s32 AlHeldFollow(Task* item) {
    ALW_Entry* e = ALW_EntryOf(item);
    if (!e || !(e->state & ALW_STATE_HELD)) return 0;
    ALW_Entry* holder = ALW_GetPartner(item);
    if (!holder || holder->category != ALW_CAT_PEMU) return 0;
    KZS_VECTOR& p = item->data1->pos;
    // Closes 30 percent of the gap per call: 10 units become 7, then 4.9, so the item glides into
    // the hands instead of jumping.
    p.x += (e->heldPos.x - p.x) * 0.3f;
    p.y += (e->heldPos.y - p.y) * 0.3f;
    p.z += (e->heldPos.z - p.z) * 0.3f;
    e->state &= ~ALW_STATE_HELD;
    return 1;
}
