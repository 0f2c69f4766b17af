// HUD counters record. Minimal stand-in until the HUD is built: the record only.
#include "src/score.h"

HudCounters HudCountersRecord;
HudCounters* HudRecord = nullptr;
