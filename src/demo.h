// Demo files: recorded controller input played back in demo sessions.
#pragma once
#include "src/gametypes.h"

// Loads the demo data of the stage that just started.
void DemoLoad();
// Writes the recording of the stage ("gd_PC/demo%02d_2p.bin").
void DemoWrite(s32 stage);
