// Flying robot E NAMIE and its orb bombs, and the robot-family helpers kept with it: placing
// points given in a robot's own frame into the world, the return-home timer, aiming a muzzle at
// the nearest player, turning by the robot's status bits, the hover movement, and the laser
// volley.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;

// ---- Robot-family helpers ----
// point := position + point turned by the y angle only.
void EnemyLocalToWorld(const TaskData1* data1, KZS_VECTOR* point);
// vector := vector turned by the y angle only.
void EnemyLocalVectorToWorld(KZS_VECTOR* vector, const TaskData1* data1);
// Beyond leash from home: status 0x1000 and a return timer of 90-209 frames; else the timer
// counts down and the bit clears when it runs out.
void EnemyReturnHomeCheck(TaskData1* data1, EnemyWork* work);
// Turns the vector (given along local x) toward the nearest player from the muzzle, within
// 2048 of the heading and 6144 of level.
void EnemyAimAtPlayer(const KZS_VECTOR* muzzle, const TaskData1* data1, KZS_VECTOR* vector);
// With status 0x1000 turns home; else with 0x2000 toward the nearest of players 0 and 1.
void EnemyRobotTurn(TaskData1* data1, EnemyWork* work);
// Hover movement with forward speed vel.x and side speed vel.z in the robot's frame.
void EnemyHoverMove(EnemyWork* work, TaskData1* data1);
// Three charging lasers from the type-3 muzzles, aimed at the nearest player, children of task.
void EnemyLaserVolley(EnemyWork* work, Task* task, TaskData1* data1);
// Pitch (about z) and yaw toward the centre of the nearest player's first collision shape from
// the point; false, with nothing written, when there is no player or it lies at the point.
bool EnemyAimAnglesAtPlayer(const KZS_VECTOR* from, KZS_ANGLE* pitch, KZS_ANGLE* yaw);
// The vector turned about z by pitch, then about y by yaw.
KZS_VECTOR EnemyTurnPitchYaw(const KZS_VECTOR& vector, KZS_ANGLE pitch, KZS_ANGLE yaw);
// Homing: pitch toward the nearest player by at most 1024 (toward level when right on it),
// heading by at most 256, and velocity (2.4, 0, 0) turned by them.
void EnemyHomingSteer(TaskData1* data1, EnemyWork* work);

// ---- E NAMIE ----
// Actions of the robot.
enum : u8 { NAMIE_INIT = 0, NAMIE_PATROL = 1, NAMIE_ATTACK = 2, NAMIE_DESTROYED = 3, NAMIE_LEAVING = 4 };
// Status bits of the robot.
enum : u16 {
    NAMIE_RETURNING = 0x1000,
    NAMIE_IN_RANGE = 0x2000,
    NAMIE_SKIP_FIRE = 0x800,
    NAMIE_ORB_BACK = 0x8000,
    NAMIE_DEAD = 0x4000,
};
// Actions of an orb.
enum : u8 {
    ORB_ATTACHED = 0,
    ORB_FALLING = 1,
    ORB_HOMING = 2,
    ORB_BIG_BLAST = 3,
    ORB_SMALL_BLAST = 4,
    ORB_DONE = 5
};
// SET status bit: the robot's orbs have been released.
enum : u16 { NAMIE_SET_RELEASED = 0x0004 };

// What sets one orb-carrying robot apart from another: E NAMIE and E AKAHIGE share the patrol,
// attack, hit check, display and orbs, and differ only by this record.
// The names of a robot kind's models (DataExportTable): body trees by type, break-up parts, orb.
enum : u32 { NAMIE_NAME_BODY = 0, NAMIE_NAME_PART = 4, NAMIE_NAME_ORB = 9, NAMIE_NAME_COUNT = 10 };
struct NamieRobotKind {
    s32 types;     // types 0 .. types - 1; any other becomes 0
    s32 points[4]; // per type, doubled after a spin attack
    // From the data module by name: a model tree per type, the break-up parts and the orb.
    DataExportTable<NAMIE_NAME_COUNT>* models;
    u8 partCount[4]; // a type's break-up list: the first partCount parts
    KZS_TEXTURE_LIST* texList;
    Task** texHolder;
    const char* texArchive;
    TaskRoutine texRelease; // destructor of the texture holder
    TaskRoutine orbDest;    // destructor of the orbs
    TaskRoutine orbExec;    // exec of the orbs
    TaskRoutine orbDisp;    // display of the orbs
    u8 freshOrbs;           // 1: a respawned robot comes back with its orbs
    u8 orbSoundsAt;         // 1: orb sounds at the orb (the release kept 40 frames); 0: cycling owners
    u8 pad[2];
};

// The robot's record (in the task's 16-byte record slot).
struct NamieWork {
    u8 zoneOn; // 1 when the patrol zone exists
    u8 pad[3];
    f32 zoneXMax, zoneXMin, zoneYMax, zoneYMin, zoneZMax, zoneZMin;
    s32 lastBigBlastFrame; // frame counter of the last big orb blast (and where it was)
    KZS_VECTOR lastBigBlastPos;
    u8 soundOwner; // cycles 0, 1, 2 over the orb sounds
    u8 hasBigBlast;
    u8 pad2[2];
    s32 frame; // frames the robot has run
    const NamieRobotKind* kind;
};

extern KZS_TEXTURE_LIST NamieTexList;
extern Task* NamieTexHolder;
// One model tree per type; break-up parts (four for types 0-2, five for type 3; null-ended).
// A kind's model tree of a type, its orb model; null when the data module lacks them.
KZS_OBJECT* NamieKindModel(const NamieRobotKind* kind, s32 type);
KZS_CHUNK_MODEL* NamieKindOrbModel(const NamieRobotKind* kind);

extern const NamieRobotKind NamieKind;

// Object-list routine and exec of "E NAMIE", "E NAMIE_F" and "E NAMIE_N".
void NamieExec(Task* task);
// The exec of an orb-carrying robot of the kind.
void NamieFamilyExec(Task* task, const NamieRobotKind* kind);
// The kind of a robot (E NAMIE's before its record exists).
const NamieRobotKind* NamieKindOf(Task* task);
void NamieInit(TaskData1* data1, Task* task);
void NamieFamilyInit(TaskData1* data1, Task* task, const NamieRobotKind* kind);
void NamiePatrol(Task* task, TaskData1* data1, EnemyWork* work);
void NamieAttack(Task* task, TaskData1* data1, EnemyWork* work);
void NamieHitCheck(TaskData1* data1, EnemyWork* work, Task* task);
void NamieDisp(Task* task);
void NamieDestroy(Task* task);
// Destructor of the "E_NAMITEX" holder: releases the list and clears the holder slot.
void NamieTexRelease(Task* task);
void NamieOrbsCreate(Task* robot);
void NamieOrbExec(Task* orb);

// ---- What one orb family does its own way ----
struct NamieOrbRules {
    // The big blast at the point (fromBelow: the orb lay on the floor).
    void (*blast)(Task* orb, bool fromBelow, const KZS_VECTOR* point);
    u8 retireWithRobot; // 1: every orb retires once its robot is dead or being freed, in any state
    u8 strictBigBlast;  // 1: only an orb whose own hit bit is set, hit by no player task, blows big
    u8 pad[2];
};
// One frame of an orb under the family's rules.
void NamieOrbRun(Task* orb, const NamieOrbRules* rules);
// The blast of an orb at point: kind 8 (fromBelow) or 9 alone when it chains on a blast close by;
// else kind 0 or 1 with twenty sparks, the blast sound (at the point, or as the robot kind plays
// it) and a spark of size 15. Whether the full blast was made.
bool NamieOrbExplode(Task* orb, const KZS_VECTOR* point, bool fromBelow, bool chained, bool soundAtPoint);
// The hit test of an orb under the family's rules (starts the blast on a hit).
void NamieOrbHitTest(Task* orb, const NamieOrbRules* rules);
void NamieOrbDisp(Task* orb);
// The UV animation of a robot kind's orb model (by name), advanced once a game frame at the
// counter of the first orb drawn in it.
struct NamieOrbUv {
    const char* name;
    DataExportCache cache;
    u32 frame;
};
// One orb of the kind: stage light 8, the kind's texture list, the UV animation, no fog on stage
// 27 for a detached orb (or for every orb when fogOffAttached), turned by y + 0x4000, -x and z.
void NamieOrbDraw(Task* orb, const NamieRobotKind* kind, NamieOrbUv* uv, bool fogOffAttached = false);
void NamieOrbDestroy(Task* orb);
