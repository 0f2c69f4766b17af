// Controller vibration requests of the game.
#pragma once
#include "src/gametypes.h"

extern u8 VibrationOn; // 1 when vibration is enabled in the settings
// Stops the vibration of every connected controller.
void VibStopAll();
