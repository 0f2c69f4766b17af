// Minimal stand-in for the character modules' time-stop mask.
#include "src/particle_standins.h"

u8 TimeStopMask = 0;
