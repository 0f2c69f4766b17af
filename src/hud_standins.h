// What the stage flow calls of the HUD and the front end that is not built yet: the stage name
// card, the mission time limit and the bonus pop-up list.
// Minimal stand-ins: weak definitions that the HUD's own take over. The name card only ends at
// once (StageEndCode 6 in its first exec).
#pragma once
#include "src/gametypes.h"

struct Task;

// Creates the name card task "StageNameDisplayExecutor"; null when it cannot be made.
Task* StageNameCardCreate();
void MissionTimerStart();
void BonusPopupsClear();
// The bonus pop-up task "Extra_Exec"; null while the HUD does not make one.
Task* ExtraTaskCreate();

// The port's own pages opened from the pause menu: open, one step (1 when the page has ended),
// close. The stand-ins end at once.
enum : s32 { PORT_PAGE_STAFF_ROLL = 0, PORT_PAGE_CONTROL_MAP = 1, PORT_PAGE_HOW_TO_PLAY = 2 };
void PortPageOpen(s32 page);
s32 PortPageStep(s32 page);
void PortPageClose(s32 page);
