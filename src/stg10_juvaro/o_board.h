// The riding board of the harbour stage (also the exec of the city stage's board): while its
// player plays a board motion (player motion entries 121-144) the board takes his place, angles
// and velocity; when he leaves them it drops away under gravity until it is culled.
// MINIMAL STAND-IN for the stage's own board: only the shared follow routine and its record are
// built here; the harbour stage's create and display routines come with that stage.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// The board's motion record (TaskWork64 slot).
struct BoardFollowWork {
    KZS_VECTOR velocity; // as ObjectGravityMove keeps it; taken over from the player
    KZS_VECTOR accel;
    s32 savedEntry; // the player's motion entry and frame while his controller is past blending
    s32 savedFrame;
};

enum : u8 { BOARD_RESTING = 0, BOARD_RIDDEN = 1, BOARD_DROPPED = 2 };
enum : s32 { BOARD_MOTION_FIRST = 121, BOARD_MOTION_LAST = 144 };

void BoardFollowExec(Task* task);
