// Shared player actions: the per-frame pre-exec and damage test every character runs first, and
// the actions all characters share (standing, running motions, falling and teetering, ledges,
// pushing, holding, the action-window offers and starters). The character modules call these
// from their transition functions and execs; the action numbers they set mean the same in every
// module (PLACT_*), and the motion requests are entries of each module's action-motion table.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// Shared action numbers.
enum : u8 {
    PLACT_STAND = 0,
    PLACT_RUN = 1,
    PLACT_FREE_AIR = 6,
    PLACT_FALL = 10,
    PLACT_TEETER = 11,
    PLACT_PUSH = 14,
    PLACT_HURT = 15,
    PLACT_POSE = 18,
    PLACT_HOLD_STAND = 21,
    PLACT_LIFT = 22,
    PLACT_HEAVY = 23,
    PLACT_HOLD_FALL = 28,
    PLACT_PUSH_START = 32,
    PLACT_HOLD_PUSH = 34,
    PLACT_LEDGE_HANG = 39,
    PLACT_LEDGE_CLIMB = 40,
    PLACT_SPECIAL_POSE = 54,
    PLACT_DROWNED = 55,
    PLACT_PIT = 56,
    PLACT_KNOCKED_OUT = 57,
    PLACT_KNOCKED_AWAY = 67,
};

// Shared motion requests.
enum : s16 {
    PLMOTION_STAND = 0,
    PLMOTION_FALL = 15,
    PLMOTION_PUSH = 19,
    PLMOTION_HURT = 21,
    PLMOTION_KNOCKED_AWAY = 24,
    PLMOTION_LAND = 26,
    PLMOTION_KNOCKED_OUT = 59,
    PLMOTION_TEETER = 61,
    PLMOTION_LEDGE_HANG = 62,
};

enum : s32 {
    PLAYER_HURT_INVULNERABLE = 120, // data1 timer after a hit
    PLAYER_IDLE_FRAMES = 900,       // standing frames before an idle motion
};

// Helpers the player rules share: the player held in the special-move pose (action 54 while
// FrozenPlayer names it), the two-player special-attack levels cleared, and a floor's up
// ((0, 1, 0) turned by its angle z, then by its angle x).
bool PlayerPoseFrozen(const TaskData1* data1, const PlayerWork* pw);
void PlayerSpecialAttackClear(s32 player);
KZS_VECTOR PlayerFloorUp(KZS_ANGLE angleX, KZS_ANGLE angleZ);
// A treasure hunter: base character 4 or 5 (every variant of the two).
bool PlayerTreasureHunter(const PlayerWork* pw);

// The status part of taking up the stop request: the data1 status keeps only its ground bits, the
// pending request and bits 0x40 and 0x80 (no path, holding or input lock); the barriers, the
// missed mark and invincibility go, and so does the carrier.
void PlayerStopStatus(TaskData1* data1, PlayerWork* pw);
// Per frame, first in every character exec / transition function.
void PlayerPreExec(Task* task, TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 PlayerDamageCheck(TaskData1* data1, PlayerWork* pw);
// The life a walker loses (applied, with its sound and the miss when empty).
f32 WalkerDamage(TaskData1* data1, PlayerWork* pw);

// Standing and running.
void PlayerSetStand(TaskData1* data1, PlayerWork* pw);
void PlayerStandMotion(TaskData1* data1, PlayerWork* pw);
void PlayerHoldStandMotion(TaskData1* data1, PlayerWork* pw);
void PlayerRunMotionSelect(TaskData1* data1, PlayerWork* pw);
s32 PlayerCheckStop(TaskData1* data1, PlayerWork* pw);
s32 PlayerCheckFall(TaskData1* data1, PlayerWork* pw);
void PlayerActLandOrRun(TaskData1* data1, PlayerWork* pw);
s32 PlayerStandOrFall(TaskData1* data1, PlayerWork* pw);
void PlayerActFall(TaskData1* data1, PlayerWork* pw);

// Ledges.
s32 PlayerLedgeFound(TaskData1* data1, PlayerWork* pw);
s32 PlayerLedgeCheck(TaskData1* data1, PlayerWork* pw);
void PlayerLedgeHang(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerLedgeSnap(TaskData1* data1, PlayerWork* pw);
s32 PlayerLedgeJump(TaskData1* data1, PlayerWork* pw);

// Walls.
s32 PlayerWallPushStart(TaskData1* data1, PlayerWork* pw);
void PlayerActPush(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);

// Holding.
void PlayerHoldRelease(TaskData1* data1, PlayerWork* pw);
void PlayerActPickUp(TaskData1* data1, PlayerWork* pw);
void PlayerActPutDown(TaskData1* data1, PlayerWork* pw);
s32 PlayerHoldTimerA(TaskData1* data1, PlayerWork* pw);
s32 PlayerHoldTimerB(TaskData1* data1, PlayerWork* pw);
s32 PlayerObjectIdle(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 PlayerApproachObject(Task* task, TaskData1* data1, PlayerWork* pw);

// Action window.
s32 PlayerFluteOffer(TaskData1* data1, PlayerWork* pw);
s32 PlayerPickUpOffer(Task* task, TaskData1* data1, PlayerWork* pw);
s32 PlayerHeldActionOffer(TaskData1* data1, PlayerWork* pw);
void PlayerActFlute(TaskData1* data1, PlayerWork* pw);
void PlayerActFlute2(TaskData1* data1, PlayerWork* pw);
void PlayerActNoFlute(TaskData1* data1, PlayerWork* pw);
void PlayerAct19(TaskData1* data1, PlayerWork* pw);
void PlayerAct49(TaskData1* data1, PlayerWork* pw);
void PlayerAct33(TaskData1* data1, PlayerWork* pw);
void PlayerAct26(TaskData1* data1, PlayerWork* pw);
void PlayerAct20(TaskData1* data1, PlayerWork* pw);
void PlayerAct42(TaskData1* data1, PlayerWork* pw);
void PlayerAct41(TaskData1* data1, PlayerWork* pw);
void PlayerActPemunade(TaskData1* data1, PlayerWork* pw);
