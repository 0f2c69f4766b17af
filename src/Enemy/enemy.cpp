// Enemy base: the work record with its defaults, the per-kind counters and radar bookkeeping, the
// player queries, turning, leashes, the land-contact steps, the hit test, the defeat, the
// "dmyEnemy" countdown and the shared enemy destructor.
#include "src/Enemy/enemy.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/gamelog.h"
#include "src/land_bounce.h"
#include "src/memmgr.h"
#include "src/memmgr_tag.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/vendradrive/vendradrive.h"
#include "src/vibration.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/utility.h"

namespace {
const char kEnemyFile[] = "enemy";

// A GameRandom value of 16384 gives 0.5. The ranges drawn in DmyEnemyCreate and DmyEnemyExec rely
// on results below 1, so on values below 32768.
f32 RandomFraction() {
    return (f32)GameRandom() / 32768.0f;
}

// Angle units per radian with 65536 units to a full turn: pi / 2 comes out at about 16384, or
// 0x4000.
constexpr f32 kRadToAngle = 10430.3804f;

// NearFlat and EnemyFindPlayer ask this before looking at a player. EnemyPlayerDistSq does not, so
// distances stay available while detection is off.
bool DetectionOff() {
    return MiniEventActive == 1 || StageCleared == 1;
}

// Null stands for an index out of range or an absent player, and callers test for it. The pointer
// leads into the live player record, so it follows the player's movement.
const KZS_VECTOR* PlayerPos(s32 i) {
    if (i < 0 || i >= PLAYER_MAX || !PlayerData1Tbl[i]) return nullptr;
    return &PlayerData1Tbl[i]->pos;
}

// 1 player 0, 2 player 1 (player 1 wins), 0 none: inside rangeSq of (x, z) in the floor plane.
s32 NearFlat(const EnemyWork* work, f32 x, f32 z) {
    if (DetectionOff()) return 0;
    s32 found = 0;
    for (s32 i = 0; i < 2; i++) {
        const KZS_VECTOR* p = PlayerPos(i);
        if (!p) continue;
        const f32 dx = p->x - x, dz = p->z - z;
        // The loop runs on after a match, so with both players in range the result is 2.
        // EnemyFindPlayer returns at its first match and prefers player 0 instead.
        if (dx * dx + dz * dz < work->nearRangeSq) found = i + 1;
    }
    return found;
}

KZS_ANGLE HeadingTo(const TaskData1* data1, const KZS_VECTOR& p) {
    const f32 a = std::atan2(p.x - data1->pos.x, p.z - data1->pos.z);
    // atan2(x, z) is 0 along +z, and the quarter turn taken off makes heading 0 point along +x. A
    // point straight along +x gives 16384 - 16384 = 0, and one along +z gives -16384. Before
    // conversion to KZS_ANGLE the value can reach about -49152, so headings are compared through
    // the angle helpers and not by plain subtraction.
    return kzFloatToInt(a * kRadToAngle) - 0x4000;
}

// Shared by the three angle queries, which therefore overwrite each other's wantAngle.
// TurnToWanted uses whichever was stored last.
u16 StoreAngle(const TaskData1* data1, EnemyWork* work, const KZS_VECTOR& p) {
    work->wantAngle = HeadingTo(data1, p);
    return (u16)AngleDistance(data1->ang[1], work->wantAngle);
}

void TurnToWanted(TaskData1* data1, const EnemyWork* work) {
    const s32 diff = AngleDiff(work->wantAngle, data1->ang[1]);
    // A remainder within one step is closed by assignment, which stops the heading from swinging
    // around the wanted angle. With turnStep 256 and a difference of 1000, three calls leave 744,
    // 488 and 232, and the fourth lands exactly.
    if (diff > work->turnStep)
        data1->ang[1] += work->turnStep;
    else if (diff < -work->turnStep)
        data1->ang[1] -= work->turnStep;
    else
        data1->ang[1] = work->wantAngle;
}

// Consumes the fraction of scale.z, so it can run only once per parameter: a second call finds a
// whole number and sets a zero offset. A parameter of 2.25 leaves scale.z at 2 and gives a length
// of 250.
void ZoneOffset(TaskData1* data1, EnemyWork* work, bool back) {
    // Has to come first: an infinite parameter would make the subtraction below infinity minus
    // infinity, and the offset would be no number.
    EnemyReachParam(data1);
    const f32 whole = std::trunc(data1->scale.z);
    const f32 fraction = data1->scale.z - whole;
    data1->scale.z = whole;
    // Offset along local x, turned by the heading; the back form is half a turn about z first.
    const f32 len = std::fabs(fraction) * 1000.0f * (back ? -1.0f : 1.0f);
    const f32 a = (f32)(u16)data1->ang[1] / kRadToAngle;
    // Uses the same heading convention as HeadingTo: with length 250, heading 0 gives (250, 0, 0)
    // and heading 0x4000 gives (0, 0, -250).
    work->zoneOffset = {len * std::cos(a), 0.0f, -len * std::sin(a)};
}

// Without a collision shape, out still holds the object's position, which is why EnemyDefeat can
// ignore the return value.
bool ShapeCenter(const TaskData1* data1, KZS_VECTOR* out) {
    *out = data1->pos;
    if (!data1->colli || !data1->colli->shapes || data1->colli->shapeCount == 0) return false;
    ColliShapeWorldCenter(data1, &data1->colli->shapes[0], out);
    return true;
}
} // namespace

// Indexed by the byte radarKind, so no index can leave the array. EnemyInit counts kind 255 here
// too, although that kind has no hunt candidate.
u8 EnemyKindCount[256];
s32 (*EnemyHitHook)(const KZS_VECTOR* point) = nullptr;

void EnemyKindCountClear() {
    for (u8& count : EnemyKindCount)
        count = 0;
    ShoukoTriggers = 0;
}

// Counts a counted enemy out of its kind. The stage loop clears the counts at play start and at
// every restart, so an enemy counted before that is not taken below 0.
static void EnemyCountOut(EnemyWork* work) {
    if (EnemyKindCount[work->radarKind] > 0) EnemyKindCount[work->radarKind]--;
    // Clearing the flag makes the count-out happen once per enemy: after EnemyDefeat has done it,
    // EnemyTaskDestructor skips it.
    work->flags &= ~ENEMY_COUNTED;
}

EnemyWork* EnemyWorkOf(const Task* task) {
    if (!task) return nullptr;
    return SlotAs<EnemyWork*>(task->work64);
}

// On a failed allocation the task is already retired when null comes back, so the caller only has
// to stop its set-up.
EnemyWork* EnemyWorkNew(Task* task) {
    if (!task) return nullptr;
    // The block arrives zeroed, so fields not set below start at 0; lockOn, for one, starts as no
    // lock-on.
    EnemyWork* work = static_cast<EnemyWork*>(MemCallocG(1, sizeof(EnemyWork), kEnemyFile, 0));
    if (!work) {
        TaskRetire(task);
        return nullptr;
    }
    // Player 0 and kind 0 are real values, so the zeroed record cannot stand for none and 255 is
    // written instead.
    work->holder = 255;
    work->radarKind = 255;
    // Starting as falling keeps the cliff guard of EnemyFloorCheck quiet until the first landing
    // clears the flag.
    work->flags = ENEMY_FALLING;
    work->walkerDamage = 3.0f;
    if (task->data1) work->home = task->data1->pos;
    work->floorNormal = {0.0f, 1.0f, 0.0f};
    // For an unrotated enemy at height 0 the probe centre is at 5, the ceiling limit at 15 and the
    // feet at 4, since the floor offset of -1 is added to the centre.
    EnemyProbeSet(work, {0.0f, 5.0f, 0.0f}, 10.0f, 15.0f, -1.0f);
    work->cliffDepth = 50.0f;
    LandBounceSet(work, 0.7f, 0.9f, 0.8f);
    work->float228 = 0.1f;
    // In 65536ths of a turn, 1024 is about 5.6 degrees per wall contact, the turn step of 256
    // about 1.4 degrees, and the view half angle of 14563 about 80 degrees to each side.
    work->wallTurn = 1024;
    work->turnStep = 256;
    work->viewHalfAngle = 14563;
    EnemyRangeSet(work, 150.0f, 35.0f);
    // A 64-byte record made with the task is replaced (and freed) rather than leaked.
    if (task->work64) MemFreeG(task->work64, kEnemyFile, 0);
    SlotSet(task->work64, work);
    // EnemyWorkKnown tells this record from a plain one by the tag alone, so a record made without
    // it is not recognised there.
    MemBlockTagSet(work, ENEMY_WORK_TAG);
    return work;
}

EnemyWork* EnemyWorkKnown(const Task* task) {
    EnemyWork* work = EnemyWorkOf(task);
    return work && MemBlockTag(work) == ENEMY_WORK_TAG ? work : nullptr;
}

void EnemyProbeSet(EnemyWork* work, const KZS_VECTOR& offset, f32 ceiling, f32 wall, f32 floor) {
    work->probeOffset = offset;
    work->ceilingHeight = ceiling;
    work->wallRadius = wall;
    work->floorOffset = floor;
}

// Squaring lets the player tests compare squared distances without a root: 150 and 35 are kept as
// 22500 and 1225. The sign of a reach is lost.
void EnemyRangeSet(EnemyWork* work, f32 farReach, f32 nearReach) {
    work->farRangeSq = farReach * farReach;
    work->nearRangeSq = nearReach * nearReach;
}

s16 EnemyIntervalFit(s32 frames, s32 least) {
    // The lower bound comes first and the cap last, so the cap holds whatever least is. 10 frames
    // with a least of 30 give 30, and 40000 frames give 32766.
    if (frames < least) frames = least;
    return (s16)(frames > 0x7FFE ? 0x7FFE : frames);
}

EnemyWork* EnemyInit(Task* task) {
    EnemyWork* work = EnemyWorkNew(task);
    if (!work) return nullptr;
    TaskData1* d = task->data1;
    if (d) {
        // The angle word carries two values: 0x4012 gives kind 0x12 and heading 0x4000. The low
        // byte must be read before the next line clears it. Without data1 the kind stays 255.
        work->radarKind = (u8)(d->ang[1] & 0xff);
        d->ang[1] &= 0xff00;
    }
    HuntManagerWork* m = HuntManager;
    if (d && work->radarKind != 255 && m && m->state >= 1 && m->state <= 3) {
        // The enemy table's count is a signed byte: 127 entries at most.
        if (m->count[HUNT_TABLE_ENEMY] >= 127 || m->count[HUNT_TABLE_ENEMY] < 0)
            GameLogWarn("enemy: hunt candidate table is full; enemy %d not registered", (int)work->radarKind);
        else
            HuntCandidateAdd(HUNT_INENEMY, work->radarKind, &d->pos);
    }
    // Counting does not depend on the hunt registration above: an enemy is counted with no
    // manager, with a full table and with kind 255.
    EnemyKindCount[work->radarKind]++;
    work->flags |= ENEMY_COUNTED;
    // An enemy whose set-up retires it after this (no memory for its collision, say) gives its
    // count back when it goes, before its own destructor is installed.
    if (!task->dest) task->dest = EnemyTaskDestructor;
    return work;
}

u8 EnemyPositionSave(EnemyWork* work, const TaskData1* data1) {
    if (!work || !data1) return 255;
    // Stored before the kind test, so enemies of kind 255 get it too. EnemyFloorCheck puts an
    // enemy back here at a cliff, so this has to run before the frame's movement.
    work->lastPos = data1->pos;
    if (work->radarKind == 255) return 255;
    return (u8)HuntEmeraldSetPos(HUNT_INENEMY, work->radarKind, &data1->pos);
}

s32 EnemyFindPlayer(const EnemyWork* work, const TaskData1* data1) {
    if (!work || !data1 || DetectionOff()) return 0;
    for (s32 i = 0; i < 2; i++) {
        const KZS_VECTOR* p = PlayerPos(i);
        if (!p) continue;
        const f32 d2 = EnemyPlayerDistSq(i, data1);
        if (d2 < work->nearRangeSq) return i + 1;
        // The view cone counts only beyond the near sphere; inside it the facing does not matter.
        // With the default ranges, a player 100 units straight ahead is found (10000 < 22500,
        // angle 0), while one 100 units behind is not, as 32768 exceeds 14563.
        if (d2 < work->farRangeSq && AngleDistance(data1->ang[1], HeadingTo(data1, *p)) < work->viewHalfAngle)
            return i + 1;
    }
    return 0;
}

s32 EnemyPlayerNearFlat(const EnemyWork* work, const TaskData1* data1) {
    if (!work || !data1) return 0;
    return NearFlat(work, data1->pos.x, data1->pos.z);
}

s32 EnemyPlayerNearHome(const EnemyWork* work) {
    if (!work) return 0;
    return NearFlat(work, work->home.x, work->home.z);
}

s32 EnemyPlayerNearZone(const EnemyWork* work) {
    if (!work) return 0;
    return NearFlat(work, work->home.x + work->zoneOffset.x, work->home.z + work->zoneOffset.z);
}

KZS_VECTOR EnemyTurnX(const KZS_VECTOR& v, KZS_ANGLE a) {
    const f32 r = kzAngleToRadians(a), c = std::cos(r), s = std::sin(r);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
// Matches the heading convention used above: (1, 0, 0) turned by 0x4000 becomes (0, 0, -1).
KZS_VECTOR EnemyTurnY(const KZS_VECTOR& v, KZS_ANGLE a) {
    const f32 r = kzAngleToRadians(a), c = std::cos(r), s = std::sin(r);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
KZS_VECTOR EnemyTurnZ(const KZS_VECTOR& v, KZS_ANGLE a) {
    const f32 r = kzAngleToRadians(a), c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

f32 EnemyPlayerDistSq(s32 player, const TaskData1* data1) {
    const KZS_VECTOR* p = PlayerPos(player);
    // The value is far above the squared ranges in use, so an absent player fails a "closer than"
    // test without a check of its own.
    if (!p || !data1) return 1.0e30f;
    const f32 dx = p->x - data1->pos.x, dy = p->y - data1->pos.y, dz = p->z - data1->pos.z;
    return dx * dx + dy * dy + dz * dz;
}

s32 EnemyOnScreen(const KZS_VECTOR* point) {
    if (!point) return 0;
    f32 s[2];
    kzProjectPoint(s, point);
    return s[0] >= 0.0f && s[0] <= 640.0f && s[1] >= 0.0f && s[1] <= 400.0f;
}

EnemyWork* EnemyTargetNearPlayer(s32 player, EnemyWork* work, s32 n) {
    // Four places around the player, each about 44.7 units away (the root of 2000). They are
    // turned with the camera, so they keep their place relative to the view.
    static const KZS_VECTOR kOffsets[4] = {
        {40.0f, 0.0f, -20.0f}, {20.0f, 0.0f, -40.0f}, {-20.0f, 0.0f, -40.0f}, {-40.0f, 0.0f, -20.0f}};
    const KZS_VECTOR* p = PlayerPos(player);
    // With no such player the previous target stays as it was.
    if (!work || !p) return work;
    // The mask wraps n into the table: 5 picks entry 1.
    const KZS_VECTOR& o = kOffsets[n & 3];
    const f32 a = CameraData1 ? (f32)(u16)CameraData1->ang[1] / kRadToAngle : 0.0f;
    const f32 c = std::cos(a), sn = std::sin(a);
    // Turned about y: x' = x cos + z sin, z' = -x sin + z cos.
    work->target = {p->x + o.x * c + o.z * sn, p->y + o.y, p->z - o.x * sn + o.z * c};
    return work;
}

u16 EnemyAngleToTarget(const TaskData1* data1, EnemyWork* work) {
    return StoreAngle(data1, work, work->target);
}

u16 EnemyAngleToHome(const TaskData1* data1, EnemyWork* work) {
    return StoreAngle(data1, work, work->home);
}

u16 EnemyAngleToPlayer(const TaskData1* data1, s32 player, EnemyWork* work) {
    const KZS_VECTOR* p = PlayerPos(player);
    // For an absent player the point is the enemy's own position. Both differences are then 0, so
    // wantAngle becomes -0x4000 and not the current heading.
    return StoreAngle(data1, work, p ? *p : data1->pos);
}

u16 EnemyTurnToTarget(TaskData1* data1, EnemyWork* work) {
    // The returned difference is measured before the turn, so a caller that tests it sees how far
    // off the heading was when the call began.
    const u16 r = EnemyAngleToTarget(data1, work);
    TurnToWanted(data1, work);
    return r;
}

u16 EnemyTurnToHome(TaskData1* data1, EnemyWork* work) {
    const u16 r = EnemyAngleToHome(data1, work);
    TurnToWanted(data1, work);
    return r;
}

u16 EnemyTurnToPlayer(TaskData1* data1, s32 player, EnemyWork* work) {
    const u16 r = EnemyAngleToPlayer(data1, player, work);
    TurnToWanted(data1, work);
    return r;
}

// A leash is a distance from home, as the reaches are (kept squared): a negative radius, which a
// SET number below its kind's offset gives, is taken by its size. Taken as it stood it put the
// enemy at the mirror point through home on every frame, so it jumped from side to side.
f32 EnemyLeashRadius(f32 r) {
    // Written as a negated comparison so that a radius that is no number is handed back unchanged,
    // without a log line.
    if (!(r < 0.0f)) return r;
    // One flag serves all enemies, so the warning appears once per run and not once per enemy or
    // frame.
    static bool said = false;
    if (!said) GameLogWarn("enemy: leash radius %.1f below 0, taken by its size", r);
    said = true;
    return -r;
}

// The distance is measured in three dimensions but only x and z are pulled in; y is left alone.
// With r 50 and an offset of (60, 80, 0) the distance is 100, so x is scaled to 30 while the
// height stays at 80.
void EnemyLeashSphere(const EnemyWork* work, TaskData1* data1, f32 r) {
    r = EnemyLeashRadius(r);
    const f32 dx = data1->pos.x - work->home.x, dy = data1->pos.y - work->home.y,
              dz = data1->pos.z - work->home.z;
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The test for 0 matters when r is 0 and the enemy stands exactly at home: d < r is then false
    // and the division below would be by zero.
    if (d < r || d == 0.0f) return;
    data1->pos.x = work->home.x + r * dx / d;
    data1->pos.z = work->home.z + r * dz / d;
}

// Height plays no part here. With r 25 and an offset of 30 in x and 40 in z, the distance is 50
// and the enemy is set to 15 and 20 from home.
void EnemyLeashCircle(TaskData1* data1, const EnemyWork* work, f32 r) {
    r = EnemyLeashRadius(r);
    const f32 dx = data1->pos.x - work->home.x, dz = data1->pos.z - work->home.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    if (d < r || d == 0.0f) return;
    data1->pos.x = work->home.x + r * dx / d;
    data1->pos.z = work->home.z + r * dz / d;
}

f32 EnemyReachParam(TaskData1* data1) {
    // A damaged parameter (no number, infinite) is 0: the smallest reach and no offset.
    if (!std::isfinite(data1->scale.z)) {
        GameLogWarn("enemy: third parameter %f is no number; read as 0", (double)data1->scale.z);
        data1->scale.z = 0.0f;
    }
    return data1->scale.z;
}

void EnemyZoneOffset(TaskData1* data1, EnemyWork* work) {
    ZoneOffset(data1, work, false);
}

void EnemyZoneOffsetBack(TaskData1* data1, EnemyWork* work) {
    ZoneOffset(data1, work, true);
}

void PlayerReboundFromEnemy(s32 i) {
    if (i < 0 || i >= PLAYER_MAX) return;
    const TaskData1* d = PlayerData1Tbl[i];
    const PlayerWork* pw = PlayerWorkTbl[i];
    // Status bit 0x400 must be set and both low bits clear; otherwise the player keeps its
    // velocity.
    if (!d || !pw || !(d->status & 0x400) || (d->status & 0x3)) return;
    const bool hero = pw->baseChar == PLBASE_HERO || pw->baseChar == PLBASE_RIVAL;
    const bool hunter = (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE) &&
                        (d->action == 6 || d->action == 76);
    if (!hero && !hunter) return;
    // The velocity is replaced, not added to. With gravity pointing along (0, -1, 0) the player
    // leaves at (0, 2, 0).
    PlayerSetVelocity(i, -2.0f * GravityDir.x, -2.0f * GravityDir.y, -2.0f * GravityDir.z);
    VibStart(i, 15, 0, 6);
}

s32 EnemyCheckHit(TaskData1* data1, EnemyWork* work) {
    if (!data1 || !work) return 0;
    // Without status bit 0x4 the collision pass reported nothing, so only the blast hook can
    // answer. A hit by that way returns here and sets neither ENEMY_WAS_HIT nor the squash speed.
    if (!(data1->status & 0x4)) return EnemyHitHook && EnemyHitHook(&data1->pos) ? 1 : 0;
    ColliInfo* ci = data1->colli;
    if (ci && ci->owner) {
        ColliHitCursorReset();
        // A hit by a player's own body is looked for before one by an attack, so when both exist
        // the rebound goes to the player that touched the enemy.
        ColliHit* hit = ColliHitByPlayer(ci->owner);
        if (!hit) hit = ColliHitByAttack(ci->owner);
        if (hit && hit->other) {
            work->flags |= ENEMY_WAS_HIT;
            const s32 p = TaskPlayerNumber(hit->other);
            if (p != -1) PlayerReboundFromEnemy(p);
        }
    }
    // Starts the stretch that EnemySquashSpring then plays out over the following calls.
    work->squashVel = 0.35f;
    return 1;
}

Task* EnemyDefeatingAttack(const ColliInfo* ci) {
    if (!ci || !ci->owner) return nullptr;
    ColliHitCursorReset();
    ColliHit* hit = ColliHitByAttack(ci->owner);
    ColliHitCursorReset();
    return hit ? hit->other : nullptr;
}

void EnemyDefeat(TaskData1* data1, EnemyWork* work) {
    if (!data1 || !work) return;
    // Stays -1 when no player body was among the hits, for example when an attack object made the
    // kill.
    s32 defeater = -1;
    ColliInfo* ci = data1->colli;
    if (ci && ci->owner) {
        ColliHitCursorReset();
        ColliHit* hit = ColliHitByPlayer(ci->owner);
        if (hit) defeater = TaskPlayerNumber(hit->other);
        ColliHitCursorReset();
    }
    KZS_VECTOR centre;
    if (work->radarKind != 255) {
        ShapeCenter(data1, &centre);
        HuntEmeraldCollect(HUNT_INENEMY, work->radarKind, defeater, &centre);
    }
    // A homing laser keeps its target's link while it bursts into a blast, so a link that is
    // the very blast which made this defeat still earns the walker its kill.
    if (!work->lockOn || work->lockOn == EnemyDefeatingAttack(ci)) WalkerLaserKillCount(data1);
    // Done at the defeat, not left to the destructor, so whatever waits for this group's count to
    // reach 0 need not wait for the task to go.
    if (work->flags & ENEMY_COUNTED) EnemyCountOut(work);
    // Set before the early return below, so an enemy without any defeat effect is marked too.
    data1->status |= 0x100;
    if (!(work->flags & (ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_ANIMAL | ENEMY_DEFEAT_DRIVE))) return;
    ShapeCenter(data1, &centre);
    if (work->flags & ENEMY_DEFEAT_SPARK) {
        SparkSpawn(&centre, &work->vel, 16.0f);
        // The sound depends on the countdown task: if that cannot be made, the sparks still appear
        // but nothing is played.
        if (DmyEnemyCreate("dmyEnemy")) SeStartAt(0x8015, &centre, nullptr, 0, 127);
    }
    // With two players neither a drive nor an animal is released; the sparks and sound above are
    // common to both modes.
    if (TwoPlayerMode) return;
    if (work->flags & ENEMY_DEFEAT_DRIVE) VendraDriveCreate(&centre);
    if (work->flags & ENEMY_DEFEAT_ANIMAL) MinimalSpawnFlyingUncounted(&centre);
}

void EnemySquashSpring(EnemyWork* work, TaskData1* data1) {
    // A spring toward scale 1 with damping. From rest, the kick of 0.35 becomes 0.28 and y goes to
    // 1.28; the next call leaves a speed of about 0.134 and y near 1.414.
    work->squashVel -= (data1->scale.y - 1.0f) * 0.32f + work->squashVel * 0.2f;
    f32 y = data1->scale.y + work->squashVel;
    if (y < 0.3f) y = 0.3f;
    if (y > 1.7f) y = 1.7f;
    data1->scale.y = y;
    // x mirrors y around 1, so a taller enemy is thinner, and the limits on y keep x between 0.3
    // and 1.7 as well. scale.z is not touched, since it may hold the SET parameter.
    data1->scale.x = 2.0f - y;
}

// Fills the probe that the ceiling, floor and wall checks read, so it must run before them in each
// frame. Those checks move data1->pos but not the probe, so all three judge the same point.
void EnemyLandProbe(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    KZS_VECTOR offset = work->probeOffset;
    // The offset is kept in the enemy's own frame, so a tilted or turned enemy is probed at its
    // body and not straight above its position.
    VectorRotateByObject(&offset, data1);
    work->probe.pos = {data1->pos.x + offset.x, data1->pos.y + offset.y, data1->pos.z + offset.z};
    if (work->flags & ENEMY_PROBE_WATER) {
        if (LandGetNearestSides2(&work->probe))
            work->flags |= ENEMY_PROBE_WATER_HIT;
        else
            work->flags &= ~ENEMY_PROBE_WATER_HIT;
    } else {
        LandGetNearestSides(&work->probe);
    }
}

void EnemyCeilingCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    work->flags &= ~ENEMY_CEILING;
    const LandRayResult& ceiling = work->probe.yAbove;
    const f32 top = work->probe.pos.y + work->ceilingHeight;
    if (ceiling.hit && ceiling.height < top) {
        work->vel.y = 0.0f;
        // Only 0.3 of the overlap is taken back per call, which eases the enemy out. With the
        // limit at 30 and the ceiling at 25, it moves down 1.5.
        data1->pos.y -= 0.3f * (top - ceiling.height);
        work->flags |= ENEMY_CEILING;
    }
}

void EnemyFloorCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    const LandRayResult& floor = work->probe.yBelow;
    const f32 feet = work->probe.pos.y + work->floorOffset;
    // No floor at all counts as a cliff. With the feet at 4 and a cliff depth of 50, a floor below
    // -46 does so too.
    const bool cliff = !floor.hit || floor.height < feet - work->cliffDepth;
    if ((work->flags & ENEMY_CLIFF_GUARD) && !(work->flags & ENEMY_FALLING) && cliff) {
        // Puts the enemy back at the frame's start and a little further against its motion, so it
        // does not stop right on the edge.
        data1->pos = work->lastPos;
        data1->pos.x -= 0.4f * work->vel.x;
        data1->pos.z -= 0.4f * work->vel.z;
        work->vel = {0.0f, 0.0f, 0.0f};
        // ENEMY_FALLING switches the guard off until a landing clears it, so the step back is not
        // repeated every frame.
        work->flags |= ENEMY_FALLING | ENEMY_ON_FLOOR;
    } else {
        // Losing contact clears only ENEMY_ON_FLOOR. ENEMY_FALLING is not set on this path, so the
        // cliff guard remains armed.
        work->flags &= ~ENEMY_ON_FLOOR;
        if (floor.hit && feet < floor.height) {
            // The vertical speed is turned round and scaled: with a bounce of 0.5, a fall at -4
            // becomes a rise at 2.
            work->vel.y = -work->floorBounce * work->vel.y;
            work->vel.x *= work->floorFriction;
            work->vel.z *= work->floorFriction;
            // Feet 2 units under the floor are raised by 0.6 in this call, and later calls work
            // off the rest.
            data1->pos.y += 0.3f * (floor.height - feet);
            if (work->flags & ENEMY_FLOOR_TILT) {
                data1->ang[0] = AngleApproach(data1->ang[0], floor.angleX, 128);
                data1->ang[2] = AngleApproach(data1->ang[2], floor.angleZ, 128);
            }
            work->floorNormal = floor.normal;
            work->flags = (u16)((work->flags & ~ENEMY_FALLING) | ENEMY_ON_FLOOR);
            return;
        }
    }
    // Reached on each path without floor contact, the cliff branch included, so no old slope
    // normal is left behind.
    work->floorNormal = {0.0f, 1.0f, 0.0f};
}

void EnemyWallCheck(EnemyWork* work, TaskData1* data1) {
    if (!work || !data1) return;
    work->flags &= ~ENEMY_WALL;
    struct Side {
        const LandRayResult* slot;
        s32 axis; // 0 x, 2 z
        f32 sign; // direction of the side along the axis
    };
    const Side sides[4] = {{&work->probe.xBelow, 0, -1.0f},
                           {&work->probe.xAbove, 0, 1.0f},
                           {&work->probe.zBelow, 2, -1.0f},
                           {&work->probe.zAbove, 2, 1.0f}};
    for (const Side& side : sides) {
        const LandRayResult& s = *side.slot;
        const f32 along = side.axis == 0 ? s.normal.x : s.normal.z;
        // The surface must face back toward the probe. For the +x side a normal of (-1, 0, 0)
        // gives -1 and is taken, while one more than about 60 degrees off the axis is left out, as
        // floors and shallow slopes are.
        if (!s.hit || along * side.sign >= -0.5f) continue;
        KZS_PLANE plane;
        // Builds a point on the wall from the probe centre by replacing the coordinate along the
        // side's axis; for these sides s.height holds an x or z position, not a height.
        plane.point = work->probe.pos;
        if (side.axis == 0)
            plane.point.x = s.height;
        else
            plane.point.z = s.height;
        plane.normal = s.normal;
        KZS_VECTOR foot;
        // Measured at right angles to the surface, so a slanted wall is kept at the same
        // clearance. With radius 15 and a distance of 12 the depth is 3, and a wall facing along
        // the axis pushes by 1.05.
        const f32 depth = work->wallRadius - kzPlaneDistance(&plane, &foot, &work->probe.pos);
        if (depth <= 0.0f) continue;
        data1->pos.x += 0.35f * depth * s.normal.x;
        data1->pos.z += 0.35f * depth * s.normal.z;
        work->flags |= ENEMY_WALL;
        KZS_VECTOR& v = work->vel;
        // An enemy already moving along or away from the wall is still pushed out above, but
        // reflecting it would send it back in.
        if (v.x * s.normal.x + v.y * s.normal.y + v.z * s.normal.z >= 0.0f) continue;
        KZS_VECTOR n = s.normal;
        if (kzUnitVector(&n) == 0.0f) n = {1.0f, 0.0f, 0.0f};
        // A factor of 1 would mirror the velocity, and 0.5 would only cancel the part into the
        // wall. With v (4, 0, 0), n (-1, 0, 0) and 0.75, k is 6 and v.x ends at -2.
        const f32 k = -2.0f * work->wallBounce * (v.x * n.x + v.y * n.y + v.z * n.z);
        v.x += k * n.x;
        v.y += k * n.y;
        v.z += k * n.z;
        // The sign tells which way the enemy slides along the wall, and the heading turns to that
        // side. Facing a wall at +x while drifting toward +z gives a positive value, and a smaller
        // heading points more toward +z. Each reflecting side turns once, so a corner can turn it
        // twice.
        if (n.z * v.x - n.x * v.z > 0.0f)
            data1->ang[1] -= work->wallTurn;
        else
            data1->ang[1] += work->wallTurn;
    }
}

Task* DmyEnemyCreate(const char* name) {
    Task* dmy = TaskNewLinked(3, DmyEnemyExec, name);
    if (!dmy) return nullptr;
    dmy->data1 = TaskData1New();
    if (!dmy->data1) {
        // The task exists by now without a record, so it is released here and the caller gets null
        // with nothing to clean up.
        TaskRelease(dmy);
        return nullptr;
    }
    dmy->data1->timer = (s16)(RandomFraction() * 8.0f + 4.0f);
    dmy->data1->index = (u8)(RandomFraction() * 2.0f + 1.0f);
    return dmy;
}

void DmyEnemyExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->timer != 0) {
        d->timer--;
        return;
    }
    // Later waits are 6 to 13 frames, longer than the first one. The draw comes before the end
    // test, so the last pass also takes a random number.
    d->timer = (s16)(RandomFraction() * 8.0f + 6.0f);
    // The test comes before the decrement: an index of 1 gives the first wait and one more, then
    // the task retires. Read as signed, a byte of 0x80 or more also ends it.
    if ((s8)d->index <= 0) {
        TaskRetire(task);
        return;
    }
    d->index--;
}

// Runs at any stage of set-up, with no work record or no data1. The slot's contents are used
// without the tag test, so a task with this destructor must hold an EnemyWork there or nothing.
void EnemyTaskDestructor(Task* task) {
    EnemyWork* work = EnemyWorkOf(task);
    if (work) {
        if (work->lockOn) TargetMarkClear(work);
        if (work->flags & ENEMY_COUNTED) EnemyCountOut(work);
    }
    if (task && task->data1) SeStopOwner(task->data1);
}

void EnemyUncount(Task* task) {
    if (!task) return;
    EnemyTaskDestructor(task);
    task->work56 = nullptr;
}
