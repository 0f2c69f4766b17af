// The ghost boss's body: its task, records, creation and destruction, the frame of its exec
// (state routine, motion, movement step, collision refresh), the movement helpers every state
// uses and the arena geometry shared with the minion, the fire and the cameras.
#include <cmath>
#include <iterator>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Event/minievent.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

// Runs the ghost boss as one task whose generic boss and movement records carry its private
// values. BossBogyCreate fills those records and makes the helper tasks. On a normal frame
// BossBogyExec then runs the state routine, the motion, BogyMoveStep and BogyColliRefresh, in that
// order. The helpers leave their wishes in push, heading, speed cap and goal height, and the
// movement step turns them into velocity and position. BogyTask names the living boss; the queries
// and the arena functions that depend on the orbit's direction read it.
KZS_VECTOR BogyMouthPoint, BogyEyeLeftPoint, BogyEyeRightPoint, BogyHandPointA, BogyHandPointB;
Task* BogyTask = nullptr;
MotionEntry* BogyMotionTable = nullptr;
extern KZS_TEXTURE_LIST BogyTitleTex;

// Indexed by health minus one, so a new boss with health 4 uses the last row and the first row
// serves its last point.
const BogyPhaseRow BogyPhaseTable[4] = {
    {10, 8, 10, 2, 0.97f, 1.2f},
    {10, 6, 10, 2, 0.9f, 0.8f},
    {0, 4, 10, 1, 0.0f, 0.8f},
    {0, 4, 15, 0, 0.5f, 0.0f},
};

namespace {
constexpr s32 kShapes = 11;
constexpr ColliShape S(u8 form, u8 flags2, u8 state, u32 attr, KZS_VECTOR c, f32 a, f32 b, f32 cc, KZS_ANGLE ax,
                       KZS_ANGLE ay) {
    return {0, form, flags2, state, attr, c, a, b, cc, 0, {ax, ay, 0}};
}
// The order matters: BogyColliRefresh moves shapes 5 and 6 to the hands and 7 to the mouth, so
// their zero centres are only starting values. Dropping the sand-glass changes the mode of shapes
// 0 to 7 and leaves 8 to 10 alone.
const ColliShape kShapesTable[kShapes] = {
    S(0, 0x71, 0x2F, 0x400, {0.0f, 50.0f, -12.0f}, 48.0f, 0.0f, 0.0f, 0, 0),
    S(0, 0x71, 0x2E, 0x400, {0.0f, 70.0f, -12.0f}, 48.0f, 0.0f, 0.0f, 0, 0),
    S(0, 0x71, 0x2F, 0x400, {0.0f, 30.0f, -12.0f}, 50.0f, 0.0f, 0.0f, 0, 0),
    S(3, 0x71, 0x2E, 0x400, {0.0f, 10.0f, 0.0f}, 110.0f, 40.0f, 5.0f, 0, 0),
    S(6, 0x71, 0x2C, 0x400, {0.0f, 25.0f, -75.0f}, 30.0f, 8.0f, 0.0f, 0x4000, 0x4000),
    S(0, 0x71, 0x2F, 0x420, {0.0f, 0.0f, 0.0f}, 20.0f, 8.0f, 0.0f, 0x4000, 0x4000),
    S(0, 0x71, 0x2F, 0x420, {0.0f, 0.0f, 0.0f}, 20.0f, 8.0f, 0.0f, 0x4000, 0x4000),
    S(0, 0x71, 0x2F, 0x420, {0.0f, 0.0f, 0.0f}, 40.0f, 0.0f, 0.0f, 0, 0),
    S(0, 0x70, 0x20, 0x100400, {0.0f, 10.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0),
    S(0, 0x71, 0x2C, 0x100400, {0.0f, 10.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, 0),
    S(0, 0x70, 0x2C, 0x100400, {0.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0),
};
const ColliShape kArenaShapes[2] = {
    {0, COLLI_FORM_CYLINDER, 0x71, 0x0C, 0x100028, {200.0f, -20.0f, 0.0f}, 125.0f, 40.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x71, 0x0C, 0x100028, {200.0f, -85.0f, 0.0f}, 130.0f, 40.0f, 0.0f, 0, {0, 0, 0}},
};

// A plain table of 23 held entries while the data module has no motion table for the boss.
KZS_MOTION g_plainMotion = {nullptr, 2, 1, 0};
MotionEntry g_plainTable[23] = {};

// The title card: the name in green at scale 1.75 for 360 frames, over a second line of the
// glyphs the title list holds after the name's eight letters.
BossTitleLetter g_title[8] = {};
BossTitleLetter g_titleSub[16] = {};
BossTitleDesc g_titleDesc = {g_title, 8, 0, 20, g_titleSub, 0, 3, 360, nullptr, 320.0f, 275.0f, 1.75f, 0x22FF22};

void ArenaColliExec(Task* task) {
    ColliEnlist(task);
}

MoveWork* Move(Task* t) {
    BossWork* b = BossWorkOf(t);
    return b ? b->moveWork : nullptr;
}
} // namespace

// Gives names and types to the owner words of the movement record. The pointers alias w, so writes
// through the view change the record itself and w must be non-null. phase covers three words,
// owner44[0] to [2], which is why speedCap starts at [3].
BogyMoveView BogyMove(MoveWork* w) {
    BogyMoveView v;
    v.pitchExtra = reinterpret_cast<s32*>(&w->owner24);
    v.heading = reinterpret_cast<s32*>(&w->owner32[0]);
    v.fade = reinterpret_cast<f32*>(&w->owner32[1]);
    v.phase = reinterpret_cast<s32*>(&w->owner44[0]);
    v.speedCap = reinterpret_cast<f32*>(&w->owner44[3]);
    v.ringRadius = reinterpret_cast<f32*>(&w->owner44[4]);
    v.shadowFrame = reinterpret_cast<f32*>(&w->owner68);
    v.homeX = reinterpret_cast<f32*>(&w->owner76[0]);
    v.goalHeight = reinterpret_cast<f32*>(&w->owner76[1]);
    v.homeZ = reinterpret_cast<f32*>(&w->owner96[0]);
    v.drift = reinterpret_cast<f32*>(&w->owner96[1]);
    v.baseHeight = reinterpret_cast<f32*>(&w->owner96[4]);
    return v;
}

// Reads the boss work without a test, so the task must already have one; BossBogyExec checks that
// before it runs a state.
BogyStateParts BogyStateOf(Task* task) {
    BossWork* b = BossWorkOf(task);
    return {task->data1, BogyWorkOf(task), b->moveWork, BogyMove(b->moveWork), b->motion};
}

// Counts down one per call and stays true once the timer is used up. A timer of 3 gives false
// three times and true from the fourth call on.
bool BogyTimerOut(TaskData1* d) {
    if (d->timer <= 0) return true;
    d->timer--;
    return false;
}

// Clamps health to 1 to 4 before indexing: 0 still gets the first row and 5 the last. Callers cut
// the fraction off first, so 2.5 counts as 2.
const BogyPhaseRow& BogyPhaseRowOf(s32 health) {
    if (health < 1) health = 1;
    if (health > 4) health = 4;
    return BogyPhaseTable[health - 1];
}

BogyWork* BogyWorkOf(const Task* task) {
    BossWork* b = BossWorkOf(task);
    return b ? static_cast<BogyWork*>(b->extra) : nullptr;
}

// The count lives in the second byte of the boss work's user0 word; the reference lets callers
// assign it. The task must have its boss work.
s8& BogyBowls(Task* task) {
    return reinterpret_cast<s8*>(&BossWorkOf(task)->user0)[1];
}

f32 BogyPlayerCap(f32 factor) {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return (pw ? pw->phys.speedCap : 0.0f) * factor;
}

f32 BogyRandom() {
    return (f32)GameRandom() / 32768.0f;
}

f32 BogyFlat(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Yaw from one point to another, 0x10000 to a full turn (10430.378 is 65536 / 2 pi). 0 points
// along +z and 0x4000 along +x; the cast to u16 wraps negative angles, so -x comes out near
// 0xC000. Height is ignored, and coinciding points give 0.
s32 BogyDir(const KZS_VECTOR& from, const KZS_VECTOR& to) {
    const f32 dx = to.x - from.x, dz = to.z - from.z;
    if (dx == 0.0f && dz == 0.0f) return 0;
    return (s32)(u16)kzFloatToInt(std::atan2(dx, dz) * 10430.378f);
}

// With no player the distance is 100000, large enough to fail the range tests made here, such as
// the 200 of BogyPlayerInFront.
f32 BogyPlayerFlat(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    return p ? BogyFlat(task->data1->pos, p->pos) : 100000.0f;
}

f32 BogyHSpeed(const MoveWork* w) {
    return std::sqrt(w->velocity.x * w->velocity.x + w->velocity.z * w->velocity.z);
}

// Halving alone would leave a long tail of tiny speeds, so a component that ends below 0.1 becomes
// zero: 0.15 halves to 0.075 and then stops.
void BogyHalveVelocity(MoveWork* w) {
    w->velocity.x *= 0.5f;
    w->velocity.z *= 0.5f;
    if (std::fabs(w->velocity.x) < 0.1f) w->velocity.x = 0.0f;
    if (std::fabs(w->velocity.z) < 0.1f) w->velocity.z = 0.0f;
}

s32 BogyShapeCount() {
    return kShapes;
}

// Both ends are included: 0 to 7 changes eight shapes.
void BogyShapesMode(Task* task, s32 from, s32 to, s32 mode) {
    for (s32 i = from; i <= to; i++)
        ColliShapeSetMode(task, i, mode);
}

// ---- Arena geometry ----
f32 ArenaOffset(const KZS_VECTOR& point, KZS_VECTOR* v) {
    const KZS_VECTOR o = {point.x - BOGY_CENTRE_X, 0.0f, point.z - BOGY_CENTRE_Z};
    if (v) *v = o;
    return std::sqrt(o.x * o.x + o.z * o.z);
}

// v is an offset from the arena centre, not a world point. Only its direction counts, and a zero
// offset falls back to +z. The result lies at floor height.
KZS_VECTOR ArenaRingPoint(const KZS_VECTOR& v, f32 r) {
    const f32 len = std::sqrt(v.x * v.x + v.z * v.z);
    const f32 ux = len > 0.0f ? v.x / len : 0.0f, uz = len > 0.0f ? v.z / len : 1.0f;
    return {BOGY_CENTRE_X + r * ux, BOGY_FLOOR, BOGY_CENTRE_Z + r * uz};
}

KZS_VECTOR ArenaRingPointAt(s32 angle, f32 r) {
    return {BOGY_CENTRE_X + r * kzSin(angle), BOGY_FLOOR, BOGY_CENTRE_Z + r * kzCos(angle)};
}

KZS_VECTOR ArenaProjectRadius(const KZS_VECTOR& point, f32 r) {
    KZS_VECTOR v;
    ArenaOffset(point, &v);
    return ArenaRingPoint(v, r);
}

// Moves a point onto the ring of radius 200 along its own direction from the centre.
// ArenaRingPoint returns floor height, so the caller's height is put back afterwards.
KZS_VECTOR ArenaSnapRing(const KZS_VECTOR& point) {
    KZS_VECTOR v;
    if (ArenaOffset(point, &v) == 200.0f) return point;
    KZS_VECTOR p = ArenaRingPoint(v, 200.0f);
    p.y = point.y;
    return p;
}

// The direction of travel at this point of the orbit: the outward direction plus a quarter turn,
// or the opposite when the orbit is reversed. A point on the +x side gives 0x8000, or 0 when
// reversed. Without a boss the query returns 0xFF, which counts as not reversed.
s32 ArenaBearing(const KZS_VECTOR& point) {
    const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
    s32 a = BogyDir(c, point) + 0x4000;
    if (BogyOrbitReversedGet() == 1) a -= 0x8000;
    return (s32)(u16)a;
}

// Turns a point about the centre relative to the orbit's direction: a positive angle goes back
// against the travel, a negative one ahead. The point is first snapped to the ring and comes out
// at floor height. The return value is the travel direction at the new place.
s32 ArenaRotatePoint(KZS_VECTOR* out, const KZS_VECTOR& point, s32 a) {
    const s32 turn = BogyOrbitReversedGet() == 1 ? a : -a;
    const KZS_VECTOR s = ArenaSnapRing(point);
    const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
    KZS_VECTOR v;
    const f32 r = ArenaOffset(s, &v);
    const KZS_VECTOR p = ArenaRingPointAt(BogyDir(c, s) + turn, r);
    if (out) *out = p;
    return (s32)(u16)(ArenaBearing(point) + turn);
}

s32 ArenaBearingGap(const KZS_VECTOR& p, const KZS_VECTOR& q) {
    const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
    return AngleDistance(BogyDir(c, p), BogyDir(c, q));
}

// ---- Queries ----
Task* BogyTaskGet() {
    return BogyTask;
}
// The state, health and direction queries answer 0xFF when there is no boss to ask, so callers
// must not take that value for a real one.
s32 BogyStateGet() {
    return BogyTask && BogyTask->data1 ? BogyTask->data1->action : 0xFF;
}
s32 BogyHealthGet() {
    BossWork* b = BossWorkOf(BogyTask);
    return b ? (s32)b->health : 0xFF;
}
s32 BogyOrbitReversedGet() {
    if (!BogyTask || !BogyTask->data1) return 0xFF;
    return (BogyTask->data1->status & BOGY_REVERSED) ? 1 : 0;
}

// ---- Creation ----
Task* BogyColliCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 2, ArenaColliExec, "BogyColliExec");
    if (!t) return nullptr;
    t->dest = NullRoutine;
    if (ColliAttach(t, kArenaShapes, 2, 4)) {
        t->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
        ColliSetRadius(t, nullptr, 1000.0f);
    }
    return t;
}

Task* BossBogyCreate(const KZS_VECTOR* position, KZS_ANGLE yAngle, const BogyArena* arena) {
    Task* t = TaskSpawn(TASK_DATA1, 2, BossBogyExec, "BossBogyExec");
    if (!t) return nullptr;
    BossWork* b = BossWorkCreateMoving(t);
    void* extra = b ? BossWorkExtraAlloc(b, sizeof(BogyWork)) : nullptr;
    if (!extra) {
        GameLogWarn("ghost boss: its work could not be had; no boss");
        // The full destroy routine is not installed yet. If the boss work exists but its extra
        // part does not, BossWorkFree alone releases it.
        if (b) t->dest = BossWorkFree;
        TaskRetire(t);
        return nullptr;
    }
    t->dest = BossBogyDestroy;
    BogyWork* w = static_cast<BogyWork*>(extra);
    if (!arena) arena = &BogyArenaRecord;
    auto* motions = static_cast<MotionEntry*>(BossTableExport("BossBogyMotionTable", std::size(g_plainTable), sizeof(MotionEntry)));
    if (!motions) {
        // The table is static and is written anew at each creation, before entries 6 and 22 get
        // their follow-on motions.
        for (MotionEntry& e : g_plainTable)
            e = MotionEntry{&g_plainMotion, MOTION_PLAY_STOP, 0, -1, 4, 0.0f, 1.0f, 1.0f};
        // The breath's wind-up runs into its blow, the taunt's end back into the hover.
        g_plainTable[6].playMode = MOTION_PLAY_SETNEXT;
        g_plainTable[6].next = 7;
        g_plainTable[22].playMode = MOTION_PLAY_SETNEXT;
        g_plainTable[22].next = 0;
        motions = g_plainTable;
    }
    BogyMotionTable = motions;
    MotionCtrlInit(b->motion, motions);
    // Must be set before ArenaRotatePoint is called below, because that reads the orbit's
    // direction through this pointer.
    BogyTask = t;
    MoveWork* mw = b->moveWork;
    BogyMoveView v = BogyMove(mw);
    TaskData1* d = t->data1;
    *v.homeX = arena->x;
    *v.homeZ = arena->z;
    *v.baseHeight = arena->floor;
    *v.goalHeight = arena->floor;
    // The position has to be in place before the ring radius below is taken, since that is its
    // flat distance from the arena's centre.
    if (position) d->pos = *position;
    d->ang[1] = yAngle;
    d->scale = {1.0f, 1.0f, 1.0f};
    *v.ringRadius = BogyFlat({arena->x, 0.0f, arena->z}, d->pos);
    mw->gravity = -0.02f;
    d->action = BOGY_APPEAR;
    d->index = 0;
    w->moveMode = 0;
    w->attackKind = 2;
    b->health = 4.0f;
    w->carrier = BogyCarrierCreate(t);
    if (w->carrier) BogyMinionSpawn(w->carrier);
    w->sandglass = BogySandglassCreate(t, w->carrier);
    KZS_VECTOR start;
    // The negative angle puts the player ahead of the boss on its orbit, by 0x5000 or 112.5
    // degrees.
    ArenaRotatePoint(&start, d->pos, -0x5000);
    PlayerSetPosition(0, start.x, start.y, start.z);
    // The boss lives on if the shapes cannot be attached; BogyColliRefresh tests for that.
    if (ColliAttach(t, kShapesTable, kShapes, 3)) {
        d->colli->flags &= (u16)~COLLI_NEAR_LIST;
        ColliSetRadius(t, nullptr, 400.0f);
    }
    BogyColliCreate();
    BossTitleFromList(t, &g_titleDesc, &BogyTitleTex, 20);
    w->glow = GlowCreate(t, nullptr);
    w->eyeLeft = BogyEyeCreate(t, 0);
    w->eyeRight = BogyEyeCreate(t, 1);
    w->tail[0] = BogyTailCreate(t, BogyModelNode(0), BogyModelNode(BOGY_NODE_TAIL_A));
    w->tail[1] = BogyTailCreate(t, BogyModelNode(0), BogyModelNode(BOGY_NODE_TAIL_B));
    w->ambient = 0.6f;
    LightSetAmbient(2, 0.6f);
    BogyLandGroupSet(t, 0);
    BogyCirclePoints({0.0f, 0.0f, 0.0f}, 8, w->circle);
    MotionCtrlSet(b->motion, 0);
    PadControlOff(0);
    BossShadowCreate(&w->shadow, 256);
    t->disp = BossBogyDisplay;
    t->dispExtra = BogyShadowPass;
    return t;
}

void BossBogyDestroy(Task* task) {
    VoiceStopAll();
    // The shadow is reached through the boss work, so it must be freed before BossWorkFree
    // releases that.
    if (BogyWork* w = BogyWorkOf(task)) {
        BossShadowFree(&w->shadow);
    }
    BossWorkFree(task);
    // Cleared only if it still names this task, so destroying an old boss does not hide a newer
    // one.
    if (BogyTask == task) BogyTask = nullptr;
}

// Every change of state goes through the same reset: a running attack task is retired, pitch and
// roll return to level, steering to a goal ends and the state's step index starts at 0. Yaw, timer
// and moveMode are kept, so the caller sets those itself if the new state needs them.
void BogySetState(Task* task, s32 state) {
    BogyWork* w = BogyWorkOf(task);
    TaskData1* d = task->data1;
    if (w && w->attack) {
        TaskRetire(w->attack);
        w->attack = nullptr;
    }
    d->ang[0] = 0;
    d->ang[2] = 0;
    d->status &= (u16)~BOGY_STEER;
    if (MoveWork* mw = Move(task)) *BogyMove(mw).pitchExtra = 0;
    d->action = (u8)state;
    d->index = 0;
}

// ---- The exec ----
void BossBogyExec(Task* task) {
    BossWork* b = BossWorkOf(task);
    // A time stop skips the whole frame, including the enlisting of the collision shapes.
    if (!task->data1 || !b || !b->extra || TimeStopMask) return;
    // During an event the boss only hovers in place of its state routine. It still moves and
    // animates, but its shapes are not enlisted.
    if (MiniEventActive) {
        BogyHover(task, 0.02f, 0.1f);
        BogyWobble(task);
        MotionCtrlStep(b->motion);
        BogyMoveStep(task);
        return;
    }
    BogyNodeRefresh(task);
    BogyStateRun(task);
    MotionCtrlStep(b->motion);
    BogyMoveStep(task);
    // Comes last so that the shapes are enlisted with the position this frame's movement produced.
    BogyColliRefresh(task);
}

namespace {
// Gravity goes into the push, the push into the velocity, the velocity into the height. The
// callers clear push.y afterwards, so gravity does not pile up in it: from rest with -0.02 the
// boss falls 0.02 in the first frame and 0.04 in the second.
void Integrate(TaskData1* d, MoveWork* mw) {
    mw->push.y += mw->gravity;
    mw->velocity.y += mw->push.y;
    d->pos.y += mw->velocity.y;
}

void Floor(TaskData1* d, MoveWork* mw, f32 floor) {
    // Only a falling boss is caught, so one that starts below the floor can still rise through it.
    if (d->pos.y < floor && mw->velocity.y < 0.0f) {
        d->pos.y = floor;
        mw->velocity.y = 0.0f;
    }
}

// Turns the whole horizontal speed straight at the goal. With a speed of 2 and the goal 30 away in
// x and 40 in z, the velocity becomes 1.2 and 1.6. Exactly at the goal there is no direction, so
// the boss stops.
void Steer(TaskData1* d, MoveWork* mw, f32 cap, f32 add) {
    f32 s = BogyHSpeed(mw) + add;
    if (s > cap) s = cap;
    const f32 dx = mw->goal.x - d->pos.x, dz = mw->goal.z - d->pos.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.0f) {
        mw->velocity.x = s * dx / len;
        mw->velocity.z = s * dz / len;
    } else {
        mw->velocity.x = mw->velocity.z = 0.0f;
    }
}

void Marker(Task* task, f32 up) {
    const KZS_VECTOR off = {0.0f, up, 0.0f};
    BossPointSet(&task->data1->pos, BossWorkOf(task), &off);
}

// The states a hurt player turns into the taunt: the circling ones (1-4 and 7). A sand-glass
// dropped earlier in the same step has already put the boss into state 8, which stays.
bool HurtTaunts(u8 state) {
    return (state >= BOGY_CIRCLE && state <= BOGY_VOLLEY) || state == BOGY_CLOSE;
}

// The full movement of mode 0: orbit or steering, then the sand-glass, contact with the player and
// the change to the taunt. The later parts may change the state, so d->action is read afresh after
// them.
void CircleStep(Task* task, BogyWork* w, MoveWork* mw) {
    TaskData1* d = task->data1;
    BogyMoveView v = BogyMove(mw);
    *v.heading = BogyOrbitHeading(task);
    Integrate(d, mw);
    // The cap is halved while the player is 60 degrees (0x2AAA) or more away from where the boss
    // faces.
    f32 cap = *v.speedCap;
    if (const TaskData1* p = PlayerData1Tbl[0])
        if (AngleDistance(d->ang[1], BogyDir(d->pos, p->pos)) >= 0x2AAA) cap *= 0.5f;
    if (d->status & BOGY_STEER)
        Steer(d, mw, cap, mw->push.x);
    else
        BogyRingVelocity(task, cap);
    d->pos.x += mw->velocity.x;
    d->pos.z += mw->velocity.z;
    // A push lasts one step; a state that wants to keep accelerating must set it again each frame.
    mw->push = {0.0f, 0.0f, 0.0f};
    Floor(d, mw, *v.baseHeight + (d->action == BOGY_APPEAR ? 20.0f : -4.0f));
    if (w->sandglass && !BogySandglassCarry(w->sandglass, w->carrier)) {
        BogyShapesMode(task, 0, 7, 0);
        BogySetState(task, BOGY_DROPPED);
    }
    const TaskData1* p = PlayerData1Tbl[0];
    const bool contact = p && PlayerTaskTbl[0] && ColliHitByPlayerTask(task) == PlayerTaskTbl[0];
    if (contact) {
        KZS_VECTOR o;
        // The player is thrown only when at least 130 from the arena's centre.
        if (ArenaOffset(p->pos, &o) >= 130.0f) {
            const KZS_VECTOR speed = {3.0f, p->pos.y < -25.0f ? 2.0f : 0.0f, 0.0f};
            // A player within 90 degrees of the boss's front is thrown along its travel, one
            // behind it the opposite way.
            const s32 off = AngleDistance(d->ang[1], BogyDir(d->pos, p->pos));
            const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)(off < 0x4000 ? *v.heading : *v.heading + 0x8000), 0};
            PlayerLaunchLocal(0, &speed, ang, 60);
        }
    } else if (p && HurtTaunts(d->action) && p->action == 15) {
        // The bowl is dropped and forgotten first, because BogySetState would otherwise retire the
        // attack task.
        if (w->attack) {
            FireBowlDrop(w->attack);
            w->attack = nullptr;
        }
        if (d->action == BOGY_CLOSE) SeKeep(10, task, 1, 100, 60);
        BogySetState(task, BOGY_TAUNT);
    }
    if (d->action == BOGY_APPEAR) return;
    Marker(task, 40.0f);
    // While the minion is within 300 of the player, the breath state replaces the height Marker
    // has just set with 7 above the base.
    if (d->action == BOGY_BREATH) {
        Task* minion = w->carrier ? BogyMinion(w->carrier) : nullptr;
        if (minion && p && BogyFlat(minion->data1->pos, p->pos) < 300.0f)
            BossWorkOf(task)->point.y = *v.baseHeight + 7.0f;
    }
}
} // namespace

void BogyMoveStep(Task* task) {
    BogyWork* w = BogyWorkOf(task);
    MoveWork* mw = Move(task);
    TaskData1* d = task->data1;
    if (!w || !mw) return;
    BogyMoveView v = BogyMove(mw);
    // Modes 0 and 3 move along the orbit or to a goal, 1 and 4 only up and down. Modes 2 and 5
    // leave the position alone and just place the marker.
    switch (w->moveMode) {
    case 0:
        CircleStep(task, w, mw);
        break;
    case 1:
    case 4:
        Integrate(d, mw);
        mw->push.y = 0.0f;
        Floor(d, mw, *v.baseHeight - 4.0f);
        Marker(task, 40.0f);
        break;
    case 2:
        Marker(task, 0.0f);
        if (w->attackKind == 6) BossWorkOf(task)->point.y = *v.baseHeight - 10.0f;
        break;
    case 3: {
        *v.heading = BogyOrbitHeading(task);
        Integrate(d, mw);
        const f32 cap = *v.speedCap;
        // When steering, this mode takes the length of the whole flat push as the speed gain, so 3
        // and 4 give 5; mode 0 takes push.x alone.
        if (d->status & BOGY_STEER)
            Steer(d, mw, cap, std::sqrt(mw->push.x * mw->push.x + mw->push.z * mw->push.z));
        else
            BogyRingVelocity(task, cap);
        d->pos.x += mw->velocity.x;
        d->pos.z += mw->velocity.z;
        mw->push = {0.0f, 0.0f, 0.0f};
        Floor(d, mw, *v.baseHeight);
        Marker(task, 7.0f);
        break;
    }
    case 5:
        Marker(task, 12.0f);
        break;
    default:
        break;
    }
}

void BogyColliRefresh(Task* task) {
    BogyWork* w = BogyWorkOf(task);
    if (!w || !task->data1->colli) return;
    if (w->moveMode == 0) {
        // Hand B belongs to shape 5 and hand A to shape 6.
        ColliShapeSetCenter(task, 5, &BogyHandPointB);
        ColliShapeSetCenter(task, 6, &BogyHandPointA);
        const KZS_VECTOR mouth = {BogyMouthPoint.x, BogyMouthPoint.y - 10.0f, BogyMouthPoint.z};
        ColliShapeSetCenter(task, 7, &mouth);
    }
    // While it appears the boss enlists no shapes, so it takes no part in collision yet.
    if (task->data1->action != BOGY_APPEAR) ColliEnlist(task);
}

// A row without chase seconds skips the chase and goes straight to the volley.
void BogyEnterPhase(Task* task) {
    const BogyPhaseRow& row = BogyPhaseRowOf((s32)BossWorkOf(task)->health);
    if (row.chaseSeconds)
        BogyEnterChase(task);
    else
        BogyEnterVolley(task);
}

void BogyEnterChase(Task* task) {
    const BogyPhaseRow& row = BogyPhaseRowOf((s32)BossWorkOf(task)->health);
    BogyWork* w = BogyWorkOf(task);
    MotionCtrlBlendTo(BossWorkOf(task)->motion, 19);
    w->moveMode = 0;
    w->attackKind = 2;
    BogySetState(task, BOGY_CHASE);
    // Seconds become frames at 60 per second, so 10 would give 600. The s16 holds up to 546
    // seconds.
    task->data1->timer = (s16)(row.chaseSeconds * 60);
}

void BogyEnterVolley(Task* task) {
    BogyBowls(task) = BogyPhaseRowOf((s32)BossWorkOf(task)->health).bowls;
    BogySetState(task, BOGY_VOLLEY);
}

// ---- Movement helpers ----
s32 BogyOrbitHeading(Task* task) {
    MoveWork* mw = Move(task);
    BogyMoveView v = BogyMove(mw);
    const KZS_VECTOR home = {*v.homeX, 0.0f, *v.homeZ};
    s32 a = BogyDir(home, task->data1->pos) + 0x4000;
    if (task->data1->status & BOGY_REVERSED) a += 0x8000;
    return (s32)(u16)a;
}

// Aims at the point reached by snapping to the ring and going s along the heading, so a boss off
// the ring is drawn back while it circles. At speed 2 and 20 outside, about 1.99 goes inward and
// 0.2 along the ring. The stored heading must be refreshed first, as the movement step does.
void BogyRingVelocity(Task* task, f32 cap) {
    MoveWork* mw = Move(task);
    TaskData1* d = task->data1;
    const s32 h = *BogyMove(mw).heading;
    f32 s = BogyHSpeed(mw) + mw->push.x;
    if (s > cap) s = cap;
    KZS_VECTOR p = ArenaSnapRing(d->pos);
    p.x += s * kzSin(h);
    p.z += s * kzCos(h);
    const f32 dx = p.x - d->pos.x, dz = p.z - d->pos.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    mw->velocity.x = len > 0.0f ? s * dx / len : 0.0f;
    mw->velocity.z = len > 0.0f ? s * dz / len : 0.0f;
}

// Uses the same capped speed as the ring version but goes straight along the stored heading, with
// no pull back to the ring.
void BogyHeadingVelocity(Task* task) {
    MoveWork* mw = Move(task);
    BogyMoveView v = BogyMove(mw);
    f32 s = BogyHSpeed(mw) + mw->push.x;
    if (s > *v.speedCap) s = *v.speedCap;
    mw->velocity.x = s * kzSin(*v.heading);
    mw->velocity.z = s * kzCos(*v.heading);
}

void BogyHover(Task* task, f32 a, f32 b) {
    MoveWork* mw = Move(task);
    BogyMoveView v = BogyMove(mw);
    const f32 y = task->data1->pos.y, goal = *v.goalHeight, base = *v.baseHeight;
    if (goal > y) mw->push.y += BogyRandom() * a + b;
    // More than 4 below a goal at or above the base, the velocity restarts on each call, so the
    // climb stays steady instead of building up. With b at 0.1 and a draw of 0, the push is damped
    // to 0.096, and gravity of 0.02 leaves a rise of 0.076 per frame.
    if ((base > goal && y <= base) || (goal >= base && y < goal - 4.0f)) mw->velocity.y = 0.0f;
    mw->push.y *= 0.96f;
}

void BogySetAccel(Task* task, f32 a) {
    MoveWork* mw = Move(task);
    mw->push.x = a;
    mw->push.z = 0.0f;
    mw->velocity.x *= 0.96f;
    mw->velocity.z *= 0.96f;
}

void BogyTrackHeight(Task* task) {
    MoveWork* mw = Move(task);
    BogyMoveView v = BogyMove(mw);
    TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    // The goal stays 100 below a high player. With the base at 0 and the player at 130 it is 30,
    // and the boss is lifted 2 per call until it gets there.
    if (p && p->pos.y > *v.baseHeight + 100.0f) {
        *v.goalHeight = p->pos.y - 100.0f;
        if (*v.goalHeight > d->pos.y) d->pos.y += 2.0f;
    } else {
        *v.goalHeight = *v.baseHeight;
    }
    // The ceiling limits the boss, not the goal: a goal of 60 above the base still leaves it at
    // 40, or 20 in the taunt.
    const f32 ceiling = *v.baseHeight + (d->action == BOGY_TAUNT ? 20.0f : 40.0f);
    if (d->pos.y > ceiling) d->pos.y = ceiling;
}

void BogyGoalLower(Task* task, f32 step) {
    BogyMoveView v = BogyMove(Move(task));
    if (*v.goalHeight > *v.baseHeight) {
        *v.goalHeight -= step;
        if (*v.goalHeight < *v.baseHeight) *v.goalHeight = *v.baseHeight;
    }
}

// Advances the three phases at different rates so that they drift apart. The second gains a fixed
// 512, one full turn in 128 calls; the others get a random share.
void BogyWobble(Task* task) {
    s32* ph = BogyMove(Move(task)).phase;
    ph[0] += (s32)(256.0f + BogyRandom() * 256.0f);
    ph[1] += 512;
    ph[2] += (s32)(512.0f + BogyRandom() * 336.0f);
}

void BogyWobbleDecay(Task* task, s32 step) {
    s32* ph = BogyMove(Move(task)).phase;
    for (s32 i = 0; i < 3; i++) {
        // A phase within one step of zero is set to zero, so it cannot swing past it: 700 with a
        // step of 256 goes 444, 188, 0.
        if (ph[i] > step)
            ph[i] -= step;
        else if (ph[i] < -step)
            ph[i] += step;
        else
            ph[i] = 0;
    }
}

void BogyWobbleZero(Task* task) {
    s32* ph = BogyMove(Move(task)).phase;
    ph[0] = ph[1] = ph[2] = 0;
}

// In front means less than 200 away on the flat and under 90 degrees to either side. The distance
// is written even when there is no player.
s32 BogyPlayerInFront(Task* task, f32* distance) {
    const TaskData1* p = PlayerData1Tbl[0];
    const f32 flat = BogyPlayerFlat(task);
    if (distance) *distance = flat;
    if (!p) return 0;
    return flat < 200.0f && AngleDistance(task->data1->ang[1], BogyDir(task->data1->pos, p->pos)) < 0x4000;
}

// With a limit, the boss faces the player only as far as that angle from its heading: heading
// 0x4000, player at 0x7000 and limit 0x1000 give a target of 0x5000. A limit of 0 means
// unrestricted turning. Returns the angle still left, and 0 also when there is no player.
s32 BogyTurnToPlayer(Task* task, s32 step, s32 limit) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return 0;
    if (limit == 0) return MoveWorkTurnToPlayer(task, 0, step);
    const s32 h = *BogyMove(Move(task)).heading;
    s32 diff = AngleDiff(BogyDir(task->data1->pos, p->pos), h);
    if (diff > limit) diff = limit;
    if (diff < -limit) diff = -limit;
    const s32 target = h + diff;
    task->data1->ang[1] = AngleApproach(task->data1->ang[1], target, step);
    return AngleDistance(task->data1->ang[1], target);
}

s32 BogyTurnToHeading(Task* task, s32 step) {
    const s32 h = *BogyMove(Move(task)).heading;
    task->data1->ang[1] = AngleApproach(task->data1->ang[1], h, step);
    return AngleDistance(task->data1->ang[1], h);
}

namespace {
void SwayAbout(Task* task, s32 centre, s32 rollLimit, s32 swing, s32 rate) {
    TaskData1* d = task->data1;
    // The roll grows by 256 per call and may pass the limit by less than that: a limit of 1000
    // ends at 1024.
    if (d->ang[2] < rollLimit) d->ang[2] += 256;
    const s32 target = (d->status & BOGY_SWAY_DIR) ? centre + swing : centre - swing;
    d->ang[1] = AngleApproach(d->ang[1], target, rate);
    // The swing changes sides only when the yaw has reached its target exactly; the direction bit
    // carries over between calls.
    if (AngleDistance(d->ang[1], target) == 0) d->status ^= BOGY_SWAY_DIR;
}
} // namespace

void BogySway(Task* task, s32 rollLimit, s32 swing, s32 rate) {
    SwayAbout(task, *BogyMove(Move(task)).heading, rollLimit, swing, rate);
}

void BogySwayGoal(Task* task, s32 rollLimit, s32 swing, s32 rate) {
    SwayAbout(task, Move(task)->goalAngle, rollLimit, swing, rate);
}

// Flipping the bit is enough: the orbit heading and the arena bearings read it anew each time and
// turn by half a circle.
void BogyOrbitReverse(Task* task) {
    task->data1->status ^= BOGY_REVERSED;
}

// The groups are chosen in screen 0's group mask: the land draw makes its visibility mask from
// that mask every frame, so a choice written into the visibility mask itself would not last.
void BogyLandGroupSet(Task* task, s32 lit) {
    // Swaps one group bit for the other and keeps the rest of the mask: 0x3 becomes 0x5 when lit.
    if (lit) {
        LandAreaMask[0] = (LandAreaMask[0] | 0x4) & ~0x2;
    } else {
        LandAreaMask[0] = (LandAreaMask[0] | 0x2) & ~0x4;
    }
    if (BogyWork* w = BogyWorkOf(task)) w->landGroup = (u8)(lit ? 1 : 0);
}

void BogyMarkerRefresh(Task* task) {
    Marker(task, 40.0f);
}

f32 BogyScaleJitter(f32 value, f32* drift) {
    // Between 0.2 and 0.45 the old drift is kept, so the value wanders up and down between these
    // bounds. A draw of 0.5 gives steps of 0.01875. A drift of zero starts it upward.
    if (value > 0.45f)
        *drift = BogyRandom() * 0.0125f - 0.025f;
    else if (value < 0.2f || *drift == 0.0f)
        *drift = 0.025f - BogyRandom() * 0.0125f;
    return value + *drift;
}

// The direction from the centre out to the boss. A step of 0 returns it at once; otherwise current
// moves toward it by that step.
s32 BogyAngleFromCentre(Task* task, s32 current, s32 step) {
    const KZS_VECTOR c = {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z};
    const s32 yaw = (s32)(u16)(BogyDir(task->data1->pos, c) + 0x8000);
    return step ? (s32)AngleApproach(current, yaw, step) : yaw;
}

namespace {
s32 PullToward(Task* task, const KZS_VECTOR& target, f32 a) {
    MoveWork* mw = Move(task);
    TaskData1* d = task->data1;
    const s32 dir = BogyDir(d->pos, target);
    mw->push.x += a * kzSin(dir);
    mw->push.z += a * kzCos(dir);
    mw->velocity.x += mw->push.x;
    mw->velocity.z += mw->push.z;
    d->pos.x += mw->velocity.x;
    d->pos.z += mw->velocity.z;
    return dir;
}
} // namespace

s32 BogyPullToCentre(Task* task, f32 a) {
    return PullToward(task, {BOGY_CENTRE_X, 0.0f, BOGY_CENTRE_Z}, a);
}

// Pulls toward the ring at the radius the boss had at creation. The half turn makes the result
// point away from the pull, so a boss inside the ring gets the direction to the centre.
s32 BogyPullToRing(Task* task, f32 a) {
    const KZS_VECTOR p = ArenaProjectRadius(task->data1->pos, *BogyMove(Move(task)).ringRadius);
    return (s32)(u16)(PullToward(task, p, a) + 0x8000);
}
