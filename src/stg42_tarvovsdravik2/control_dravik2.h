// The CPU opponent of the stage-42 race: "ControlDravik" writes player 2's stick and buttons
// every frame from a fourteen-state machine, so the rival runs and jumps through the ordinary
// player code. It runs the introduction (both players run at speed 6 without their pads, the
// title card, the introduction camera, a voice line and after a restart a hint), keeps the race
// close by scaling player 2's forward speed, jumps at player 1 when it sees an opening, fires the
// two-player special attack when far ahead, takes player 2 out of the race when it falls more
// than 150 behind or off the course and brings it back 330 frames later, and owns the boss gauge
// that shows player 2's life.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct PlayerWork;

namespace stg42 {
enum : u8 {
    RIVAL_WAIT = 0,
    RIVAL_INTRO = 1,
    RIVAL_CHASE = 2,
    RIVAL_JUMP_RISE = 3,
    RIVAL_JUMP_FALL = 4,
    RIVAL_RACE = 5,
    RIVAL_JUMP_ATTACK = 6,
    RIVAL_SECOND_JUMP = 7,
    RIVAL_SPECIAL_RUN = 8,
    RIVAL_OUT = 9,
    RIVAL_SPECIAL_AIM = 10,
    RIVAL_FORCED_RUN = 11,
    RIVAL_CHASE_LANDED = 12,
    RIVAL_FINISHED = 13,
};

struct RivalWork {
    u8 state;   // RIVAL_* above
    u8 started; // 1 once the introduction's end has been handled
    s16 count;  // frames in the current state
    s16 limit;  // the state's frame limit
    u8 pad[2];
    KZS_VECTOR introPoint;  // the introduction camera's point
    KZS_VECTOR followPoint; // the camera follow point
};
static_assert(sizeof(RivalWork) == 32);

constexpr f32 kRivalLife = 5.0f;

// The slow-down factor by player 2's life: below 2: 0.999, below 3: 0.985, below 4: 0.972,
// else 0.96.
f32 RivalSlowFactor(f32 life);
// The opening for a jump attack: by player 1's action (0, 1, 3, 4, 66, 67 go on; 13 only with
// player 2's life at most 2; others never), then player 2 faces player 1 within 0x5000 or the two
// are closer than 19.
s32 RivalCanJumpAttack(const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2);
// Player 2 faces player 1 within 0x5000, or its forward speed is at most its run speed.
s32 RivalFacingOrSlow(const TaskData1* p1, const TaskData1* p2, const PlayerWork* w2);
// The stick angle from a toward b: 0x4000 minus atan2(dx, dz) in 16-bit units, truncated.
KZS_ANGLE RivalAngleTo(const KZS_VECTOR& a, const KZS_VECTOR& b);

// The controller task "ControlDravik" (level 0): player 2's life := 5.0 and its gauge is made.
Task* ControlDravikCreate();
void ControlDravikExec(Task* task);
RivalWork* RivalWorkOf(const Task* task);
} // namespace stg42
