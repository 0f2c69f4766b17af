// The CPU opponent of the stage-20 walker battle: "ControlTWalker" writes player 2's stick and
// action buttons every frame, so the opponent's walker moves, turns and fires through the
// ordinary walker code. It runs the introduction, keeps the walker in the arena box, shows its
// gauge (half the walker's life) and picks among approach, circling, close combat, strafing,
// waiting and a hurt state by random draws and distances; the fox's walker (base 6) and the
// villain's (base 7) get their own timings, speeds and firing rates.
#pragma once
#include "src/BossCommon/boss_title.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

struct TWalkerWork {
    u8 state;    // TW_* below
    u8 msgShown; // the hint was handled
    s16 counter; // frames in the state
    s16 limit;   // length of the timed state
    s16 voiceCooldown;
    f32 gauge;        // player 2's life x 0.5, read by the gauge
    KZS_VECTOR point; // point of the introduction camera
};
static_assert(sizeof(TWalkerWork) == 24);

enum : u8 {
    TW_WAIT = 0,
    TW_INTRO = 1,
    TW_APPROACH = 2,
    TW_CIRCLE = 4,
    TW_CLOSE = 5,
    TW_STRAFE = 6,
    TW_STILL = 7,
    TW_HURT = 8,
    TW_IDLE = 9,
    TW_APPROACH2 = 10,
};

extern KZS_TEXTURE_LIST TitleListPibbo;   // "TITLETEX_PIBBO" (list A)
extern KZS_TEXTURE_LIST TitleListDrumlow; // "TITLETEX_DRUMLOW" (list B)

Task* ControlTWalkerCreate();
// The walker battles' title card for the opponent's base character (the fox's walker: list A,
// otherwise list B; 360 frames at (320, 240), scale 2).
BossTitleDesc TWalkerTitleDesc(s32 opponent);
// The controller's destructor when the opponent is the fox's walker: releases list A.
void TitleListPibboRelease(Task* task);
void BattleCpuControl20(Task* task);
TWalkerWork* TWalkerWorkOf(const Task* task);
// Clamps player 2 into x -175..205, y -340..-70, z -320..280: 1 when it had to.
s32 ArenaClamp20(TaskData1* opponent);
// Player 2 faces player 1 (within 0x3000), or player 1 is the villain's walker within 100.
s32 WalkerFacingCheck20(const TaskData1* p2, const TaskData1* p1);
// Within 100 (player 1 the villain's walker) or 70 (otherwise).
s32 WalkerNearCheck20(const TaskData1* p2, const TaskData1* p1);
