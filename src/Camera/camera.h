// Camera task, screens and work stack.
// Minimal stand-in: only the screen globals that the display passes and drawing read, until the
// camera task is built in this folder.
#pragma once
#include "src/gametypes.h"

extern s32 CameraScreenCount; // 1, 2 or 4
extern s32 CameraCurScreen;   // the screen being processed or drawn
