// Footstep effects: per-player tasks that throw dust, mud or sand rings when their player lands
// or runs on the matching ground, and the splash droplets of shallow water. Each task keeps its
// record in its common record: fourth byte the player, status the player's status of the last
// frame, timer the frames since the last ring, scale x the last motion frame, scale y the last
// |y speed|.
#pragma once
#include "src/task.h"

// Per-player effect tasks that a stage init makes; each kind keeps one task per player.
enum FootstepKind : s32 {
    FOOTSTEP_SMOKE = 0,
    FOOTSTEP_MUDDY = 1,
    FOOTSTEP_SANDY = 2,
    FOOTSTEP_SPLASH = 3,
    FOOTSTEP_BLACKSMOKE = 4, // the damaged walker's smoke watcher
    FOOTSTEP_BREATH = 5,     // white breath on cold stages
};
enum : s32 { FOOTSTEP_KINDS = 6 };

// Per kind and player the task, null when none.
extern Task* FootstepTasks[FOOTSTEP_KINDS][2];

// What a footstep task sees of its player this frame.
struct FootstepView {
    TaskData1* data1;
    KZS_VECTOR vel; // world velocity
    f32 speed;      // forward speed
    f32 frame;      // motion frame
    u32 upperFlags; // the liquid or soft layer at the feet
    u32 floorFlags; // the floor's attribute word
    bool landed;    // the ground bit came on since the last frame
    bool newCycle;  // the motion frame wrapped (0 <= frame < last frame)
    bool passed15;  // the motion frame just passed 15
    f32 lastAbsVy;  // |y speed| of the last frame
};

// Reads the player of a footstep task; false (and the task retires) when the player is gone.
bool FootstepLook(Task* task, FootstepView* view);
// Keeps the player's status, motion frame and |y speed| and counts the frame.
void FootstepKeep(Task* task, const FootstepView& view);

// A footstep task of a kind for player 0 or 1 at level 1; null when the player has one already.
Task* FootstepTaskCreate(s32 kind, s32 player, const char* name, TaskRoutine exec, TaskRoutine dest);
// Destructor side: empties the player's slot when it still names the task.
void FootstepTaskForget(Task* task, s32 kind);

Task* SmokeTaskCreate(s32 player);
Task* MuddyTaskCreate(s32 player);
Task* SandyTaskCreate(s32 player);
void SmokeExec(Task* task);
void MuddyExec(Task* task);
void SandyExec(Task* task);
void SmokeFree(Task* task);
void MuddyFree(Task* task);
void SandyFree(Task* task);

// Damage smoke of the walker stages: a watcher per player starts smoke generators more often the
// lower its walker's life; a generator puffs twice from the walker's body.
void BlackSmokeWatchExec(Task* task);
void BlackSmokeWatchFree(Task* task);
Task* BlackSmokeGeneratorCreate(s32 player);
// The watcher of player 1 as the walker stage inits make it once, under the name
// "BrokenDownSmokeExec", in player 1's damage-smoke slot; null when the slot is held already.
Task* BrokenDownSmokeCreate();
void BlackSmokeGeneratorExec(Task* task);

// The blast sphere of the explosion manager: the common explosion sphere at a radius (its culling
// radius radius + 10 for the draw), with its texture list, drawn in one colour that blends from
// white toward a faint yellow by t.
void ExplosionSphereDraw(f32 radius, f32 t);
