// The ghost boss shrunk: the shadow on the floor that flees and is grabbed (state 10), the thrown,
// dazed body that can be struck (state 11) and the death (state 12).
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Radius of the circle around the arena centre on which kinds 7, 9 and 10 travel. Kind 8 ends once
// the boss is inside it.
constexpr f32 kPillar = 130.0f;
constexpr f32 kFleeAccel = 0.11f;
constexpr f32 kClimb = 0.7f;
// Close to the length of a circle of radius 130 (2 pi times 130 is about 816.8), so a speed
// divided by it is the share of a full turn covered in one call. It has to change together with
// kPillar.
constexpr f32 kPillarRound = 816.4f;

MoveWork* Move(Task* t) {
    return BossWorkOf(t)->moveWork;
}
MotionCtrl* Motion(Task* t) {
    return BossWorkOf(t)->motion;
}
f32 TimeLeft() {
    return SandglassTimeLeft(BOGY_SANDGLASS_KEY);
}
f32 FromCentre(const KZS_VECTOR& p) {
    return ArenaOffset(p, nullptr);
}
// Kinds 7, 9 and 10 are the ones in which height matters. The callers use this to choose between
// full and flat distance to the player and between the two follow distances.
bool OnPillar(s8 mode) {
    return mode == 7 || mode == 9 || mode == 10;
}
f32 FullDistance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
f32 PlayerDistance(Task* t, bool full) {
    const TaskData1* p = PlayerData1Tbl[0];
    // With no player the distance is far beyond the thresholds it is compared with, so the boss
    // neither starts to flee nor stays in the follow step.
    if (!p) return 100000.0f;
    return full ? FullDistance(t->data1->pos, p->pos) : BogyFlat(t->data1->pos, p->pos);
}
bool PlayerTouch(Task* t) {
    // The slot is tested first so that an empty one cannot count as a touch by comparing equal to
    // a null result.
    return PlayerTaskTbl[0] && ColliHitByPlayerTask(t) == PlayerTaskTbl[0];
}
void ReleaseTop() {
    CameraReleaseLevel(0, CameraGetLevel(0));
}
void Along(MoveWork* mw, s32 angle, f32 speed) {
    mw->velocity.x = speed * kzSin(angle);
    mw->velocity.z = speed * kzCos(angle);
}

// Moves the untouched shadow for one frame according to attackKind. The kinds form a loop: 6 flees
// over the floor, 8 heads for the centre, 9 climbs the pillar, 7 circles it, 10 comes down, and 11
// runs out until radius 200 gives 6 again. BogyFleeTarget makes the jumps from 6 to 8 and from 7
// to 10; the other changes happen here and take effect on the next call, as the switch has already
// been entered.
void Run(Task* t, BogyWork* w, MoveWork* mw) {
    TaskData1* d = t->data1;
    BogyMoveView v = BogyMove(mw);
    const f32 base = *v.baseHeight;
    const BogyPhaseRow& row = BogyPhaseRowOf(BogyHealthGet());
    *v.shadowFrame += 0.26f;
    *v.speedCap = row.fleeSpeed * BogyPlayerCap(1.0f);
    // Damping comes before the acceleration, so a straight run settles where 0.96 s + 0.11 = s,
    // which is 2.75, unless the cap is lower.
    mw->velocity.x *= 0.96f;
    mw->velocity.z *= 0.96f;
    v.phase[0] = 0;
    switch (w->attackKind) {
    case 6: {
        d->ang[0] = 0;
        // push is set before the movement helpers run and cleared after the switch, so this value
        // does not outlast the call.
        mw->push.x = kFleeAccel;
        if (d->status & BOGY_STEER) {
            const s32 dir = BogyDir(d->pos, mw->goal);
            mw->velocity.x += kFleeAccel * kzSin(dir);
            mw->velocity.z += kFleeAccel * kzCos(dir);
            const f32 s = BogyHSpeed(mw);
            // Scaling both parts by the same factor limits the speed and keeps the direction. The
            // s > 0 test also keeps a zero cap or speed from causing a division by zero.
            if (s > *v.speedCap && s > 0.0f) {
                mw->velocity.x *= *v.speedCap / s;
                mw->velocity.z *= *v.speedCap / s;
            }
            d->ang[1] = dir;
        } else {
            BogyHeadingVelocity(t);
            d->ang[1] = *v.heading;
        }
        d->pos.x += mw->velocity.x;
        d->pos.z += mw->velocity.z;
        // A zero velocity has no direction, so the old angle is kept. Otherwise ang[2] turns
        // towards the reverse of the motion by at most 512 a call.
        if (mw->velocity.x != 0.0f || mw->velocity.z != 0.0f) {
            const KZS_VECTOR o = {0.0f, 0.0f, 0.0f}, vel = {mw->velocity.x, 0.0f, mw->velocity.z};
            d->ang[2] = AngleApproach(d->ang[2], BogyDir(o, vel) + 0x8000, 512);
        }
        break;
    }
    case 8: {
        d->ang[0] = 0;
        BogyPullToCentre(t, kFleeAccel);
        d->ang[2] = BogyAngleFromCentre(t, d->ang[2], 1024);
        KZS_VECTOR o;
        // On crossing radius 130 the boss is put exactly on the ring at floor height, so that the
        // climb of kind 9 starts from a known point.
        if (ArenaOffset(d->pos, &o) < kPillar) {
            d->pos = ArenaRingPoint(o, kPillar);
            d->pos.y = base;
            w->attackKind = 9;
        }
        break;
    }
    case 11: {
        d->ang[0] = 0;
        const s32 r = BogyPullToRing(t, 0.09f);
        d->ang[2] = AngleApproach(d->ang[2], r, 256);
        // Back at radius 200 the boss is on open floor again and the rules of kind 6 apply.
        if (FromCentre(d->pos) >= 200.0f) w->attackKind = 6;
        break;
    }
    case 7:
    case 9:
    case 10: {
        d->ang[0] = 0x4000;
        mw->push.x = kFleeAccel;
        *v.speedCap = row.circleSpeed * 0.8062f;
        // The circling speed is rebuilt from the last call's velocity plus the acceleration, then
        // capped. This cap comes from circleSpeed and replaces the fleeSpeed cap set above.
        f32 s = BogyHSpeed(mw) + kFleeAccel;
        if (s > *v.speedCap) s = *v.speedCap;
        // While steering, the boss stops circling and moves up or down towards goal.y. Without the
        // flag it circles and keeps its height, apart from the climb or descent of kinds 9 and 10
        // below.
        if (d->status & BOGY_STEER) {
            d->pos.y = FloatApproach(d->pos.y, mw->goal.y, kClimb);
        } else {
            const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
            // Turns distance into angle, with 65536 units to a full turn. At speed 2 the step is 2
            // / 816.4 * 65536, about 160 units.
            s32 step = (s32)(s / kPillarRound * 65536.0f);
            if (d->status & BOGY_REVERSED) step = -step;
            const KZS_VECTOR before = d->pos;
            const KZS_VECTOR p = ArenaRingPointAt(BogyDir(c, d->pos) + step, kPillar);
            d->pos.x = p.x;
            d->pos.z = p.z;
            // The boss is placed directly on the ring, so velocity is derived from the distance
            // covered. The next call reads its speed back from here; without this the boss could
            // not gain pace.
            mw->velocity.x = d->pos.x - before.x;
            mw->velocity.z = d->pos.z - before.z;
        }
        d->ang[1] = *v.heading;
        d->ang[2] = BogyDir(d->pos, {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z});
        if (w->attackKind == 9) {
            // The climb adds 0.7 a call, so 60 units take about 86 calls. If the boss is steering
            // as well, the approach to goal.y above adds its own 0.7.
            if (d->pos.y < base + 60.0f)
                d->pos.y += kClimb;
            else
                w->attackKind = 7;
        } else if (w->attackKind == 10) {
            d->pos.y -= kClimb;
            // Landing clamps the height to the floor before kind 11 takes over, because that kind
            // does not correct the height.
            if (d->pos.y <= base) {
                d->pos.y = base;
                w->attackKind = 11;
            }
        }
        if (d->pos.y > base + 120.0f) d->pos.y = base + 120.0f;
        break;
    }
    default:
        break;
    }
    mw->push = {0.0f, 0.0f, 0.0f};
    SeRepeatAt(18, t, &d->pos, 1, 0, 8);
}
} // namespace

// Picks where the shadow flees to and returns 1, or returns 0 and changes nothing. Goal and kind
// are written at the end, so the early returns leave the running movement alone. Kinds other than
// 6 and 7 are passages between floor and pillar and are refused.
s32 BogyFleeTarget(Task* task) {
    TaskData1* d = task->data1;
    BogyWork* w = BogyWorkOf(task);
    MoveWork* mw = Move(task);
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return 0;
    const f32 base = *BogyMove(mw).baseHeight;
    const s32 b = BogyPhaseRowOf(BogyHealthGet()).fleeMode;
    s8 mode = w->attackKind;
    f32 r = 0.0f, height = base;
    if (mode == 6) {
        const f32 dd = FromCentre(d->pos), e = FromCentre(p->pos);
        // Too near the outer edge, the boss turns inwards whatever the player does: from 240 the
        // goal lies at radius 170.
        if (dd > 235.0f) {
            r = dd - 70.0f;
        } else if (dd < 160.0f) {
            // Close to the centre, fleeMode 0 runs outwards by 70. Other modes take to the pillar
            // if the player is farther out than the boss, and otherwise move out by 30.
            if (b == 0) {
                r = dd + 70.0f;
            } else if (e > dd) {
                r = 70.0f + mw->footOffset;
                mode = 8;
            } else {
                // Reached when the player is at the same radius or nearer the centre: from 150 the
                // goal is at 180.
                r = dd + 30.0f;
            }
        } else if (e <= dd) {
            r = dd + 70.0f;
        } else if (b != 0) {
            r = 70.0f + mw->footOffset;
            mode = 8;
        } else {
            r = dd - 30.0f;
        }
        // For kind 8 the value in r is a height to climb to, not a radius; the ring radius is
        // kPillar further down.
        if (mode == 8) height = r;
    } else if (mode == 7) {
        const f32 y = d->pos.y;
        // Flat distance, so a player right above or below counts as near. In two of the branches
        // below that refuses a new goal.
        const bool near = BogyFlat(d->pos, p->pos) < 20.0f;
        if (y > base + 70.0f) {
            height = y - 50.0f;
            if (near) return 0;
        } else if (y == base + 70.0f) {
            if (y > p->pos.y) {
                height = y + 50.0f;
            } else if (b == 1) {
                // In fleeMode 1 the boss just moves up and down the pillar: no branch under kind 7
                // chooses kind 10 for it.
                height = y - 50.0f;
            } else {
                height = -40.0f;
                mode = 10;
            }
        } else if (b == 1) {
            height = y + 50.0f;
            if (near) return 0;
        } else if (p->pos.y < base + 30.0f) {
            // A player still low down, less than 30 above the base, makes the boss go higher. If
            // the player has climbed beyond that, the boss drops to the floor instead.
            height = y + 50.0f;
        } else {
            height = -40.0f;
            mode = 10;
        }
    } else {
        return 0;
    }
    KZS_VECTOR o;
    ArenaOffset(d->pos, &o);
    if (mode == 6 || mode == 10) {
        // Kind 6 aims at the radius worked out above. Kind 10 keeps its present radius, so that
        // its goal lies straight below.
        mw->goal = ArenaRingPoint(o, mode == 10 ? FromCentre(d->pos) : r);
        mw->goal.y = base;
        if (mode == 10) mw->goal.y = height;
    } else {
        mw->goal = ArenaRingPoint(o, kPillar);
        mw->goal.y = height;
    }
    w->attackKind = mode;
    return 1;
}

// Runs the shadow by index: 1 grows, 2 waits for the player, 3 flees to a goal, 4 moves on from
// it, 5 is held, 6 shrinks away. The step runs first, then the time limit, then the touch test,
// and Run moves the boss just when it is not held. It leaves for BOGY_THROWN when the player's
// action answers the grab, or for BOGY_RECOVER when time runs low.
void BogyShadowState(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    const f32 base = *v.baseHeight;
    if (d->index == 0) {
        w->moveMode = 2;
        d->pos.y = base;
        mw->gravity = 0.0f;
        mw->velocity = {0.0f, 0.0f, 0.0f};
        *v.heading = BogyOrbitHeading(t);
        d->ang[1] = *v.heading;
        *v.shadowFrame = 0.0f;
        // Shape 10 alone stays on during this state. The thrown state switches it off again and
        // later enables 8 and 9.
        for (s32 i = 0; i <= 9; i++)
            ColliShapeDisable(t, i);
        ColliShapeEnable(t, 10);
        d->scale.x = 0.0f;
        // The cast hands the arena record over as a vector, so the record has to begin with the
        // three floats of the centre.
        const CameraBossKlamathRequest r = {&BossWorkOf(t)->point, reinterpret_cast<const KZS_VECTOR*>(&BogyArenaRecord),
                                            60.0f, 40.0f, 10, 1, 1, {0, 0}, 0.3f};
        CameraPushBossKlamath(0, &r);
        CameraSetAdjust(0, CameraGetLevel(0), 5);
        const s32 h = BogyHealthGet();
        // At health 2 or 3 the shadow makes for the pillar at once; at other values it starts on
        // the floor.
        w->attackKind = (h == 2 || h == 3) ? 8 : 6;
        SeStart(17, nullptr, 0, 30);
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        // Width grows from 0 to 1.5 by 0.025, about 60 calls. Run already moves the shadow
        // meanwhile, and it can be touched.
        d->scale.x += 0.025f;
        if (d->scale.x >= 1.5f) {
            d->scale.x = 1.5f;
            d->index = 2;
        }
        break;
    case 2:
        d->status &= (u16)~BOGY_STEER;
        // BogyFleeTarget has side effects, so it is called after the distance test has passed. On
        // a 0 the boss stays in this step and asks again next frame.
        if (PlayerDistance(t, OnPillar(w->attackKind)) < 70.0f && BogyFleeTarget(t) == 1) {
            d->status |= BOGY_STEER;
            d->index = 3;
        }
        break;
    case 3: {
        bool arrived = false;
        if (w->attackKind == 6) {
            const f32 g = BogyFlat(d->pos, mw->goal);
            // Goals of kind 6 start about 70 away or less, so a distance over 130 means the goal
            // was missed. Counting that as arrival keeps the boss from chasing it forever.
            arrived = g < 8.0f || g > 130.0f;
        } else if (w->attackKind == 7) {
            const f32 g = std::fabs(d->pos.y - mw->goal.y);
            // The same idea for height: pillar goals are set 50 away, so under 5 is reached and
            // over 55 is moving off.
            arrived = g < 5.0f || g > 55.0f;
        } else if (w->attackKind == 11) {
            arrived = FromCentre(d->pos) >= *v.ringRadius - 5.0f;
        }
        if (arrived) {
            d->status &= (u16)~BOGY_STEER;
            KZS_VECTOR p, o;
            // The follow-up goal is the present position turned by 0x2000, an eighth of a turn,
            // about the centre.
            ArenaRotatePoint(&p, d->pos, -0x2000);
            f32 r = FromCentre(d->pos);
            if (w->attackKind == 7) {
                // On the pillar r is 130, so the goal goes to radius 170. That is at least 40 from
                // the circling boss, so in kind 7 step 4 ends by the player's distance and not by
                // reaching the goal.
                if (r < 150.0f) r = 170.0f;
                if (r > 240.0f) r = 220.0f;
            }
            ArenaOffset(p, &o);
            mw->goal = ArenaRingPoint(o, r);
            d->index = 4;
        }
        break;
    }
    case 4:
        if (BogyFlat(d->pos, mw->goal) < 10.0f) {
            d->index = 2;
        } else {
            const bool pillar = OnPillar(w->attackKind);
            // Until the goal is reached or the player falls back past this distance, no new flight
            // is chosen, even with the player close behind.
            if (PlayerDistance(t, pillar) > (pillar ? 55.0f : 70.0f)) d->index = 2;
        }
        break;
    case 5:
        // Counts the calls since the last touch. A touch resets it, so the grab lapses after 30
        // calls without one.
        if (d->timer >= 30) {
            d->status &= (u16)~BOGY_STEER;
            d->index = 2;
        } else {
            d->timer++;
        }
        break;
    case 6:
        d->scale.x -= 0.05f;
        // Shrinking from 1.5 to 0.2 takes about 26 calls, cut short if the time left falls below
        // 60. The return skips the touch test, so a vanishing shadow cannot be grabbed.
        if (d->scale.x > 0.2f && TimeLeft() >= 60.0f) return;
        d->scale.x = 0.2f;
        ColliShapeDisable(t, 8);
        ColliShapeDisable(t, 9);
        ColliShapeDisable(t, 10);
        d->ang[0] = d->ang[2] = 0;
        ReleaseTop();
        *v.heading = BogyOrbitHeading(t);
        v.phase[0] = 0;
        BogySetState(t, BOGY_RECOVER);
        return;
    default:
        break;
    }
    *v.heading = BogyOrbitHeading(t);
    // Low time overrides whichever step is running, a hold included. Step 6 returns before this
    // point, so its shrinking is not started over.
    if (TimeLeft() < 120.0f) {
        *v.fade = 0.0f;
        d->status |= BOGY_FADED;
        d->scale.x = 1.5f;
        d->index = 6;
        return;
    }
    const bool touch = PlayerTouch(t);
    if (touch || d->index == 5) {
        const s8 m = w->attackKind;
        // The value offered depends on where the boss is: 61 for the floor kinds 6, 8 and 11, and
        // 65 on the pillar. The throw below waits for action 62 or 66.
        if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->offerExtra = (m == 6 || m == 8 || m == 11) ? 61 : 65;
        mw->velocity = {0.0f, 0.0f, 0.0f};
        mw->push = {0.0f, 0.0f, 0.0f};
        *v.shadowFrame += 1.5f;
        // The held shadow pulses between widths 1.3 and 1.7. A step of 0x1800 makes one pulse last
        // about 11 calls.
        v.phase[0] += 0x1800;
        d->scale.x = 1.5f + 0.2f * kzSin(v.phase[0]);
        VibStart(0, 6, 1, 1);
        if (touch) {
            // The step is saved on the first touch and not on repeated ones, which would overwrite
            // it with 5.
            if (d->index != 5) w->savedStep = (s8)d->index;
            d->index = 5;
            d->timer = 0;
        }
        const TaskData1* p = PlayerData1Tbl[0];
        if (p && (p->action == 62 || p->action == 66)) {
            // From the open floor the body flies along its heading at 5. From the other kinds it
            // flies away from the centre, or along the negated ang[2] in kind 7, and its goal is
            // snapped to the ring.
            if (m == 6) {
                Along(mw, *v.heading, 5.0f);
                ArenaRotatePoint(&mw->goal, d->pos, -0x2000);
            } else {
                const s32 dir =
                    m == 7 ? -d->ang[2] : BogyDir({BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z}, d->pos);
                Along(mw, dir, 5.0f);
                mw->goal = ArenaSnapRing(d->pos);
            }
            d->ang[0] = d->ang[2] = 0;
            v.phase[0] = 0;
            BogySetState(t, BOGY_THROWN);
            return;
        }
        SeRepeatAt(18, t, &d->pos, 1, 0, 4);
    } else {
        Run(t, w, mw);
    }
    // One subtraction is enough to wrap the counter, as it grows by at most 1.5 a call.
    if (*v.shadowFrame > 15.0f) *v.shadowFrame -= 15.0f;
}

namespace {
void DazedSound(Task* t, s16 period) {
    const MotionCtrl* m = Motion(t);
    if (m->entry == 14 || m->entry == 13) SeRepeatAt(19, t, &t->data1->pos, 1, 10, period);
}
// Shared by the two dazed steps: when time runs low the body starts to fade and goes to step 6,
// where blows no longer count.
void FadeTest(Task* t, BogyMoveView& v) {
    if (TimeLeft() < 120.0f) {
        *v.fade = 0.0f;
        t->data1->status |= BOGY_FADED;
        t->data1->index = 6;
    }
}
} // namespace

// Steps: 1 flies, 2 heads for its goal, 3 is dazed and can be struck, 5 reels from a blow, 4 is
// dazed again after it, 6 fades out. A blow counts in 3 and 4 alone; each costs one health and
// leads to 5, or to BOGY_DEATH when none is left. Fading leads to BOGY_RECOVER.
void BogyThrownState(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    const f32 base = *v.baseHeight;
    if (d->index == 0) {
        w->moveMode = 3;
        mw->gravity = -0.05f;
        // A body grabbed above -39 was off the floor: it is thrown outwards from radius 120 and
        // gets extra lift if it is low. Otherwise it keeps the horizontal speed set at the grab
        // and is lifted from just under the base height.
        if (d->pos.y > -39.0f) {
            Along(mw, BogyDir({BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z}, d->pos), 6.0f);
            if (d->pos.y < base + 40.0f) mw->velocity.y = 2.0f;
            d->ang[1] = BogyAngleFromCentre(t, d->ang[1], 0);
            // The height is put back after the projection, so that moving to radius 120 changes x
            // and z alone.
            const f32 y = d->pos.y;
            d->pos = ArenaProjectRadius(d->pos, 120.0f);
            d->pos.y = y;
        } else {
            d->pos.y = base - 20.0f;
            mw->velocity.y = 2.0f;
            d->ang[1] = *v.heading;
        }
        MotionCtrlSet(m, 17);
        ColliShapeDisable(t, 10);
        *v.speedCap = BogyPlayerCap(1.0f);
        *v.shadowFrame = 0.0f;
        d->scale.x = d->scale.y;
        ReleaseTop();
        CameraBossPointParams(0, 40.0f, 80.0f, 0.8f);
        d->status |= BOGY_STEER;
        d->timer = 18;
        VoiceStartDefault(2180);
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        // The flight ends after 18 calls or once the horizontal speed is below 2. Shapes 8 and 9
        // come on here, ahead of the defence change in step 2.
        if (d->timer <= 0 || BogyHSpeed(mw) < 2.0f) {
            ColliShapeEnable(t, 8);
            ColliShapeEnable(t, 9);
            d->timer = 120;
            ArenaRotatePoint(&mw->goal, d->pos, -0x2000);
            d->index = 2;
        } else {
            d->timer--;
        }
        break;
    case 2: {
        BogySetAccel(t, 0.15f);
        const f32 g = BogyFlat(d->pos, mw->goal);
        if (g > 20.0f)
            d->ang[1] = AngleApproach(d->ang[1], BogyDir(d->pos, mw->goal), 0x800);
        else
            BogyTurnToHeading(t, 512);
        if (d->timer <= 0 || g < 10.0f) {
            d->timer = 0;
            // Shape 8 drops to defence 0 as the dazed step begins; each counted blow raises it to
            // 3 and the end of step 5 lowers it again.
            ColliShapeSetDefence(t, 8, 0);
            d->status &= (u16)~BOGY_STEER;
            *v.speedCap = BogyPlayerCap(0.5f);
            d->index = 3;
        } else {
            d->timer--;
        }
        break;
    }
    case 3:
        BogySetAccel(t, 0.66f);
        BogyTurnToHeading(t, 1024);
        if (!(m->flags & MOTION_CTRL_BLEND)) DazedSound(t, 22);
        FadeTest(t, v);
        break;
    case 4:
        BogySetAccel(t, 0.167f);
        BogyTurnToHeading(t, 2048);
        DazedSound(t, 12);
        FadeTest(t, v);
        break;
    case 5: {
        s32& pitch = *v.pitchExtra;
        // savedStep tells which step the blow landed in. From step 4 the body spins in pitch; from
        // step 3, the first blow, it sways instead.
        if (w->savedStep == 4) {
            if (d->timer > 120 && d->timer < 174) {
                pitch -= 2560;
                // Adding a full turn keeps the pitch within one turn without a visible jump. At
                // 2560 a call a turn takes about 26 calls.
                if (pitch < -0xFFFF) pitch += 0x10000;
            } else if (d->timer <= 120) {
                BogyTurnToHeading(t, 1024);
                DazedSound(t, 12);
                // The spin is carried on to the end of its turn and then set to 0, so the body
                // comes upright without snapping back.
                if (pitch != 0) {
                    pitch -= 4096;
                    if (pitch < -0xFFFF) pitch = 0;
                }
            }
        } else if (d->timer <= 120) {
            BogyTurnToHeading(t, 1024);
            DazedSound(t, 12);
        } else {
            BogySway(t, 0, 6144, 2048);
        }
        BogySetAccel(t, 0.157f);
        if (d->timer == 120) MotionCtrlBlendToFrames(m, 14, 15);
        // Whichever step the blow came from, recovery leads to step 4, so step 3 is used once per
        // throw.
        if (BogyTimerOut(d)) {
            pitch = 0;
            ColliShapeSetDefence(t, 8, 0);
            d->status &= (u16)~BOGY_HIT_GUARD;
            d->index = 4;
        }
        break;
    }
    case 6:
        *v.fade -= 0.025f;
        BogyTurnToHeading(t, 2048);
        DazedSound(t, m->entry == 14 ? 12 : 22);
        // The fade takes about 40 calls, or stops early when less than 60 of the time remains.
        // Shapes and defence are shut off before the state changes so that nothing can be hit
        // afterwards.
        if (*v.fade <= -1.0f || TimeLeft() < 60.0f) {
            *v.fade = -1.0f;
            ColliShapeDisable(t, 8);
            ColliShapeDisable(t, 9);
            ColliShapeDisable(t, 10);
            ColliShapeSetDefence(t, 8, 3);
            d->status &= (u16)~BOGY_STEER;
            BogySetState(t, BOGY_RECOVER);
            return;
        }
        break;
    default:
        break;
    }
    const u8 s = d->index;
    const TaskData1* p = PlayerData1Tbl[0];
    // A free body that finds the player within 150 and within about 67 degrees of its heading
    // turns its orbit round.
    if ((s == 0 || s >= 3) && !(d->status & BOGY_STEER) && p && BogyFlat(d->pos, p->pos) < 150.0f &&
        AngleDistance(BogyDir(d->pos, p->pos), *v.heading) <= 0x2FFF)
        BogyOrbitReverse(t);
    // s is the step after the switch, so a blow during step 5 or 6 is ignored and one swing cannot
    // cost two health.
    if (ColliCheckFlag20(t) && (s == 3 || s == 4)) {
        ColliShapeSetDefence(t, 8, 3);
        VoiceStartDefault(2181);
        SeStart(0, nullptr, 0, 120);
        d->timer = 180;
        *v.speedCap = BogyPlayerCap(3.0f);
        MotionCtrlSet(m, 8);
        d->ang[1] = *v.heading;
        s32 e = ArenaBearing(d->pos);
        // If the player lies more than a quarter turn from e, both e and the orbit are reversed. A
        // difference of 0x6000 becomes 0x2000.
        if (p && AngleDistance(BogyDir(d->pos, p->pos), e) > 0x4000) {
            e += 0x8000;
            BogyOrbitReverse(t);
        }
        mw->goal = {d->pos.x + 10.0f * kzSin(e), d->pos.y, d->pos.z + 10.0f * kzCos(e)};
        mw->velocity = {2.0f * kzSin(e), 1.7f, 2.0f * kzCos(e)};
        w->savedStep = (s8)s;
        d->status &= (u16)~BOGY_STEER;
        BossWorkOf(t)->health -= 1.0f;
        VibStart(0, 30, 1, 2);
        if (BossWorkOf(t)->health <= 0.0f) {
            mw->velocity = {0.0f, 1.0f, 0.0f};
            mw->push = {0.0f, 0.0f, 0.0f};
            // All shapes are turned off before the death state, which does not touch them itself.
            for (s32 i = 0; i < BogyShapeCount(); i++) {
                ColliShapeSetMode(t, i, 0);
                ColliShapeSetDefence(t, i, 3);
            }
            d->status &= (u16)~BOGY_HIT_GUARD;
            BogySetState(t, BOGY_DEATH);
        } else {
            d->index = 5;
            d->status |= BOGY_HIT_GUARD;
        }
    } else if ((d->status & BOGY_HIT_GUARD) && d->index != 5) {
        d->status &= (u16)~BOGY_HIT_GUARD;
    }
}

// This state moves the body itself, with gravity 0: it slides and spins, hovers, turns to the
// player, breaks up in fire while fading, and then clears the stage. The steps run in order from 1
// to 7 and none goes back.
void BogyDeathState(Task* t) {
    auto [d, w, mw, v, m] = BogyStateOf(t);
    if (d->index == 0) {
        Along(mw, *v.heading, 7.5f);
        w->moveMode = 5;
        mw->gravity = 0.0f;
        MotionCtrlBlendToFrames(Motion(t), 8, 42);
        CameraBossPointParams(0, 25.0f, 40.0f, 0.8f);
        d->status &= (u16)~BOGY_HIT_GUARD;
        VoiceStartDefault(2182);
        d->index = 1;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    switch (d->index) {
    case 1: {
        d->pos.x += mw->velocity.x;
        d->pos.y += mw->velocity.y;
        d->pos.z += mw->velocity.z;
        mw->velocity.x *= 0.96f;
        mw->velocity.z *= 0.96f;
        // The lift of 1.0 falls by 0.05 a call and stops at 0, so the body rises about 10.5 units
        // and does not drop back.
        mw->velocity.y = mw->velocity.y > 0.0f ? mw->velocity.y - 0.05f : 0.0f;
        const f32 s = BogyHSpeed(mw);
        // From 7.5, damping by 0.96 brings the speed under 1.5 after about 40 calls, when the spin
        // starts, and under 0.5 after about 67.
        if (s < 1.5f) d->ang[1] += 4096;
        if (s < 0.5f) {
            mw->velocity = {0.0f, 0.0f, 0.0f};
            d->timer = 120;
            d->index = 2;
        }
        break;
    }
    case 2:
        d->ang[1] += 4096;
        // Raises the body by 0.5 a call up to -5 without lowering one already higher: -10 becomes
        // -9.5, -5.2 becomes -5, and -3 stays.
        d->pos.y = d->pos.y + 0.5f > -5.0f ? (d->pos.y > -5.0f ? d->pos.y : -5.0f) : d->pos.y + 0.5f;
        if (BogyTimerOut(d)) {
            d->timer = 48;
            d->index = 3;
        }
        break;
    case 3:
        // The spin of 4096 goes on until the player is within 0x2000 of the front. That window is
        // wider than a step, so it cannot be jumped over; the fine turn of 512 then finishes the
        // job.
        if (p && AngleDistance(BogyDir(d->pos, p->pos), d->ang[1]) >= 0x2000) {
            d->ang[1] += 4096;
        } else if (MoveWorkTurnToPlayer(t, 0, 512) < 256) {
            d->timer = 18;
            d->index = 4;
        }
        break;
    case 4:
        if (BogyTimerOut(d)) {
            d->status |= BOGY_FADED;
            d->timer = 120;
            *v.fade = 0.0f;
            CameraBossPointParams(0, 40.0f, 90.0f, 0.5f);
            VibStart(0, 35, 3, 4);
            d->index = 5;
        }
        break;
    case 5: {
        if (BogyRandom() < 0.2f) {
            // Each offset is 20 minus 40 times a random value in x and z, and 40 minus the same in
            // y, so a value of 0.5 gives a point 20 above the body's origin.
            const KZS_VECTOR at = {d->pos.x + 20.0f - 40.0f * BogyRandom(), d->pos.y + 40.0f - 40.0f * BogyRandom(),
                                   d->pos.z + 20.0f - 40.0f * BogyRandom()};
            FireWallCreate(t, &at, 1, 1.0f);
        }
        if (GameFrameCount % 20 == 0) SeStart(1, nullptr, 0, (s8)(BogyRandom() * 100.0f));
        d->scale.x = BogyScaleJitter(d->scale.x, &v.drift[0]);
        d->scale.y = BogyScaleJitter(d->scale.y, &v.drift[1]);
        d->scale.z = BogyScaleJitter(d->scale.z, &v.drift[2]);
        *v.fade -= 0.01f;
        if (d->timer > 0) d->timer--;
        // The fade is done after about 100 calls but the timer runs for 120. Fade is reset to -1
        // and drops below it again on the next call, so this block is entered until the timer
        // reaches 0.
        if (*v.fade < -1.0f) {
            *v.fade = -1.0f;
            if (d->timer == 0) {
                d->timer = 60;
                CameraBossPointParams(0, 40.0f, 90.0f, 0.4f);
                d->index = 6;
            }
        }
        break;
    }
    case 6:
        // The clear is given once; the boss then rests until the stage is left.
        if (BogyTimerOut(d)) {
            StageClearByPlayer(0);
            kzEnableBackColor3();
            kzSetBackColor3(0, 0, 0);
            kzDisableBackColor3();
            d->index = 7;
        }
        break;
    default:
        break;
    }
    // The repeated sound and vibration accompany the slide and the hover and stop once the body
    // turns to the player.
    if (d->index <= 2) {
        if (GameFrameCount % 35 == 0) SeStart(1, nullptr, 0, (s8)(50.0f + 60.0f * BogyRandom()));
        if (GameFrameCount % 25 == 0) VibStart(0, 15, 1, 2);
    }
}
