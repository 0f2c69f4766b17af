// Stage 40's gravity cylinders: FCG_CYL0 and FCG_CYL1 (FCG_CYL1 with a solid cap) are spinning
// cylinders that a player runs around. Each makes one gravity task per player (player 1's a child
// of the object, player 2's a child of player 1's); while the player is on the cylinder's shell
// its gravity points to the axis and, while it touches the cylinder, the spin carries it along.
// One manager a player ("ManGCylExecutor", level 0) settles the owner when several cylinders
// touch (the lowest id seen in a frame owns the gravity in the next) and gives normal gravity
// back when none touched. FCG_CYL_PARTS is a solid fitting, FCG_CYL_SPARK a crackling spot that
// hurts and spits ten sparks while a player is near.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;
struct KZS_OBJECT;

enum : s32 {
    GCYL_NONE = 256,         // a manager half that names no cylinder
    GCYL_WORD_START = 0x01000100,
    GCYL_SURFACE = 30,       // param 1 of a gravity task: the surface radius
    GCYL_HALF_LENGTH = 78,   // param 2: half the length along the axis
    GCYL_ATTACH_MAX = 100,
    GCYL_TAG = 0x11,         // the shape tag by which the player core knows a cylinder surface
    GCYL_SHAPE_OFF = 0x10,   // shape attribute bit: takes part in no test
    GCYL_SPARK_CHILDREN = 10,
};

extern Task* GravityCylManager[2];
extern u8 GravityCylDone[2];

void FcgCyl0Create(Task* task);
void FcgCyl1Create(Task* task);
void FcgCyl0Display(Task* task);
void FcgCyl1Display(Task* task);
void FcgCyl0Display2(Task* task);
void FcgCyl1Display2(Task* task);
void GravityCylStart(Task* task);
void GravityCylExec(Task* task);
Task* GravityCylManagerCreate(s32 player);
void ManGCylExecutor(Task* task);
void GravityCylManagerFree(Task* task);
// Player i's gravity back to (0, -1, 0) with both angles 0.
void CylGravityReset(s32 player);
// Player i's gravity direction and its two angles from a unit direction.
void CylGravitySet(s32 player, const KZS_VECTOR& g);

void FcgCylPartsCreate(Task* task);
void FcgCylPartsDisplay(Task* task);
void FcgCylSparkCreate(Task* task);
void FcgCylSparkExec(Task* task);
void FcgCylSparkDisplay(Task* task);
