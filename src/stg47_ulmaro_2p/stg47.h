// Stages 47 and 48, the two battle arenas in the cliff base's world: their modules on the stage
// frame (both on stage 23's objects, textures, motions and music start), stage 47's breakable
// WALL, sky and flowing sand, and stage 48's swinging lamps, light beams and far scenery.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;

namespace stg47 {
enum : s32 {
    OBJECT_COUNT = 89,
    TYPE_WALL = 74,
    WALL_WAIT = 10, // frames after a state change before the next hit counts
    WALL_BROKEN = 3,
};
} // namespace stg47

// The volume of each id of stage 47's sound table (the wall's hit takes its id's).
extern s8 Stage47SeVolumes[11];

extern SetObjList Stage47Objects;
extern SetObjList Stage48Objects;
extern void* Stage47SetBlock;
extern void* Stage48SetBlock;

void Stage47Prolog();
void Stage47Init();
void Stage47Free();
void Stage48Prolog();
void Stage48Init();
void Stage48Free();

void Stage47BgDisplay(Task* task);
void Stage48LampDisplay(Task* task);
void Stage48BeamDisplay(Task* task);
void Stage48FarDisplay(Task* task);
// The lamps' swing at game frame t: the x angle and the y angle shared by both lamps.
void Stage48LampAngles(u32 t, KZS_ANGLE* x, KZS_ANGLE* y);
// The signs' texture cell at frame t: one cell further every second frame, round the background
// list's count entries (0 without entries).
s32 Stage48SignCell(u32 t, u32 count);

// WALL: three attack hits break it; the damage stays in the SET status's user byte.
void WallCreate(Task* task);
void WallExec(Task* task);
void WallDisplay(Task* task);
void WallState0(Task* task);
void WallState1(Task* task);
void WallState2(Task* task);
void WallBreak(Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage47Frame;
extern const StageFrame* const Stage48Frame;
