// Small objects of the engine stage: EECONT, an energy container rolling endlessly along a line
// (fading in over the first L, fully visible over G, fading out over the last L); MACHINE, two
// pistons stepping every 12 frames with a flashing piston and a scrolling gear; KAZOBJ, a
// decoration chosen by parameter 1 from an 8-entry table; WIND and WIND2, invisible updraft zones
// that push players upward for 9 frames.
#pragma once
#include "src/gametypes.h"

struct Task;
struct RoadObjTable;

enum : s32 {
    MACHINE_STEP_FRAMES = 12,
    WIND_PUSH_FRAMES = 9,
    STAGE24_DECO_ENTRIES = 8,
};

void EeContCreate(Task* task);
void EeContExec(Task* task);
void EeContDraw(Task* task);
void EeContFree(Task* task);
// The fade 0..1 (the task word) of a container.
f32 EeContFade(const Task* task);
// The fade at travel s with fade length L and middle G; a fade length of 0 or less fades nothing.
f32 EeContFadeAt(f32 s, f32 L, f32 G);

void MachineCreate(Task* task);
void MachineExec(Task* task);
void MachineDraw(Task* task);

// The stage's decoration table (8 entries; entry 4 empty).
extern const RoadObjTable Stage24DecoTable;
void KazObjCreate24(Task* task);
void KazObjDraw24(Task* task);

void WindCreate24(Task* task);
void Wind2Create24(Task* task);
void WindExec24(Task* task);
