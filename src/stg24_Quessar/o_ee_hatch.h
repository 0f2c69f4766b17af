// The hatches of the engine stage: HATCH_A in the floor, HATCH_B in a wall. Closed they are
// scenery; once all dynamite charges of their group (angle x low byte; group 0 never) are gone
// they burst open, an air stream flows into them and, as gravity sources, they pull players in:
// the wall hatch also lifts a player near its opening, and a player sucked through misses.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct GravityRecord;

enum : u8 { HATCH_CLOSED = 0, HATCH_OPEN = 1 };

// The hatch block (the task word points at it).
struct HatchBlock {
    KZS_OBJECT node; // registered as dynamic collision for the hatch's life
    f32 speed, opening, bounce, bounceSpeed;
};
static_assert(sizeof(HatchBlock) == 72);

void HatchACreate(Task* task);
void HatchBCreate(Task* task);
void HatchAExec(Task* task);
void HatchBExec(Task* task);
void HatchDraw(Task* task);  // "HATCH_A"
void HatchBDraw(Task* task); // "HATCH_B"
void HatchFree(Task* task);
HatchBlock* HatchBlockOf(const Task* task);
// The gravity routines: what an open hatch adds for a point.
void HatchAGravity(Task* hatch, const KZS_VECTOR* point, GravityRecord* record);
void HatchBGravity(Task* hatch, const KZS_VECTOR* point, GravityRecord* record);
