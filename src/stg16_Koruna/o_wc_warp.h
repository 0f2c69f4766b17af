// "WARP" and "WARP_N": a hole in the ground into which the treasure hunter digs to travel. A
// player in a digging action (65-67) at motion frame 10 or later who touches the hole starts a
// 116-frame sequence with play stopped and the head-up display hidden: the screen fades to
// black, at frame 75 the player is moved to the destination (SET scale) facing the exit heading
// (SET rotation z) and the camera jumps after it, then the screen fades in. Rotation x: bits 0-3
// the size code (60, 50, 40 by code mod 3), bit 4 the look. The sequence counter is the task's
// spare word, as for stage 25's warp.
#pragma once
#include "src/gametypes.h"

struct DataExportCache;
struct Task;

enum { WARPHOLE_ARRIVAL = 75, WARPHOLE_END = 116 };

void WarpHoleCreate(Task* task);
void WarpHoleExec(Task* task);
void WarpHoleDraw(Task* task);
// A warp ring or hole at its place and heading, scaled (size / 60, size / 60, 1), in the look of
// rotation x bit 4: looks[n] is the model of look n and lists[n] its texture list (data module
// exports, kept in the caches). Without the look's texture list nothing is drawn.
void WarpRingDraw(Task* task, DataExportCache* models, const char* const* looks, DataExportCache* lists,
                  const char* const* listNames);
// The hole's destructor: a hole freed while its sequence runs (the stage left, a demo ended in the
// middle of it) gives the HUD back, which the sequence hid until its end.
void WarpHoleFree(Task* task);
// The hole's state, display and collision box (size from rotation x, exit heading into the timer
// word); the caller sets the exec.
void WarpHoleSetUp(Task* task);
// One frame of a hole's sequence. players: how many players may dig into it (1: player 1 only,
// 2: player 2 too in two-player play); levelTest: deleted while no player is on its level;
// startAfterEnd: a digging player may start a new sequence in the frame the last one ends
// (otherwise only from the next frame on).
void WarpHoleStep(Task* task, s32 players, bool levelTest, bool startAfterEnd);
// 1 when the player digs (action 65-67 at motion frame 10 or later).
s32 WarpHoleDigging(s32 player);
