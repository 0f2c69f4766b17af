// Boss and special camera modes: boss openings and pointed boss cameras, the easy-set camera,
// the GAKUGAKU shake-off camera and the special-stage camera.
// Minimal stand-in: each keeps the stored view and the GAKUGAKU entry test never succeeds,
// until the modes are built here.
#include "src/Camera/camera_modes.h"

void CameraModeBossInit(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeBossPoint(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeEasySet(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeBossKlamath(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeGakugaku(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeSS(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}

s32 CameraGakuTest(s32) {
    return 0;
}
