// Routines of the camera mode table. Each is called with the screen record and its mode slot,
// writes CameraWork and chooses how it is completed (resolve kind), whether the camera
// collision runs and whether the stand-still look may be pushed.
#pragma once
#include "src/Camera/camera.h"

// Player-following modes (camera_follow.cpp).
void CameraModeFollow(CameraScreen* screen, CameraSlot* slot);
void CameraModeGrotha(CameraScreen* screen, CameraSlot* slot);
void CameraModeCarmel(CameraScreen* screen, CameraSlot* slot);
void CameraModeInit(CameraScreen* screen, CameraSlot* slot);
void CameraModeGrothaL(CameraScreen* screen, CameraSlot* slot);

// Placed and scripted modes (camera_place.cpp).
void CameraModeEditor(CameraScreen* screen, CameraSlot* slot);
void CameraModeEditor2(CameraScreen* screen, CameraSlot* slot);
void CameraModeSnapshot(CameraScreen* screen, CameraSlot* slot);
void CameraModeKlamath(CameraScreen* screen, CameraSlot* slot);
void CameraModePoint(CameraScreen* screen, CameraSlot* slot);
void CameraModeAshland(CameraScreen* screen, CameraSlot* slot);
void CameraModeFix(CameraScreen* screen, CameraSlot* slot);
void CameraModeLeave(CameraScreen* screen, CameraSlot* slot);
void CameraModeSpace(CameraScreen* screen, CameraSlot* slot);
void CameraModeMotion(CameraScreen* screen, CameraSlot* slot);
void CameraModePstone(CameraScreen* screen, CameraSlot* slot);
void CameraModePstone2(CameraScreen* screen, CameraSlot* slot);

// Boss and special modes (camera_boss.cpp).
void CameraModeBossInit(CameraScreen* screen, CameraSlot* slot);
void CameraModeBossPoint(CameraScreen* screen, CameraSlot* slot);
void CameraModeEasySet(CameraScreen* screen, CameraSlot* slot);
void CameraModeBossKlamath(CameraScreen* screen, CameraSlot* slot);
void CameraModeGakugaku(CameraScreen* screen, CameraSlot* slot);
void CameraModeSS(CameraScreen* screen, CameraSlot* slot);
// Entry test of GAKUGAKU, run by the stack step for the chase modes.
s32 CameraGakuTest(s32 s);

// The FIX2 mode: leaves CameraWork as loaded (the camera keeps its view).
void CameraModeKeep(CameraScreen* screen, CameraSlot* slot);
// Stand-in placement shared by modes not built yet: the stored view stays, no collision, no look.
void CameraFixedView();
