// The toppling slab HAMMER3 of the city street: a tall slab beside the road that topples onto it
// once the dynamite of its group is all blown up (group 0: once an explosion sphere holds its
// position), rocks on the ground with the camera and pad shaking, and stays down as ground the
// walker can stand on; a respawn comes back down (shifted 9 along its heading).
//
// SET: parameters 1 and 2 scale it (P1 + 1 across, P2 + 1 along its length); rotation y heading;
// rotation x & 0x3FF0 the tilt t of the ground it falls onto (rest angle 0x4000 - t); rotation z
// low byte its dynamite group. TaskData1: action the state; index the next state (255 none);
// byte3 bit 0 the side pivot, bit 1 the fall pivot (the foot line when set, else the far line).
// The Hammer3Motion is the 64-byte record, the players' carry blocks the 56-byte record, and the
// 16-byte record holds the placement matrix and the land slot; the userWord the land radius. A
// collision child enlists its shape only while the slab falls.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;
struct KZS_OBJECT;

enum Hammer3State : u8 {
    HAMMER3_STANDING = 0,
    HAMMER3_FALLING = 1,
    HAMMER3_ROCKING = 2,
    HAMMER3_DOWN = 3,
    HAMMER3_NONE = 255,
};
enum : u8 { HAMMER3_SIDE_PIVOT = 0x1, HAMMER3_FOOT_PIVOT = 0x2 };

struct Hammer3Motion {
    f32 slideSpeed;
    f32 slideOffset; // along the heading: 0 standing, -9 when made down
    s32 fall;        // fall angle
    s32 side;        // side angle
    s32 fallRate;
    s32 sideRate;
    u32 spare[10];
};
static_assert(sizeof(Hammer3Motion) == 64);
Hammer3Motion* Hammer3MotionOf(const Task* task);
KZS_MATRIX* Hammer3MatrixOf(const Task* task);
KZS_OBJECT* Hammer3LandOf(const Task* task);

void Stg17Hammer3Create(Task* task);
void Stg17Hammer3Exec(Task* task);
void Stg17Hammer3Display(Task* task);
void Stg17Hammer3Free(Task* task);
void Stg17Hammer3ColliExec(Task* task);
// The placement matrix of the slab's state.
void Hammer3Place(const Task* task, KZS_MATRIX* out);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17Hammer3TextureLists[];
