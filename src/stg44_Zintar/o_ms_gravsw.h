// GRAV_SW, the invisible gravity sources of stage 44 (and of the two-player stage 50): near one a
// player is pulled toward it instead of downward. Kinds by (X angle & 0xF) mod 3: 0 a sphere
// pulling to its centre, 1 a cylinder pulling to its axis segment (Y then Z angle turn the local
// Y axis; scale y is the half length), 2 a sphere inside which gravity is normal again. Scale x
// is the radius; every pull reaches 10 beyond it. A radius (or a cylinder's half length) that is
// not above 0 makes no source (logged once per object). A cylinder hums while player 1 is inside.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct GravityRecord;

enum : s32 {
    GRAVSW_SPHERE = 0,
    GRAVSW_CYLINDER = 1,
    GRAVSW_NORMAL = 2,
    GRAVSW_SE_HUM = 10,
    GRAVSW_SE_CRACKLE = 11,
};

// The source kind of an X angle.
s32 GravSwKind(KZS_ANGLE angX);
void GravSwInit(Task* task);
void GravSwExec(Task* task);
void GravSwFree(Task* task);
void GravSwPull(Task* source, const KZS_VECTOR* point, GravityRecord* record);
