// "WIND": the canyon's rising air. An invisible column (or, below the split height, a cone) over
// a point pushes the players inside upward and toward its axis, holds gliders aloft, and asks the
// player core to throw a player out (request 8) after 30 counted floating frames or at a rising
// speed above 2. While it is a plain column it also lifts loose rocks: small tumbling particles of
// five kinds (a list owned by the wind) that break into pieces, raise dust and fade out above it.
// The SET scale gives sx (base radius), H (height) and sz (top radius); rotation x bit 0 is the
// plain-column flag F.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;

// A flying rock (a guarded block; its two matrix blocks too).
struct FlyingRock {
    s32 kind; // 1..5
    f32 alpha;
    KZS_VECTOR pos, vel, acc;
    KZS_ANGLE ang[3];
    s32 spin[3];
    KZS_VECTOR size; // scale factors of x, y, z
    s32 piece;       // 1 for a piece made by breaking
    s32 matrixValid;
    KZS_MATRIX* matrix;
    KZS_MATRIX* prevMatrix;
    FlyingRock* prev;
    FlyingRock* next;
    Task* wind;
};
static_assert(sizeof(FlyingRock) == 108);

enum : s32 { WIND_ROCKS_ORDINARY_MAX = 100, WIND_ROCKS_MAX = 250, WIND_PIECES_MAX = 150, WIND_FLOAT_OUT = 30 };

void Stg16WindCreate(Task* task);
void Stg16WindExec(Task* task);
void Stg16WindDraw(Task* task);
void Stg16WindFree(Task* task);
// The lift of a wind on a player at height y: a 64-frame pulse between half and full strength,
// 1.5 x 0.175 at the base falling to 0.5 x 0.175 at the top. A wind of no height lifts nothing.
f32 Stg16WindLift(const Task* wind, s32 player);
// 1 when (x, y, z) lies inside the wind of base (wx, wy, wz), radii sx and sz, height H and flag
// F: the cone below the split when sx != sz (or F set), else the column; 2 units of slack at
// both ends. A cone whose apex lies at height 0 holds nothing.
s32 Stg16WindContains(const Task* wind, f32 x, f32 y, f32 z, bool* cone);

// The wind's rocks: the list head, the count alive and the pieces among them.
FlyingRock* WindRocks(const Task* wind);
s32 WindRockCount(const Task* wind);
s32 WindPieceCount(const Task* wind);
// A new rock at the head of the list (null, nothing kept, when an allocation fails).
FlyingRock* FlyingRockNew(Task* wind);
// A rock of a random kind at the point, unless the wind holds 100 ordinary or 250 rocks.
FlyingRock* FlyingRockSpawn(const KZS_VECTOR* point, Task* wind);
void FlyingRockFree(FlyingRock* rock);
void FlyingRockUpdate(FlyingRock* rock);
// Breaks a rock into five pieces (three in two-player play); the rock itself is not freed.
void FlyingRockShatter(FlyingRock* rock);
void FlyingRockChip(FlyingRock* rock);
void FlyingRockDraw(FlyingRock* rock);
// Dust at a random point `distance` from the centre (yaw 120..240, pitch 0..60 degrees).
void Stg16DustAround(const KZS_VECTOR* centre, const KZS_VECTOR* velocity, f32 distance, f32 scale);
void Stg16DustBurst(const KZS_VECTOR* centre, const KZS_VECTOR* velocity, f32 distance, f32 scale);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg16WindTextureLists[];
