// Stage 4's revolving vine ROLTUTA ("ROLTUTA   "): stage 3's revolving vine (its record, chain,
// hub and tip, src/stg03_Jungle/o_rollingtuta.h) with stage 4's rules. It can catch 30 frames
// after creation or a release; a catch happens also while a time stop freezes it; a vine nobody
// holds or touches for 30 frames resets its ride; the rider is held at the very end (his angles
// offset by -2 and -7 units); the rope sound restarts every 120 held frames; the throw bonus is
// 0.1 x B with B read from rotation z as a byte-swapped float. There is no retirement after a
// throw. TaskData1: action 0 create / 1 run, byte 3 = rider. Task last word: byte 0 the
// time-stop mask at the catch, upper 16 bits the held frames (0..600).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { FG_ROLTUTA_HELD_MAX = 600 };

void FgRolTutaExec(Task* task);
// B of the throw bonus: rotation z byte-swapped, read as a float, truncated, its low 16 bits
// byte-swapped as a signed number.
s32 FgRolTutaBonusB(s32 rotationZ);
