// Stage 7's smaller props: static props with fixed shapes (parked cart MITRUCKP, grass MIKUSA,
// lattice MILATTI, rail MIRAIL, ring MIRING, fence MIFENCE), the skull without collision
// NOCOLSKULL, the sign SIGN, the blocked door CMDOOR, the waving water weed MIZUKUSA, the lamp
// MILUMP that lights the players and shows a flame, and the liftable pickaxe PIC.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/stg09_pibboprison/o_pi_props.h"

struct Task;

// The static props' exec (stages 4, 6, 9 and 11 use it too): the cull test, then enlisting when
// the task has collision info.
inline constexpr void (*PropCullExec)(Task*) = SetObjExecCullEnlist;

void MineTruckPCreate(Task* task);
void MineGrassCreate(Task* task);
void MineLatticeCreate(Task* task);
void MineRailCreate(Task* task);
void MineRingCreate(Task* task);
void MineFenceCreate(Task* task);
void MinePropDisplay(Task* task);
void NoColSkullCreate(Task* task);
void NoColSkullDisplay(Task* task);
void MineSignCreate(Task* task);
void DoorPropCreate(Task* task);
void DoorPropDisplay(Task* task);
void WaterWeedCreate(Task* task);
void WaterWeedExec(Task* task);
void WaterWeedDisplay(Task* task);
void WaterWeedDestroy(Task* task);
f32 WaterWeedFrame(const Task* task);
void MineLampCreate(Task* task);
void MineLampExec(Task* task);
void MineLampDisplay(Task* task);
void MineLampFlameDisplay(Task* task);
// The flame's point in the lamp's frame: the first child of the lamp's tree (its root's place when
// the tree has no child; the origin without a tree).
KZS_VECTOR MineLampFlamePoint();
void Stg07PicCreate(Task* task);
void Stg07PicDisplay(Task* task);
void Stg07PicDestroy(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* MinePropTextureLists[];
