// Cage gates of the prison compound ("CAGEB" and the wide "CAGEC" sink, "CAGE" rises, "CAGED"
// slides sideways): a gate opens by itself once every guard of its group (the low byte of its
// rotation x) is gone and snaps shut when one comes back.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;

enum : s32 {
    CAGE_CLOSED = 0,
    CAGE_OPENING = 1,
    CAGE_OPEN = 2,
    SE_CAGE_MOVE = 4128,
    SE_CAGE_STOP = 4129,
};

enum CageKind : u32 { CAGE_KIND_B = 0, CAGE_KIND_C = 1, CAGE_KIND_RISE = 2, CAGE_KIND_D = 3 };

// The gate's record (in its 64-byte record slot).
struct CageWork {
    f32 travel; // how far the panel has moved (0 closed)
    f32 speed;  // the panel's velocity while open (settling)
};
static_assert(sizeof(CageWork) == 8);
static_assert(offsetof(CageWork, speed) == 4);

void CageBCreate(Task* task);
void CageCCreate(Task* task);
void CageCreate(Task* task);
void CageDCreate(Task* task);
void CageExec(Task* task);
void CageDisplay(Task* task);
void CageDestroy(Task* task);
CageWork* CageWorkOf(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* CageTextureLists[];
