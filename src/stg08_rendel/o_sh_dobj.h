// The decorative solid pieces of the vault hall ("DOBJF"): five kinds (p1, clamped to 0..4) of
// dynamic land that are on only on the camera's storey with a player near and drawn only there.
// The index byte survives the cull in the SET status.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct ColliShape;

enum : s32 { DOBJ_KINDS = 5 };

struct DobjKind {
    u32 flags;
    s32 names; // its model, texture list and land node template: three data names from here
    const ColliShape* shapes;     // none on all five kinds
    s32 shapeCount;
    void (*display)(Task*);
    void (*exec)(Task*); // none on all five kinds
};

struct DobjWork {
    KZS_OBJECT node;
    KZS_VECTOR centre; // the model's world centre
};
static_assert(sizeof(DobjWork) == 68);

extern const DobjKind DobjKinds[DOBJ_KINDS];

void DobjCreate(Task* task);
void DobjSetup(Task* task);
void DobjExec(Task* task);
void DobjDisplay(Task* task);
void DobjDestruct(Task* task);
s32 DobjKindOf(const Task* task);
// The land node template of a kind (stage data; null when the data has none).
const KZS_OBJECT* DobjKindLand(s32 kind);
