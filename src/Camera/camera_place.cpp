// Placed and scripted camera modes: fixed and pointed cameras of the camera-set records, the
// editor cameras, the camera network (SPACE) and camera motions.
// Minimal stand-in: each keeps the stored view until the modes are built here.
#include "src/Camera/camera_modes.h"

void CameraFixedView() {
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

void CameraModeKeep(CameraScreen*, CameraSlot*) {}

void CameraModeEditor(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeEditor2(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeSnapshot(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeKlamath(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModePoint(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeAshland(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeFix(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeLeave(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeSpace(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModeMotion(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModePstone(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
void CameraModePstone2(CameraScreen*, CameraSlot*) {
    CameraFixedView();
}
