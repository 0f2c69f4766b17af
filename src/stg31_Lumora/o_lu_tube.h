// The slide tubes of stage 31: "ObjSetManExec" keeps three tube controllers, one per tube path.
// A player within 15 of a tube's top end (its last point) is taken in and slid down the path
// backwards, faster by 0.2 a frame up to 25, and let go at the bottom end (its first point) with
// the direction of the last stretch. A tube takes a new rider only after its cool-down, which
// stays at 50 while anybody waits at its mouth.
#pragma once
#include "src/gametypes.h"

struct Task;
struct PathData;

enum : s32 {
    LU_TUBE_COUNT = 3,
    LU_TUBE_POINTS = 25,
    LU_TUBE_WAIT = 50,      // the cool-down held while someone waits at the mouth
    LU_TUBE_COOLDOWN = 100, // after a ride
};
enum : u8 { LU_TUBE_IDLE = 0, LU_TUBE_CARRYING = 2 };
constexpr f32 kLuTubeMouth = 15.0f;
constexpr f32 kLuTubeAccel = 0.2f;
constexpr f32 kLuTubeTopSpeed = 25.0f;

// The tube paths in controller order (stage data; form 0).
extern PathData* Stg31TubePaths[LU_TUBE_COUNT];
// The "ObjSetManExec" manager, or null.
extern Task* Stg31TubeManager;

// The stage exec: makes the manager when there is none and builds at once.
void Stg31TubeStart(Task* task);
// The manager's exec: three controllers when it has none.
void Stg31TubeBuild(Task* manager);
void Stg31TubeInit(Task* task);
void Stg31TubeController(Task* task);
// A controller's path.
const PathData* Stg31TubePathOf(const Task* task);
