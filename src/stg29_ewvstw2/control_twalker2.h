// The CPU opponent of the second walker battle (stage 29): "ControlTWalker" writes player 2's
// stick and action buttons every frame from a fifteen-state decision machine over both walkers'
// positions, facing, life and hurt time. It fires at intervals, orbits or circles player 1,
// backs off to the rim, dodges while player 1 takes aim and, at low life, starts player 2's
// special attacks. Player 2 is held in a round arena (radius 130 about the centre, floor -50).
// The stage-20 opponent is its twin and shares the aiming test.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

struct TWalker2Work {
    u8 state;   // TW2_* below
    u8 started; // 1 once the end of the introduction has been handled
    s16 count;  // frames in the state
    s16 limit;  // the state's frame limit
    u8 pad[2];
    f32 gauge;        // player 2's life x 0.5, read by the gauge
    KZS_VECTOR point; // the camera point
};
static_assert(sizeof(TWalker2Work) == 24);

enum : u8 {
    TW2_WAIT = 0,
    TW2_INTRO = 1,
    TW2_FIGHT = 2,
    TW2_FIGHT_LOW = 3,
    TW2_ORBIT = 5,
    TW2_SHOOT = 6,
    TW2_CIRCLE = 7,
    TW2_IDLE = 8,
    TW2_HURT_FOX = 9,
    TW2_SPECIAL_A = 10,
    TW2_SPECIAL_B = 11,
    TW2_RETREAT = 12,
    TW2_DOWN = 13,
    TW2_FIGHT2 = 14,
};

constexpr KZS_VECTOR kWalkerArenaCentre = {15.0f, -50.0f, -20.0f};
constexpr f32 kWalkerArenaFloor = -50.0f;
constexpr f32 kWalkerArenaRim = 130.0f;

// 1 when player 2's walker is the target of a lock-on mark (player 1's sight holds it) or player
// 1 holds the action button, else 0 (the stage-20 opponent asks it too).
s32 WalkerBattlePlayerAiming();

namespace stg29 {
// The controller task (level 0) with its work, gauge and title list.
Task* ControlTWalkerCreate();
void ControlTWalkerExec(Task* task);
// The destructor when the opponent is the villain's walker: releases its title list.
void ControlTWalkerEnd(Task* task);
} // namespace stg29

TWalker2Work* TWalker2WorkOf(const Task* task);
// The opponent's angle from c toward q: 0x4000 less the arc tangent of the x and z differences in
// angle units, truncated.
KZS_ANGLE WalkerBattleAngleToward(const KZS_VECTOR& c, const KZS_VECTOR& q);
void WalkerBattleFloorClamp();
// Player 2 back on the rim (its stick turned a quarter) when it is 130 or more from the centre.
void WalkerBattleArenaClamp();
s32 WalkerBattleFacingWide(const TaskData1* p1, const TaskData1* p2);
s32 WalkerBattleFacingNarrow(const TaskData1* p1, const TaskData1* p2);
s32 WalkerBattleClose(const TaskData1* p1, const TaskData1* p2);
s32 WalkerBattleNearCentre(const TaskData1* p2);
void WalkerBattleSpecialA(TWalker2Work* w);
void WalkerBattleSpecialB(TWalker2Work* w);
