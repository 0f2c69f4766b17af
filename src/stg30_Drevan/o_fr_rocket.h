// The launch rocket of stage 30 ("STROCKET"): a pad raises a rocket (once its switch is on when it
// waits for one), a player within 60 boards, the rocket turns to the pad's target and flies there
// at 9 units a step holding the player at its nose, then ends and lets him go; the pad makes a new
// rocket. A rider who misses is let go at once, as by the common pad's rocket. Stage 30's form of the common rocket pad: it keeps the common pad's record and
// destructors, and draws its own pad and rocket ("object_stg30_rocketpad" posed by
// "motion_stg30_rocketpad" with "texlist_stg30_rocketpad", "object_stg30_rocket" posed by
// "motion_stg30_rocket").
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

namespace stg30 {
enum : s32 {
    STROCKET_NEAR = 60,    // boarding reach
    STROCKET_TURN = 768,   // aim step a frame
    STROCKET_RAIL_GRACE = 5, // a nearby player's rail grace, renewed each frame the pad rises
};
void StRocketCreate(Task* task);
void StRocketPadExec(Task* task);
void StRocketBodyStart(Task* task);
void StRocketBodyExec(Task* task);
void StRocketPadDisplay(Task* task);
void StRocketBodyDisplay(Task* task);
} // namespace stg30
