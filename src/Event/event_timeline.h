// Cut-scene effect timeline: fires the timed records of the event's effect tables against the
// scene time (subtitles, sounds, voices, music, screen colours and sprites, particles, lights,
// after-images, model effects, movies) and the opening text.
//
// Minimal stand-in until the timeline is built: the reset and the step do nothing, no event
// has an opening text, and the colours stay 0.
#pragma once
#include "src/gametypes.h"

extern u32 EventOverlayColour; // colour A (ARGB) of the full-screen overlay
extern u32 EventBackColour;    // colour B (ARGB), the background colour

void EventTimelineClear(); // the timeline state, at each event load
void EventTimelineReset();
void EventTimelineStep();
// 1 when the event has an opening text (a message whose start is -1).
s32 EventOpeningTextStart();
// One step of the opening text; 1 when it is done.
s32 EventOpeningTextStep();
