// Camera task, screens and work stack.
// Minimal stand-in: the screen globals only.
#include "src/Camera/camera.h"

s32 CameraScreenCount = 1;
s32 CameraCurScreen = 0;
CameraView* CameraViewPtr[4] = {nullptr, nullptr, nullptr, nullptr};
