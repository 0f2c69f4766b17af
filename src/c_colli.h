// Collision: a task's ColliInfo with its shapes and the hits of the current step, the ten frame
// lists that objects enlist into during their exec, the shape tests that fill hits, push
// objects apart and mark damage, the pass that runs after all task levels, and the queries
// through which objects read their hits in the next step.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct TaskData1;

// One collision shape (48 bytes).
struct ColliShape {
    u8 tag;            // free identifier matched by the tag queries
    u8 form;           // COLLI_FORM_*; other values take part in no test
    u8 pushMask;       // low nibble: kinds it pushes; high nibble: kinds it refuses
    u8 state;          // bits 0-1 attack, 2-3 guard, 4 beaten this step, 5-7 kinds it can damage
    u32 attr;          // COLLI_ATTR_* bits; the others belong to the owner
    KZS_VECTOR centre; // object space, or world space with COLLI_ATTR_WORLD; a swept segment's start
    f32 a, b, c;       // extents, by form
    u32 reserved;
    KZS_ANGLE angle[3]; // rotation about x, y, z
};
static_assert(sizeof(ColliShape) == 48);
static_assert(offsetof(ColliShape, attr) == 4);
static_assert(offsetof(ColliShape, centre) == 8);
static_assert(offsetof(ColliShape, a) == 20);
static_assert(offsetof(ColliShape, angle) == 36);

// One hit entry (8 bytes).
struct ColliHit {
    u8 ownShape;   // index of the own shape that was hit (read as a signed byte)
    u8 otherShape; // index of the other object's shape; 255 marks an empty entry
    u16 flags;     // bit 0 this object rests on the other, bit 1 the other rests on this
    Task* other;
};
static_assert(sizeof(ColliHit) == 8);
static_assert(offsetof(ColliHit, other) == 4);

enum : s32 {
    COLLI_KIND_COUNT = 10,
    COLLI_HIT_MAX = 16,
    COLLI_SHAPE_MAX = 255, // shape indices are bytes and 255 marks an empty hit entry
};

// Shape forms.
enum : u8 {
    COLLI_FORM_SPHERE = 0,
    COLLI_FORM_CYLINDER = 1,
    COLLI_FORM_SEGMENT = 2, // flat-ended
    COLLI_FORM_BOX = 3,     // turned about the up axis
    COLLI_FORM_SLOPE = 4,
    COLLI_FORM_GRAVITY_BOX = 5,
    COLLI_FORM_CAPSULE = 6,
    COLLI_FORM_BODY = 7, // character body
    COLLI_FORM_SWEPT = 8,
    COLLI_FORM_WALL = 9,
};

// Shape attribute bits read by the collision system.
enum : u32 {
    COLLI_ATTR_NO_GIVE = 0x4,            // leaves no hit entry on the other object
    COLLI_ATTR_NO_TAKE = 0x8,            // receives no hit entry
    COLLI_ATTR_DISABLED = 0x10,          // skipped by the pass
    COLLI_ATTR_WORLD = 0x20,             // centre is in world space
    COLLI_ATTR_ORDER_YZX = 0x200,        // rotations Y, Z, X instead of Z, X, Y
    COLLI_ATTR_VULNERABLE = 0x400,       // can be beaten by an attacking shape
    COLLI_ATTR_BEATEN_NO_PUSH = 0x4000,  // both shapes: a beaten pusher does not push
    COLLI_ATTR_UNROTATED = 0x8000,       // centre is object position plus centre
    COLLI_ATTR_KEEP_PATH = 0x10000,      // body against boxes: keep the previous/crossing coordinates
    COLLI_ATTR_SWEPT_START = 0x40000000, // swept segment: the start point in centre is valid
};

// ColliInfo flag bits.
enum : u16 {
    COLLI_HIT = 0x0001,         // touched something this step
    COLLI_UNDER = 0x0002,       // something rests on it, or it touched another's underside
    COLLI_SIDE = 0x0004,        // side contact; contactDir holds its direction
    COLLI_ON_TOP = 0x0008,      // rests on top of another
    COLLI_PUSHED = 0x0010,      // a push onto it was allowed this step
    COLLI_DAMAGED = 0x0020,     // one of its vulnerable shapes was beaten this step
    COLLI_NEAR_LIST = 0x0040,   // entered into the players' near lists
    COLLI_PUSH_DIR = 0x0080,    // a test wrote contactDir this step (its push vector of this step)
    COLLI_OWNS_SHAPES = 0x8000, // the record frees its shape array with itself
    COLLI_STEP_FLAGS = 0x00BF,  // cleared by ColliReset
};

struct ColliInfo {
    u16 kind; // collision kind 0-9
    s16 hitCount;
    u16 flags;
    u16 shapeCount;
    f32 radius; // bounding radius around the object's position
    ColliShape* shapes;
    ColliHit hits[COLLI_HIT_MAX];
    KZS_VECTOR contactDir; // direction of the last side contact
    Task* owner;
    s16 lastOwnShape;     // own shape of the last hit recorded, -1 after a reset
    s16 lastOtherShape;   // the other's shape of that hit, -1 after a reset
    ColliInfo* lastOther; // the other's record of that hit, null after a reset
};
static_assert(sizeof(ColliInfo) == 168);
static_assert(offsetof(ColliInfo, radius) == 8);
static_assert(offsetof(ColliInfo, shapes) == 12);
static_assert(offsetof(ColliInfo, hits) == 16);
static_assert(offsetof(ColliInfo, contactDir) == 144);
static_assert(offsetof(ColliInfo, owner) == 156);
static_assert(offsetof(ColliInfo, lastOwnShape) == 160);
static_assert(offsetof(ColliInfo, lastOther) == 164);

// ---- Kind tables ----
extern const u8 PushBitByKind[COLLI_KIND_COUNT];
extern const u8 ImmuneBitByKind[COLLI_KIND_COUNT];
extern const u8 DamageBitByKind[COLLI_KIND_COUNT];
extern const u32 IgnoreMaskByKind[COLLI_KIND_COUNT];

// ---- Frame lists ----
// One list per kind; tasks[] has room for capacity entries (kind 4: 512 slots, 511 usable).
struct ColliFrameList {
    Task** tasks;
    u16 count;
    u16 capacity;
};
extern ColliFrameList ColliFrameLists[COLLI_KIND_COUNT];
// Counts of lists 2 and 3 when last emptied; their arrays keep the entries until refilled.
extern u16 ColliPrevCount2;
extern u16 ColliPrevCount3;

// World up direction for the body tests: 0 -X, 1 +X, 2 -Y, 3 +Y (normal), 4 -Z, 5 +Z.
extern s32 GravityAxis;

// ---- Near lists of players 0 and 1, filled by the pass ----
struct ColliNearEntry {
    TaskData1* data1; // null ends the list
    f32 distSq;
};
static_assert(sizeof(ColliNearEntry) == 8);
enum : s32 {
    NEAR_TARGETS_MAX = 912,
    NEAR_RINGS_MAX = 256,
    NEAR_RING_KIND = 17, // TaskData1 kind byte of rings
};
extern ColliNearEntry NearTargets[2][NEAR_TARGETS_MAX + 1];
extern u16 NearTargetCount[2];
extern ColliNearEntry NearRings[2][NEAR_RINGS_MAX + 1];
extern u16 NearRingCount[2];

// ---- Hit cursor shared by the iterating queries ----
enum ColliQuery : s32 {
    COLLI_QUERY_NONE = 0,
    COLLI_QUERY_PLAYER,
    COLLI_QUERY_ATTACK,
    COLLI_QUERY_ENEMY,
    COLLI_QUERY_OBJECT,
    COLLI_QUERY_SHAPE_PLAYER,
    COLLI_QUERY_SHAPE_TAG,
    COLLI_QUERY_STAND_ON,
    COLLI_QUERY_STOOD_ON,
    COLLI_QUERY_TAG,
};
struct ColliHitCursorRec {
    Task* task; // the task last queried
    s32 query;  // ColliQuery of that call
    s32 index;  // entry of the last match
};
extern ColliHitCursorRec ColliHitCursor;

// ---- Records ----
// Copies the shapes into an owned block. 1, or 0 without TaskData1, on a bad kind or count, or
// when memory runs out. A record the task already has is released first.
s32 ColliAttach(Task* task, const ColliShape* shapes, s32 count, s32 kind);
// As ColliAttach, but the record points at the caller's array.
s32 ColliAttachShared(s32 kind, Task* task, ColliShape* shapes, s32 count);
// Frees the task's collision record (and its shape block when the record owns it).
void ColliDetach(Task* task);
// ColliDetach for a task being released: no frame list keeps the task afterwards, and the hit
// entries that name it (kept by objects until they enlist again) are taken out.
void ColliRelease(Task* task);
void ColliReset(Task* task);
// Resets the hit state and appends the task to the list of its kind: 1, or 0 when refused.
s32 ColliEnlist(Task* task);
// How far a shape reaches from its centre, by its form.
f32 ColliShapeExtent(const ColliShape& shape);
void ColliCalcRadius(Task* task);
// Uses the task's record, or info when task is null; returns the record.
ColliInfo* ColliSetRadius(Task* task, ColliInfo* info, f32 radius);
s32 ColliGetKind(const Task* task);
s32 ColliHitCount(const Task* task);
s32 ColliWasHit(const Task* task);
s32 ColliCheckFlag20(const Task* task);
s32 ColliGetContactDir(const TaskData1* data1, KZS_VECTOR* out);
void ColliShapeSetMode(Task* task, s32 shape, s32 level);
void ColliShapeSetDefence(Task* task, s32 shape, s32 level);
void ColliShapeEnable(Task* task, s32 shape);
void ColliShapeDisable(Task* task, s32 shape);
void ColliShapeSetCenter(Task* task, s32 shape, const KZS_VECTOR* centre);
void ColliListsClear();
s32 ColliPrevListCount(s32 which);
void ColliSystemReset();

// ---- Shared steps of the shape tests ----
void ColliShapeWorldCenter(const TaskData1* data1, const ColliShape* shape, KZS_VECTOR* out);
void ColliShapeAxis(const TaskData1* data1, const ColliShape* shape, KZS_VECTOR* out);
void ColliToLocal(const KZS_VECTOR* origin, const KZS_VECTOR* point, KZS_ANGLE angle, KZS_VECTOR* out);
void ColliFromLocal(KZS_VECTOR* point, const KZS_VECTOR* origin, KZS_ANGLE angle);
s32 ColliInRect(const KZS_VECTOR* point, f32 ex, f32 ez);
s32 ColliBoxNearestSide(const KZS_VECTOR* point, f32 ex, f32 ez);
void ColliHitRecord(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliDamageCheck(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
// May x be pushed by y? Marks x as touched either way.
s32 ColliPushAllowed(ColliInfo* x, ColliInfo* y, const ColliShape* sx, const ColliShape* sy);
void ColliRestMark(Task* upper, ColliShape* su, Task* lower, ColliShape* sl);

// ---- Shape tests ----
void ColliShapePairTest(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestSphereSphere(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestSphereCylinder(Task* a, ColliShape* sphere, Task* b, ColliShape* cylinder);
void ColliTestCylinderCylinder(Task* a, ColliShape* c1, Task* b, ColliShape* c2);
void ColliTestSphereSegment(Task* a, ColliShape* sphere, Task* b, ColliShape* segment);
void ColliTestSphereCapsule(Task* a, ColliShape* sphere, Task* b, ColliShape* capsule);
void ColliTestSphereBox(Task* a, ColliShape* sphere, Task* b, ColliShape* box);
void ColliTestCylinderBox(Task* a, ColliShape* cylinder, Task* b, ColliShape* box);
void ColliTestSweptSphere(Task* a, ColliShape* swept, Task* b, ColliShape* sphere);

// ---- Character body tests (body a/sa against b/sb) ----
void ColliBodyCenter(const ColliShape* body, const KZS_VECTOR* pos, KZS_VECTOR* out);
void ColliPrevPosition(const Task* task, KZS_VECTOR* out);
void ColliSetHistoryPos(const KZS_VECTOR* point, const Task* task);
void ColliTestBodyBody(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodyPusherCylinder(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodyBox(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodySegment(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodySlope(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodyGravityBox(Task* a, ColliShape* sa, Task* b, ColliShape* sb);
void ColliTestBodyWall(Task* a, ColliShape* sa, Task* b, ColliShape* sb);

// ---- The pass, once per logic step after the task levels ----
void ColliFrameRun();
void ColliTaskPair(Task* a, Task* b);
// Running counts of the pass's work (task pairs that reached the bounding test, shape pairs
// tested); they only grow and wrap, for measuring the pass.
extern u32 ColliPairTests;
extern u32 ColliShapeTests;
// 1 (the default): the pass leaves out the pairs whose bounds cannot touch, with the same tests and
// hits in the same order; 0: every pair of its table is walked.
extern s32 ColliBroadPhase;

// ---- Hit queries ----
void ColliHitCursorReset();
ColliHit* ColliHitByPlayer(Task* task);
ColliHit* ColliHitByAttack(Task* task);
ColliHit* ColliHitByEnemy(Task* task);
ColliHit* ColliHitByObject(Task* task);
ColliHit* ColliHitOnShapeByPlayer(Task* task, s32 shape);
ColliHit* ColliHitOnShapeByTag(Task* task, s32 shape, u8 tag);
ColliHit* ColliHitStandOn(Task* task);
ColliHit* ColliHitStoodOn(Task* task);
ColliHit* ColliHitByTag(Task* task, u8 tag);
Task* ColliHitByPlayerTask(Task* task);
Task* ColliHitByAttackTask(Task* task);
Task* ColliHitByEnemyTask(Task* task);
Task* ColliHitByObjectTask(Task* task);
ColliHit* ColliHitAt(Task* task, s32 i);
Task* ColliNearestActorInDir(Task* task, KZS_ANGLE angle);
Task* ColliNearestTaggedInDir(Task* task, KZS_ANGLE angle);
