// Cut-scene effect timeline: each logic step of the play state fires the timed records of the
// event's effect tables whose frame the scene time passed (EventFramePrev < frame <= EventFrame):
// subtitles, sounds, voices, music, jingles and the staff roll, screen colours and sprites,
// particles, the lens flare and glare sprites, light keys, after-images of models, flying model
// pieces and movies; and the typewriter opening text of an event that has one.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { EVENT_AFTERIMAGE_SLOTS = 64, EVENT_GLARES = 64 };

extern u32 EventOverlayColour; // colour A (ARGB) of the full-screen overlay
extern u32 EventBackColour;    // colour B (ARGB), the background colour
extern u32 EventOverlayTarget; // the colours move toward these by at most 3 a byte a step
extern u32 EventBackTarget;
extern s32 EventLensFlareOn;
extern KZS_VECTOR EventLensFlarePoint;
extern s32 EventLightKind[4]; // kind of each light channel's last key (2: interpolated)

struct EventAfterImageSlot {
    s32 armed, life, count, made;
};
extern EventAfterImageSlot EventAfterImageSlots[EVENT_AFTERIMAGE_SLOTS];

struct EventGlare {
    s32 id; // 0: free
    s32 kind;
    s32 texture;
    s32 scene;
    s32 track;
    f32 scale;
    f32 start;
};
static_assert(sizeof(EventGlare) == 28);
extern EventGlare EventGlares[EVENT_GLARES];

void EventTimelineClear(); // the timeline state, at each event load
// Releases the tasks the timeline made for the event (after-images and their maker, screen sprites,
// model pieces): they name the event's object trees and texture lists, which its end frees; and
// the opening text's waiting canvases with it.
void EventTimelineTasksRelease();
// Event start: the glares freed, the light channels back to kind 1 for a new event, the colours
// and the lens flare cleared, one logic step per frame.
void EventTimelineReset();
void EventTimelineStep();
// 1 when the event has an opening text (a message whose start is -1).
s32 EventOpeningTextStart();
// One step of the opening text; 1 when it is done.
s32 EventOpeningTextStep();
// The glare sprites of the current scene (the scene display calls it).
void EventGlareDraw();
// The lens flare at the flare point while the timeline has it on (drawn before the glares).
void EventLensFlareDraw();
// The level (0-1) of glare curve kind 1-12 at the elapsed frames; 0 for other kinds.
f32 EventGlareCurve(s32 kind, f32 elapsed);
// The particle routine of a record type (1-7, 10-15); other types make nothing (logged once).
void EventParticleSpawn(s32 type, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);

// The event voice table: the clip of key event x 1000 + voice in the event voice archive, or -1
// when the key is not listed (no voice plays).
s32 EventVoiceClip(s32 key);
// A subtitle: the message window of the type with the text for the display time in the text
// language's font, its canvas 30 lower and without its band colour. The window task, or null.
Task* EventSubtitleOpen(s32 type, const char* text, s32 time);
