// Walker weapons: the gun, the laser sight that marks targets one by one, the homing lasers
// launched at the marks from the launcher on the back, their blasts, and the bonus the defeated
// targets of one salvo pay when it is over. Marks are children of the walker's task; a released
// chain of marks belongs to the launch task, which also pays the bonus.
#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/ewalker/ewalker_input.h"
#include "src/figure/ewalker/ewalker_special.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_vec.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {

const char* const kSource = "..\\..\\src\\figure\\ewalker\\ewalker";

constexpr ColliShape HomingLaserShape = {
    0, COLLI_FORM_SPHERE, 0x70, 0xE1, 0x800400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

constexpr u16 kEnemyDefeated = 0x800;    // enemy work flag: defeated
constexpr u16 kEnemyUnmarkable = 0x1000; // enemy work flag: cannot be marked

WalkerMark* MarkOf(const Task* t) {
    return t ? SlotAs<WalkerMark*>(t->work16) : nullptr;
}
WalkerLaunchRecord* LaunchOf(const Task* t) {
    return t ? SlotAs<WalkerLaunchRecord*>(t->work16) : nullptr;
}

// A null task counts as released, so callers can pass a link or parent pointer that may already
// have been cleared.
bool Released(const Task* t) {
    return !t || t->exec == TaskRelease;
}

// The walker that owns a mark, while its task and record exist.
WalkerWork* Owner(const Task* mark) {
    // A mark whose parent is no longer the task in the player's slot has no owner, so a walker
    // that later takes the same slot does not inherit the counts and chain of the old one's marks.
    const WalkerMark* m = MarkOf(mark);
    if (!m || m->pl < 0 || m->pl >= PLAYER_MAX) return nullptr;
    Task* walker = PlayerTaskTbl[m->pl];
    if (!walker || (mark->parent && mark->parent != walker)) return nullptr;
    return WalkerWorkOf(m->pl);
}

// On false, out is left as it was. WalkerMarkStep and HomingLaserStep ignore the result and rely
// on this: a target that has lost its shapes keeps its last known point.
bool FirstShapeCentre(const Task* t, KZS_VECTOR* out) {
    if (!t || !t->data1 || !t->data1->colli || !t->data1->colli->shapes || !t->data1->colli->shapeCount)
        return false;
    ColliShapeWorldCenter(t->data1, &t->data1->colli->shapes[0], out);
    return true;
}

KZS_ANGLE Heading(f32 x, f32 z) {
    return kzAngleFromRadians(atan2f(z, x));
}
KZS_ANGLE YawDiff(const KZS_VECTOR& d, const KZS_VECTOR& sight) {
    // The cast to 16 bits takes the difference the short way round: headings 0xF000 and 0x1000
    // give 0xE000, which reads as -0x2000, so 0x2000. Height plays no part.
    return std::abs((s16)(Heading(d.x, d.z) - Heading(sight.x, sight.z)));
}
f32 LineDistance(const KZS_VECTOR& eye, const KZS_VECTOR& sight, const KZS_VECTOR& c) {
    KZS_LINE line = {eye, sight};
    KZS_VECTOR foot;
    return kzLineDistance(&line, &foot, &c);
}

// Whether the segment from a to b crosses one of the six faces of the box centre +- half.
bool SegmentCrossesBox(const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& centre,
                       const KZS_VECTOR& half) {
    // For each axis, t is where the segment meets a face plane, and the point there must lie
    // within the box on the other two axes. With a.x 0, b.x 10, centre 6 and half 2 the planes are
    // met at t 0.4 and 0.8. A segment wholly inside the box meets no face and gives false.
    const f32 pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, c[3] = {centre.x, centre.y, centre.z};
    const f32 h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    for (s32 axis = 0; axis < 3; axis++) {
        const f32 d = pb[axis] - pa[axis];
        if (d == 0.0f) continue; // parallel to both faces of this axis
        for (const f32 side : {-1.0f, 1.0f}) {
            const f32 t = (c[axis] + side * h[axis] - pa[axis]) / d;
            if (t < 0.0f || t > 1.0f) continue;
            bool inside = true;
            for (s32 k = 0; k < 3 && inside; k++)
                if (k != axis) inside = std::fabs(pa[k] + t * (pb[k] - pa[k]) - c[k]) <= h[k];
            if (inside) return true;
        }
    }
    return false;
}

bool PlayerTarget(const Task* t) {
    return t && t->data1 && t->data1->colli && ColliGetKind(t) == 0;
}

// The enemies' record of a target, null when its 64-byte slot holds a record of another kind
// (an object's or a boss's own): such a target has no mark link, defeated flag or shooter byte.
EnemyWork* TargetRecord(const Task* t) {
    return EnemyWorkKnown(t);
}

// The mark link a target keeps back to its mark.
void LinkSet(Task* target, Task* mark) {
    // The target must have its data1 and collision. An enemy's link is kept in the record of its
    // collision owner, so the parts of one enemy share a single link and carry one mark at a time.
    if (PlayerTarget(target)) {
        if (WalkerWork* o = WalkerWorkOf(TaskPlayerNumber(target))) o->lockedBy = mark;
        return;
    }
    Task* owner = target->data1->colli->owner ? target->data1->colli->owner : target;
    if (EnemyWork* ew = TargetRecord(owner)) ew->lockOn = mark;
}
void LinkClear(Task* target, Task* mark) {
    if (!target || !target->data1 || !target->data1->colli) return;
    if (PlayerTarget(target)) {
        WalkerWork* o = WalkerWorkOf(TaskPlayerNumber(target));
        // The link is cleared only while it still names this mark, so a late destructor cannot
        // wipe the link of a newer mark on the same target.
        if (o && o->lockedBy == mark) o->lockedBy = nullptr;
        return;
    }
    Task* owner = target->data1->colli->owner ? target->data1->colli->owner : target;
    EnemyWork* ew = TargetRecord(owner);
    if (ew && ew->lockOn == mark) ew->lockOn = nullptr;
}

bool Countable(const Task* target) {
    return WalkerTargetCountable(target);
}

// Ends a mark or laser: retired, display off; a mark not yet released gives its count back now.
void MarkEnd(Task* task) {
    task->exec = TaskRelease;
    if (task->dest == WalkerMarkDestroy) {
        WalkerMarkDestroy(task);
        // The destructor has just run, so it is taken off the task; otherwise the release would
        // lower lockCount a second time. A mark already released has WalkerLaserDestroy here
        // instead, which is left for the release.
        task->dest = nullptr;
    }
    task->disp = nullptr;
}

bool MarkGone(Task* task) {
    const WalkerMark* m = MarkOf(task);
    // Owner gives null for a task without a record, so m is not read in that case. A null target
    // is how TargetMarkClear and WalkerMarkedForget tell the mark to end.
    if (!Owner(task) || !m->target || GameFrameCount < 2) return true;
    return Released(m->target) || (m->target->parent && Released(m->target->parent));
}

// The mark of a mark or laser task that goes on this frame; null after ending one whose walker
// or target is gone.
WalkerMark* LiveMark(Task* task) {
    WalkerMark* m = MarkOf(task);
    if (m && !MarkGone(task)) return m;
    MarkEnd(task);
    return nullptr;
}

// Unlinks a mark from a chain whose head is *head.
void ChainUnlink(Task** head, Task* mark) {
    // The neighbours are joined first and the mark's own links cleared last, because the head
    // takes over m->next. Without a head pointer the neighbours are still joined, but whoever
    // holds the mark as first keeps pointing at it.
    WalkerMark* m = MarkOf(mark);
    if (!m) return;
    if (m->prev) {
        if (WalkerMark* p = MarkOf(m->prev)) p->next = m->next;
    }
    if (m->next) {
        if (WalkerMark* n = MarkOf(m->next)) n->prev = m->prev;
    }
    if (head && *head == mark) *head = m->next;
    m->prev = m->next = nullptr;
}

// The launch task whose chain starts with the mark, or null.
WalkerLaunchRecord* LaunchHolding(Task* mark) {
    // Launch tasks are spawned on level 5, whose list is a ring, so the walk stops on returning to
    // its head. Testing the destructor too finds a launch whose exec has already changed to
    // release while it still holds its chain.
    Task* head = TaskLevelHeads[5];
    if (!head) return nullptr;
    Task* t = head;
    do {
        if (t->exec == WalkerLaserLaunchStep || t->dest == WalkerBonusShow) {
            WalkerLaunchRecord* r = LaunchOf(t);
            if (r && r->chain == mark) return r;
        }
        t = t->next;
    } while (t && t != head);
    return nullptr;
}

// Takes ended lasers off the salvo and turns their kills into grade steps: grade 2 with a laser
// that made 2 kills goes to 3, then 4. Lasers in flight stay in the chain, so an empty chain means
// that the salvo is over.
void ChainPrune(WalkerLaunchRecord* r) {
    Task* t = r->chain;
    while (t) {
        // Read before unlinking, which clears the mark's own links.
        Task* next = MarkOf(t) ? MarkOf(t)->next : nullptr;
        if (Released(t) || (t->parent && Released(t->parent))) {
            for (s32 k = MarkOf(t)->kills; k > 0; k--)
                r->grade = WalkerGradeStep(r->grade);
            // Cleared once added to the grade, so the same kills are not paid twice.
            MarkOf(t)->kills = 0;
            ChainUnlink(&r->chain, t);
        }
        t = next;
    }
}

// The best target of one collision list (the smallest squared distance; 0 none).
f32 BestInList(WalkerWork* ww, s32 which, Task** best) {
    // Each candidate passes the cheap distance test before the aim, state and link tests. Callers
    // must look at best, not at the returned distance, to know whether something was found.
    const PlayerWork* pw = &ww->head;
    const KZS_VECTOR eye = pw->nodePos[WALKER_EYE];
    const KZS_VECTOR sight = pw->walkerVec[WALKER_SIGHT];
    f32 bestS = 100000000.0f;
    *best = nullptr;
    WalkerForPassTargets([&](Task* t, s32 list) {
        if (list != which) return false;
        const ColliInfo* ci = t->data1->colli;
        Task* o = ci->owner ? ci->owner : t;
        // With shapes present the centre below is sure to be set, which is why the result of
        // FirstShapeCentre is not checked.
        if (!ci->shapes || !ci->shapeCount) return false;
        KZS_VECTOR c;
        FirstShapeCentre(t, &c);
        const KZS_VECTOR d = plv::Sub(c, eye);
        const f32 s = plv::Dot(d, d);
        // Squared distance: the reach is 400 units.
        if (s > 160000.0f) return false;
        const f32 line = LineDistance(eye, sight, c);
        // Kind 23 is tested as a box with its scale as half sizes. The distance to the sight line,
        // against at least 60, is a quick refusal; after that the sight segment itself must cross
        // a face. No yaw limit applies.
        if (t->data1->kind == 23) {
            f32 r = plv::Len(t->data1->scale);
            if (r < 60.0f) r = 60.0f;
            if (line > r || !SegmentCrossesBox(eye, plv::Add(eye, sight), t->data1->pos, t->data1->scale))
                return false;
        } else {
            const KZS_ANGLE yaw = YawDiff(d, sight);
            // Within 50 units the yaw may be off by 45 degrees (0x2000) but the centre must lie
            // within 30 of the sight line; farther out the yaw limit is about 15 degrees (0xAAA)
            // and the line limit 60.
            const bool ok = s <= 2500.0f ? (yaw <= 0x2000 && line <= 30.0f) : (yaw <= 0xAAA && line <= 60.0f);
            if (!ok) return false;
        }
        if (!o->exec || Released(o) || (o->parent && (!o->parent->exec || Released(o->parent)))) return false;
        EnemyWork* ew = TargetRecord(o);
        // A target without an enemy record is refused because the link to its mark could not be
        // stored, and one that already has a link is refused so that it is not marked twice.
        if (!ew || ew->lockOn || (ew->flags & kEnemyUnmarkable)) return false;
        const ColliShape& s0 = ci->shapes[0];
        if (s0.tag == 13 || (s0.state & 0xC) == 0xC || (s0.attr & COLLI_ATTR_DISABLED)) return false;
        if (s < bestS) {
            bestS = s;
            *best = t;
        }
        return false;
    });
    return *best ? bestS : 0.0f;
}

// The other walker as a target (0: not acceptable).
f32 LockOther(WalkerWork* ww, Task** out) {
    *out = nullptr;
    const s32 other = ww->head.pl == 0 ? 1 : ww->head.pl == 1 ? 0 : -1;
    if (other < 0) return 0.0f;
    Task* t = PlayerTaskTbl[other];
    WalkerWork* o = WalkerWorkOf(other);
    KZS_VECTOR c;
    if (!t || !o || Released(t) || !t->exec || o->lockedBy || !FirstShapeCentre(t, &c)) return 0.0f;
    const ColliShape& s0 = t->data1->colli->shapes[0];
    if (s0.tag == 13 || (s0.state & 0xC) == 0xC || (o->head.status & (PLWS_MISSED | PLWS_INVINCIBLE)))
        return 0.0f;
    const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
    const KZS_VECTOR sight = ww->head.walkerVec[WALKER_SIGHT];
    const KZS_VECTOR d = plv::Sub(c, eye);
    const f32 s = plv::Dot(d, d);
    // The other walker is harder to mark than an enemy: more than 50 and at most 500 units away,
    // under about 6 degrees of yaw (0x445) and within 30 of the sight line. At close range it
    // cannot be marked at all.
    if (s > 250000.0f || s <= 2500.0f || YawDiff(d, sight) >= 0x445 || LineDistance(eye, sight, c) > 30.0f)
        return 0.0f;
    *out = t;
    return s;
}

// Each shot on the ground drops the walker by one gear: a speed between runSpeed and dashSpeed
// becomes runSpeed, and the next shot brings it to jogSpeed. At walkSpeed or below nothing
// changes, so firing does not stop the walker. It applies to kind 3 or two-player games.
void GearDown(TaskData1* d, PlayerWork* pw) {
    if (!(d->kind == 3 || TwoPlayerMode) || pw->noCtrl > 0 || !(d->status & (PLST_GROUND | PLST_GROUND2)))
        return;
    const PlayerPhysics& p = pw->phys;
    f32& x = pw->spd.x;
    if (x > p.dashSpeed)
        x = p.dashSpeed;
    else if (x > p.runSpeed)
        x = p.runSpeed;
    else if (x > p.jogSpeed)
        x = p.jogSpeed;
    else if (x > p.walkSpeed)
        x = p.walkSpeed;
}

void Gun(Task* task, TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    const bool power = (pw->upgrades & 0x200000) || (pw->upgrades & 0x80);
    // The button is not read during the cooldown, so a press in that time is dropped, not stored.
    // A cooldown of 20 makes the 21st call after a shot the first that can fire.
    if (ww->shotCooldown > 0) {
        ww->shotCooldown--;
        // The spin starts at 0x3000 and gains 0x1000 a call; after 13 steps it reaches 0x10000,
        // which the mask turns into 0, and 0 stops it.
        if (power && ww->gunSpin) ww->gunSpin = (ww->gunSpin + 0x1000) & 0xF000;
        return;
    }
    if (!WalkerActionPressed(pw) || d->action == WALKER_ACT_PUNCH_E || d->action == WALKER_ACT_PUNCH) return;
    const KZS_VECTOR dir = pw->nodeDir[WALKER_GUN_DIR];
    const KZS_VECTOR muzzle = pw->nodePos[WALKER_MUZZLE];
    // The walker's own speed is added whatever its sign, so a shot flies at least 3 units a frame
    // faster than the walker moves: at speed 2 or -2 the factor is 5.
    const KZS_VECTOR v = plv::Mul(dir, std::fabs(pw->spd.x) + 3.0f);
    if (pw->upgrades & 0x200000) {
        WalkerBazookaSpawn(task, &muzzle, &v);
        WalkerBlastSmoke(pw->pl, &dir, &muzzle);
    } else if (pw->upgrades & 0x80) {
        WalkerBazookaSpawn(task, &muzzle, &v);
        WalkerShotSmoke(&muzzle, pw->pl, &dir);
    } else {
        WalkerBulletSpawn(task, &v, &muzzle);
    }
    if (power) {
        VibStart(pw->pl, 15, 0, 4);
        ww->gunSpin = 0x3000;
        SeStart(0x2013, d, 0, 0);
    } else {
        VibStart(pw->pl, 45, 0, 4);
        SeStart(0x2012, d, 0, 0);
    }
    // A shot opens the laser sight for 360 calls of Sight; once they are used up, another shot is
    // needed to get it back.
    ww->sightTime = 360;
    const s8 id = pw->charId;
    ww->shotCooldown = (s8)(id < 6 ? 20 : (id == 6 || id == 7) ? 13 : id == C_WALKER_ID ? 8 : 20);
    GearDown(d, pw);
}

void Sight(Task* task, TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    if (pw->charId == DRU_WALKER_ID && pw->costume == 1) return;
    if (!WalkerActionHeld(pw) || ww->sightTime <= 0) return;
    ww->sightTime--;
    // Set before the scan, which refuses to run without it. Marks not yet released also end in
    // WalkerMarkStep when it is 0.
    ww->lockOn = 1;
    // A new mark sets lockDelay to 7, and seven calls count it down before the next scan, so marks
    // come at most once every 8 frames.
    if (ww->lockDelay <= 0)
        WalkerLockScan(ww);
    else
        ww->lockDelay--;
    const KZS_VECTOR eye = pw->nodePos[WALKER_EYE];
    KZS_VECTOR end = plv::Add(eye, pw->walkerVec[WALKER_SIGHT]);
    // The aim line stays on the point just marked while the delay runs; the call on which the
    // delay reaches 0 draws it there a last time, and then it follows the sight again.
    if (ww->lockPointValid) {
        end = ww->lastLockPoint;
        if (ww->lockDelay <= 0) ww->lockPointValid = 0;
    }
    WalkerAimLineSpawn(task, &eye, &end);
    SeKeep(0x200E, d, 1, 0, 3);
}

void TurretRest(WalkerWork* ww) {
    ww->turretYaw = AngleApproach(ww->turretYaw, 0, 0xC00);
}

} // namespace

// Maps the number of counted targets to the grade, which pays 100 points a step: 1 target gives 0
// and so nothing, 3 give 200, 8 give 800, 9 give 1000, 10 give 1500 and more give 2000. No counted
// target gives -1, one step below 0.
s16 WalkerGradeOf(s32 n) {
    if (n <= 0) return -1;
    if (n <= 7) return (s16)(n - 1);
    if (n == 8) return 8;
    if (n == 9) return 10;
    if (n == 10) return 15;
    return 20;
}

// Moves to the next higher rung for one more kill: 0 to 1, 6 to 8, 10 to 15. From -1 the first
// kill only reaches 0, which pays nothing, and 20 is the top.
s16 WalkerGradeStep(s16 grade) {
    static const s16 kLadder[] = {1, 2, 3, 4, 5, 6, 8, 10, 15, 20};
    if (grade < 0) return 0;
    for (s16 g : kLadder)
        if (g > grade) return g;
    return 20;
}

void WalkerWeaponAttack(Task* task, TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    // The gun goes first, since its shot sets the sightTime that Sight needs in the same frame.
    Gun(task, d, ww);
    Sight(task, d, ww);
    // Released marks wait in WalkerMarkStep only while this flag is set, so it must be up before
    // the chain is handed over.
    if (ww->laserCount > 0 || ww->lockCount > 0) ww->lasersPending = 1;
    if (!WalkerActionHeld(pw) && ww->lockCount > 0) {
        // Letting go of the button hands the whole chain to a launch task and moves the count from
        // marks to lasers. If the launch cannot start, it has not touched the chain, and the
        // walker keeps both chain and count.
        if (WalkerLaserLaunchStart(pw->pl, ww->markChain)) {
            ww->laserCount = (s16)(ww->laserCount + ww->lockCount);
            ww->lockCount = 0;
            ww->markChain = nullptr;
        }
    }
    if (ww->laserCount > 0) {
        // One launch is allowed every 9 calls: the timer runs from 8 to 0 in eight, and the ninth
        // raises laserFire, which WalkerLaserLaunchStep takes back when it picks a mark.
        if (ww->launchTimer <= 0) {
            ww->laserFire = 1;
            ww->launchTimer = 8;
        } else {
            ww->launchTimer--;
        }
        // The launcher turns towards its target only in the last part of the wait, so it is coming
        // round when the next laser leaves. Both directions are flattened because only the yaw is
        // turned, and a zero vector has no direction to turn to.
        if (ww->launchTimer <= 4 && ww->turretTarget) {
            KZS_VECTOR a = pw->nodeDir[WALKER_LAUNCHER_DIR];
            KZS_VECTOR b = plv::Sub(*ww->turretTarget, pw->nodePos[WALKER_LAUNCHER]);
            a.y = 0.0f;
            b.y = 0.0f;
            if (!plv::Zero(a) && !plv::Zero(b)) {
                a = plv::Unit(a);
                b = plv::Unit(b);
                const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
                ww->turretYaw =
                    AngleApproach(ww->turretYaw, ww->turretYaw + VecAngleBetween(&up, &a, &b), 0xC00);
            }
        }
        // The pointer leads into a mark's record, so it lasts one frame at most here; the marks
        // offer a new one in their own steps.
        ww->turretTarget = nullptr;
    } else {
        ww->launchTimer = 8;
        TurretRest(ww);
    }
    // A launch sets the spin to 0x4000; six steps of 0x2000 bring it round to 0, where it stops.
    if (ww->launcherSpin) ww->launcherSpin = (ww->launcherSpin + 0x2000) & 0xF000;
}

void WalkerWeaponRest(WalkerWork* ww) {
    ww->shotCooldown = 0;
    if (ww->gunSpin) ww->gunSpin = (ww->gunSpin + 0x1000) & 0xF000;
    ww->sightTime = 0;
    // With the timer at 0, the next call of WalkerWeaponAttack with lasers waiting allows a launch
    // at once instead of after the usual wait.
    ww->launchTimer = 0;
    TurretRest(ww);
    if (ww->launcherSpin) ww->launcherSpin = (ww->launcherSpin + 0x2000) & 0xF000;
    ww->upperYaw = AngleApproach(ww->upperYaw, 0, 0x200);
    ww->radarSpin += 0x200;
    WalkerSpecialIndicatorsDecay(ww);
}

void WalkerLockScan(WalkerWork* ww) {
    if (!ww->lockOn || ww->lockCount >= 32) return;
    PlayerWork* pw = &ww->head;
    Task* walker = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    if (!walker) return;
    Task* a = nullptr;
    Task* b = nullptr;
    f32 sa = BestInList(ww, 0, &a);
    const f32 sb = BestInList(ww, 1, &b);
    // The strict comparisons settle ties: list 0 wins over list 1, and an enemy wins over the
    // other walker.
    if (b && (!a || sb < sa)) {
        a = b;
        sa = sb;
    }
    Task* o = nullptr;
    const f32 so = LockOther(ww, &o);
    if (o && so > 0.0f && (!a || so < sa)) a = o;
    // Kinds 22 and 23 take part in the choice but get no mark, so when one is the nearest, nothing
    // behind it is marked in this scan.
    if (!a || a->data1->kind == 22 || a->data1->kind == 23) return;
    Task* mark = TaskSpawnChild(TASK_DATA1, WalkerMarkStep, walker);
    if (!mark) return;
    WalkerMark* m = static_cast<WalkerMark*>(MemCallocG(1, sizeof(WalkerMark), kSource, 9293));
    if (!m) {
        // The mark has no record, link or count yet, and WalkerMarkDestroy is not yet its
        // destructor, so releasing the task is all there is to undo.
        TaskRelease(mark);
        return;
    }
    SlotSet(mark->work16, m);
    m->pl = pw->pl;
    FirstShapeCentre(a, &m->point);
    m->target = a;
    LinkSet(a, mark);
    WalkerMarkAppend(ww, mark);
    // Paired with the decrement in WalkerMarkDestroy; once the chain is launched,
    // WalkerLaserDestroy lowers laserCount in its place.
    ww->lockCount++;
    ww->lockPointValid = 1;
    ww->lastLockPoint = m->point;
    ww->lockDelay = 7;
    mark->disp = WalkerMarkDisplay;
    mark->dest = WalkerMarkDestroy;
    SeStart(0x200F, walker->data1, 0, 0);
}

// Marks are added at the end, so the chain keeps the order of marking, which WalkerLockNumber
// relies on for its numbers.
void WalkerMarkAppend(WalkerWork* ww, Task* mark) {
    WalkerMark* m = MarkOf(mark);
    if (!m) return;
    m->next = nullptr;
    m->prev = nullptr;
    if (!ww->markChain) {
        ww->markChain = mark;
        return;
    }
    Task* last = ww->markChain;
    while (MarkOf(last) && MarkOf(last)->next)
        last = MarkOf(last)->next;
    MarkOf(last)->next = mark;
    m->prev = last;
}

void WalkerMarkUnlink(WalkerWork* ww, Task* mark) {
    ChainUnlink(ww ? &ww->markChain : nullptr, mark);
}

void WalkerMarkStep(Task* task) {
    WalkerMark* m = LiveMark(task);
    if (!m) return;
    WalkerWork* ww = Owner(task);
    PlayerWork* pw = &ww->head;
    TaskData1* d = task->data1;
    if (m->age < 7) m->age++;
    // The mark's own task turns into the laser, keeping its record, its link to the target and its
    // place in the salvo. This is tested before the ending conditions, so a mark already picked
    // for launch still flies.
    if (m->launchNow) {
        d->pos = pw->nodePos[WALKER_LAUNCHER];
        // From here on scale holds the flight direction, not a size; HomingLaserStep steers by
        // changing it.
        d->scale = pw->nodeDir[WALKER_LAUNCHER_DIR];
        d->timer = 0; // the laser's own age, apart from the mark's
        ColliAttach(task, &HomingLaserShape, 1, 1);
        task->exec = HomingLaserStep;
        task->disp = HomingLaserDisplay;
        SeStart((pw->upgrades & 0x400100) ? 0x2011 : 0x2010, task->parent ? task->parent->data1 : nullptr, 0,
                0);
        const KZS_VECTOR g = plv::Mul(GravityDir, 0.1f);
        const KZS_VECTOR v = pw->baseChar == PLBASE_FOX_WALKER ? plv::Sub(plv::Mul(d->scale, -1.0f), g)
                                                               : plv::Sub(g, d->scale);
        // The smoke starts 10 units behind the launcher and moves against the launch direction,
        // with a little of the gravity direction taken away or added depending on the walker's
        // base character.
        const KZS_VECTOR at = plv::Sub(d->pos, plv::Mul(d->scale, 10.0f));
        WalkerSmokePuff(&at, pw->pl, &v);
        ww->launcherSpin = 0x4000;
        VibStart(pw->pl, 25, 0, 3);
        return;
    }
    if ((m->released && !ww->lasersPending) || (!m->released && !ww->lockOn)) {
        MarkEnd(task);
        return;
    }
    FirstShapeCentre(m->target, &m->point);
    // The first mark to step after WalkerWeaponAttack cleared the pointer gets the launcher's aim;
    // later ones leave it alone.
    if (!ww->turretTarget) ww->turretTarget = &m->point;
}

void WalkerMarkDestroy(Task* task) {
    WalkerMark* m = MarkOf(task);
    if (!m) return;
    if (WalkerWork* ww = Owner(task)) {
        ww->lockCount--;
        // The pointer leads into this mark's record, so it must not outlive the mark.
        if (ww->turretTarget == &m->point) ww->turretTarget = nullptr;
        WalkerMarkUnlink(ww, task);
    } else {
        // Without the walker its chain head cannot be reached, but the neighbours still must not
        // keep a link to this task.
        ChainUnlink(nullptr, task);
    }
    LinkClear(m->target, task);
}

void WalkerLaserDestroy(Task* task) {
    WalkerMark* m = MarkOf(task);
    if (!m) return;
    if (WalkerWork* ww = Owner(task)) {
        ww->laserCount--;
        if (ww->turretTarget == &m->point) ww->turretTarget = nullptr;
    }
    LinkClear(m->target, task);
    //! A laser released with its walker leaves the launch chain at once, so no chain keeps it.
    WalkerLaunchRecord* r = m->prev ? nullptr : LaunchHolding(task);
    // A mark with a predecessor is not the first, so joining its neighbours is enough; for a mark
    // without one the launch record is looked up, because its chain pointer would have to move on.
    ChainUnlink(r ? &r->chain : nullptr, task);
}

s32 WalkerLaserLaunchStart(s32 player, Task* first) {
    Task* task = TaskSpawn(TASK_DATA1, 5, WalkerLaserLaunchStep, "WalkerTimeSubtractingTask");
    if (!task) return 0;
    WalkerLaunchRecord* r =
        static_cast<WalkerLaunchRecord*>(MemCallocG(1, sizeof(WalkerLaunchRecord), kSource, 7733));
    if (!r) {
        TaskRelease(task);
        return 0;
    }
    SlotSet(task->work16, r);
    task->dest = WalkerBonusShow;
    r->chain = first;
    r->pl = (s8)player;
    // Pruned before the count, so marks whose task or parent is already released add nothing to
    // the grade.
    ChainPrune(r);
    s32 n = 0;
    for (Task* t = r->chain; t; t = MarkOf(t)->next) {
        WalkerMark* m = MarkOf(t);
        // Five marks with one on a target that does not count give n 4 and grade 3, so 300 points
        // before kills raise it. The uncounted mark is launched all the same.
        if (Countable(m->target)) {
            m->counts = 1;
            n++;
        }
        m->released = 1;
        // From now on the end of this task lowers laserCount, in step with the count that
        // WalkerWeaponAttack moves over after this function returns 1.
        t->dest = WalkerLaserDestroy;
    }
    r->grade = WalkerGradeOf(n);
    return 1;
}

void WalkerLaserLaunchStep(Task* task) {
    WalkerLaunchRecord* r = LaunchOf(task);
    if (!r) {
        TaskRetire(task);
        return;
    }
    WalkerWork* ww = WalkerWorkOf(r->pl);
    const TaskData1* wd = r->pl >= 0 && r->pl < PLAYER_MAX ? PlayerData1Tbl[r->pl] : nullptr;
    if (!ww || !wd) {
        //! The walker is gone: nothing is launched and no bonus is paid.
        while (r->chain)
            ChainUnlink(&r->chain, r->chain);
        r->grade = 0;
        TaskRetire(task);
        return;
    }
    if (r->chain) {
        // A walker that is missed, hurt or knocked out loses the salvo: the chain is taken apart
        // and the grade set to 0, so WalkerBonusShow pays nothing either.
        if (!(ww->head.status & PLWS_MISSED) && wd->action != PLACT_HURT && wd->action != PLACT_KNOCKED_OUT) {
            ChainPrune(r);
            if (ww->laserFire == 1) {
                Task* best = nullptr;
                f32 bestD = 0.0f;
                // Of the marks not yet launched, the one whose point is nearest to the walker goes
                // first, whatever the order of marking. Launched ones are still in the chain and
                // have to be skipped.
                for (Task* t = r->chain; t; t = MarkOf(t)->next) {
                    WalkerMark* m = MarkOf(t);
                    if (m->launchNow) continue;
                    const f32 dd = kzDistance(&m->point, &wd->pos);
                    if (!best || dd < bestD) {
                        best = t;
                        bestD = dd;
                    }
                }
                if (best) {
                    MarkOf(best)->launchNow = 1;
                    // Used up only when a mark was found; with several salvos alive, one that has
                    // nothing left to launch leaves the turn to another.
                    ww->laserFire = 0;
                }
            }
        } else {
            ChainPrune(r);
            while (r->chain)
                ChainUnlink(&r->chain, r->chain);
            r->grade = 0;
            TaskRetire(task);
        }
        return;
    }
    // Counts only once the chain is empty: values 0 to 60 return, so the bonus is paid on the 62nd
    // such call.
    if (r->wait++ <= 60) return;
    if (r->grade > 0) {
        TechniqueScoreShow(r->grade * 100);
        const s8 id = ww ? ww->head.charId : -1;
        // Grade 10 is tier 1, which gives voice 1653 or 1652 depending on the character; grade 15
        // and above is tier 2.
        const s32 tier = r->grade >= 15 ? 2 : r->grade >= 5 ? 1 : 0;
        if (id == CORVIN_WALKER_ID) VoiceStart(2, 1651 + 2 * tier);
        if (id == DRU_WALKER_ID) VoiceStart(2, 1650 + 2 * tier);
    }
    // Cleared before retiring because WalkerBonusShow pays a grade that is still above 0 when the
    // task is released.
    r->grade = 0;
    TaskRetire(task);
}

void WalkerBonusShow(Task* task) {
    WalkerLaunchRecord* r = LaunchOf(task);
    if (!r) return;
    // Reached with a grade left when the task is released before its step has settled the bonus;
    // the points are then shown here, without a voice.
    if (r->grade > 0 && task->exec == TaskRelease) TechniqueScoreShow(r->grade * 100);
    r->grade = 0;
    // The marks still in the chain are released with their walker; none keeps this record.
    while (r->chain)
        ChainUnlink(&r->chain, r->chain);
}

void HomingLaserStep(Task* task) {
    WalkerMark* m = LiveMark(task);
    if (!m) return;
    WalkerWork* ww = Owner(task);
    PlayerWork* pw = &ww->head;
    TaskData1* d = task->data1;
    FirstShapeCentre(m->target, &m->point);
    KZS_VECTOR dir = d->scale;
    const KZS_VECTOR to = plv::Sub(m->point, d->pos);
    const bool arcade = !TwoPlayerMode && !(PlayerData1Tbl[1] && PlayerData1Tbl[1]->kind == 3);
    if (!plv::Zero(to)) {
        KZS_VECTOR u = plv::Unit(to);
        // When the target is exactly behind, the blend below would only shorten the direction or
        // cancel it, so a small sideways push gives the turn a side.
        if (plv::Dot(u, dir) == -1.0f) u = plv::Add(u, plv::Mul(ww->nudgeDir, 0.1f));
        // The new direction mixes 30 parts, w of them towards the target: at age 10 it is 10 parts
        // target and 20 parts old direction. In arcade play w grows to 30, so the laser then flies
        // straight at the target.
        f32 w = (f32)d->timer;
        if (arcade) {
            if (w > 30.0f) w = 30.0f;
        } else if (w > 15.0f) {
            // Outside arcade play the pull stops at half, and after age 15 it works only while the
            // target is within about 5 degrees (0x38E) of the flight direction. Otherwise w is 0
            // and the laser flies straight on, so it can be dodged.
            w = plv::Dot(u, dir) >= kzCos(0x38E) ? 15.0f : 0.0f;
        }
        const KZS_VECTOR sum = plv::Add(plv::Mul(u, w), plv::Mul(dir, 30.0f - w));
        //! Exactly opposite with no side vector yet: the old direction is kept.
        if (!plv::Zero(sum)) dir = plv::Unit(sum);
    }
    d->scale = dir;
    const KZS_VECTOR start = d->pos;
    d->pos = plv::Add(d->pos, plv::Mul(dir, arcade ? 5.0f : 1.7f));
    LaserTrailSpawn(&d->pos, &start, pw->pl);
    if (SetObjectCullFar(task, 250000.0f)) return;
    if (const ColliInfo* ci = d->colli) {
        for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
            // A hit on something other than the walker that fired ends the laser before it
            // arrives, with no blast.
            if (ci->hits[i].otherShape != 255 && ci->hits[i].other && ci->hits[i].other != task->parent) {
                MarkEnd(task);
                return;
            }
        }
    }
    if (kzDistance(&d->pos, &m->point) >= 4.0f) {
        // In flight the laser joins the collision only against the other walker, and not before
        // age 5.
        if (d->timer >= 5 && PlayerTarget(m->target)) ColliEnlist(task);
        d->timer++;
        return;
    }
    Task* target = m->target;
    // A target of kind 8 gets a spark and the hit flag but no blast, whatever the upgrades, and
    // WalkerTargetCountable leaves it out of the bonus as well.
    if (target->data1->kind == 8) {
        LaserSparkSpawn(&d->pos, pw->pl, &dir);
        MarkEnd(task);
        target->data1->status |= PLST_HIT;
        return;
    }
    if (!(pw->upgrades & 0x400100)) {
        MarkEnd(task);
    } else {
        d->scale.x = 2.0f;
        d->scale.y = 50.0f;
        // WalkerLaserKillCount knows a blast by this kind together with its exec. byte3 keeps the
        // age at arrival, from which LaserBlastDisplay picks the model it starts with.
        d->kind = 7;
        d->byte3 = (u8)d->timer;
        if (d->colli && d->colli->shapes) {
            if (TwoPlayerMode)
                d->colli->shapes[0].attr &= ~0x40000u;
            else
                d->colli->shapes[0].attr |= 0x40000u;
        }
        task->exec = LaserBlastStep;
        task->disp = LaserBlastDisplay;
        ColliEnlist(task);
    }
    target->data1->status |= PLST_HIT;
    if (!PlayerTarget(target)) {
        // For a part the hit is noted both in its own record and in that of its collision owner. A
        // target already flagged as defeated adds a kill, which ChainPrune later turns into a
        // grade step.
        Task* owner =
            target->data1->colli && target->data1->colli->owner ? target->data1->colli->owner : target;
        // The target learns who shot it (a dynamite stick or a target block fires only for a
        // player's hit).
        if (EnemyWork* own = TargetRecord(target)) own->holder = (u8)pw->pl;
        EnemyWork* ew = TargetRecord(owner);
        if (ew && ew != TargetRecord(target)) ew->holder = (u8)pw->pl;
        if (ew && (ew->flags & kEnemyDefeated)) m->kills++;
    }
}

void LaserBlastStep(Task* task) {
    WalkerMark* m = MarkOf(task);
    TaskData1* d = task->data1;
    // The target is not tested here, unlike in LiveMark: a blast goes on growing after its target
    // is gone.
    if (!m || !Owner(task) || GameFrameCount < 2) {
        MarkEnd(task);
        return;
    }
    // The radius grows from 2 by 3 a call and reaches 50 on the 16th, which ends the blast; the
    // calls before that enlist it for collision at its new size.
    d->scale.x = FloatApproach(d->scale.x, 50.0f, 3.0f);
    if (d->colli && d->colli->shapes) d->colli->shapes[0].a = d->scale.x;
    ColliSetRadius(task, nullptr, d->scale.x);
    if (SetObjectCullFar(task, 250000.0f)) return;
    if (d->scale.x < 50.0f) {
        ColliEnlist(task);
        d->timer++;
    } else {
        MarkEnd(task);
    }
}

// Credits a defeat to the blast that caused it. Targets whose struck shape has attribute 0x800000
// are left out, as in WalkerTargetCountable, and the kill goes into the blast's own mark, so it
// raises the grade of the salvo that fired it.
void WalkerLaserKillCount(TaskData1* data1) {
    const ColliInfo* ci = data1 ? data1->colli : nullptr;
    if (!ci || !ci->owner || ci->hitCount <= 0 || !ci->shapes) return;
    const u8 own = ci->hits[0].ownShape;
    if (own >= ci->shapeCount || (ci->shapes[own].attr & 0x800000) || !ci->hits[0].other) return;
    Task* attacker = EnemyDefeatingAttack(ci);
    if (!attacker || !attacker->data1 || attacker->data1->kind != 7 || attacker->exec != LaserBlastStep)
        return;
    if (WalkerMark* m = MarkOf(attacker)) m->kills++;
}

void TargetMarkClear(EnemyWork* work) {
    if (!work) return;
    Task* mark = static_cast<Task*>(work->lockOn);
    WalkerMark* m = MarkOf(mark);
    if (m && m->target) {
        if (m->released && m->target->setStatus) m->target->setStatus->flags &= (u16)~0x8001;
        // The mark is not ended here; its next step finds no target in MarkGone and ends it, which
        // also settles the counts.
        m->target = nullptr;
    }
    work->lockOn = nullptr;
}

void WalkerTargetForget(Task* task) {
    if (!task) return;
    if (task->work64) {
        EnemyWork* own = EnemyWorkKnown(task);
        if (own && own->lockOn) TargetMarkClear(own);
    }
    // A part marked through its collision's owner: the owner keeps the link.
    const ColliInfo* ci = task->data1 ? task->data1->colli : nullptr;
    Task* owner = ci ? ci->owner : nullptr;
    if (!owner || owner == task || !owner->work64) return;
    EnemyWork* ew = EnemyWorkKnown(owner);
    const WalkerMark* m = ew ? MarkOf(static_cast<Task*>(ew->lockOn)) : nullptr;
    // The owner's link may belong to a mark on another of its parts; that mark stays when this
    // part goes.
    if (m && m->target == task) TargetMarkClear(ew);
}

// The counterpart of TargetMarkClear for a marked walker, whose link is lockedBy. The mark loses
// its target only if it really aims at this task, but the link is cleared either way.
void WalkerMarkedForget(Task* task, WalkerWork* work) {
    if (!work) return;
    WalkerMark* m = MarkOf(static_cast<Task*>(work->lockedBy));
    if (m && m->target == task) m->target = nullptr;
    work->lockedBy = nullptr;
}

bool WalkerTargetCountable(const Task* target) {
    const ColliInfo* ci = target && target->data1 ? target->data1->colli : nullptr;
    return ci && ci->shapes && ci->shapeCount && !(ci->shapes[0].attr & 0x800000) && target->data1->kind != 8;
}

// The number is the mark's place among the counted ones before it in the chain: with three marks
// of which the second does not count, they show 1, 0 and 2. As earlier marks are unlinked, the
// later numbers move down.
s32 WalkerLockNumber(const Task* mark) {
    const WalkerMark* m = mark ? SlotAs<WalkerMark*>(mark->work16) : nullptr;
    if (!m || !WalkerTargetCountable(m->target)) return 0;
    s32 n = 1;
    s32 guard = 0; // a chain holds at most 32 marks; a damaged link cannot loop for ever
    for (const Task* t = m->prev; t && guard < 64; guard++) {
        const WalkerMark* p = SlotAs<WalkerMark*>(t->work16);
        if (!p) break;
        if (WalkerTargetCountable(p->target)) n++;
        t = p->prev;
    }
    return n;
}

void WalkerShotsEnd(Task* walker) {
    Task* head = walker ? walker->child : nullptr;
    if (!head) return;
    Task* t = head;
    do {
        const TaskRoutine exec = t->exec;
        if (exec == WalkerMarkStep || exec == HomingLaserStep || exec == LaserBlastStep) {
            // MarkEnd is used so that a mark not yet released gives back its count and its link to
            // the target. It only retires the task, so the ring of children can still be followed.
            MarkEnd(t);
        } else if (exec == WalkerBulletExec || exec == WalkerBazookaExec || exec == HomingLaserExec ||
                   exec == MissileLaunch || exec == MissileStep || exec == MissileStepArena) {
            EffEnd(t);
        }
        t = t->next;
    } while (t && t != head);
}
