// The riding board of the harbour ("BOARD"; its follow routine is also the exec of the city
// stage's board): while its player plays a board motion (player motion entries 121-144) the board
// takes his place, angles and velocity and is drawn in the board motion that belongs to his
// current motion (entry + 24); when he leaves the board motions it drops away under gravity until
// it is culled, and a new board motion takes it back.
// SET: bit 0 of rotation x = the board's player (kept in the index byte).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PlayerWork;
struct TaskData1;
struct KZS_OBJECT;

// The board's motion record (TaskWork64 slot).
struct BoardFollowWork {
    KZS_VECTOR velocity; // as ObjectGravityMove keeps it; taken over from the player
    KZS_VECTOR accel;
    s32 savedEntry; // the player's motion entry and frame while his controller is past blending
    s32 savedFrame;
};

enum : u8 { BOARD_RESTING = 0, BOARD_RIDDEN = 1, BOARD_DROPPED = 2 };
enum : s32 { BOARD_MOTION_FIRST = 121, BOARD_MOTION_LAST = 144, BOARD_MOTION_SHIFT = 24 };

// The board tree at the current matrix: while ridden and the rider's motion has its board motion
// (entry + 24), posed by it at the rider's frame, or by the blend of the saved and the current
// board motions while the rider's controller blends (unposed when the saved entry is no board
// motion); otherwise drawn plain through the callback draw.
void BoardTreeDraw(const TaskData1* d, const BoardFollowWork* w, const PlayerWork* pw, KZS_OBJECT* board);
void MhBoardCreate(Task* task);
void BoardFollowExec(Task* task);
void MhBoardDisplay(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* BoardTextureLists[];
