// Idling, wandering and the four walking styles with their shared step, hops, glides and the
// stumble; and the wander-cry candidate.
#include <bit>
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_math.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/utility.h"

namespace {
// Adds a forward push along the yaw to whatever push is already there. In the air it does nothing,
// so a walking creature cannot drive itself on while falling.
void Push(Task* task, f32 speed) {
    MoveWork* m = MoveWorkOf(task);
    if (!m || !PemuOnGround(task)) return;
    const s32 yaw = PemuWorkOf(task)->common.ang[1];
    m->push.x += AlSin16(yaw) * speed;
    m->push.z += AlCos16(yaw) * speed;
}

f32 VelocityLength(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    return m ? PemuSpeed(m) : 0.0f;
}

// The height of the creature's last ground contact seen by the walk, in the work record's spare
// room after the ziv record.
constexpr u32 kGroundHeightAt = 448;
// Keeps the float clear of the 48 bytes of the ziv record before it and within the first 640
// bytes.
static_assert(kGroundHeightAt >= PEMU_ZIV_RECORD_AT + 48 && kGroundHeightAt + 4 <= 640);
f32* LastGroundHeight(Task* task) {
    return reinterpret_cast<f32*>(PemuWorkOf(task)->spare + kGroundHeightAt);
}

void Leap(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    const s32 yaw = PemuWorkOf(task)->common.ang[1];
    // All three parts are assigned, not added, so each leap starts with the same speed whatever
    // the creature was doing before.
    m->velocity.x = AlSin16(yaw) * 0.4f;
    m->velocity.z = AlCos16(yaw) * 0.4f;
    m->velocity.y = 0.35f;
}

// The frame shared by the crawl and the walks: start the motion once, push, match the animation to
// the speed, then let PemuWalkStep decide. That last call may replace the behavior, so nothing
// should touch the state after it.
s32 WalkStyle(Task* task, s32 motion, f32 speed, f32 motionSpeed) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, motion, 0);
        w->bhvState = 1;
    }
    Push(task, speed);
    // Ties the animation rate to the real speed so the feet keep pace: at factor 16 and speed 0.05
    // the scale is 0.8. A factor of 0, as the crawl passes, leaves the scale alone.
    if (motionSpeed > 0.0f) w->motion.stepScale = motionSpeed * VelocityLength(task);
    return PemuWalkStep(task);
}
} // namespace

s32 PemuBhvIdle(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        // The single draw is compared with rising limits: 15 % motion 3 with emote and sound, 35 %
        // motion 0, 10 % each 238 and 239, 30 % motion 1. A seated or lying creature draws
        // nothing.
        const f32 r = PemuPosture(task) != 0 ? 0.0f : PemuRand();
        if (PemuPosture(task) != 0) {
            PemuMotionTo(task, 62, 35); // seated or lying: rest in that pose
        } else if (r < 0.15f) {
            PemuMotionTo(task, 3, 0);
            PemuEmoteSet(task, 3, 180);
            PemuSound(task, 24604);
        } else if (r < 0.5f) {
            PemuMotionTo(task, 0, 0);
        } else if (r < 0.6f) {
            PemuMotionTo(task, 238, 0);
        } else if (r < 0.7f) {
            PemuMotionTo(task, 239, 0);
        } else {
            PemuMotionTo(task, 1, 0);
        }
        PemuEyeSet(-1, 0, task);
        PemuMouthSet(-1, task, 0);
        // A draw of 0.5 gives 60 + 60 = 120 frames.
        w->bhvCountA = 60 + static_cast<s32>(PemuRand() * 121.0f);
        w->bhvState = 1;
    }
    if (w->bhvCountA-- <= 0) return 2;
    if (PemuOnGround(task)) {
        MoveWork* m = MoveWorkOf(task);
        // Slows any leftover speed by a fifth per frame while on the ground; in the air the fall
        // is left alone.
        m->velocity.x *= 0.8f;
        m->velocity.y *= 0.8f;
        m->velocity.z *= 0.8f;
    }
    return 0;
}

s32 PemuBhvWander(Task* task) {
    if (MoveWork* m = MoveWorkOf(task)) {
        // Works on a copy, so the old goal stays when no walk region point is found.
        KZS_VECTOR p = m->goal;
        if (PemuAreaMapRegion(PEMU_REGION_WALK, &p)) m->goal = p;
    }
    PemuWalkStart(task);
    return 0;
}

// Chooses the gait from effective stat 2, with the posture change first and the gait queued behind
// it: below 150 sit and crawl, below 2000 slow, below 4000 mid, else fast. The ground height is
// reset first so that the walk does not compare against one from an earlier walk.
void PemuWalkStart(Task* task) {
    *LastGroundHeight(task) = PemuWorkOf(task)->common.pos.y;
    const s32 s = PemuStatEffective(task, 2);
    if (s < 150) {
        PemuBehaviorSet(task, PemuBhvSitDown, -1);
        PemuBehaviorAppend(task, PemuBhvCrawl);
        return;
    }
    PemuBehaviorSet(task, PemuBhvStandUp, -1);
    if (s < 2000) {
        PemuBehaviorAppend(task, PemuBhvWalkSlow);
    } else if (s < 4000) {
        PemuBehaviorAppend(task, PemuBhvWalkMid);
    } else {
        PemuBehaviorAppend(task, PemuBhvWalkFast);
    }
}

// Returns 1 on arrival or without a move record. The obstacle tests come before steering and the
// needs, and each returns 0 as soon as it has set another behavior, so only one change is made per
// frame.
s32 PemuWalkStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 1;
    const f32 dx = m->goal.x - w->common.pos.x;
    const f32 dz = m->goal.z - w->common.pos.z;
    // Arrival means within 6 units on the level (6 * 6 = 36); height is not counted.
    if (dx * dx + dz * dz < 36.0f) return 1;
    if (m->flags & MOVE_FACING_WALL) {
        if (ColliHitByTag(task, 203)) {
            PemuBehaviorSet(task, PemuBhvClimb, -1);
            w->common.pos.y += 0.1f;
        } else {
            PemuBehaviorSet(task, PemuBhvTurnAroundA, -1);
        }
        return 0;
    }
    // The count stops at its top: once past 30 the fences are always heeded (a wrap would let
    // a long walker through them).
    if (w->walkFrames < 32767) ++w->walkFrames;
    if (w->walkFrames > 30 && ColliHitOnShapeByTag(task, 1, 204)) {
        PemuBehaviorSet(task, PemuBhvTurnAroundA, -1);
        return 0;
    }
    MoveWorkTurnToGoal(task, 288);
    if (PemuOnGround(task)) {
        *LastGroundHeight(task) = w->common.pos.y;
        // Too steep a floor: it hops off.
        if (m->probe.yBelow.hit && m->probe.yBelow.normal.y < 0.7f) {
            m->velocity.y += 0.55f;
            PemuBehaviorSet(task, PemuBhvHop, -1);
            return 0;
        }
    } else if (w->common.pos.y > *LastGroundHeight(task) + 2.0f) {
        // Off an edge: a hop into the water or by a poor flyer, else a glide (40 % for a flyer).
        m->velocity.y += 0.55f;
        const bool water = PemuAreaMapRegionAt(&m->goal) == PEMU_REGION_WATER;
        // The glide draw is made only when the goal is not in water and stat 1 is at least 400.
        const bool hop = water || PemuStatEffective(task, 1) < 400 || PemuRand() < 0.6f;
        PemuBehaviorSet(task, hop ? PemuBhvHop : PemuBhvGlide, -1);
        return 0;
    }
    if (PemuNeedTickTake(task)) {
        PemuSlot* s = w->slot;
        // The floor is tested before subtracting because the need is unsigned: 50 less 100 would
        // otherwise wrap to a huge value.
        s->needs[4] = static_cast<u16>(s->needs[4] < 100 ? 0 : s->needs[4] - 100);
        s->needs[6] = static_cast<u16>(s->needs[6] + 300 > 10000 ? 10000 : s->needs[6] + 300);
    }
    return 0;
}

s32 PemuBhvCrawl(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->frameCount % 120 == 0 && PemuRand() < 0.3f) PemuSound(task, PemuRand() < 0.5f ? 24596 : 24597);
    return WalkStyle(task, 115, 0.038f, 0.0f);
}

s32 PemuBhvWalkSlow(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    ++w->bhvCountA;
    // Tested on frames 1, 86, 171 and so on when the counter starts at 0, with a 3 % chance each
    // time.
    if (w->bhvCountA % 85 == 1 && PemuRand() < 0.03f) {
        PemuBehaviorSet(task, PemuBhvStumble, -1); // the walk becomes the routine to resume
        return 0;
    }
    return WalkStyle(task, 100, 0.055f, 16.0f);
}

s32 PemuBhvWalkMid(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    ++w->bhvCountA;
    if (w->bhvCountA % 100 == 0 && PemuRand() < 0.02f) {
        PemuBehaviorSet(task, PemuBhvStumble, -1);
        return 0;
    }
    // The push grows with stat 2: at 3000 it is 0.028 + 0.021 = 0.049.
    return WalkStyle(task, 101, 0.028f + 0.000007f * PemuStatEffective(task, 2), 14.0f);
}

s32 PemuBhvWalkFast(Task* task) {
    return WalkStyle(task, 102, 0.028f + 0.000007f * PemuStatEffective(task, 2), 14.0f);
}

s32 PemuBhvStumble(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 159, 15);
        w->bhvCountA = 0;
        w->bhvState = 1;
        [[fallthrough]];
    case 1:
        ++w->bhvCountA;
        if (w->bhvCountA == 40) PemuSound(task, 4106);
        if (w->bhvCountA > 60) {
            PemuEmoteSet(task, 5, 240);
            PemuEyes(task, 1);
            w->bhvState = 2;
        }
        Push(task, 0.055f);
        break;
    case 2:
        // The counter runs on from 61, so this stage lasts 240 frames, as long as the emote set at
        // its start.
        if (++w->bhvCountA > 300) {
            PemuMotionTo(task, 160, 15);
            w->bhvState = 3;
        }
        break;
    default:
        // Without a motion table there is no end to wait for, so the earlier routine resumes at
        // once.
        if (!w->motion.table || MotionCtrlEndReached(&w->motion)) PemuBehaviorResume(task);
        break;
    }
    return 0;
}

s32 PemuBhvClimb(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 1;
    if (w->bhvState == 0) {
        PemuMotionTo(task, 155, 0);
        m->velocity = {0.0f, 0.0f, 0.0f};
        w->bhvState = 1;
        w->bhvCountA = 0;
    }
    // Limits the whole climb, since counter A is reset at every change of contact and could not
    // stop a creature that keeps meeting the wall.
    if (++w->bhvCountB > 240) return 1;
    const bool blocked = (m->flags & (MOVE_FACING_WALL | MOVE_AT_WALL)) != 0;
    if (w->bhvState == 1) {
        if (blocked) {
            // The normal is negated to face into the wall: a normal of (-1, 0, 0) gives a quarter
            // turn, 16384, which steps of 2048 cover in 8 frames.
            const s32 wallYaw = kzFloatToInt(std::atan2(-m->wallNormal.x, -m->wallNormal.z) *
                                             (65536.0f / (2.0f * 3.14159265f)));
            w->common.ang[1] = AngleApproach(w->common.ang[1], wallYaw, 2048);
            // Any contact restarts the count, so the wall must be gone for three frames in a row
            // before the climb moves to state 2.
            w->bhvCountA = 0;
        } else if (++w->bhvCountA >= 3) {
            // The float's bits are kept in the integer field; a plain conversion would drop the
            // fraction and could not hold a negative height.
            w->bhvWord = std::bit_cast<u32>(w->common.pos.y); // the height when the wall ended, as it was
            w->bhvCountA = 0;
            w->bhvState = 2;
        }
    } else {
        ++w->bhvCountA;
        const f32 start = std::bit_cast<f32>(w->bhvWord);
        // Over the top: three frames on a floor that is not too steep.
        if (PemuOnGround(task) && w->bhvCountA >= 3 && m->probe.yBelow.hit &&
            m->probe.yBelow.normal.y > 0.7f) {
            PemuBehaviorSet(task, PemuBhvWander, -1);
            return 0;
        }
        if (blocked) {
            // Wall met again, so it goes back to turning and climbing, and a new end height will
            // be taken.
            w->bhvState = 1;
            w->bhvCountA = 0;
        } else if (w->bhvCountA >= 30 || w->common.pos.y > start + 2.5f) {
            PemuBehaviorSet(task, PemuBhvWander, -1);
            return 0;
        }
    }
    const s32 yaw = w->common.ang[1];
    w->common.pos.x += AlSin16(yaw) * 0.1f;
    w->common.pos.z += AlCos16(yaw) * 0.1f;
    w->common.pos.y += 0.08f;
    // Cancels gravity for this frame, so the fixed steps above alone set the climbing rate.
    m->push.y -= m->gravity;
    return 0;
}

namespace {
// The hop's and the glide's frame: on the first the eyes are set, the motion starts and the
// creature leaps (1); once it is back on the ground it wanders again (-1); else 0.
s32 LeapStep(Task* task, s32 eyes, s32 motion, s32 frames) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuEyes(task, eyes);
        PemuMotionTo(task, motion, frames);
        Leap(task);
        w->bhvState = 1;
        return 1;
    }
    // Not tested on the first frame, when the creature may still be standing on the floor it leaps
    // from and would be taken as landed.
    if (!PemuOnGround(task)) return 0;
    PemuBehaviorSet(task, PemuBhvWander, -1);
    return -1;
}
} // namespace

s32 PemuBhvHop(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    const s32 step = LeapStep(task, 1, 138, 0);
    // The wander has already been set by now, so nothing more is done for the hop.
    if (step < 0) return 0;
    if (step > 0) PemuMouth(task, 2);
    if (m) m->push.y += -0.45f * m->gravity;
    return 0;
}

s32 PemuBhvGlide(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    const s32 step = LeapStep(task, 4, 130, 15);
    if (step < 0) return 0;
    if (step > 0) w->bhvCountA = 300 + static_cast<s32>(PemuRand() * 301.0f);
    if (!m) return 0;
    MoveWorkTurnToGoal(task, 256);
    const s32 yaw = w->common.ang[1];
    // The drag balances the push at a speed of 0.5: 0.05 - 0.1 * 0.5 = 0.
    m->push.x += AlSin16(yaw) * 0.05f - 0.1f * m->velocity.x;
    m->push.z += AlCos16(yaw) * 0.05f - 0.1f * m->velocity.z;
    // Cancels 95 % of gravity while the count of roughly 300 to 600 frames lasts, then 92 %, so it
    // sinks faster after that.
    m->push.y += (w->bhvCountA-- > 0 ? -0.95f : -0.92f) * m->gravity;
    if (w->common.pos.y > 100.0f) w->common.pos.y = 100.0f;
    return 0;
}

// Takes over the behavior only when its score beats the best so far, and then raises that best for
// the candidates after it. The factor 0.99 scales the need's ramp before the jitter.
void PemuCandWanderCry(Task* task, f32* best) {
    if (*best >= 1.0f) return;
    const f32 score = PemuScoreJitter(PemuScoreRamp(PemuSlotOf(task)->needs[10], 9000.0f) * 0.99f);
    if (!(score > *best)) return;
    PemuBehaviorSet(task, PemuBhvWanderCry, -1);
    *best = score;
    PemuWork* w = PemuWorkOf(task);
    // Cleared after the behavior is set, so no follow-up stays attached to the cry.
    w->followUp = 0;
    w->followUpArg = 0;
}

s32 PemuBhvWanderCry(Task* task) {
    if (MoveWork* m = MoveWorkOf(task)) {
        KZS_VECTOR p = m->goal;
        if (PemuAreaMapRegion(PEMU_REGION_WATER, &p)) m->goal = p;
    }
    const s32 r = GameRandom();
    PemuSound(task, r == 0 ? 24644 : 24643);
    // Swaps this routine for the chosen gait, so the cry sounds once and the creature then walks,
    // towards the water when a point was found.
    PemuWalkStart(task);
    return 0;
}
