// Player queries and requests (see player_request.h).
#include "src/player_request.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_local.h"
#include "src/player_vec.h"
#include "src/stage_play.h"
#include "src/task.h"

namespace {

// Lowest forward speed with which PlayerPathStart puts a player on a path.
constexpr f32 MIN_RIDE_SPEED = 5.0f;
// Start value of the search in NearestPlayer; a player this far away or farther is not found.
constexpr f32 NEAREST_START = 10000000.0f;

// A stop request still waiting must not be replaced by a launch. Both tests are needed, because
// index keeps its last code and means something only while PLST_REQUEST is set.
bool LaunchRefused(const TaskData1* d) {
    return (d->status & PLST_REQUEST) && d->index == PLREQ_STOP;
}

// Posts the code; the argument only when given.
void Post(s32 i, u8 code) {
    // There is one slot per player, so a new request replaces one still waiting. The data record
    // is used unchecked: callers must have made sure that it exists.
    TaskData1* d = PlayerData1Tbl[i];
    d->status |= PLST_REQUEST;
    d->index = code;
}

// A player with all three records, as the setters need them.
bool Complete(s32 i) {
    return PlayerExists(i) && PlayerWorkTbl[i] && PlayerWork64Tbl[i];
}

f32 Clamp1(f32 v) {
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

// q / den, 0 for a zero (or non-finite) denominator.
f32 SafeRatio(f32 q, f32 den) {
    // A quotient that overflows also gives 0, so the angle formulas never receive an infinity from
    // here.
    if (den == 0.0f || !std::isfinite(den)) return 0.0f;
    const f32 r = q / den;
    return std::isfinite(r) ? r : 0.0f;
}

// The clamp matters because rounding can push a ratio just past 1, where asinf returns no number.
KZS_ANGLE AsinAngle(f32 v) {
    return kzAngleFromRadians(asinf(Clamp1(v)));
}

// A player with a TaskData1 and a PlayerWork.
bool HasWork(s32 i) {
    return PlayerExists(i) && PlayerWorkTbl[i];
}

void PathStartNearest(s32 i, PathData* path, u8 code, bool raise) {
    if (!HasWork(i)) return;
    Post(i, code);
    PlayerWork* w = PlayerWorkTbl[i];
    w->path = path;
    // Raises only: 2 becomes 5, 8 stays 8, and a backward speed also becomes 5.
    if (raise && w->spd.x < MIN_RIDE_SPEED) w->spd.x = MIN_RIDE_SPEED;
    f32 along = 0.0f;
    // Boards at the point of the path closest to the player; along starts at 0 and goes into
    // pathDist afterwards.
    PathNearest(path, &PlayerData1Tbl[i]->pos, nullptr, &along);
    w->pathDist = along;
}

// Boards at a distance the caller names. It is stored as given, without a check against the path's
// length, and the player's speed is left alone.
void PathStartAt(s32 i, PathData* path, f32 dist, u8 code) {
    if (!HasWork(i)) return;
    Post(i, code);
    PlayerWork* w = PlayerWorkTbl[i];
    w->path = path;
    w->pathDist = dist;
    s32 seg = 0;
    PathFindSegment(path, dist, &seg);
    w->pathSeg = (s16)seg;
}

// The angles of a launch: (a.x, 0x4000 - a.y, a.z), the target heading the same.
void LaunchAngles(s32 i, const KZS_ANGLE a[3]) {
    // The angles come in another heading convention, measured from a quarter turn: a.y 0x1000
    // becomes heading 0x3000. The target is set with it, so steering does not turn the player back
    // to an older heading.
    TaskData1* d = PlayerData1Tbl[i];
    d->ang[0] = a[0];
    d->ang[1] = 0x4000 - a[1];
    d->ang[2] = a[2];
    PlayerMove(PlayerWork64Tbl[i])->target[1] = 0x4000 - a[1];
}

// Turns spd by the angles the player has now, so new angles must be set before this call. The
// result replaces the old velocity and is not clamped.
void SpeedToWorld(s32 i) {
    KZS_VECTOR v = PlayerWorkTbl[i]->spd;
    VecLocalToWorld(&v, PlayerData1Tbl[i]);
    PlayerMove(PlayerWork64Tbl[i])->velocity = v;
}

void Launch(s32 i, u8 code, const KZS_VECTOR* localSpeed, const KZS_ANGLE angles[3], s32 frames) {
    Post(i, code);
    PlayerWork* w = PlayerWorkTbl[i];
    // The lock comes from the SET data of springs and panels: one longer than the s16 holds is
    // its longest, not a wrapped count that locks nothing.
    w->noCtrl = (s16)(frames > 0x7FFF ? 0x7FFF : frames < -0x8000 ? -0x8000 : frames);
    // No speed given means a standstill, not the speed the player had.
    w->spd = localSpeed ? *localSpeed : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // The angles go in before SpeedToWorld, which would otherwise turn the launch speed by the old
    // ones.
    if (angles) LaunchAngles(i, angles);
    SpeedToWorld(i);
}

const PlayerWork* WorkOfPlayerTask(const Task* t) {
    // Kinds 1 to 4 are accepted as players; for a task of another kind, or without data, the
    // result is null and the record is not looked up.
    if (!t || !t->data1 || t->data1->kind < 1 || t->data1->kind > 4) return nullptr;
    return PlayerWorkOfTask(t);
}

bool HeroFamilyAttack(s32 base, s32 action) {
    return (base == PLBASE_HERO || base == PLBASE_RIVAL) && action >= 61 && action <= 68;
}
bool Hunter(s32 base) {
    return base == PLBASE_HUNTER || base == PLBASE_HEROINE;
}

// Saved slots of player 0 while it is suspended, and the task they were taken from.
TaskRoutine SuspendedSlots[7];
// True between PlayerTaskSuspend and the resume or forget that ends it; SuspendedSlots means
// something only during that time.
bool Suspended = false;
// Only compared, never followed, so it may outlast the task.
const Task* SuspendedTask = nullptr;

} // namespace

bool PlayerExists(s32 player) {
    // This proves the data record alone. The two work records can still be null, which is why
    // HasWork and Complete test them separately.
    return player >= 0 && player < PLAYER_MAX && PlayerData1Tbl[player] != nullptr;
}

bool PlayerRiderLost(s32 player) {
    // A player without its records counts as lost too.
    if (!PlayerExists(player) || !PlayerWorkTbl[player]) return true;
    return (PlayerWorkTbl[player]->status & PLWS_MISSED) != 0;
}

// ---------------------------------------------------------------------------------------------
// Existence and identity

s32 TaskPlayerBaseChar(const Task* task) {
    if (!task) return -1;
    // A task with a parent is judged by that parent alone: if the parent is no player the result
    // is -1, without trying the rules below.
    if (task->parent) {
        for (s32 i = 0; i < PLAYER_MAX; i++)
            if (PlayerTaskTbl[i] == task->parent) return PlayerWorkTbl[i] ? PlayerWorkTbl[i]->baseChar : -1;
        return -1;
    }
    // A task of kind 5 carries the player number in index.
    if (task->data1 && task->data1->kind == 5) {
        const s32 p = task->data1->index;
        return p < PLAYER_MAX && PlayerWorkTbl[p] ? PlayerWorkTbl[p]->baseChar : -1;
    }
    for (s32 i = 0; i < PLAYER_MAX; i++)
        if (PlayerTaskTbl[i] == task) return PlayerWorkTbl[i] ? PlayerWorkTbl[i]->baseChar : -1;
    return -1;
}

s32 PlayerCharGet(s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return -1;
    return PlayerWorkTbl[player]->baseChar;
}

s32 PlayerCount() {
    s32 n = 0;
    // Counts the filled slots, which need not be the first ones: with players 0 and 2 the result
    // is 2, although slot 2 is in use.
    for (Task* t : PlayerTaskTbl)
        n += t != nullptr;
    return n;
}

s32 PlayerFindOther(s32 player) {
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        if (i == player || !PlayerData1Tbl[i]) continue;
        const u8 k = PlayerData1Tbl[i]->kind;
        // The lowest other slot whose player is of kind 1 or 3 is taken.
        if (k == 1 || k == 3) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Positions

bool PlayerNInSphere(s32 player, const KZS_VECTOR* point, f32 r) {
    // Only players 0 and 1 are tested, whatever PLAYER_MAX is.
    if (!point || player < 0 || player >= 2) return false;
    const TaskData1* d = PlayerData1Tbl[player];
    if (!d || !d->colli || !d->colli->shapes || d->colli->shapeCount == 0) return false;
    KZS_VECTOR c;
    // Measures from the centre of the first collision shape, not from pos. The shape's own size is
    // not added, and a centre exactly r away counts as outside.
    ColliShapeWorldCenter(d, &d->colli->shapes[0], &c);
    return plv::Len(plv::Sub(c, *point)) - r < 0.0f;
}

// The result is the player number plus 1, so 0 can mean nobody; with both inside, player 0 is
// reported as 1.
s32 PlayerInSphere(const KZS_VECTOR* point, f32 r) {
    for (s32 i = 0; i < 2; i++)
        if (PlayerNInSphere(i, point, r)) return i + 1;
    return 0;
}

s32 NearestPlayer(const KZS_VECTOR* point) {
    // Without a point, or with no player found, the result is 0, which callers cannot tell from
    // player 0. At equal distances the lower number is kept.
    if (!point) return 0;
    f32 best = NEAREST_START;
    s32 at = 0;
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        const f32 dist = plv::Len(plv::Sub(d->pos, *point));
        if (dist < best) {
            best = dist;
            at = i;
        }
    }
    return at;
}

void PlayerSetPosition(s32 player, f32 x, f32 y, f32 z) {
    if (!PlayerExists(player)) return;
    PlayerData1Tbl[player]->pos = {x, y, z};
    // The current history entry takes the new place as well, so the history agrees with the
    // position.
    PlayerHistoryPos[player][PlayerHistoryIndex[player]] = {x, y, z};
}

// ---------------------------------------------------------------------------------------------
// Speeds and angles

void PlayerSetVelocity(s32 player, f32 x, f32 y, f32 z) {
    if (!PlayerExists(player)) return;
    // The world velocity is set even if the player has no PlayerWork; only the local speed needs
    // that record.
    if (TaskWork64* m = PlayerWork64Tbl[player]) PlayerMove(m)->velocity = {x, y, z};
    if (!PlayerWorkTbl[player]) return;
    KZS_VECTOR v = {x, y, z};
    // The local speed depends on the player's present angles, so a caller that also turns the
    // player must do that first.
    VecWorldToLocal(&v, PlayerData1Tbl[player]);
    // Turning can leave tiny remains on an axis that should be still: 0.0005 becomes 0. The
    // vertical speed is not rounded this way.
    if (std::fabs(v.x) <= 0.001f) v.x = 0.0f;
    if (std::fabs(v.z) <= 0.001f) v.z = 0.0f;
    PlayerWorkTbl[player]->spd = v;
}

// The reverse of PlayerSetVelocity: the speed is given in the player's frame and the world
// velocity follows from it.
void PlayerSetSpeed(s32 player, f32 x, f32 y, f32 z) {
    if (!Complete(player)) return;
    PlayerWorkTbl[player]->spd = {x, y, z};
    SpeedToWorld(player);
}

// Uses the same angle convention as LaunchAngles. The speeds are not turned along, so spd and the
// world velocity agree again only once one of the speed setters has run.
void PlayerSetAngles(s32 player, KZS_ANGLE x, KZS_ANGLE y, KZS_ANGLE z) {
    if (!Complete(player)) return;
    TaskData1* d = PlayerData1Tbl[player];
    d->ang[0] = x;
    d->ang[1] = 0x4000 - y;
    d->ang[2] = z;
    PlayerMove(PlayerWork64Tbl[player])->target[1] = 0x4000 - y;
}

//! The angles follow the facing formula; its divisions by zero and asin arguments beyond 1
//! (a vector along y, or a flat one with dz 0) are made safe: a zero denominator gives 0 and the
//! asin arguments are clamped to [-1, 1].
void PlayerFaceVector(s32 player, f32 dx, f32 dy, f32 dz) {
    if (!Complete(player)) return;
    // The heading is used as computed, without the 0x4000 conversion of PlayerSetAngles. For (3,
    // 4, 0) it is 0, side is 0 and so is ax, and az is the arcsine of 4/5, about 53 degrees
    // upward.
    const KZS_ANGLE heading = kzAngleFromRadians(atan2f(dz, dx));
    const f32 len = sqrtf(dx * dx + dy * dy + dz * dz);
    const f32 lenXY = sqrtf(dx * dx + dy * dy);
    const f32 side = std::fabs(len * sinf(kzAngleToRadians(heading)));
    const KZS_ANGLE ax = AsinAngle(SafeRatio(-dz, side));
    const KZS_ANGLE az = AsinAngle(SafeRatio(dy, lenXY)) - AsinAngle(SafeRatio(side * kzSin(ax), lenXY));
    TaskData1* d = PlayerData1Tbl[player];
    d->ang[0] = ax;
    d->ang[1] = heading;
    d->ang[2] = az;
    PlayerMove(PlayerWork64Tbl[player])->target[1] = heading;
}

void PlayerSetPush(s32 player, f32 x, f32 y, f32 z) {
    if (!Complete(player)) return;
    PlayerMove(PlayerWork64Tbl[player])->push = {x, y, z};
}

void PlayerSetPushByGravity(s32 player, f32 x, f32 y, f32 z) {
    if (!Complete(player)) return;
    const f32 g = PlayerWorkTbl[player]->phys.gravity;
    // With zero gravity there is nothing to divide by, and the push stays as it was. Otherwise
    // gravity 0.08 turns 0.4 into a push of 5.
    if (g == 0.0f) return;
    PlayerMove(PlayerWork64Tbl[player])->push = {x / g, y / g, z / g};
}

// ---------------------------------------------------------------------------------------------
// Requests

void PlayerRequest(s32 player, s32 code, s32 arg) {
    if (!PlayerExists(player)) return;
    // The code is cut to 8 bits. No waiting request is respected here, not even PLREQ_STOP, and a
    // player without PlayerWork gets the request without its argument.
    Post(player, (u8)code);
    if (PlayerWorkTbl[player]) PlayerWorkTbl[player]->requestArg = arg;
}

void PlayerRequestWithVelocity(s32 player, f32 x, f32 y, f32 z) {
    // A stop that is still waiting wins: neither the request nor the velocity is set.
    if (!Complete(player) || LaunchRefused(PlayerData1Tbl[player])) return;
    Post(player, PLREQ_VELOCITY);
    PlayerSetVelocity(player, x, y, z);
}

void PlayerRequestWithPush(s32 player, f32 x, f32 y, f32 z) {
    // Besides a waiting stop, a cleared stage refuses the push.
    if (!Complete(player) || LaunchRefused(PlayerData1Tbl[player]) || StageCleared) return;
    Post(player, PLREQ_PUSH);
    PlayerMove(PlayerWork64Tbl[player])->push = {x, y, z};
}

void PlayerLaunchLocal(s32 player, const KZS_VECTOR* localSpeed, const KZS_ANGLE angles[3], s32 frames) {
    if (!Complete(player) || LaunchRefused(PlayerData1Tbl[player])) return;
    Launch(player, PLREQ_LAUNCH_LOCAL, localSpeed, angles, frames);
}

void PlayerLaunchLocal30(s32 player, const KZS_VECTOR* localSpeed, const KZS_ANGLE angles[3]) {
    // Unlike PlayerLaunchLocal, this launch replaces a waiting PLREQ_STOP; its control lock is
    // always 30 frames.
    if (!Complete(player)) return;
    Launch(player, PLREQ_LAUNCH_LOCAL30, localSpeed, angles, 30);
}

void PlayerSpringLaunch(s32 player, const KZS_ANGLE angles[3], f32 upSpeed, s32 frames) {
    if (!Complete(player) || LaunchRefused(PlayerData1Tbl[player])) return;
    // The speed points along the player's own up, so the angles given with it tilt the throw.
    const KZS_VECTOR up = {0.0f, upSpeed, 0.0f};
    Launch(player, PLREQ_SPRING, &up, angles, frames);
}

void PlayerLaunchToward(s32 player, const KZS_VECTOR* dir, f32 speed) {
    if (!Complete(player) || !dir || LaunchRefused(PlayerData1Tbl[player])) return;
    Post(player, PLREQ_LAUNCH_TOWARD);
    TaskData1* d = PlayerData1Tbl[player];
    // Swapping x and z and subtracting from a quarter turn gives headings with 0 along +x:
    // direction (1, 0, 0) yields 0 and (0, 0, 1) yields 0x4000.
    const KZS_ANGLE heading = 0x4000 - kzAngleFromRadians(atan2f(dir->x, dir->z));
    d->ang[0] = 0;
    d->ang[1] = heading;
    d->ang[2] = 0;
    PlayerMove(PlayerWork64Tbl[player])->target[1] = heading;
    // dir is not normalised, so its length scales the speed: (0, 0, 2) at speed 3 gives 6.
    const KZS_VECTOR v = plv::Mul(*dir, speed);
    PlayerMove(PlayerWork64Tbl[player])->velocity = v;
    KZS_VECTOR local = v;
    // The local speed is derived with the angles set above; before them it would describe the old
    // heading.
    VecWorldToLocal(&local, d);
    PlayerWorkTbl[player]->spd = local;
}

void PlayerKnockBack(s32 player, f32 x, f32 y, f32 z) {
    if (!Complete(player)) return;
    PlayerRequest(player, PLREQ_KNOCK_BACK, 0);
    // The player faces against the throw and so flies backward: for velocity (2, 1, 0) it looks
    // along -x and spd.x becomes about -2. PlayerSetVelocity has to come second, since it derives
    // spd from the new angles.
    PlayerFaceVector(player, -x, 0.0f, -z);
    PlayerSetVelocity(player, x, y, z);
}

void PlayerGrabbedBy(s32 player, Task* object) {
    // The first grabber keeps the player; another is ignored until the field is empty again.
    if (!Complete(player) || PlayerWorkTbl[player]->grabber) return;
    Post(player, PLREQ_GRABBED);
    PlayerWorkTbl[player]->grabber = object;
}

void PlayerPathStart(s32 player, PathData* path) {
    PathStartNearest(player, path, PLREQ_PATH, true);
}
void PlayerPathStartKeep(s32 player, PathData* path) {
    PathStartNearest(player, path, PLREQ_PATH_KEEP, false);
}
void PlayerPathStartAt(s32 player, PathData* path, f32 dist) {
    PathStartAt(player, path, dist, PLREQ_PATH_AT);
}
void PlayerPathStartAt2(s32 player, PathData* path, f32 dist) {
    PathStartAt(player, path, dist, PLREQ_PATH_AT2);
}

// ---------------------------------------------------------------------------------------------
// Standing and riding

s32 PlayerStandsOn(s32 player, const Task* task) {
    if (!Complete(player)) return 0;
    // With a null task this is true for a player on the ground that no object carries.
    return (PlayerData1Tbl[player]->status & PLST_GROUND) && PlayerWorkTbl[player]->carrier == task;
}

// Sets bit 0 for player 0 and bit 1 for player 1, so 3 means both are on the path.
s32 PlayersOnPath(const PathData* path) {
    s32 mask = 0;
    for (s32 i = 0; i < 2; i++)
        if (PlayerExists(i) && (PlayerData1Tbl[i]->status & PLST_PATH) && PlayerWorkTbl[i] &&
            PlayerWorkTbl[i]->path == path)
            mask |= 1 << i;
    return mask;
}

void PlayersLeavePath(const PathData* path) {
    if (!path) return;
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        PlayerWork* pw = PlayerWorkTbl[i];
        if (!pw || pw->path != path) continue;
        // The pointer is cleared even for a player without a data record, because PathRecordFree
        // frees the path right after this call.
        pw->path = nullptr;
        TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        // Off the path; the action's own rule then lets the player fall or run on.
        d->status &= (u16)~PLST_PATH;
        // A request to board the path that the player has not taken yet is dropped with it.
        const bool pathRequest = d->index == PLREQ_PATH || d->index == PLREQ_PATH_KEEP ||
                                 d->index == PLREQ_PATH_AT || d->index == PLREQ_PATH_AT2 ||
                                 d->index == PLREQ_PATH_RIDE;
        if ((d->status & PLST_REQUEST) && pathRequest) d->status &= (u16)~PLST_REQUEST;
    }
}

void PathRecordFree(PathData* path, const char* file, s32 pointsLine, s32 recordLine) {
    if (!path) return;
    // The players must let go first, or their path would point into freed memory. The points are
    // freed before the record, which holds the pointer to them.
    PlayersLeavePath(path);
    if (path->points) MemFreeG(path->points, file, pointsLine);
    MemFreeG(path, file, recordLine);
}

void PlayerDropHeld(s32 player, TaskData1* data1) {
    if (player < 0 || player >= PLAYER_MAX || !data1 || !PlayerWorkTbl[player]) return;
    PlayerWork* w = PlayerWorkTbl[player];
    // Both the status bit and the object pointer must be set. Afterwards both are cleared, and the
    // object's own bit 0x8000 with them.
    if (!(data1->status & PLST_HOLDING) || !w->held) return;
    data1->status &= (u16)~PLST_HOLDING;
    if (w->held->data1) w->held->data1->status &= (u16)~0x8000;
    w->held = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hit classification

s32 PlayerHitIsAttack(Task* obj, Task* hitter) {
    if (!obj || !hitter || !hitter->data1) return 0;
    // A hitter of kind 6 always counts as an attack, with no player behind it needed.
    if (hitter->data1->kind == 6) return 1;
    if (!hitter->data1->colli) return 0;
    const s32 p = TaskPlayerNumber(hitter);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const PlayerWork* w = PlayerWorkTbl[p];
    const s32 action = PlayerData1Tbl[p]->action;
    const ColliInfo* ci = obj->data1 ? obj->data1->colli : nullptr;
    bool byPlayer = false;
    // byPlayer becomes true when the object carries COLLI_UNDER and either is the hitObject of the
    // player's record or has a stood-on hit whose other side is this hitter.
    if (ci && (ci->flags & COLLI_UNDER)) {
        if (obj == w->hitObject) {
            byPlayer = true;
        } else {
            ColliHitCursorReset();
            const ColliHit* flagged = ColliHitStoodOn(obj);
            byPlayer = (flagged ? flagged->other : nullptr) == hitter;
        }
    }
    // The cursor is reset before each search, so this one does not depend on where the search
    // above stopped.
    ColliHitCursorReset();
    const Task* bodyHitter = ColliHitByPlayerTask(obj);
    const s32 base = w->baseChar;
    // The attack actions 61 to 68 count only when byPlayer is false, while action 69 of
    // PLBASE_HERO counts either way.
    if ((HeroFamilyAttack(base, action) && !byPlayer) || (base == PLBASE_HERO && action == 69)) return 1;
    if (Hunter(base)) {
        if ((byPlayer && hitter == bodyHitter) || obj == w->carrier) {
            const PlayerMotionCtrl& m = w->motion;
            if ((m.cur == 94 || m.cur == 99) && m.frame >= 3.0f) return 1;
            // All three entries are tested, so the hit counts from the moment entry 115 or 163 is
            // requested until the step after it was left.
            for (s16 e : {m.request, m.cur, m.prev})
                if (e == 115 || e == 163) return 1;
        }
        if (!byPlayer && hitter == bodyHitter && action >= 71 && action <= 76) return 1;
    }
    return 0;
}

s32 PlayerHitBySpin(Task* obj) {
    if (!obj) return 0;
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByPlayer(obj);
    if (!hit || !hit->other) return 0;
    // A hit by a part of the player, such as a child task, is credited to the parent task.
    const Task* t = hit->other->parent ? hit->other->parent : hit->other;
    const PlayerWork* w = WorkOfPlayerTask(t);
    if (!w) return 0;
    // WorkOfPlayerTask returns null for a task without data1, so data1 can be used here.
    return HeroFamilyAttack(w->baseChar, t->data1->action) ? 1 : 0;
}

s32 PlayerHitByAttackMove(Task* obj) {
    if (!obj || !obj->data1 || !obj->data1->colli) return 0;
    // Judges by the last object the collision recorded, not by a search through the hits as
    // PlayerHitBySpin does.
    const ColliInfo* last = obj->data1->colli->lastOther;
    if (!last) return 0;
    const s32 p = TaskPlayerNumber(last->owner);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const PlayerWork* w = PlayerWorkTbl[p];
    const s32 action = PlayerData1Tbl[p]->action;
    // The range starts at action 60 here, one earlier than in HeroFamilyAttack.
    if ((w->baseChar == PLBASE_HERO || w->baseChar == PLBASE_RIVAL) && action >= 60 && action <= 68) return 1;
    if (Hunter(w->baseChar) && action >= 71 && action <= 76) return 1;
    return (w->status & PLWS_INVINCIBLE) ? 1 : 0;
}

s32 PlayerHasPowerUpgrade(const Task* task) {
    const s32 p = TaskPlayerNumber(task);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p]) return 0;
    // One bit per base character, indexed by baseChar; a character whose entry is 0 always gets 0.
    // The size must follow PLBASE_COUNT, which the range check below relies on.
    static const u32 kBits[PLBASE_COUNT] = {0x8, 0x40000, 0, 0, 0x1000, 0x8000000, 0x80, 0x200000};
    const s32 base = PlayerWorkTbl[p]->baseChar;
    if (base < 0 || base >= PLBASE_COUNT) return 0;
    return (PlayerWorkTbl[p]->upgrades & kBits[base]) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Look-at

void PlayerLookAt(PlayerWork* pw, Task* task, const KZS_VECTOR* offset, s32 frames) {
    if (!pw || !task) return;
    pw->lookMode = 1;
    pw->lookTask = task;
    // The offset is copied, so the caller's vector may go away; the task is kept as a pointer.
    pw->lookOfs = offset ? *offset : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    pw->lookTime = frames;
}

// ---------------------------------------------------------------------------------------------
// Suspension and take-over

void PlayerTaskSuspend() {
    Task* t = PlayerTaskTbl[0];
    // A second suspend is refused: it would save the emptied slots over the real routines and lose
    // them.
    if (!t || Suspended) return;
    TaskRoutine* slots[7] = {&t->exec, &t->disp, &t->disp2, &t->disp3, &t->disp4, &t->disp5, &t->dispExtra};
    for (s32 k = 0; k < 7; k++) {
        SuspendedSlots[k] = *slots[k];
        *slots[k] = nullptr;
    }
    Suspended = true;
    SuspendedTask = t;
}

void PlayerTaskResume() {
    Task* t = PlayerTaskTbl[0];
    if (!t || !Suspended) return;
    // The list must have the same order as in PlayerTaskSuspend, because only the index ties a
    // saved routine to its slot.
    TaskRoutine* slots[7] = {&t->exec, &t->disp, &t->disp2, &t->disp3, &t->disp4, &t->disp5, &t->dispExtra};
    for (s32 k = 0; k < 7; k++)
        *slots[k] = SuspendedSlots[k];
    Suspended = false;
    SuspendedTask = nullptr;
}

void PlayerTaskSuspendForget(const Task* task) {
    // Called with the suspended task, this drops the saved routines, so that a later resume cannot
    // put them into a different task. Other tasks change nothing.
    if (!Suspended || task != SuspendedTask) return;
    Suspended = false;
    SuspendedTask = nullptr;
}

namespace {
s32 FirstOfBase(s32 base) {
    for (s32 i = 0; i < PLAYER_MAX; i++)
        if (PlayerWorkTbl[i] && PlayerWorkTbl[i]->baseChar == base) return i;
    return -1;
}
} // namespace

//! Making the new player in slot PlayerCount() would overwrite a live player when an earlier
//! slot is empty; the first empty slot is taken instead. Without one, or for a base
//! character above 7, nothing is done and null is returned.
PlayerWork* PlayerEventTakeOver(s32 base, PlayerEventParts* record) {
    // A player who already has this base character is taken over; a new one is created only when
    // none is found.
    s32 p = FirstOfBase(base);
    if (p < 0) {
        if (base < 0 || base >= PLBASE_COUNT) return nullptr;
        for (s32 i = 0; i < PLAYER_MAX && p < 0; i++)
            if (!PlayerTaskTbl[i]) p = i;
        if (p < 0) return nullptr;
        CharacterCreate(p, base);
        if (!Complete(p)) return nullptr;
        // The mark is set only on a player created here and tells PlayerEventRelease to remove it
        // instead of handing it back.
        PlayerWorkTbl[p]->status |= PLWS_EVENT;
    }
    if (!Complete(p)) return nullptr;
    PlayerWork* w = PlayerWorkTbl[p];
    TaskData1* d = PlayerData1Tbl[p];
    // Only the pointer is stored, so the caller's record must stay alive until PlayerEventRelease
    // clears it.
    w->parts = record;
    d->action = 54;
    // Local and world speed are cleared together, so no movement from before the take-over remains
    // in either.
    w->spd = {0.0f, 0.0f, 0.0f};
    PlayerMove(PlayerWork64Tbl[p])->velocity = {0.0f, 0.0f, 0.0f};
    d->status &= (u16) ~(PLST_FREE | 0x400 | PLST_PATH);
    return w;
}

void PlayerEventRelease(s32 base) {
    const s32 p = FirstOfBase(base);
    if (p < 0) return;
    PlayerWork* w = PlayerWorkTbl[p];
    // A player made for the event is retired; one that existed before gets a release request and
    // plays on.
    if ((w->status & PLWS_EVENT) && PlayerTaskTbl[p])
        TaskRetire(PlayerTaskTbl[p]);
    else
        PlayerRequest(p, PLREQ_RELEASE, 0);
    w->parts = nullptr;
}

// ---- Player 2's appearance: a flash that flickers for 60 frames --------------------------------

namespace {
constexpr s16 kAppearFrames = 60;
void Player2AppearExec(Task* task) {
    TaskData1* d = task->data1;
    // The timer is raised before the test, so the 60th run ends the effect. It only swaps the
    // routine: TaskRelease runs at the task's next turn.
    if (!d || ++d->timer >= kAppearFrames) task->exec = TaskRelease;
}
} // namespace

void Player2AppearDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || (d->timer & 1)) return; // shown on every other frame
    // Static, so the object found by the first lookup serves later frames as well.
    static DataExportCache cache;
    auto* flash = static_cast<KZS_OBJECT*>(DataExportOnce(&cache, "object_player2_appear_flash", "player 2 appearance"));
    // Nothing may be drawn after a failed push, because the pop below would then remove a matrix
    // that belongs to someone else.
    if (!flash || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzDrawObject(flash);
    kzPopMatrix();
}

Task* Player2AppearEffect(const KZS_VECTOR* point) {
    // Without a point the place comes from player 1, who must then have a work record; with a
    // point no player is needed.
    if (!point && !PlayerWorkTbl[1]) return nullptr;
    Task* t = TaskNewLinked(2, Player2AppearExec, "Player2Appear");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    // The display routine is attached only once data1 exists, as the position is kept there.
    t->disp = Player2AppearDisplay;
    if (point)
        t->data1->pos = *point;
    else
        PlayerEffectPoint(1, &t->data1->pos);
    return t;
}
