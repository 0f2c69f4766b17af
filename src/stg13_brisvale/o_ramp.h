// The jump ramp TJUMPDAI of the city stage: a solid ramp (dynamic land placed by the SET
// position and all three rotations) that remembers in its SET status entry whether player 1 has
// used it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include "src/Kzutil/kzmodel.h"

struct Task;

struct RampWork {
    KZS_OBJECT entry;   // land entry (template copy, SET angles and position)
    KZS_VECTOR centre;  // world centre of the ramp model's bounding sphere
};

enum : u8 { RAMP_UNUSED = 0, RAMP_ON = 1, RAMP_USED = 2 };
enum : u16 { RAMP_NEAR = 0x100 };

void RampCreate(Task* task);
void RampExec(Task* task);
void RampDisplay(Task* task);
void RampDestroy(Task* task);
