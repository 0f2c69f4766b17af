// Animal tricks: every small-animal kind a creature absorbed (one mark bit per kind in its slot)
// may have taught it a trick, a little act of rolls, steps, poses and digging. A bored creature
// starts one of the tricks it knows at random.
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/gamelog.h"
#include "src/task.h"

namespace {
// Sizes kTricks and also bounds the bit scan and the mark check in PemuTrickStart, so a new kind
// needs its table entry and this count changed together.
constexpr s32 kTrickKinds = 21;

// The trick by animal kind; kinds 2, 10, 15, 16 and 17 teach none.
const PemuBhvRoutine kTricks[kTrickKinds] = {
    PemuBhvTrickRoll,     // 0
    PemuBhvTrickSideStep, // 1
    nullptr,              // 2
    PemuBhvTrickLoopA,    // 3
    PemuBhvTrickLoopB,    // 4
    PemuBhvTrickSequence, // 5
    PemuBhvTrickForward,  // 6
    PemuBhvTrickPlay,     // 7
    PemuBhvTrickShake,    // 8
    PemuBhvTrickPose,     // 9
    nullptr,              // 10
    PemuBhvTrickGoLoop,   // 11
    PemuBhvTrickDig,      // 12
    PemuBhvTrickRun,      // 13
    PemuBhvTrickCall,     // 14
    nullptr,              // 15
    nullptr,              // 16
    nullptr,              // 17
    PemuBhvTrickSparkle,  // 18
    PemuBhvTrickOnce,     // 19
    PemuBhvTrickStand,    // 20
};

// The creature's position moves d along an angle (its own yaw less a quarter turn steps sideways).
void StepAlong(Task* task, s32 angle, f32 d) {
    // A reference into the work record, so the step is written straight to the position, without
    // going through push or velocity. Angles run 65536 to the full turn.
    KZS_VECTOR& p = PemuWorkOf(task)->common.pos;
    p.x += kzSin(angle) * d;
    p.z += kzCos(angle) * d;
}

// The first frame of a trick: its motion and state 1 (and counter A lo..hi).
void Begin(Task* task, s32 motion) {
    PemuMotionTo(task, motion, 0);
    PemuWorkOf(task)->bhvState = 1;
}
void Begin(Task* task, s32 motion, s32 lo, s32 hi) {
    // Leaves counter A untouched; a trick that counts must use the form with lo and hi or set the
    // counter itself.
    Begin(task, motion);
    PemuWorkOf(task)->bhvCountA = PemuRandRange(lo, hi);
}

// A motion held for lo..hi frames; 1 once they have run out.
s32 TimedMotion(Task* task, s32 motion, s32 lo, s32 hi) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) Begin(task, motion, lo, hi);
    // The starting frame is counted too: a draw of 3 returns 0, 0, then 1. The motion argument
    // matters only in state 0.
    return --w->bhvCountA <= 0 ? 1 : 0;
}

// One frame of a repeated motion: at each of its ends counter A falls by 1 and the motion plays
// again; 1 when the count is spent.
s32 RepeatStep(Task* task, s32 motion) {
    if (!PemuMotionEnded(task)) return 0;
    // The count includes the play that Begin started: with 4, three ends restart the motion and
    // the fourth returns 1.
    if (--PemuWorkOf(task)->bhvCountA <= 0) return 1;
    PemuMotionTo(task, motion, 0);
    return 0;
}

// A motion repeated lo..hi times.
s32 Repeat(Task* task, s32 motion, s32 lo, s32 hi) {
    if (PemuWorkOf(task)->bhvState == 0) {
        Begin(task, motion, lo, hi);
        return 0;
    }
    return RepeatStep(task, motion);
}
} // namespace

// Gives nullptr both for a kind outside the table and for one that teaches nothing, so callers
// need a single test.
PemuBhvRoutine PemuTrickOf(s32 kind) {
    return kind >= 0 && kind < kTrickKinds ? kTricks[kind] : nullptr;
}

// Gathers the kinds that are both marked and have a trick, then draws one evenly. Returns 0 with
// the behavior unchanged if there are none, so the caller can choose something else.
s32 PemuTrickStart(Task* task) {
    const u32 marks = PemuSlotOf(task)->marks;
    if (marks >> kTrickKinds)
        GameLogRefuse("creature tricks",
                      "PemuTrickStart: animal marks 0x%08x name kinds beyond the %d tricks: those are ignored",
                      static_cast<unsigned>(marks), static_cast<int>(kTrickKinds));
    s32 known[kTrickKinds];
    s32 n = 0;
    for (s32 k = 0; k < kTrickKinds; ++k)
        if ((marks >> k) & 1u && kTricks[k]) known[n++] = k;
    if (n == 0) return 0;
    // Taking 0.0001 off keeps a draw of exactly 1 inside the list: with n = 3 it gives 2.9999,
    // which truncates to 2.
    const s32 pick = static_cast<s32>(PemuRand() * (static_cast<f32>(n) - 0.0001f));
    if (pick < 0 || pick >= n) return 0;
    PemuBehaviorSet(task, kTricks[known[pick]], -1);
    return 1;
}

s32 PemuBhvTrickRoll(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Begin(task, 113, 120, 180);
    } else if (w->bhvState == 1 && PemuMotionEnded(task)) {
        // The count drawn at the start is not touched until the motion has ended once; from this
        // frame on it runs down. The creature moves forward through both phases.
        w->bhvState = 2;
    }
    StepAlong(task, w->common.ang[1], 0.15f);
    return w->bhvState == 2 && --w->bhvCountA <= 0 ? 1 : 0;
}

s32 PemuBhvTrickSideStep(Task* task) {
    // Steps on the last frame as well, so a count of 500 carries it 500 * 0.05 = 25 units
    // sideways.
    StepAlong(task, PemuWorkOf(task)->common.ang[1] - 0x4000, 0.05f);
    return TimedMotion(task, 321, 500, 800);
}

s32 PemuBhvTrickLoopA(Task* task) {
    return Repeat(task, 309, 4, 7);
}

s32 PemuBhvTrickLoopB(Task* task) {
    return Repeat(task, 280, 2, 4);
}

s32 PemuBhvTrickLoopC(Task* task) {
    return Repeat(task, 310, 4, 7);
}

// States 1 to 3 play the three motions in turn, and state 4 holds motion 129 for 120 to 180
// frames. The creature moves forward only from state 3, when the third motion is playing.
s32 PemuBhvTrickSequence(Task* task) {
    static const s32 kMotions[3] = {318, 319, 320};
    PemuWork* w = PemuWorkOf(task);
    w->motion.stepScale = 1.5f;
    if (w->bhvState == 0) {
        Begin(task, kMotions[0]);
        return 0;
    }
    if (w->bhvState >= 3) StepAlong(task, w->common.ang[1], 0.3f);
    if (w->bhvState == 4) return --w->bhvCountA <= 0 ? 1 : 0;
    if (!PemuMotionEnded(task)) return 0;
    if (w->bhvState < 3) {
        // The state is still the old one here, so it indexes the next motion: state 1 starts 319
        // and the increment below then makes it 2.
        PemuMotionTo(task, kMotions[w->bhvState], 0);
    } else {
        PemuMotionTo(task, 129, 0);
        w->bhvCountA = PemuRandRange(120, 180);
    }
    ++w->bhvState;
    return 0;
}

s32 PemuBhvTrickForward(Task* task) {
    StepAlong(task, PemuWorkOf(task)->common.ang[1], 0.05f);
    return TimedMotion(task, 301, 120, 240);
}

// Gives up at once in about 30 % of tries, or when no rest place is seen within 40. Otherwise it
// hands over to a chain: walk there, face it, then PemuBhvTrickPlayEnd.
s32 PemuBhvTrickPlay(Task* task) {
    if (!(PemuRand() < 0.7f)) return 1;
    const PemuPerceptEntry* near = PemuNearestSeen(task, 3, 40.0f);
    if (!near || !PemuIsRestPlace(near->registryEntry)) return 1;
    PemuWalkToTargetThen(task, near->registryEntry->task, PemuBhvFaceTarget, PemuBhvTrickPlayEnd);
    return 0;
}

s32 PemuBhvTrickPlayEnd(Task* task) {
    return TimedMotion(task, 288, 300, 500);
}

s32 PemuBhvTrickShake(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        Begin(task, 282, 120, 220);
        [[fallthrough]];
    case 1: {
        if (--w->bhvCountA > 0) return 0;
        const f32 r = PemuRand();
        // One draw splits three ways: below 0.4 the trick ends, below 0.8 motion 284 plays once
        // with a sound, and the rest goes straight to another round of motion 282.
        if (r < 0.4f) return 1;
        if (r < 0.8f) {
            PemuMotionTo(task, 284, 0);
            PemuSound(task, 24711);
            w->bhvState = 2;
            return 0;
        }
        break;
    }
    default:
        if (!PemuMotionStopped(task)) return 0;
        // Back to state 1, not 0, because the code below restarts motion 282 with its own longer
        // count.
        w->bhvState = 1;
        break;
    }
    PemuMotionTo(task, 282, 0);
    w->bhvCountA = PemuRandRange(160, 280);
    return 0;
}

s32 PemuBhvTrickPose(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // Only the state 0 choice takes effect; on later frames this gives 60, which TimedMotion
    // ignores.
    const s32 motion = w->bhvState == 0 && PemuRand() < 0.5f ? 58 : 60;
    return TimedMotion(task, motion, 600, 900);
}

s32 PemuBhvTrickGoLoop(Task* task) {
    // The set must come before the append: the sit-down becomes the current routine and the loop
    // is queued behind it.
    PemuBehaviorSet(task, PemuBhvSitDown, -1);
    PemuBehaviorAppend(task, PemuBhvTrickLoopC);
    return 0;
}

s32 PemuBhvTrickDig(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) Begin(task, 1, 120, 240);
    if (--w->bhvCountA > 0) return 0;
    // The counter runs out twice: the first time digs and draws a new wait, the second time, in
    // state 2, ends the trick.
    if (w->bhvState == 2) return 1;
    const s32 yaw = w->common.ang[1];
    // A point 3 units behind the creature and 0.2 above its position, shared by the dust and the
    // field.
    const KZS_VECTOR at = {w->common.pos.x - kzSin(yaw) * 3.0f, w->common.pos.y + 0.2f,
                           w->common.pos.z - kzCos(yaw) * 3.0f};
    PemuSound(task, 4115);
    DustPuffRandom(&at, 1.0f, 0.05f, 4);
    AlFieldAttach(60, &at, task, AL_FIELD_DIG, 5.0f);
    w->bhvCountA = PemuRandRange(120, 240);
    w->bhvState = 2;
    return 0;
}

s32 PemuBhvTrickRun(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Begin(task, 306);
        return 0;
    }
    if (w->bhvState == 1) {
        if (!PemuMotionEnded(task)) return 0;
        PemuMotionTo(task, 306, 0);
        // The first play, made on the spot, is not counted, so a draw of 4 means five plays in
        // all, the last four moving forward.
        w->bhvCountA = PemuRandRange(4, 7);
        w->bhvState = 2;
        return 0;
    }
    StepAlong(task, w->common.ang[1], 0.1f);
    return RepeatStep(task, 306);
}

s32 PemuBhvTrickCall(Task* task) {
    if (PemuWorkOf(task)->bhvState == 0) PemuSound(task, 24708);
    return TimedMotion(task, 575, 400, 600);
}

s32 PemuBhvTrickSparkle(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Begin(task, 285);
        return 0;
    }
    if (PemuMotionStopped(task)) return 1;
    // Counter A is not set here, so the delay relies on its value at entry: from 0, sparks start
    // on the 20th frame after the first and then come every frame until the motion stops.
    if (++w->bhvCountA >= 20) {
        const PemuLook* l = PemuLookOf(task);
        const KZS_VECTOR v = {l->frontDir.x * 0.5f, l->frontDir.y * 0.5f, l->frontDir.z * 0.5f};
        SparkSpawn(&l->frontPoint, &v, 0.25f);
    }
    return 0;
}

s32 PemuBhvTrickOnce(Task* task) {
    if (PemuWorkOf(task)->bhvState == 0) {
        Begin(task, 303);
        return 0;
    }
    return PemuMotionStopped(task);
}

s32 PemuBhvTrickStand(Task* task) {
    return TimedMotion(task, 391, 300, 500);
}
