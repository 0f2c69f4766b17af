// Stage 18's underwater effects: the debris specks that follow the point between player 1 and the
// camera under water (stage 7's debris field), the upward water current "WIND" (a column, or a cone
// when its radii differ) that lifts players, and the sideways current "SIDEWIND" that pushes
// player 1 along its heading; both currents stream bubbles while the camera is under water in the
// deep area, and play their looping sound by the camera's distance.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// The bubbles of a current: points relative to the current, their count and (side current) the
// distance each has travelled.
struct BubbleSet {
    KZS_VECTOR* points;
    s32 count;
    f32* distances;
};

// Only a count past the bound the flooded hall's currents keep is cut (logged): every current of
// ordinary size gets the bubbles its size asks for.
enum : s32 { BUBBLES_MAX = 8192 };

namespace stg18 {
// The debris manager of the stage (only when player 1 exists), kept in MizugomiTask; its specks
// draw in the second further display pass.
Task* MizugomiCreate();
void WindCreate(Task* task);
void WindExec(Task* task);
void WindFree(Task* task);
void SideWindCreate(Task* task);
void SideWindExec(Task* task);
void SideWindFree(Task* task);
// The bubble count of a current (length or height / 10 x (radius / 10)^2 x 0.5), capped at
// BUBBLES_MAX.
s32 BubbleCount(f32 length, f32 radius);
BubbleSet* BubblesOf(const Task* child);
// 1 when the wind of base (wx, wy, wz) contains the point (cone when sx != sz; 2 units of slack
// at the ends); the push it gives is written to *push when given.
s32 WindContains(const Task* wind, const KZS_VECTOR* p, f32 lift, KZS_VECTOR* push);
} // namespace stg18

// A random point of a side current of heading a, length L and radius r; *distance := the point's
// distance along it (0 to -L).
void RandomPointInSideCurrent(KZS_VECTOR* out, KZS_ANGLE heading, f32 length, f32 radius, f32* distance);
// sin(368 t) 0.06 + sin(176 t) 0.08 + sin(21 t) 0.3 of the 16-bit angle t.
f32 WaveSum3(s32 t);
// 1 while the currents' bubbles show: screen 0 in the deep area with the camera under its water,
// and player 1 not standing in one of the two dry pools.
s32 Stg18CurrentsVisible();
// "VibSlightExec" for the player: three 20-frame pulses of strength 2, 30 frames apart.
Task* VibSlightStart18(s32 player);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg18DebrisTextureLists[];
