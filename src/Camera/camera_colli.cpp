// Camera adjusts and camera collision.
// Minimal stand-in: the adjusts leave the placed camera as it is and the collision moves
// nothing; the polygon buffer is allocated and freed as the camera's life cycle asks.
#include "src/Camera/camera_colli.h"

#include "src/memmgr.h"

void* CameraColliBuf;
s32 CameraLRBlocked[4];

void CameraColliBufNew() {
    if (!CameraColliBuf) CameraColliBuf = MemCallocG(1, CAMERA_COLLI_BUF_BYTES, "newCameraCollision", 57);
}

void CameraColliBufFree() {
    if (CameraColliBuf) MemFreeG(CameraColliBuf, "newCameraCollision", 64);
    CameraColliBuf = nullptr;
}

void CameraCollide() {}

void CameraAdjustHalf(CameraScreen*, CameraSlot*) {}

void CameraAdjustBlend(CameraScreen*, CameraSlot*) {}
