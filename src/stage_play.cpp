// Stage load, start and the play frame. Minimal stand-in until the play frame is built: the
// step counters only.
#include "src/stage_play.h"

s32 LogicSteps = 1;
s32 LogicStepIndex = 0;
