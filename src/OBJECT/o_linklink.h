// Chain checkpoints ("LINKLINK"): invisible volumes laid out in numbered chains; a player passing
// through them in order, each within its time limit, earns a technique bonus when the last one's
// time runs out. One chain runs at a time.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    LINK_WAITING = 0,
    LINK_CURRENT = 1,
    LINK_GRADES = 11,
    LINK_NONE = 255,
};

// The sequence number of the last checkpoint touched; 255 while no chain runs.
extern u8 LinkChainStep;
// Points by grade 0-10.
extern const s32 LinkBonusTable[LINK_GRADES];

void LinkLinkCreate(Task* task);
void LinkLinkExec(Task* task);
void LinkLinkDestroy(Task* task);
