// Player-following camera modes: CARMEL (the base mode of level 0), GROTHA (the chase camera),
// GROTHA_L (its wide variant), INIT (the opening shot) and FOLLOW (steered by the second
// controller).
// Minimal stand-in: each looks at the player's head from a fixed offset until the modes are
// built here.
#include "src/Camera/camera_modes.h"
#include "src/player.h"
#include "src/task.h"

void CameraFixedChase(s32 s) {
    CameraWork.colli = 0;
    CameraWork.look = 0;
    if (s < 0 || s >= PLAYER_MAX || !PlayerData1Tbl[s]) {
        CameraFixedView();
        return;
    }
    const KZS_VECTOR p = PlayerData1Tbl[s]->pos;
    CameraWork.resolve = 0;
    CameraWork.target = {p.x, p.y + CameraHeadHeight(s), p.z};
    CameraWork.pos = {p.x, p.y + CameraHeadHeight(s) + 20.0f, p.z + 60.0f};
}

void CameraModeFollow(CameraScreen*, CameraSlot*) {
    CameraFixedChase(CameraCurScreen);
}
void CameraModeGrotha(CameraScreen*, CameraSlot*) {
    CameraFixedChase(CameraCurScreen);
}
void CameraModeCarmel(CameraScreen*, CameraSlot*) {
    CameraFixedChase(CameraCurScreen);
}
void CameraModeInit(CameraScreen*, CameraSlot*) {
    CameraFixedChase(CameraCurScreen);
}
void CameraModeGrothaL(CameraScreen*, CameraSlot*) {
    CameraFixedChase(CameraCurScreen);
}
