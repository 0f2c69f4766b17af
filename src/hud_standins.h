// What the stage flow calls of the front end that is not built yet: the port's own pages.
// Minimal stand-ins: weak definitions that the front end's own take over.
#pragma once
#include "src/gametypes.h"

// The port's own pages opened from the pause menu: open, one step (1 when the page has ended),
// close. The stand-ins end at once.
enum : s32 { PORT_PAGE_STAFF_ROLL = 0, PORT_PAGE_CONTROL_MAP = 1, PORT_PAGE_HOW_TO_PLAY = 2 };
void PortPageOpen(s32 page);
s32 PortPageStep(s32 page);
void PortPageClose(s32 page);
