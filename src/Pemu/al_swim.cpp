// Swimming: a creature that gets into a garden's pond floats at a fixed depth under the surface,
// steers toward goals inside the water with a stroke chosen by its swim stat, floats on its back
// now and then, and leaves the water when its swim need is spent or it touches ground.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/random.h"
#include "src/sound.h"

namespace {
// The swim values of the creature's AI parameter record.
constexpr s32 kStrokeSlow = 300;
constexpr s32 kStrokeFast = 2000;
// This must stay greater than the 2.0 margin in PemuCheckWater, or a creature held at its depth
// would count as out of the water. With the surface at -2.2 it is held at -4.3, and -4.3 + 2.0 =
// -2.3 is still below the surface.
constexpr f32 kSwimDepth = 2.1f;
constexpr f32 kNoWater = -10000.0f;

f32 WaterLevel(s32 area) {
    switch (area) {
    case 1: return -2.2f;
    case 2: return -1.5f;
    case 3: return -1.0f;
    default: return kNoWater;
    }
}

// The sum is clamped to 0..10000 as a signed value before it is narrowed: 300 - 600 gives 0, where
// unsigned 16-bit arithmetic would wrap to 65236.
void NeedAdd(u16& need, s32 n) {
    const s32 v = need + n;
    need = static_cast<u16>(v < 0 ? 0 : v > 10000 ? 10000 : v);
}

void Loop(Task* task, s32 id, s32 volume, s32 frames) {
    if (GardenArea == GardenAreaRequested)
        SeKeepOwned(id, task, &PemuWorkOf(task)->common.pos, 1, static_cast<s8>(volume), static_cast<s16>(frames));
}

// Counter B of the strokes: every tenth value a random number is drawn and let go.
void CountB(PemuWork* w) {
    if (++w->bhvCountB % 10 == 0) (void)GameRandom();
}

// Eyes 1 (20 %) or 4 (the next 20 %), else as they are.
void StrokeEyes(Task* task) {
    const f32 r = PemuRand();
    if (r < 0.2f) {
        PemuEyeSet(-1, 1, task);
    } else if (r < 0.4f) {
        PemuEyeSet(-1, 4, task);
    }
}

// Lifts the creature back to its swimming depth: rises by step, pushes against gravity and drags.
void HoldDepth(Task* task, f32 rise, f32 lift, bool stroke) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    const f32 top = m->waterHeight - kSwimDepth;
    // Above the swimming depth nothing is pushed, so gravity alone brings the creature down again.
    if (!(w->common.pos.y <= top)) return;
    w->common.pos.y = w->common.pos.y + rise > top ? top : w->common.pos.y + rise;
    // The pushes are assigned, not added, so they replace whatever was in push before. The
    // vertical one cancels gravity and damps the rise or fall by lift.
    m->push.y = -m->gravity - lift * m->velocity.y;
    // Forward thrust grows with the swim stat: 0.0025 at 0 and 0.0045 at 2000. Against the 0.05
    // drag below, the latter balances at a speed of 0.09. A floating creature gets no thrust, only
    // drag.
    const f32 c = stroke ? 0.0025f + 0.000001f * static_cast<f32>(PemuStatEffective(task, 0)) : 0.0f;
    const s32 yaw = w->common.ang[1];
    m->push.x = c * kzSin(yaw) - 0.05f * m->velocity.x;
    m->push.z = c * kzCos(yaw) - 0.05f * m->velocity.z;
}

s32 Stroke(Task* task, s32 motion) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        StrokeEyes(task);
        PemuMotionTo(task, motion, 0);
        w->bhvState = 1;
    }
    PemuSwimStep(task);
    // Going on (0) is right even when PemuSwimStep has just set another behaviour; done (1) would
    // step the queue past it.
    return 0;
}
} // namespace

s32 PemuCheckWater(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (w->common.status & 0x8000) {
        w->waterFlags &= ~PEMU_WATER_SWIMMING;
        return 0;
    }
    if (!m) return 0;
    m->waterHeight = WaterLevel(GardenArea);
    if (w->common.pos.y + 2.0f < m->waterHeight) {
        // Entry happens once: the flag holds back the splash and the new behaviour until the
        // creature has left the water or status 0x8000 has cleared it.
        if (!(w->waterFlags & PEMU_WATER_SWIMMING)) {
            w->waterFlags |= PEMU_WATER_SWIMMING;
            PemuSound(task, 4128);
            PemuBehaviorSet(task, PemuBhvSwimChoose, -1);
        }
        // Repeated on each submerged call, this takes nine tenths of any sinking speed at once, so
        // a fall into the pond ends near the surface.
        if (m->velocity.y < 0.0f) m->velocity.y *= 0.1f;
        w->waterFlags |= PEMU_WATER_IN;
        return 1;
    }
    w->waterFlags &= ~(PEMU_WATER_SWIMMING | PEMU_WATER_IN);
    return 0;
}

void PemuSwimGoalPick(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    KZS_VECTOR goal = m->goal;
    // With the swim need almost spent the goal lies on walkable ground, which leads the creature
    // out of the pond.
    if (w->slot->needs[10] < 100) {
        PemuAreaMapRegion(PEMU_REGION_WALK, &goal);
    } else {
        goal = {0.0f, w->common.pos.y, 0.0f};
        // Up to 100 tries for a water point 18 to 60 away and within 100 degrees of the present
        // heading. If none is found, the goal stays at the garden's origin.
        for (s32 i = 0; i < 100; ++i) {
            const f32 d = (0.3f + 0.7f * PemuRand()) * 60.0f;
            const s32 a = w->common.ang[1] + static_cast<s32>((PemuRand() - 0.5f) * 200.0f * 182.04445f);
            const KZS_VECTOR p = {w->common.pos.x + kzSin(a) * d, w->common.pos.y, w->common.pos.z + kzCos(a) * d};
            if (PemuAreaMapRegionAt(&p) == PEMU_REGION_WATER) {
                goal = p;
                break;
            }
        }
    }
    m->goal = goal;
    // Radians become 16-bit angle units (65536 a turn), and the mask wraps negative angles: -90
    // degrees is -16384, stored as 49152.
    m->goalAngle =
        kzFloatToInt(std::atan2(goal.x - w->common.pos.x, goal.z - w->common.pos.z) * 10430.378f) & 0xFFFF;
}

s32 PemuBhvSwimChoose(Task* task) {
    PemuSwimGoalPick(task);
    const s32 swim = PemuStatEffective(task, 0);
    PemuBhvRoutine stroke = PemuBhvSwimPaddle;
    // Below 300 the creature can only paddle. From there on the later draws override the earlier
    // ones, so floating takes about 20 % whatever the stat, and the side stroke about 40 % of the
    // choices for a creature with mark 0x4.
    if (swim >= kStrokeSlow) {
        stroke = swim < kStrokeFast ? PemuBhvSwimBreast : PemuBhvSwimCrawl;
        if ((PemuSlotOf(task)->marks & 0x4) && PemuRand() < 0.5f) stroke = PemuBhvSwimSide;
        if (PemuRand() < 0.2f) stroke = PemuBhvSwimFloat;
    }
    PemuBehaviorSet(task, stroke, -1);
    //! Switched off after the stroke is set: the behaviour change switches shape 2 on again.
    if (ColliInfo* c = task->data1->colli; c && c->shapes && c->shapeCount > 2) c->shapes[2].attr |= COLLI_ATTR_DISABLED;
    PemuSwimStep(task);
    return 0;
}

void PemuSwimStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    // Touching ground ends the swim only once PemuCheckWater has cleared the in-water flag; the
    // bottom of the pond does not count.
    if (!(w->waterFlags & PEMU_WATER_IN) && PemuOnGround(task)) {
        PemuBehaviorSet(task, PemuBhvWander, -1);
        return;
    }
    CountB(w);
    if (m->flags & MOVE_FACING_WALL) {
        // At a wall, a creature that still wants to swim only now and then picks a new goal, while
        // one with its need below 1000 climbs out if the wall carries tag 203.
        if (w->slot->needs[10] >= 1000) {
            if (PemuRand() < 0.002f) {
                PemuBehaviorSet(task, PemuBhvSwimChoose, -1);
                return;
            }
        } else if (ColliHitByTag(task, 203)) {
            PemuBehaviorSet(task, PemuBhvClimb, -1);
            return;
        }
    }
    const f32 dx = m->goal.x - w->common.pos.x, dz = m->goal.z - w->common.pos.z;
    // The goal counts as reached within 6 units, measured flat, since the depth is held
    // separately.
    if (dx * dx + dz * dz < 36.0f) {
        PemuBehaviorSet(task, PemuBhvSwimChoose, -1);
        return;
    }
    // CountB has already raised this counter, so it climbs by 2 a call: from zero, a goal not
    // reached is given up on the 301st call.
    if (w->bhvCountB++ > 600) {
        PemuBehaviorSet(task, PemuBhvSwimChoose, -1);
        return;
    }
    MoveWorkTurnToGoal(task, 288);
    HoldDepth(task, 0.1f, 0.1f, true);
    if (PemuNeedTickTake(task)) {
        // A full need of 10000 is spent in 17 ticks at this rate; PemuSwimGoalPick then sends the
        // creature ashore.
        NeedAdd(w->slot->needs[10], -600);
        NeedAdd(w->slot->needs[4], -100);
        NeedAdd(w->slot->needs[6], 100);
    }
    Loop(task, 4127, -25, 91);
}

// The floating counterpart of PemuSwimStep has no goal, turning or thrust and lifts more gently.
// It never ends the float by time; PemuBhvSwimFloat counts that itself.
void PemuSwimFloatStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    if (!(w->waterFlags & PEMU_WATER_SWIMMING) && PemuOnGround(task)) {
        PemuBehaviorSet(task, PemuBhvWander, -1);
        return;
    }
    CountB(w);
    HoldDepth(task, 0.02f, 0.05f, false);
    if (PemuNeedTickTake(task)) {
        NeedAdd(w->slot->needs[10], -600);
        NeedAdd(w->slot->needs[4], -100);
        NeedAdd(w->slot->needs[6], -100);
    }
    Loop(task, 4129, 0, 121);
}

s32 PemuBhvSwimPaddle(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuEyeSet(-1, 1, task);
        static const s32 kMouths[4] = {6, 8, 11, 4};
        const f32 r = PemuRand();
        if (PemuFaceOf(task)->mouthDefault == 1 && r < 0.25f) {
            PemuMouthSet(-1, task, 9);
        } else {
            // The mask keeps the index inside the table even if the product reaches 4.
            PemuMouthSet(-1, task, kMouths[static_cast<s32>(PemuRand() * 4.0f) & 3]);
        }
        PemuMotionTo(task, 142, 0);
        w->bhvState = 1;
    }
    if (w->frameCount % 120 == 0 && PemuRand() < 0.2f) PemuSound(task, 24612);
    // The paddle spends the need faster; taking the tick first keeps the stroke's own changes out.
    if (PemuNeedTickTake(task)) NeedAdd(w->slot->needs[10], -6000);
    PemuSwimStep(task);
    return 0;
}

s32 PemuBhvSwimBreast(Task* task) {
    return Stroke(task, 148);
}

s32 PemuBhvSwimCrawl(Task* task) {
    return Stroke(task, 145);
}

s32 PemuBhvSwimSide(Task* task) {
    return Stroke(task, 146);
}

s32 PemuBhvSwimFloat(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 154, 20);
        w->bhvState = 1;
        break;
    case 1:
    case 2:
        // The face and sound come on the 31st frame of lying back, once, because the state moves
        // on to 2.
        if (w->bhvState == 1 && ++w->bhvCountA == 31) {
            PemuEyeSet(120, 1, task);
            PemuMouthSet(120, task, 2);
            PemuSound(task, 24613);
            w->bhvState = 2;
        }
        if (PemuMotionEnded(task)) {
            const f32 r = PemuRand();
            if (r < 0.5f) {
                PemuEyeSet(120, 3, task);
            } else if (r < 0.8f) {
                PemuEyeSet(120, 4, task);
            }
            PemuMotionTo(task, 150, 0);
            // From state 2 this leads to the countdown in the default case. If the motion ends
            // before the 31st frame, state 1 becomes 2 and one more motion end is awaited.
            ++w->bhvState;
            // bhvCountA changes its role here, from counting frames up to holding the 600 or more
            // frames left to float.
            w->bhvCountA = 600 + static_cast<s32>(PemuRand() * 601.0f);
        }
        break;
    default:
        if (--w->bhvCountA < 1) {
            PemuBehaviorSet(task, PemuBhvSwimChoose, -1);
            return 0;
        }
        break;
    }
    PemuSwimFloatStep(task);
    return 0;
}
