// The jump ramp TJUMPDAI of the city stage: a solid ramp (dynamic land placed by the SET
// position and all three rotations) that remembers in its SET status entry whether player 1 has
// used it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include "src/Kzutil/kzmodel.h"

struct Task;
struct TaskData1;
struct KZS_MATRIX;

struct RampWork {
    KZS_OBJECT entry;   // land entry (template copy, SET angles and position)
    KZS_VECTOR centre;  // world centre of the ramp model's bounding sphere
};

enum : u8 { RAMP_UNUSED = 0, RAMP_ON = 1, RAMP_USED = 2 };
enum : u16 { RAMP_NEAR = 0x100 };

void RampCreate(Task* task);
// The set-up both jump ramps share (this one and the highway's jump stand): the work block into
// the task's 64-byte slot (null when none is free), action 0, the land entry copied from the
// template with the SET angles and position and added with the size class of its radius + 5 (no
// land without a template), the model's centre placed into the block, kind 24.
RampWork* RampSetup(Task* task, const KZS_OBJECT* landTemplate);
// T(position) Rz Ry Rx of the SET rotations.
void RampPlace(KZS_MATRIX* m, const TaskData1* d);
void RampExec(Task* task);
void RampDisplay(Task* task);
void RampDestroy(Task* task);
