// Stage 4's bungee vine BANGIETUTA ("BANGIETUTA "): a vine hanging 2600 long above its placement
// (the record, chain and drawing of stage 3's bungee vine, src/stg03_Jungle/o_bangietuta.h). A
// player at its end bounces on it: it stretches to the ground (a bottom hit), rebounds and swings.
// He is thrown upwards on a new press of jump near the top of a bounce, or without any input once
// the vine has hit the bottom twice and is on its way down again (speed above 0.2) or slack; the
// throw's speed is |length speed| + P2 upwards plus 0.1 x rotation z forwards. From the third hit on
// the vine stops P3 short of the ground. A rider who misses or a cleared stage lets go of it.
// TaskData1: action 0 create / 1 run, index = rider, byte 3 = bounce mode (0 resting, 1
// stretching, 2 rebounding), timer = bottom hits (never reset).
#pragma once

struct Task;

void FgBangieTutaExec(Task* task);
