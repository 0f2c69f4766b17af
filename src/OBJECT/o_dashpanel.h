// Dash panel ("KASOKU"): a pad on the ground that sends a grounded player forward along its
// heading at a set speed, without control for a set time.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    SE_DASH_PANEL = 0x1003,
    DASH_NO_PLAYER = 13, // the last-launched player before any launch
};

// Creation routine and exec of the panel.
void DashPanelExec(Task* task);
