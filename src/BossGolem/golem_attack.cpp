// The golem's attacks, the colliders of its hands and head, the weak point on its crown and its
// defeat (see golem.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/vibration.h"

// Runs the golem's attack and defeat states as small phase machines, and steps the separate tasks
// of its hands, crown and weak point. The state routines keep their place in `phase` and
// `phaseFrames` of GolemWorkPtr and move on when the motion reaches a frame or ends, or when a
// count of frames is up. The hand and crown colliders take no orders from those routines: they
// read the parent golem's motion entry and frame and decide from these whether they are live.
// Platform blows and shock rings go through the two pointers set here. A weak-point strike lowers
// `health` and then flies the player to a platform frame by frame.
void (*GolemPlatformHit)(s32 platform) = AshibaHit;
Task* (*GolemShockRing)(Task* golem, s32 count) = ShockRingCreate;

namespace {
enum : s32 {
    SE_STRUCK = 0,
    SE_DEFEAT_RUMBLE = 1,
    SE_SWING = 4,
    SE_IMPACT = 5,
    SE_GROWL = 6,
    SE_STOMP_RUMBLE = 9,
    SE_HEAD_SWING = 10,
    SE_HUM = 12,
};
constexpr s32 kStrikeFrame = 17;
constexpr s32 kSwingFrame = 12;
constexpr f32 kShake = 150.0f;

// A count of 3 marks a destroyed platform, so blows, swing sounds and shock rings are left out for
// it.
bool Gone(s32 p) {
    return AshibaCount(p) == 3;
}
// The motion's frame passed f this step (frame >= f and frame < f + the step).
bool Passed(Task* task, f32 f) {
    const MotionCtrl* m = GolemMotion(task);
    if (!m) return false;
    // The window is one step wide, so an event fires once even when the motion never lands exactly
    // on f: at speed 1 the frames 11.6, 12.6, 13.6 pass 12 only at 12.6. A speed of zero or less
    // counts as a step of 1.
    const f32 step = m->speed > 0.0f ? m->speed : 1.0f;
    return m->frame >= f && m->frame < f + step;
}
bool AtOrPast(Task* task, f32 f) {
    return GolemMotionFrame(task) >= f;
}

// A strike phase of a series: turning, the swing sound at frame 12, the blow at frame 17 (nothing
// on a destroyed platform), then the next phase.
void SeriesStrike(Task* task, s32 p, const KZS_VECTOR& hand, s32 next) {
    GolemTurnStep();
    if (Passed(task, kSwingFrame) && !Gone(p)) GolemSound(task, SE_SWING, 125);
    // This test stays true after frame 17, so a skipped frame cannot lose the blow; the phase
    // change below is what keeps it to a single blow. The phase also advances over a destroyed
    // platform, or the series would stall there.
    if (AtOrPast(task, kStrikeFrame)) {
        if (!Gone(p)) {
            ImpactShake(&hand, kShake);
            GolemPlatformHit(p);
        }
        GolemWorkPtr->phase = next;
    }
}

// After a strike: when its motion ends, the next motion, the shock ring on the struck platform.
void SeriesAfter(Task* task, s32 count, s32 motion, s32 next) {
    if (!GolemMotionEnded(task)) return;
    GolemWork* w = GolemWorkPtr;
    w->phase = next;
    w->phaseFrames = 0;
    GolemMotionBlend(task, motion);
    // `count` was taken before the blow, so a platform that this very blow destroyed still gets
    // its ring; only one that was already gone gets none.
    if (count != 3) {
        GolemShockRing(task, count);
        GolemSound(task, SE_IMPACT, 25);
    }
}

// The one-hand series of states 5 (right hand first) and 6 (left hand first).
void Series(Task* task, bool right) {
    GolemWork* w = GolemWorkPtr;
    // `first` and `second` are references into GolemWork, so phase 4 stores the second platform's
    // count through `second` and phase 6, frames later, reads it back.
    s32& first = right ? w->rightCount : w->leftCount;
    s32& second = right ? w->leftCount : w->rightCount;
    const s32 p = w->targetPlatform;
    const KZS_VECTOR& firstHand = right ? RightHandPoint : LeftHandPoint;
    const KZS_VECTOR& secondHand = right ? LeftHandPoint : RightHandPoint;
    switch (w->phase) {
    case 0:
        GolemSound(task, SE_GROWL, 25);
        w->phase = 1;
        break;
    case 1:
        SeriesStrike(task, p, firstHand, 2);
        break;
    case 2:
        SeriesAfter(task, first, right ? GolemMotionOf(4, 9, 14, first) : GolemMotionOf(19, 24, 29, first), 3);
        break;
    case 3:
        // The hold lasts one frame at a time, so it is asked for again on each frame of the wait.
        w->holdMotion = 1;
        if (++w->phaseFrames >= 30) {
            GolemSound(task, SE_GROWL, 25);
            // The second blow goes to the neighbour, wrapping round the ring of twelve: the right
            // series goes from 11 to 0, the left one from 0 to 11.
            w->targetPlatform = right ? (p + 1) % 12 : (p + 11) % 12;
            // 5461 is a twelfth of a full turn (65536 / 12, rounded down), so at low health the
            // golem faces the platform itself, for example 3 * 5461 = 16383, about a quarter turn.
            // Above that it takes the yaw GolemReachYaw gives for the platform and side.
            w->targetYaw = w->health <= w->lowHealth ? w->targetPlatform * 5461
                                                     : GolemReachYaw(w->targetPlatform, right ? 1 : 0);
            w->phase = 4;
        }
        break;
    case 4:
        if (GolemMotionEnded(task) || !GolemMotion(task)) {
            // `p` was read on entry, one call after phase 3 changed the target, so this is the new
            // platform's count, taken before it is struck.
            second = AshibaCount(p);
            GolemMotionBlend(task, right ? GolemMotionOf(5, 10, 15, second) : GolemMotionOf(20, 25, 30, second));
            w->phase = 5;
        }
        break;
    case 5:
        SeriesStrike(task, p, secondHand, 6);
        break;
    case 6:
        SeriesAfter(task, second, right ? GolemMotionOf(6, 11, 16, second) : GolemMotionOf(21, 26, 31, second), 7);
        break;
    case 7:
        w->holdMotion = 1;
        if (++w->phaseFrames >= 120) w->phase = 8;
        [[fallthrough]];
    case 8:
        // Without a motion controller the state may end only in phase 8, so the 120 frames of
        // phase 7 are still waited out.
        if (GolemMotionEnded(task) || (w->phase == 8 && !GolemMotion(task))) {
            GolemBackToIdle(task);
        }
        break;
    default:
        break;
    }
    GolemHealthCheck(task);
}

void Stomp(Task* task, bool left) {
    GolemWork* w = GolemWorkPtr;
    w->lowestCount = AshibaLowestCount();
    const s32 m = w->lowestCount;
    // The stomp has three consecutive entries per platform count: rise, rumble (rise + 1) and
    // recovery (rise + 2). A left stomp with lowest count 1 uses 47, 48 and 49.
    const s32 rise = left ? GolemMotionOf(44, 47, 50, m) : GolemMotionOf(53, 56, 59, m);
    const s32 entry = GolemMotionEntry(task);
    bool checked = false;
    switch (w->phase) {
    case 0:
        HeadRingCreate(task, 1);
        GolemSetTurn(0);
        w->phase = 1;
        break;
    case 1: {
        // Only in this phase does a near player stop the turning; phases 2 and 3 turn regardless.
        if (!GolemPlayerNear()) GolemTurnStep();
        const MotionCtrl* c = GolemMotion(task);
        const f32 len = c ? c->end - c->start : 0.0f;
        // The second ring comes a third of the way through the motion: with start 0 and end 90,
        // just before frame 30. Testing the length first avoids a division by zero.
        if (!c || (len > 0.0f && (c->frame - c->start) / len > 0.333f)) {
            HeadRingCreate(task, 1);
            w->phase = 2;
        }
        break;
    }
    case 2:
        GolemTurnStep();
        if (GolemMotionEnded(task) || !GolemMotion(task)) {
            // This third ring is the only one created with `harmless` 0; the two before it pass 1.
            HeadRingCreate(task, 0);
            w->phase = 3;
        }
        break;
    case 3:
        GolemTurnStep();
        if (GolemMotionEnded(task) || !GolemMotion(task)) {
            w->phase = 4;
            w->phaseFrames = 0;
            GolemMotionBlend(task, rise);
        }
        break;
    case 4:
        // Phase 4 does its own health check, and only during the rise, so none is made while the
        // rumble and recovery motions play.
        checked = true;
        if (entry == rise) {
            GolemTurnStep();
            GolemHealthCheck(task);
        } else if (entry == rise + 1) {
            const f32 f = GolemMotionFrame(task);
            // The rumble repeats on the game's frame clock, not the motion's, within the same
            // frames 25 to 125 in which the hands are live in this motion.
            if (f > 25.0f && f < 125.0f && GameFrameCount % 30 == 0) GolemSound(task, SE_STOMP_RUMBLE, 75);
        } else if ((entry == rise + 2 && GolemMotionEnded(task)) || !GolemMotion(task)) {
            w->phase = 5;
            w->phaseFrames = 0;
        }
        break;
    case 5:
        if (++w->phaseFrames >= 120) {
            GolemBackToIdle(task);
        }
        break;
    default:
        break;
    }
    if (!checked) GolemHealthCheck(task);
}

void Strike(s32 p) {
    GolemPlatformHit(p);
}
} // namespace

void GolemRightSeries(Task* task) {
    Series(task, true);
}
void GolemLeftSeries(Task* task) {
    Series(task, false);
}
void GolemStompLeft(Task* task) {
    Stomp(task, true);
}
void GolemStompRight(Task* task) {
    Stomp(task, false);
}

void GolemBothHands(Task* task) {
    GolemWork* w = GolemWorkPtr;
    const s32 b = w->bothCount, p = w->targetPlatform;
    const f32 f = GolemMotionFrame(task);
    // The outer pair is struck only where its count is lower than `bothCount`, the inner pair and
    // the target only where it is equal. Destroyed platforms are excluded from both tests.
    auto below = [b](s32 i) { return !Gone(i) && AshibaCount(i) < b; };
    auto equal = [b](s32 i) { return !Gone(i) && AshibaCount(i) == b; };
    // Outer pair two places from the target, inner pair next to it: target 0 gives 10 and 2, then
    // 11 and 1.
    const s32 o1 = (p + 10) % 12, o2 = (p + 2) % 12, i1 = (p + 11) % 12, i2 = (p + 1) % 12;
    switch (w->phase) {
    case 0:
        GolemSound(task, SE_GROWL, 25);
        w->phase = 1;
        break;
    case 1:
        GolemTurnStep();
        if (Passed(task, 20.0f) && (below(o1) || below(o2))) GolemSound(task, SE_SWING, 125);
        if (f >= 23.0f) {
            bool struck = false;
            for (s32 i : {o1, o2})
                if (below(i)) {
                    Strike(i);
                    struck = true;
                }
            if (struck) ImpactShake(&RightHandPoint, kShake);
            w->phase = 2;
        }
        break;
    case 2:
        GolemTurnStep();
        if (Passed(task, 24.0f) && (equal(i1) || equal(i2))) GolemSound(task, w->quickMode ? 8 : SE_SWING, 125);
        if (f >= 27.0f) {
            // Both tests are made before either strike, so that a strike's effect on the counts
            // cannot change which platforms are hit or where the shake is centred.
            const bool a = equal(i1), c = equal(i2);
            if (a) Strike(i1);
            if (c) Strike(i2);
            if (a || c) {
                const TaskData1* pl = PlayerData1Tbl[0];
                const KZS_VECTOR* at = a ? &RightHandPoint : &LeftHandPoint;
                // When both hands land, the shake is centred on the hand nearer the player.
                // Squared distances are enough for the comparison, and a tie goes to the right
                // hand.
                if (a && c && pl) {
                    const f32 dr = (pl->pos.x - RightHandPoint.x) * (pl->pos.x - RightHandPoint.x) +
                                   (pl->pos.z - RightHandPoint.z) * (pl->pos.z - RightHandPoint.z);
                    const f32 dl = (pl->pos.x - LeftHandPoint.x) * (pl->pos.x - LeftHandPoint.x) +
                                   (pl->pos.z - LeftHandPoint.z) * (pl->pos.z - LeftHandPoint.z);
                    at = dl < dr ? &LeftHandPoint : &RightHandPoint;
                }
                ImpactShake(at, kShake);
            }
            w->phase = 3;
        }
        break;
    case 3:
        if (Passed(task, 14.0f) && equal(p)) GolemSound(task, w->quickMode ? 9 : SE_HEAD_SWING, 100);
        if (f >= 19.0f) {
            if (equal(p)) {
                if (w->quickMode) GolemSound(task, 9, 100);
                // An even-numbered target is broken outright, while an odd one takes an ordinary
                // hit through GolemPlatformHit.
                if ((p & 1) == 0)
                    AshibaBreak(p);
                else
                    Strike(p);
                ImpactShake(&CrownPoint, kShake);
            }
            w->phase = 4;
        }
        break;
    case 4:
        if (GolemMotionEnded(task) || !GolemMotion(task)) {
            GolemMotionBlend(task, GolemMotionOf(35, 39, 43, b));
            w->phaseFrames = 0;
            w->phase = w->quickMode ? 6 : 5; // golem E has no hold after its blow
        }
        break;
    case 5:
        w->holdMotion = 1;
        if (++w->phaseFrames >= 180) w->phase = 6;
        break;
    case 6:
        // The entry is compared as well as the end, so the end of some other motion cannot close
        // the attack early. This relies on `bothCount` staying the same since phase 4 chose the
        // motion.
        if ((GolemMotionEntry(task) == GolemMotionOf(35, 39, 43, b) && GolemMotionEnded(task)) || !GolemMotion(task)) {
            GolemBackToIdle(task);
        }
        break;
    default:
        break;
    }
    GolemHealthCheck(task);
}

void GolemDefeat(Task* task) {
    GolemWork* w = GolemWorkPtr;
    // The golem sinks by 0 to 0.25 a frame in every phase of the defeat. The angle makes a full
    // turn in 64 frames, so the sinking stops briefly at counts 16 and 48 and adds up to about 10
    // units per cycle.
    task->data1->pos.y -= std::fabs(kzCos((KZS_ANGLE)((GameFrameCount % 64) * 1024))) * 0.25f;
    const f32 f = GolemMotionFrame(task);
    switch (w->phase) {
    case 0:
        if (!w->quickMode) GolemExplosionCreate(&w->crownPoint, 5.0f, 40.0f, 120);
        AshibaRestoreAll();
        w->phase = 1;
        break;
    case 1:
        if (GameFrameCount % 40 == 0) {
            // The rumble fades with the collapse: volume 75 at frame 0, 60 at frame 60 and 45 at
            // frame 120.
            const f32 k = f <= 120.0f ? (120.0f - f) / 120.0f : 0.0f;
            GolemSound(task, SE_DEFEAT_RUMBLE, (s32)(75.0f * (0.6f + 0.4f * k)));
        }
        //! Without a collapse motion the collapse takes its 120 frames by the state's own count.
        if (f > 120.0f || (!GolemMotion(task) && w->stateFrames > 120)) w->phase = 2;
        break;
    case 2: {
        const PlayerWork* pw = PlayerWorkTbl[0];
        // The stage is not cleared for a player who has already missed. Phase 3 follows either
        // way, so this decision is made once.
        if (!pw || !(pw->status & PLWS_MISSED)) {
            StageClearByPlayer(0);
            AshibaReviveBroken();
        }
        w->phase = 3;
        break;
    }
    default:
        break;
    }
}

// ---- Colliders ----
bool GolemMotionIn(s32 entry, std::initializer_list<s32> list) {
    for (s32 e : list)
        if (e == entry) return true;
    return false;
}

bool GolemHandStrikeMotion(bool right, s32 entry) {
    // Each hand's list holds its first blow in its own series, its second blow in the other hand's
    // series (20, 25 and 30 are the right hand's in the left series), and the two-handed motions
    // 33, 37 and 41.
    return right ? GolemMotionIn(entry, {3, 8, 13, 20, 25, 30, 33, 37, 41})
                 : GolemMotionIn(entry, {5, 10, 15, 18, 23, 28, 33, 37, 41});
}
bool GolemStompRiseMotion(s32 entry) {
    return GolemMotionIn(entry, {44, 47, 50, 53, 56, 59});
}
bool GolemStompRumbleMotion(s32 entry) {
    return GolemMotionIn(entry, {45, 48, 51, 54, 57, 60});
}

namespace {

void HandExec(Task* task, bool right) {
    TaskData1* d = task->data1;
    Task* golem = task->parent;
    if (!d || !golem || !d->colli) return;
    const KZS_VECTOR& point = right ? RightHandPoint : LeftHandPoint;
    const KZS_ANGLE* ang = right ? RightHandAngles : LeftHandAngles;
    KZS_VECTOR& offset = right ? GolemRightHandOffset : GolemLeftHandOffset;
    const f32 sx = right ? 1.0f : -1.0f;
    // The position is copied before the offset is changed below, so a new offset can only show in
    // the collider's place on a later step.
    d->pos = point;
    for (int i = 0; i < 3; i++)
        d->ang[i] = ang[i];
    const s32 e = GolemMotionEntry(golem);
    const f32 f = GolemMotionFrame(golem);
    ColliShape* s = d->colli->shapes;
    if (GolemHandStrikeMotion(right, e)) {
        offset = {10.0f * sx, -35.0f, 0.0f};
        s->a = 45.0f;
        s->b = 30.0f;
        s->angle[1] = 0x4000;
    } else if (GolemStompRiseMotion(e) && f >= 35.0f) {
        // The rise ignores the hand's own rotation and keeps the shape upright.
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        offset = {10.0f * sx, -60.0f, 0.0f};
        s->a = 60.0f;
        s->b = 15.0f;
        s->angle[1] = 0;
    } else if (GolemStompRumbleMotion(e) && f > 25.0f && f < 125.0f) {
        // For the rumble the shape follows the hand's tilt: the up vector is turned by the hand's
        // Z and X angles only, and the direction it then points in is turned back into angles.
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateZ(&m, ang[2]);
        kzRotateX(&m, ang[0]);
        const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        KZS_VECTOR dir;
        kzCalcPoint(&m, &dir, &up, 1);
        DirToAnglesB(&d->ang[0], dir.x, dir.y, dir.z, &d->ang[2]);
        offset = {10.0f * sx, -35.0f, 0.0f};
        s->a = 15.0f;
        s->b = 70.0f;
        s->angle[1] = 0;
    } else {
        // Leaving here skips ColliEnlist, so the hand has no live shape outside these motions and
        // frame windows.
        return;
    }
    // The sizes have just been changed, so the radius must be worked out again before the shape is
    // enlisted.
    ColliCalcRadius(task);
    ColliEnlist(task);
}

} // namespace

void RightHandExec(Task* task) {
    HandExec(task, true);
}
void LeftHandExec(Task* task) {
    HandExec(task, false);
}

void CrownColliderExec(Task* task) {
    TaskData1* d = task->data1;
    Task* golem = task->parent;
    if (!d || !golem || !d->colli) return;
    d->pos = CrownPoint;
    const s32 e = GolemMotionEntry(golem);
    const f32 f = GolemMotionFrame(golem);
    CrownRingState* rp = CrownRingOf(task);
    if (!rp) return;
    CrownRingState& r = *rp;
    if (GolemMotionIn(e, {33, 37, 41})) {
        // Frame 0 of a two-handed motion clears whatever ring the last blow left, and growth
        // starts from frame 2.
        if (f == 0.0f) {
            r.phase = 0;
            r.scale = 0.0f;
        }
        if (r.phase == 0 && f >= 2.0f) {
            r.scale = 0.0f;
            r.phase = 1;
        }
    }
    if (GolemMotionIn(e, {33, 34, 35, 37, 38, 39, 41, 42, 43})) {
        // The ring's phases are 0 idle, 1 growing, 2 full and 3 shrinking. It takes about 40
        // frames to grow at 0.025 a frame and about 20 to shrink at 0.05.
        if (r.phase == 1) {
            r.scale += 0.025f;
            if (r.scale >= 1.0f) {
                r.scale = 1.0f;
                r.phase = 2;
            }
        } else if (r.phase == 2) {
            if (GolemMotionIn(e, {34, 38, 42}) && f >= 22.0f) r.phase = 3;
        } else if (r.phase == 3) {
            r.scale -= 0.05f;
            if (r.scale <= 0.0f) {
                r.scale = 0.0f;
                r.phase = 0;
            }
        }
        r.base[0] = 3.0f;
        r.base[1] = 6.0f;
        for (int i = 0; i < 3; i++) {
            r.jitter[i] = BossRandom() * 0.1f + 0.95f;
            r.jitter[i + 3] = r.jitter[i] * 0.9f;
        }
    }
    // The crown's collider depends on the motion alone, not on the ring's phase or scale.
    if (GolemMotionIn(e, {34, 38, 42})) {
        d->colli->shapes[0].a = 45.0f;
        ColliCalcRadius(task);
        ColliEnlist(task);
    }
}

// ---- Weak point ----
void LandingPoint(KZS_VECTOR* out) {
    // Takes the first platform with count 0 in index order, then the first with count 1, wherever
    // the player is. If there is neither, the fixed point below is used, which is practically the
    // place of platform 3.
    for (s32 c = 0; c <= 1; c++)
        for (s32 j = 0; j < 12; j++)
            if (AshibaCount(j) == c) {
                *out = {kzSin(j * 5461) * 240.0f, 200.0f, kzCos(j * 5461) * 240.0f};
                return;
            }
    *out = {240.0f, 200.0f, 0.0f};
}

namespace {
// A missing or zero gravity becomes 0.08, since LaunchSolve divides by it.
f32 Gravity() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    const f32 g = pw ? pw->phys.gravity : 0.0f;
    return g != 0.0f ? g : 0.08f;
}
void PostThrown() {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    p->status |= 0x1000;
    p->index = 15;
    if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->requestArg = 0;
}
} // namespace

// Solves a thrown arc from the weak point to the landing point. The top lies 20 plus 0.3 of the
// horizontal distance above the higher end, and each leg takes sqrt(2 * height / g) frames. From
// height 280 to 200 over a distance of 200 with g 0.08, the top is 360, the rise takes 44.7 frames
// and the fall 63.2. That gives apex 44, 107 frames in all, an upward speed of 3.58 and a
// horizontal one of 1.85.
void LaunchSolve(Task* weakPoint, KZS_VECTOR* velocity) {
    GolemWork* w = GolemWorkPtr;
    if (!w || !weakPoint || !weakPoint->data1) return;
    const KZS_VECTOR s = weakPoint->data1->pos;
    KZS_VECTOR e;
    LandingPoint(&e);
    const f32 g = Gravity();
    const f32 dx = e.x - s.x, dz = e.z - s.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    const f32 top = (s.y > e.y ? s.y : e.y) + 20.0f + 0.3f * d;
    const f32 up = std::sqrt(std::fabs(2.0f * (top - s.y) / g));
    const f32 down = std::sqrt(std::fabs(2.0f * (top - e.y) / g));
    w->launchApex = (s32)up;
    w->launchFrames = (s32)(up + down);
    w->launchFrame = 0;
    *velocity = {dx / (up + down), up * g, dz / (up + down)};
    if (TaskData1* p = PlayerData1Tbl[0]) {
        p->ang[0] = p->ang[2] = 0;
        // The player's heading is atan2(dz, dx) itself, not the golem's bearing. The move's target
        // angle is set to match, so the two do not disagree in flight.
        p->ang[1] = kzAngleFromRadians(std::atan2(dz, dx));
        if (PlayerWork64Tbl[0]) PlayerMove(PlayerWork64Tbl[0])->target[1] = p->ang[1];
    }
}

void WeakPointExec(Task* task) {
    GolemWork* w = GolemWorkPtr;
    TaskData1* d = task->data1;
    if (!w || !d) return;
    const KZS_VECTOR local = {0.0f, 105.0f, 10.0f};
    kzCalcPoint(&GolemHeadMatrix, &d->pos, &local, 0);
    s32 ax = 0, ay = 0, az = 0;
    MatrixEulerA(&GolemHeadMatrix, &ax, &ay, &az);
    d->ang[0] = ax;
    d->ang[1] = ay;
    d->ang[2] = az;
    // This is the weak point's own place, used for the defeat explosion; the global CrownPoint,
    // which the crown collider follows, is a separate point.
    w->crownPoint = d->pos;
    if (w->launching) {
        if (w->launchFrame == w->launchApex) PostThrown();
        const KZS_VECTOR& v = w->launchVelocity;
        // The vertical speed is computed afresh from the frame number, not accumulated: with a
        // start of 3.58 and g 0.08 it is about 0.06 at apex frame 44 and negative from frame 45.
        const f32 vy = v.y - Gravity() * (f32)w->launchFrame;
        if (w->launchFrame < w->launchApex)
            PlayerRequestWithVelocity(0, v.x, vy, v.z);
        else
            PlayerSetVelocity(0, v.x, vy, v.z);
        // A hit flagged during the flight is dropped, so it cannot count as another strike after
        // landing.
        d->status &= (u16)~0x0004;
        if (++w->launchFrame == w->launchFrames) {
            w->launching = 0;
            // The pad is off for every frame of the flight, and this last frame must turn it on
            // again.
            PlayerPadOn[0] = 1;
        } else {
            PlayerPadOn[0] = 0;
        }
    } else if ((d->status & 0x0004) && ColliHitByPlayer(task)) {
        PostThrown();
        d->status &= (u16)~0x0004;
        // The velocity must be solved before it is requested on the next line; this call also sets
        // the apex and length that the flight above runs on.
        LaunchSolve(task, &w->launchVelocity);
        PlayerRequestWithVelocity(0, w->launchVelocity.x, w->launchVelocity.y, w->launchVelocity.z);
        VibStart(0, 15, 0, 4);
        w->launching = 1;
        w->launchFrame = 0;
        w->health -= 1.0f;
        PlayerPadOn[0] = 0;
        if (PlayerData1Tbl[0]) CreateExplosion(&PlayerData1Tbl[0]->pos, 0);
        GolemSound(task->parent, SE_STRUCK, 125);
    } else {
        // A hit that did not come from the player is cleared and costs no health.
        d->status &= (u16)~0x0004;
    }
    SeOnTaskKeepAt(task, (SeId)SE_HUM, 75, 10);
    // The weak point is not enlisted while the player flies, so one strike takes exactly one point
    // of health.
    if (!w->launching) ColliEnlist(task);
}
