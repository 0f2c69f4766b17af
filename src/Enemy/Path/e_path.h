// Path fliers: the twelve flight paths built into the program, the waiting, flight and hover
// steps that the path robots, the path ghost and the path creature share, and the path robot
// E PATH itself. Also the full-frame helpers that turn points and vectors given in a flier's
// own frame by all three of its angles (y first, then x, then z) into the world.
#pragma once
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct PathData;
struct PathCtrlWork;

// point := position + point turned by the y, x and z angles.
void EnemyLocalToWorldFull(const TaskData1* data1, KZS_VECTOR* point);
// vector := vector turned by the y, x and z angles.
void EnemyLocalVectorToWorldFull(KZS_VECTOR* vector, const TaskData1* data1);

// ---- Shared by the path fliers ----
enum { EPATH_PATH_COUNT = 12 };

// Actions of every path flier.
enum : u8 {
    EPATH_INIT = 0,
    EPATH_WAIT = 1,      // invisible and untouchable until a player nears the trigger point
    EPATH_FLY = 2,       // on the path
    EPATH_STRAIGHT = 3,  // flying on straight with its last movement
    EPATH_HOVER = 4,     // hovering at the path end
    EPATH_DESTROYED = 5, // (the path ghost fades here)
    EPATH_GONE = 6,
};
// Bits of the flag byte (common-record byte 3).
enum : u8 {
    EPATH_FLAG_HOVER = 0x01,   // slow down over the last 50 units and hover at the end
    EPATH_FLAG_NO_LAND = 0x04, // bullets without land contact
    EPATH_FLAG_MIRROR = 0x10,  // the path mirrored in x
};
// How a flier faces during the flight.
enum : u8 {
    EPATH_FACE_PLAYER = 0, // the nearest player (the movement when there is none)
    EPATH_FACE_FLIGHT = 1, // along the movement
    EPATH_FACE_BACK = 2,   // against the movement (tail first)
};

// What differs between the fliers in one path step.
struct EPathStepKind {
    f32 speed;  // units per frame before the end slow-down
    u8 face;    // EPATH_FACE_*
    u8 bob;     // 1: y += 3 sin(bob phase) and the phase advances
    u8 upright; // 1: never banks or pitches (path 4 never does either)
    u8 spare;
};

// The path table: path n (0-11; any other number gives path 0).
PathData* EPathGet(s32 n);

// The owner fields of EnemyWork that the path fliers share.
// Path heading (rotation y & 0xFF00).
inline constexpr EnemyOwnerField<&EnemyWork::word1> EPathHeading{};
// Hover and bob phase.
inline constexpr EnemyOwnerField<&EnemyWork::word3> EPathPhase{};
// Distance flown along the path.
inline constexpr EnemyOwnerField<&EnemyWork::float148> EPathFlown{};
// Reload counter.
inline constexpr EnemyOwnerField<&EnemyWork::short72> EPathReload{};

// Reads the SET record of a path flier: the path number (rotation x bits 12-15) into
// pathWork->path, the flag byte (bits 4-11) into byte 3, the attack stretch (rotation z high and
// low byte point numbers) into accel x and y, the start distance (the point number from the
// fraction of parameter 2) as the distance flown; the trigger offset (the three parameters) and
// radius (from the fraction of parameter 1), the path heading and home. A point number beyond
// the path gives distance 0. Rotation x and z are cleared.
void EPathSelect(TaskData1* data1, PathCtrlWork* pathWork, EnemyWork* work);
// A path flier's path record, allocated under the caller's source name and line, kept in the
// task's work16 and set from the SET record (EPathSelect); null, with the task retired, when it
// could not be allocated.
PathCtrlWork* EPathWorkNew(Task* task, TaskData1* data1, EnemyWork* work, const char* file, s32 line);
// The trigger test of a waiting flier: when player 0 or 1 lies within the trigger radius of
// home + zoneOffset, action EPATH_FLY and the SET entry is spent (it never spawns again);
// 1 then, else 0.
s32 EPathTrigger(Task* task, TaskData1* data1, EnemyWork* work);
// One flight step (nothing during a time stop). In EPATH_FLY: along the path at the kind's
// speed, placed from home by the path heading, banked by the path's angles and faced as the
// kind says; the last segment is never flown: at its start the flier goes to EPATH_HOVER (flag
// bit 0) or EPATH_STRAIGHT and, in the same step, flies on straight. In EPATH_STRAIGHT:
// position += the last movement. The step that first puts the flier on its path (pathWork->state
// still 0, then EPATH_PLACED) moves it there without a movement of its own: the waiting flier's
// position was never kept as a last position, so that step's place is the last position of the
// next one.
void EPathStep(TaskData1* data1, EnemyWork* work, PathCtrlWork* pathWork, const EPathStepKind* kind);
// pathWork->state of a flier that has been put on its path.
inline constexpr u8 EPATH_PLACED = 1;
// One hover step at the path end (nothing during a time stop): a slow bob, the banking eased
// away, facing the nearest player.
void EPathHover(TaskData1* data1, EnemyWork* work);
// The end of a path flier in any later state: once destroyed it is marked gone; it retires for good.
void EPathRetire(Task* task, TaskData1* data1);
// The y angle that faces dir in the frame tilted by the x and z angles (the direction turned back
// by the z angle, then the x angle); a direction without a horizontal part keeps the heading.
void EPathFace(TaskData1* data1, const KZS_VECTOR& dir);

// ---- E PATH ----
// Types of the robot (rotation x bits 0-3).
enum : u8 { EPATH_GUN = 0, EPATH_BOMBER = 1, EPATH_BIG = 2, EPATH_BIG_BACK = 3 };

extern KZS_TEXTURE_LIST EPathKumiTexList, EPathKyokoTexList;
extern Task* EPathKumiTexHolder;
extern Task* EPathKyokoTexHolder;

// Object-list routine and exec of "E PATH".
void EPathExec(Task* task);
void EPathInit(Task* task, TaskData1* data1);
void EPathDraw(Task* task);
