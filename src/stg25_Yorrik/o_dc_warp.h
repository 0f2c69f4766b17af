// The tomb's warp holes: WARP2 lying flat on the floor and WARP, an upright ring. A touch in the
// right action fades the screen out, moves that player (and its screen's camera) to the hole's
// destination (SET parameters 1-3) facing 0x4000 - f (f: the SET z angle), with rings of dust
// puffs at both ends, and fades in again. Size 60, 50 or 40 by |SET x angle| mod 3.
#pragma once
#include "src/gametypes.h"

struct ColliShape;
struct Task;

enum { WARP_ARRIVAL = 75, WARP_END = 116 };

void Warp2Create(Task* task);
void Warp2Exec(Task* task);
void Warp2Display(Task* task);
void WarpCreate(Task* task);
void WarpDisplay(Task* task);
// The warp sequence of both kinds: the cull while idle, the fade, the arrival and the end; an
// idle hole starts when touched by a player for whom entry(player) holds, and that player (kept
// in the index byte) is the one moved, with its screen's camera. On arrival
// arrive() (may be null) runs once more for the kind. Without dust (stage 26's invisible warp
// zones) no puffs are made at either end; without camera (stage 28's warp) the player's camera
// stays where it is and follows the player as usual. The sequence counter is the task's spare
// word: 0 idle, 1 to 116 during a warp.
void WarpSequenceStep(Task* task, bool (*entry)(s32 player), void (*arrive)(), bool dust = true,
                      bool camera = true);
// The invisible warp zones (stages 26 and 28): created with no display and no destructor, the SET
// z angle kept as the arrival heading, the one shape in the collision pass and the counter at 0.
void WarpZoneCreate(Task* task, void (*exec)(Task*), const ColliShape* shape);
// Their frame: any player body starts the warp, no dust, both players' lights go back to the
// stage's on arrival; camera as for WarpSequenceStep.
void WarpZoneStep(Task* task, bool camera);
