// Camera adjusts and camera collision: the blend of a newly placed camera with the previous
// view, and the sweep that keeps the camera out of the level and the camera volumes.
// Minimal stand-in: the request record, the polygon buffer and routines that change nothing,
// until the adjusts and the collision are built here.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct CameraScreen;
struct CameraSlot;

// Hit of one slide step.
struct CameraColliHit {
    KZS_VECTOR normal; // contact normal
    u32 attr[2];       // the hit polygon's two attribute words
};
static_assert(sizeof(CameraColliHit) == 20);

// Sweep of the camera from the stored position to the new one.
struct CameraColliRequest {
    KZS_VECTOR from;
    KZS_VECTOR to;
    u32 ignoreFlags; // land-entry flags whose entries are ignored
    f32 radius;
    KZS_VECTOR result; // position after collision
    CameraColliHit hit[3];
    KZS_VECTOR move; // to - from
    s32 lastHit;     // polygon hit by the previous slide step, -1 none
};
static_assert(sizeof(CameraColliRequest) == 120);
static_assert(offsetof(CameraColliRequest, result) == 32);

enum : u32 { CAMERA_COLLI_BUF_BYTES = 47616 };

extern void* CameraColliBuf;   // camera polygon list, null until CameraColliBufNew
extern s32 CameraLRBlocked[4]; // 1 when this frame's target lies in a COLLI_LR volume

void CameraColliBufNew();
void CameraColliBufFree();
void CameraCollide();
void CameraAdjustHalf(CameraScreen* screen, CameraSlot* slot);
void CameraAdjustBlend(CameraScreen* screen, CameraSlot* slot);
