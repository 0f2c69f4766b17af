// Enemy base: the enemy work record kept in an enemy's 64-byte record slot, its creation with the
// common defaults, the per-kind enemy counters, the hit hook of blasts, the land-contact steps,
// the "dmyEnemy" countdown task and the destructor shared by enemies and their projectiles.
// Also the shared player queries, turning, leashes, hit test and defeat of every enemy.
#pragma once
#include <cstddef>

#include "src/land.h"
#include "src/task.h"

struct KZS_OBJECT;
struct KZS_MOTION;
struct EnemyMotionEntry;

// Motion player state at the end of every EnemyWork.
struct EnemyMotion {
    f32 frame; // the blend factor 0..1 while blending
    u32 pad04;
    f32 resumeFrame; // frame at which a looping entry starts after a switch
    f32 speedScale;  // factor of the scaled play modes
    u8 mode;         // play mode of the running entry; 0 before the first step, 1 switch pending, 2 blending
    u8 events;       // bit 0 the entry ended or chained this frame, bit 1 the next frame reaches the end
    s8 cur;          // running entry
    s8 req;          // entry wanted by the owner
    s8 prev;         // cur at the start of the last step
    s8 following;    // entry that follows the running one
    s16 count;       // frames since the entry started
    const EnemyMotionEntry* table;
    KZS_OBJECT* object;
    KZS_MOTION* blendFrom;
    KZS_MOTION* blendTo;
    f32 blendFromFrame, blendToFrame;
};
static_assert(sizeof(EnemyMotion) == 48);
static_assert(offsetof(EnemyMotion, mode) == 16 && offsetof(EnemyMotion, table) == 24);

// Bits of EnemyWork::flags.
enum EnemyFlags : u16 {
    ENEMY_CLIFF_GUARD = 0x0001,
    ENEMY_FLOOR_TILT = 0x0002,
    ENEMY_DEFEAT_SPARK = 0x0004,
    ENEMY_DEFEAT_ANIMAL = 0x0008,
    ENEMY_DEFEAT_DRIVE = 0x0010,
    ENEMY_COUNTED = 0x0020,
    ENEMY_CEILING = 0x0040,
    ENEMY_ON_FLOOR = 0x0080,
    ENEMY_WALL = 0x0100,
    ENEMY_FALLING = 0x0200,
    ENEMY_BALL = 0x0400,
    ENEMY_OWNER_0800 = 0x0800,
    ENEMY_WAS_HIT = 0x1000,
    ENEMY_PROBE_WATER = 0x2000,
    ENEMY_PROBE_WATER_HIT = 0x4000,
};

// The enemy work record (528 bytes, zeroed, owned by the task).
struct EnemyWork {
    KZS_VECTOR vel;   // world units per frame
    KZS_VECTOR accel; // acceleration or speed parameters; layout by owner
    s32 word0, word1;
    u32 word2;
    s32 word3, word4;
    u8 ownerBytes[20];
    void* lockOn; // marker record of a lock-on on this enemy; null when none
    u8 holder;    // player who grabbed the enemy; 255 none
    u8 radarKind; // hunt-candidate identifier; 255 none
    u8 byte70, byte71;
    s16 short72;
    u8 byte74, byte75;
    u16 flags; // EnemyFlags
    s16 timer; // frames left in the return-home state of the robot family
    s16 short80;
    u8 byte82, byte83;
    f32 walkerDamage;      // owner-specific; 3.0: what a walker loses when this enemy hits it
    KZS_VECTOR home;       // spawn position
    KZS_VECTOR target;     // point the target turning aims at
    KZS_VECTOR zoneOffset; // detection zone centre from home
    KZS_VECTOR lastPos;    // position at the start of the frame
    KZS_VECTOR vec136;
    f32 float148;
    f32 leash; // leash radius or patrol half-width
    f32 float156;
    KZS_VECTOR floorNormal; // normal of the floor last stood on; (0, 1, 0) off floors
    f32 float172[4];
    KZS_VECTOR probeOffset; // land-probe centre from the position, in the enemy's frame
    f32 ceilingHeight;      // height above the probe centre that must stay below the ceiling
    f32 wallRadius;         // radius kept clear of walls
    f32 floorOffset;        // feet below the probe centre
    f32 cliffDepth;         // a drop deeper than this counts as a cliff
    f32 wallBounce;         // restitution of the wall reflection
    f32 floorBounce;        // restitution of a landing
    f32 floorFriction;      // horizontal speed factor on landing
    f32 float228;           // owner's; 0.1
    s32 wallTurn;           // heading change per frame of wall contact
    f32 spotSize, spotStretch;
    LandAxesQuery probe; // probe centre and the six nearest sides (-x, +x, floor, ceiling, -z, +z)
    f32 squashVel;       // speed of the squash spring
    s32 word452;
    s32 turnStep; // largest turn per call of the turn routines
    s32 word460;
    s32 wantAngle;     // heading last computed by an angle routine
    s32 viewHalfAngle; // half-width of the view cone
    f32 farRangeSq, nearRangeSq;
    EnemyMotion motion;
};
static_assert(sizeof(EnemyWork) == 528);
static_assert(offsetof(EnemyWork, lockOn) == 64 && offsetof(EnemyWork, holder) == 68);
static_assert(offsetof(EnemyWork, flags) == 76 && offsetof(EnemyWork, home) == 88);
static_assert(offsetof(EnemyWork, floorNormal) == 160 && offsetof(EnemyWork, probeOffset) == 188);
static_assert(offsetof(EnemyWork, wallTurn) == 232 && offsetof(EnemyWork, probe) == 244);
static_assert(offsetof(EnemyWork, squashVel) == 448 && offsetof(EnemyWork, motion) == 480);

// A kind's own name for one of EnemyWork's owner fields (or one element of an owner array):
// `constexpr EnemyOwnerField<&EnemyWork::short72> Interval{};` reads and writes as Interval(w).
template <auto Field, s32 Element = -1> struct EnemyOwnerField {
    decltype(auto) operator()(EnemyWork* w) const {
        if constexpr (Element < 0)
            return (w->*Field);
        else
            return ((w->*Field)[Element]);
    }
};

// Live counted enemies of each radar kind; cleared at stage start (with the gunships' triggers).
extern u8 EnemyKindCount[256];
void EnemyKindCountClear();
// The same counts read as guard groups: an enemy counts in the group of the low byte of its SET
// rotation y (255: none); the cage gates open when their group's count is 0.
inline u8 (&EnemyGroupCount)[256] = EnemyKindCount;

// When set, an enemy not reported hit by the collision pass asks whether its position lies
// inside a blast (non-zero: hit).
extern s32 (*EnemyHitHook)(const KZS_VECTOR* point);

// The task's EnemyWork (kept in its 64-byte record slot), or null.
EnemyWork* EnemyWorkOf(const Task* task);
// The same only when the slot holds a record that EnemyWorkNew made (its block carries this
// tag): for code that may be handed any task, such as a boss whose slot holds a plain 64-byte
// record.
enum : u32 { ENEMY_WORK_TAG = 0x454E4D59u };
EnemyWork* EnemyWorkKnown(const Task* task);
// Allocates the record with its defaults and home = the task's position into the task's
// 64-byte record slot; on failure the task retires and null is returned.
EnemyWork* EnemyWorkNew(Task* task);

// EnemyWorkNew, then the radar bookkeeping: the low byte of the y angle becomes radarKind (the
// heading keeps its high byte), a hunt candidate is registered for a kind other than 255 and the
// kind is counted (flag ENEMY_COUNTED).
EnemyWork* EnemyInit(Task* task);
// The land probe of a kind: its centre from the position (in the enemy's frame) and its reach
// above it to the ceiling, out to the walls and below it to the feet.
void EnemyProbeSet(EnemyWork* work, const KZS_VECTOR& offset, f32 ceiling, f32 wall, f32 floor);
// The reach of the far and of the near player test (kept squared).
void EnemyRangeSet(EnemyWork* work, f32 farReach, f32 nearReach);
// The third SET parameter (a reach, with a zone offset in its fraction) as a number: one that is
// no number or infinite is set to 0 (one log line) and read so.
f32 EnemyReachParam(TaskData1* data1);
// A fire interval or attack period read from the SET data (a 16-bit rotation word, 0-65535
// frames, or a truncated parameter) as the owner s16 the state timer is measured against: at
// least `least` (-0x8000 keeps a parameter's negative period), and at most 32766, the longest
// the s16 timer can pass (a first attack that follows at once still does). Kept as it stood, a
// word of 0x8000 or more turned negative and the enemy fired at every chance.
//! A longer interval (over nine minutes) is shortened to that.
s16 EnemyIntervalFit(s32 frames, s32 least = 0);
// lastPos = the position; keeps a hunt piece hidden in the enemy with it. Returns the hunt slot
// (1-3, 0 none, 4 no manager) or 255 for radar kind 255.
u8 EnemyPositionSave(EnemyWork* work, const TaskData1* data1);

// Player queries. The first four answer 0 during a mini event or after the stage is cleared.
// 1 + the first of players 0 and 1 inside the near sphere, or inside the far sphere and the view
// cone; else 0.
s32 EnemyFindPlayer(const EnemyWork* work, const TaskData1* data1);
// 1 player 0, 2 player 1 (player 1 wins), inside nearRangeSq in x and z from the position / home /
// home + zoneOffset.
s32 EnemyPlayerNearFlat(const EnemyWork* work, const TaskData1* data1);
s32 EnemyPlayerNearHome(const EnemyWork* work);
s32 EnemyPlayerNearZone(const EnemyWork* work);
// Squared 3D distance from player i to the object (a large value when the player is absent).
f32 EnemyPlayerDistSq(s32 player, const TaskData1* data1);
// v turned about the x, y or z axis by an angle: about x y' = y cos - z sin, z' = y sin + z cos;
// about y x' = x cos + z sin, z' = -x sin + z cos; about z x' = x cos - y sin, y' = x sin + y cos.
KZS_VECTOR EnemyTurnX(const KZS_VECTOR& v, KZS_ANGLE a);
KZS_VECTOR EnemyTurnY(const KZS_VECTOR& v, KZS_ANGLE a);
KZS_VECTOR EnemyTurnZ(const KZS_VECTOR& v, KZS_ANGLE a);
// 1 when the point projects inside 640 x 400 of the virtual screen.
s32 EnemyOnScreen(const KZS_VECTOR* point);
// target = player i's position plus offset n (0-3) turned by the camera's heading.
EnemyWork* EnemyTargetNearPlayer(s32 player, EnemyWork* work, s32 n);

// Turning: store the heading toward the point in wantAngle and return the absolute 16-bit
// difference from the y angle; the Turn forms then turn by at most turnStep.
u16 EnemyAngleToTarget(const TaskData1* data1, EnemyWork* work);
u16 EnemyAngleToHome(const TaskData1* data1, EnemyWork* work);
u16 EnemyAngleToPlayer(const TaskData1* data1, s32 player, EnemyWork* work);
u16 EnemyTurnToTarget(TaskData1* data1, EnemyWork* work);
u16 EnemyTurnToHome(TaskData1* data1, EnemyWork* work);
u16 EnemyTurnToPlayer(TaskData1* data1, s32 player, EnemyWork* work);

// Keeping near home: a sphere or an upright cylinder of radius r around home (a negative r is
// taken by its size, one log line).
f32 EnemyLeashRadius(f32 r);
void EnemyLeashSphere(const EnemyWork* work, TaskData1* data1, f32 r);
void EnemyLeashCircle(TaskData1* data1, const EnemyWork* work, f32 r);
// The fraction of scale z (x 1000) becomes zoneOffset along the heading (Back: the other way);
// scale z keeps its integer part.
void EnemyZoneOffset(TaskData1* data1, EnemyWork* work);
void EnemyZoneOffsetBack(TaskData1* data1, EnemyWork* work);

// 1 when the enemy was hit this frame (by the collision pass or a blast); a player that hit it
// rebounds.
s32 EnemyCheckHit(TaskData1* data1, EnemyWork* work);
// The common part of an enemy's death (hunt piece, uncount, status 0x100, sparks, "dmyEnemy",
// drive or animal). The caller adds the points.
void EnemyDefeat(TaskData1* data1, EnemyWork* work);
// The task whose attack hit the collision record's owner first this frame, null when none; the
// hit cursor is reset before and after. The defeat and the walker's laser-kill credit both ask it.
Task* EnemyDefeatingAttack(const ColliInfo* ci);
// Bounces a hero-type player (and a treasure hunter in actions 6 or 76) off what it just hit
// with an attack: world velocity 2 against gravity and a short vibration.
void PlayerReboundFromEnemy(s32 player);
// One step of the squash spring on the scale.
void EnemySquashSpring(EnemyWork* work, TaskData1* data1);

// Land-contact steps, called in this order each frame.
void EnemyLandProbe(EnemyWork* work, TaskData1* data1);
void EnemyCeilingCheck(EnemyWork* work, TaskData1* data1);
void EnemyFloorCheck(EnemyWork* work, TaskData1* data1);
void EnemyWallCheck(EnemyWork* work, TaskData1* data1);

// Exec of the "dmyEnemy" countdown task (timer in data1->timer, cycles in data1->index).
void DmyEnemyExec(Task* task);
// A countdown task of that exec under the name (level 3, with a common record): 4 to 11 frames,
// then one or two cycles; null (nothing left behind) when the task or its record cannot be had.
Task* DmyEnemyCreate(const char* name);
// Destructor of enemies and their projectiles: drops the lock-on link, uncounts the radar kind
// and stops the task's sounds.
void EnemyTaskDestructor(Task* task);
// The destructor of lock-on targets that carry an enemy work record (shutter targets, item
// boxes): EnemyTaskDestructor, then the 56-byte record slot emptied (it holds a value, not a
// record of its own).
void EnemyUncount(Task* task);
