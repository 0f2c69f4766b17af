// Big jump pad ("BIGJUMP"): a solid block that players stand on; a player who lands on it is
// thrown forward and upward, launched again on each of the next 20 frames while it stays in
// reach.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    SE_BIG_JUMP = 0x1003,
    BIGJUMP_RELAUNCHES = 20, // further launches after the landing one
    BIGJUMP_IN_REACH = 0x100,
};

// Creation routine and exec of the pad.
void BigJumpExec(Task* task);
