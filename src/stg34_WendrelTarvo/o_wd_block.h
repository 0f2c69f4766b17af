// The sliding blocks "BLOCK" (slides along its heading) and "BLOCK2" (moves up and down): solid
// cubes that slide between two end posts on a fixed timetable, then reappear at their starting
// end and wait. Players stand on the cube (a dynamic land node that carries them) and are blocked
// by it and by the posts. Stages 35-38 place the same objects.
// SET: rotation x high byte A, low byte B: moves 4A frames, waits 4B frames; rotation y high byte
// = heading, low byte = phase (of 256) in the cycle; rotation z bits 0-3 mod 3 = BLOCK's under-side
// decoration (1 a shadow plate), 0x10 = a camera collision volume too, 0x1000 = no post colliders
// and no first post drawn, 0x100 = no second post drawn; parameter 1 + 1 = size s (the cube is
// 30 s on a side); parameter 2 odd = reversed; parameter 3 = post spacing L.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct CameraSetRecord;

// The block's 16-byte record: its base (SET) position and its camera collision entry.
struct WdBlockWork {
    KZS_VECTOR base;
    CameraSetRecord* camera;
};
static_assert(sizeof(WdBlockWork) == 16);

namespace stg34 {
// The cycle time t: the phase's share of the cycle plus the game clock, mod 4A + 4B (0 when the
// cycle is 0).
s32 BlockCycleTime(const TaskData1* d);
// The offset h along the axis (BLOCK: +e/2 to -e/2 while moving, then +e/2; BLOCK2: -e/2 to
// +e/2, then +e/2); reversed blocks negate it.
f32 BlockOffset(const TaskData1* d, s32 t);
f32 Block2Offset(const TaskData1* d, s32 t);
// The colour value of a panel whose window starts at `start` at cycle frame c (of Q): rising
// 0..0.9 over e = max((int)(Q x 0.1), 1) frames, 1.0 for f = max((int)(Q x 0.3), 1), falling
// over e more; below 0 (not drawn) outside the window.
f32 BlockPanelValue(s32 q, s32 c, s32 start);
// The panel period Q = (int)(4A / |L| x 30 x |s|), at least 1.
s32 BlockPanelPeriod(const TaskData1* d);

void BlockCreate(Task* task);
void Block2Create(Task* task);
void BlockExec(Task* task);
void Block2Exec(Task* task);
void BlockDraw(Task* task);
void Block2Draw(Task* task);
// First further displays: the posts' lights with their texture cell GameFrameCount mod 13.
void BlockDrawPosts(Task* task);
void Block2DrawPosts(Task* task);
void BlockDestroy(Task* task);
// The exec of a collision-only child (the posts, the laser fences' hazards): enlists its
// collision every frame.
void BlockPostExec(Task* task);
} // namespace stg34
