// Power drive ("VendraDrive"): the small spinning gem a defeated enemy leaves in one-player
// play. It shoots up, settles on the ground along the world's up axis trailing two ribbons, and
// a player's touch collects it for a bonus pop-up, walker life and points.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TrailRec;
struct TrailStyle;

enum : s32 {
    VDRIVE_KINDS = 4,
    VDRIVE_FLOATING = 0,
    VDRIVE_FADING = 1,
    VDRIVE_POPUP_BASE = 21, // bonus pop-up value of kind 0
    VDRIVE_POINTS = 10,
    VDRIVE_TRAIL_POINTS = 8,
};

// The drive's record (in its 64-byte slot): its two trails (null without the stage's hooks) and
// the hook's free routine they were made with (the stage may clear its hooks before the drive
// goes).
struct VendraDriveWork {
    TrailRec* trail[2];
    void (*trailFree)(void* unused, TrailRec* trail);
};

Task* VendraDriveCreate(const KZS_VECTOR* position);
// Draws the model of a drive kind (0-3; others draw nothing) under the current matrix: the
// data module's model, which the garden's drives draw too.
void VendraDriveModelDraw(s32 kind);
// The glow trail's look of a drive kind (0-3; others as kind 0).
TrailStyle VendraDriveTrailStyle(s32 kind);
void VendraDriveInit(Task* task);
void VendraDriveExec(Task* task);
void VendraDriveDisplay(Task* task);
void VendraDriveDestroy(Task* task);
VendraDriveWork* VendraDriveWorkOf(const Task* task);
// The ground coordinate along the up axis below the point (-1e8 when none).
f32 VendraDriveGroundHeight(const KZS_VECTOR* point);
