// The garden camera: a task that follows player 1 from behind at a fixed distance, eases its
// look-at point, turns with the shoulder buttons, frames a focus object and keeps out of the land;
// and the manager that hands its view to the camera system as a user camera.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct AlNormalCameraWork {
    s32 placed;              // 0 until the camera has been placed
    KZS_VECTOR pos;          // where the camera is (mirrored in the task's common record)
    KZS_VECTOR desired;      // where it is heading
    KZS_VECTOR lookAt;       // what it looks at
    f32 lookRaise;           // look-at height above player 1
    f32 heldLookRaise;       // look-at height above a held object
    f32 height;              // camera height above player 1
    f32 rate;                // follow rate, at most 0.13
    s32 settled;             // the camera has come to rest
    Task* focus;             // a garden object to frame, or null
    s32 focusOn;             // framing requested
    s32 snap;                // jump to the framing at once
    f32 lastStep;            // length of this frame's step
    u8 reserved[144 - 76];
};
static_assert(sizeof(AlNormalCameraWork) == 144);
static_assert(offsetof(AlNormalCameraWork, lookAt) == 28 && offsetof(AlNormalCameraWork, focus) == 60);

// The fixed view the transporter and stadium set-ups fill (used when there is no garden camera).
struct AlFixedCameraRecord {
    KZS_VECTOR pos;
    KZS_VECTOR target;
};
extern AlFixedCameraRecord AlFixedCamera;

extern Task* AlNormalCamera;        // the "AL_NormalCameraExecutor" task, or null
extern Task* AlCameraManager;       // the "ALCAM_CameraManagerExecutor" task, or null
extern s32 GardenCameraDistance;    // set by the garden set-ups (9466)
extern s32 GardenCameraAngle;       // set by the garden set-ups (0x4000)

enum : u32 {
    AL_CAMERA_TURN_LEFT = 0x20000,  // held: the camera turns by -512 a frame
    AL_CAMERA_TURN_RIGHT = 0x10000, // held: +512
};

AlNormalCameraWork* AlNormalCameraWorkOf(Task* task);
void AlNormalCameraCreate();
void AlNormalCameraExec(Task* task);
void AlCameraManagerCreate();
