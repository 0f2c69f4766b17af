// Controller vibration.
//! Placeholder body until the vibration control is built.
#include "src/vibration.h"

u8 VibrationOn = 1;
void VibStopAll() {}
