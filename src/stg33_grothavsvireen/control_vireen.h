// The CPU opponent of the treasure hunters' pit battle (stage 33): "ControlVireen" writes player
// 2's stick, jump and action records every frame from a state machine that chases, circles,
// jabs, glides to the pit's corners, climbs its walls, dives at player 1 and taunts. It also
// runs the pit's updraft cycle (o_updraft.h), keeps both players inside the pit and moves the
// boss-point camera's point. Player 2's life (a gauge player) is 4.0 from the first play frame.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

struct VireenWork {
    u8 state;    // VR_* below; 8 and 10 are never entered
    u8 msgShown; // the hint was handled
    u8 updraft;  // 1 while the updraft blows
    u8 pad;
    s16 counter; // frames in the state
    s16 limit;   // length of timed states
    s32 phaseCounter; // frames of the updraft cycle
    f32 ventFrame;    // animation frame of the pit vents (0 closed .. 19 open)
    KZS_VECTOR point; // camera point
};
static_assert(sizeof(VireenWork) == 28);

enum : u8 {
    VR_WAIT = 0,
    VR_INTRO = 1,
    VR_CHASE = 2,
    VR_HURT_CHASE = 3,
    VR_RISE = 4,
    VR_CIRCLE = 5,
    VR_CLOSE = 6,
    VR_JAB = 7,
    VR_HOLD = 9,
    VR_TO_CENTRE = 11,
    VR_TAUNT_A = 12,
    VR_TAUNT_B = 13,
    VR_AIR = 14,
    VR_GLIDE = 15,
    VR_CLIMB = 16,
    VR_DIVE = 17,
    VR_DRILL = 18,
    VR_LAND = 19,
    VR_SPECIAL = 20,
    VR_CHASE2 = 21,
    VR_MISSED = 22,
};

// The pit: x and z -145..145, y -340..144.
constexpr f32 kPitHalf = 145.0f;
constexpr f32 kPitFloor = -340.0f;
constexpr f32 kPitTop = 144.0f;

extern KZS_TEXTURE_LIST TitleListGrotha; // "TITLETEX_GROTHA" (list A)
extern KZS_TEXTURE_LIST TitleListVireen; // "TITLETEX_VIREEN" (list B)

Task* ControlVireenCreate();
void BattleCpuControl33(Task* task);
VireenWork* VireenWorkOf(const Task* task);

s32 VireenFacing(const TaskData1* target, const TaskData1* looker);
s32 VireenAttackChance();
s32 VireenNear();
s32 VireenFar();
s32 VireenThreat();
s32 VireenWallCheck();
s32 VireenBelow();
s32 VireenOverhead();
void VireenCornerGlide();
// Clamps a player's position into the pit: 1 when it moved it.
s32 ArenaClamp33(s32 player);
void VireenTaunt(VireenWork* w);
