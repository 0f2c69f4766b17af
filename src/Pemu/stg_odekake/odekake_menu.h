// The transporter's menu: the main menu (goodbye, leave) and the goodbye flow, where the creature
// put into the transporter machine can be released for good after two confirmations.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

struct OdekakeWork {
    s32 prevMode;
    s32 mode; // 0 main menu, 1 goodbye
    s32 nextMode;
    s32 step;
    s32 timer;
    s32 busy;    // raised by animating widgets, cleared by the master every frame
    s32 leaving; // a choice was made: the widgets close
    s32 cursor;
    Task* master;
};
static_assert(sizeof(OdekakeWork) == 36);

// The used part of a creature slot, zeroed when it is released.
constexpr u32 PEMU_SLOT_USED_BYTES = 1244;

extern OdekakeWork* Odekake;            // null when no master exists
extern s32 OdekakeBarAvailable[2];      // goodbye, leave

void OdekakeMasterCreate();
void OdekakeModeSwitch();
s32 OdekakeStepGet();
void OdekakeStepSet(s32 n);
void OdekakeLeave();
s32 OdekakeBusyGet();
void OdekakeMasterExec(Task* task);
