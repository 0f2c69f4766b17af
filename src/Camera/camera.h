// Camera task, screens and work stack.
// Minimal stand-in: only the screen globals that the display passes and drawing read, until the
// camera task is built in this folder.
#pragma once
#include "src/Kzutil/kztypes.h"

extern s32 CameraScreenCount; // 1, 2 or 4
extern s32 CameraCurScreen;   // the screen being processed or drawn

// The stored camera of a screen.
struct CameraView {
    KZS_VECTOR pos;    // camera position
    s32 ang[3];        // pitch, yaw, roll (16-bit angles in 32-bit words)
    KZS_VECTOR dir;    // from the position to the target
    KZS_VECTOR target;
    KZS_VECTOR move;   // pos minus the previous frame's pos
    f32 dist;          // from position to target
};
static_assert(sizeof(CameraView) == 64);
// The view of each active screen; null beyond the screen count.
extern CameraView* CameraViewPtr[4];
