// Cut-scene effect timeline: fires the timed records of the event's effect tables against the
// scene time (subtitles, sounds, voices, music, screen colours and sprites, particles, lights,
// after-images, model effects, movies) and the opening text.
//
// Minimal stand-in until the timeline is built: the reset and the step do nothing, no event
// has an opening text, and the colours stay 0. The voice table and the subtitle window, which
// the mini events share, are the real ones.
#pragma once
#include "src/gametypes.h"

struct Task;

extern u32 EventOverlayColour; // colour A (ARGB) of the full-screen overlay
extern u32 EventBackColour;    // colour B (ARGB), the background colour

void EventTimelineClear(); // the timeline state, at each event load
void EventTimelineReset();
void EventTimelineStep();
// 1 when the event has an opening text (a message whose start is -1).
s32 EventOpeningTextStart();
// One step of the opening text; 1 when it is done.
s32 EventOpeningTextStep();

// The event voice table: the clip of key event x 1000 + voice in the event voice archive, or -1
// when the key is not listed (no voice plays).
s32 EventVoiceClip(s32 key);
// A subtitle: the message window of the type with the text for the display time in the text
// language's font, its canvas 30 lower and without its band colour. The window task, or null.
Task* EventSubtitleOpen(s32 type, const char* text, s32 time);
