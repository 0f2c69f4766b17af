// Scene playback: the event time advanced every logic step, the scene and cut-list timing, and
// the drawing of the loaded scene file (camera, lights, entities of scene 0 and of the current
// scene, reflections, projected shadows, attachments, cut-list object, screen overlay). Lives
// in the task "eventExec" that the event mode creates.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MOTION;
struct EventEntity;

extern f32 EventFrame;      // event time in frames: 0.5 after a reset, then 1 .. T - 1
extern f32 EventFramePrev;  // before the last advance
extern f32 EventSpeed;      // frames per logic step
extern s32 EventScene;      // current scene, 1..last
extern f32 EventSceneFrame; // time inside the current scene
extern s32 EventScenePrev;
extern s32 EventCamIndex;  // camera motion of the scene (moved only by the event viewer)
extern s32 EventCutIndex;  // cut of the current cut list; -1 once a non-looping list ended
extern f32 EventCutTimer;  // time inside the current cut
extern s32 EventCutAdvance; // the cut list moves on when the timer passes the cut's length

// Light slots, filled by the timeline's light keys.
struct EventLightSlot {
    f32 dir[3];
    f32 colour[3];
    f32 ambient;
    f32 ambientColour[3];
};
static_assert(sizeof(EventLightSlot) == 40);
extern EventLightSlot EventLightSlots[4];

enum : s32 { EVENT_SHADOW_SLOTS = 16, EVENT_SHADOW_USED_MAX = 15, EVENT_LAYERS = 5 };
extern s32 EventShadowCount; // shadow slots used in the current frame

void EventTimeReset();
void EventSceneSelect();
// The lights of a lit entity (light 1, and light 2 with EVENT_ENT_LIGHT2).
void EventEntityLights(const EventEntity* entity);
// Drawing kind 0-9 of an entity (0: not drawn).
s32 EventEntityKind(const EventEntity* entity);
// Root position of a motion at a frame (clamped to its last frame); 0 with (0, 0, 0) for a
// null motion or one without data.
s32 EventMotionPoint(const KZS_MOTION* motion, s32 frame, KZS_VECTOR* out);
// Draws one layer (0-4) of a scene; pass 0 main, 1 shadow textures.
void EventDrawLayer(s32 scene, s32 layer, s32 pass);

// Event start: hides the upgrade-dependent trees, makes the deformable copies, the shadow slots.
void EventUpgradeTreesHide();
void EventDeformCreate();
void EventDeformApply();
void EventShadowSlotsCreate();
void EventShadowSlotsRelease();
// Width of each side bar the event draws over wide windows (0: none).
f32 EventSideBarWidth(s32 event);

// "eventExec": exec (time advance), display, second display (screen overlay), pre-display
// pass (shadow textures). "debugExec": the event viewer outside story mode.
void EventExec(Task* task);
void EventDisplay(Task* task);
void EventDisplay2(Task* task);
void EventShadowDisplay(Task* task);
void EventDebugExec(Task* task);
extern s32 EventDebugKeyRepeat;
