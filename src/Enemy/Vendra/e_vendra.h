// Liquid creature E VENDRA, its arms and eye lasers, its blobs, and the path creature
// E PATHVENDRA. Ten creature types share one routine: standing, hanging and floating forms that
// stretch two arms of up to nine nodes toward the nearest player while their eyes fire lasers,
// turrets that sweep their eye lasers, one that curls up into a ball, and two that burst into a
// swarm of small blobs which creep toward a player and explode.
#pragma once
#include <cstddef>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_MATRIX;
struct PathCtrlWork;
struct EnemyMotionEntry;

enum {
    VENDRA_TYPE_COUNT = 10,
    VENDRA_ARM_NODES = 9, // nodes of an arm chain; a walk stops there
    VENDRA_ARM_SEGMENTS = 8,
    VENDRA_ARM_SHAPE_FIRST = 2, // arm A: shapes 2-9, arm B: 10-17
    VENDRA_SHAPES_ARMED = 18,
};

// Actions of the creature.
enum : u8 {
    VENDRA_INIT = 0,
    VENDRA_IDLE = 1,
    VENDRA_ALERT = 2,
    VENDRA_ARM_ATTACK = 3,
    VENDRA_WAIT = 4, // the floating types
    VENDRA_ALERT5 = 5,
    VENDRA_ARM_ATTACK5 = 6,
    VENDRA_SWEEP = 7,
    VENDRA_BURST = 8,
    VENDRA_CURLED = 9,
    VENDRA_DESTROYED = 10,
    VENDRA_GONE = 11,
};

// Motion entries.
enum : s8 {
    VMOT_IDLE = 0,
    VMOT_ARM_FAR = 1,
    VMOT_ARM_AIR = 2,
    VMOT_ARM_GROUND = 3,
    VMOT_ARM_GROUND_ONCE = 4,
    VMOT_FLOAT_IDLE = 5,
    VMOT_FLOAT_ARM_FAR = 6,
    VMOT_FLOAT_ARM_LASER = 7,
    VMOT_SWEEP = 8,
    VMOT_BURST = 9,
    VMOT_BURSTING = 10,
    VMOT_BURST_END = 11,
    VMOT_SHELL = 12,
    VMOT_CURL_START = 13,
    VMOT_CURLING = 14,
    VMOT_CURLED = 15,
    VMOT_UNCURL = 16,
    VMOT_COUNT = 17,
};

// Status bits of the common record.
enum : u16 { VENDRA_AWAY = 0x1000, VENDRA_IN_RANGE = 0x2000 };

// One arm.
struct VendraArm {
    f32 reach;                          // full length factor of segments 1-7
    f32 len[VENDRA_ARM_SEGMENTS];       // 0 retracted; segment 0 grows to 1, the others to reach
    s32 bend[VENDRA_ARM_SEGMENTS][3];   // angles of each segment node
    KZS_VECTOR joint[VENDRA_ARM_NODES]; // world joint points, written by the draw
    KZS_OBJECT* first;                  // first node of the chain in the drawn model
};

// The creature's private record (its 16-byte record slot).
struct VendraWork {
    u8 surface; // surface texture counter 0-12
    u8 pad;
    s16 idleTurn;               // frames to the next wander target
    f32 xMax, xMin, zMax, zMin; // the blob area
    KZS_VECTOR eye[2];          // world eye points
    VendraArm arm[2];
    KZS_OBJECT* model; // the form being drawn
};
static_assert(offsetof(VendraWork, xMax) == 4 && offsetof(VendraWork, eye) == 20);

// The owner fields of EnemyWork the creatures use.
inline constexpr EnemyOwnerField<&EnemyWork::float148> VendraLaserSpeed{};
inline constexpr EnemyOwnerField<&EnemyWork::leash> VendraSweepRate{};
inline constexpr EnemyOwnerField<&EnemyWork::float156> VendraCharge{};
inline constexpr EnemyOwnerField<&EnemyWork::short72> VendraPeriod{};

extern KZS_TEXTURE_LIST VendraTexList;
extern Task* VendraTexHolder;

// ---- The creature ----
void EVendraExec(Task* task);
void EVendraInit(TaskData1* data1, Task* task);
void EVendraDraw(Task* task);
void EVendraDamage(Task* task, TaskData1* data1, EnemyWork* work);
void EVendraTurn(EnemyWork* work, TaskData1* data1, VendraWork* vw);
s32 EVendraSight(EnemyWork* work, TaskData1* data1);
VendraWork* VendraWorkOf(const Task* task);
// The creature's models by form: standing (with arms), hanging turret, hanging with arms,
// floating (with arms), burst shell, bursting, curled.
enum {
    VFORM_STANDING,
    VFORM_HANGING,
    VFORM_HANGING_ARM,
    VFORM_FLOATING,
    VFORM_SHELL,
    VFORM_BURST,
    VFORM_CURLED,
    VFORM_COUNT
};
KZS_OBJECT* VendraModel(s32 form);
// The first arm node of arm a (0, 1) of a form; null for forms without arms.
KZS_OBJECT* VendraArmNode(s32 form, s32 a);
// The common part of a creature's destruction (the caller sets the action): head shape off,
// home := position, debris bits, 400 points after a spin (else 200), the enemy defeat, and a
// ball of the model for the player who held it when ball is not null.
void VendraDefeat(Task* task, TaskData1* data1, EnemyWork* work, KZS_OBJECT* ball);
// A player body touching shape 1 is thrown back, backwards and up, facing the creature; its
// number, or -1.
s32 VendraThrowBack(Task* task, const TaskData1* data1);
// True for the eye-bearing node of every form.
bool VendraEyeNode(const KZS_OBJECT* node);
// The gurgle that all creatures of the kind share.
void VendraGurgle(const TaskData1* data1);

// ---- Arms and eye lasers ----
void EVendraArmsReset(TaskData1* data1, VendraWork* vw);
void EVendraArmsExtend(VendraWork* vw);
void EVendraArmsRetract(VendraWork* vw);
void EVendraArmsAim(TaskData1* data1, VendraWork* vw);
void EVendraArmsApply(VendraWork* vw);
void EVendraArmShapes(TaskData1* data1, VendraWork* vw);
void EVendraArmShapesOff(TaskData1* data1);
s32 EVendraNodeHook(KZS_OBJECT* node);
void EVendraEyeLasers(Task* task, EnemyWork* work);
// One frame of an arm attack (actions 3 and 6); true when it has ended.
bool EVendraArmAttack(Task* task, TaskData1* data1, EnemyWork* work, VendraWork* vw);
// The draw's node hook over the creature's model: set before and cleared after the draw.
void EVendraHookBegin(VendraWork* vw);
void EVendraHookEnd();
// The matrix of the eye-bearing node the hook kept.
extern KZS_MATRIX VendraEyeMatrix;

// ---- Blobs ----
void EVendraBlobSpawn(Task* creature);
void EVendraBlobFall(Task* blob);
void EVendraBlobCrawl(Task* blob);
void EVendraBlobFuse(Task* blob);
void EVendraBlobBlast(Task* blob);
void EVendraBlobDraw(Task* blob);
void EVendraBlobDraw9(Task* blob);

// The blob record (its 16-byte record slot).
struct VendraBlobWork {
    s16 surface; // surface counter 0-12
    u8 pad[2];
    KZS_OBJECT node; // copy of the blob model node: draw position and angles
    KZS_VECTOR vel;
    s32 target; // hop target heading
    f32 phase;  // hop phase 0-8
};

// ---- E PATHVENDRA ----
void EPathVendraExec(Task* task);
void EPathVendraInit(TaskData1* data1, Task* task);
void EPathVendraMove(EnemyWork* work, PathCtrlWork* pathWork, TaskData1* data1);
void EPathVendraFire(TaskData1* data1, EnemyWork* work, Task* task);
void EPathVendraDamage(EnemyWork* work, TaskData1* data1, Task* task);
void EPathVendraDraw(Task* task);
