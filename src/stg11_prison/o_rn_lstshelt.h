// Last shutters ("LSHELTH" sideways, "LSHELTV" up and down): heavier shutters that all close as
// soon as one is approached (the vertical ones with a camera sweep over the row) and that only a
// rocket missile of their link key breaks, each after a countdown that grows with its distance
// from the blast.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

enum : s32 {
    LAST_SHUTTER_OPEN_KEY = (s32)0x80000000, // a link key with this bit: the shutter is not closed
    LAST_SHUTTER_SWEEP_FRAMES = 160,
    // In the SET status's user byte, beside the state: a blast has reached the shutter (its
    // countdown ran or was running), so a respawned shutter still breaks once it has closed.
    LAST_SHUTTER_TRIGGERED_BYTE = 0x80,
};

// The last shutter's record (in its 64-byte record slot).
struct LastShutterWork {
    f32 slide;           // 50 open, 25 half, 0 closed
    f32 slideVel;        // bounce velocity after closing
    KZS_VECTOR* linkPos; // a missile's blast point during one frame, else null
};
static_assert(sizeof(LastShutterWork) == 12);
static_assert(offsetof(LastShutterWork, linkPos) == 8);

// Set once any last shutter has started to close (reset by every last shutter's create); the
// shutter whose camera sweep runs (null: none).
extern s32 LastShutterStarted;
extern Task* LastShutterCamOwner;

void LastShelthCreate(Task* task);
void LastSheltvCreate(Task* task);
void LastShutterExec(Task* task);
void LastShutterDisplay(Task* task);
void LastShutterDestroy(Task* task);
LastShutterWork* LastShutterWorkOf(const Task* task);

// The camera sweep child of a vertical last shutter (index byte: the player whose screen sweeps).
void LastShutterCamInit(Task* task);
void LastShutterCamRoutine(CameraScreen* screen, CameraSlot* slot);
void LastShutterCamTick(Task* task);
void LastShutterCamEnd(Task* task);
