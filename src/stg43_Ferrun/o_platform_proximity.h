// MINIMAL STAND-IN: stage 43's platform exec, which stage 30's floating platforms use; the rest
// of stage 43's platforms come with its module.
#pragma once

struct Task;

// Cull test, then status bit 0x100 (dynamic collision live) while a player is within 80.
void PlatformProximityExec(Task* task);
