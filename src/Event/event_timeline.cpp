// Cut-scene effect timeline. Minimal stand-in (see event_timeline.h).
#include "src/Event/event_timeline.h"

u32 EventOverlayColour = 0;
u32 EventBackColour = 0;

void EventTimelineClear() {
    EventOverlayColour = 0;
    EventBackColour = 0;
}

void EventTimelineReset() {}

void EventTimelineStep() {}

s32 EventOpeningTextStart() {
    return 0;
}

s32 EventOpeningTextStep() {
    return 1;
}
