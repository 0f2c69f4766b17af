// Stage 3's DFLY, a dragonfly that flies a fixed loop around its placement: it turns on the
// spot through a quarter turn, darts out to the reach P2 at P3 a frame, sweeps half a circle of
// radius P1 and starts again from the centre; it stands still in a time stop. And PIC, a small
// fruit that players pick up and throw (the common holdable object).
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct KZS_TEXTURE_LIST;

struct Task;

struct DragonflyWork {
    KZS_VECTOR centre;
    f32 reach;
};
static_assert(sizeof(DragonflyWork) == 16);

void DragonflyCreate(Task* task); // "DFLY"
void DragonflyExec(Task* task);
void DragonflyDisplay(Task* task);
void DragonflyWingDisplay(Task* task);
void DragonflyDestroy(Task* task);
// The dragonfly's model tree from the data module (null when missing; logged once): the body's
// mesh model, its first child the first wing and that wing's sibling the second. Its texture list.
const KZS_OBJECT* DragonflyTree();
KZS_TEXTURE_LIST* DragonflyTexList();
// The two wings at the current matrix (the body's frame), flapped by the angle: the first at its
// node turned about Z by the flap, the second at its node turned about Z by minus the flap and
// half a turn about Y (the current matrix is left moved to the second wing).
void DragonflyWingsDraw(KZS_ANGLE flap);
DragonflyWork* DragonflyWorkOf(const Task* task);
void FruitCreate(Task* task); // "PIC"
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* DragonfruitTextureLists[];
