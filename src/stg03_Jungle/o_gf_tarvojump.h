// The thrown jump of stage 3's bungee vine ("ObjectTarvoJump"): flies its rider on a ballistic
// arc from the vine to the stage's landing point (8512.88, -890, 8610), somersaulting through
// three phases (poses 194, 196, 198 at a third and two thirds of the flight), with a camera of its
// own that follows the flight from at most 50 away. At the end the rider is handed back with the
// arc's speed and two frames without control.
// TaskData1: action 2 flying / 0 landed, index = phase, timer = rider, position = start, scale =
// landing point, rotation y = heading. Task last word: bit 0 set, bit 1 = may move during a time
// stop (started during one). TaskWork64 slot: TarvoJumpWork.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;
struct KZS_MATRIX;
struct TaskData1;

struct TarvoJumpWork {
    f32 spinSpeed; // degrees a frame of the somersault
    KZS_ANGLE spin;
    KZS_ANGLE heading; // from start to landing point
    KZS_VECTOR velocity;
    s32 riseFrames, fallFrames, totalFrames;
    s32 cameraLevel; // -1 none
    s32 rider;
    s32 frame;
};
static_assert(sizeof(TarvoJumpWork) == 48);

// Per player (0, 1): the flying point and the flight fraction the jump camera follows.
struct TarvoJumpFocus {
    KZS_VECTOR point;
    f32 fraction;
};
extern TarvoJumpFocus TarvoJumpFocusTbl[2];
extern const KZS_VECTOR TarvoJumpLanding;

// The jump of rider from start; null when the task or its TaskData1 cannot be had.
Task* ObjectTarvoJumpCreate(const KZS_VECTOR* start, s32 rider);
void TarvoJumpFirstStep(Task* task);
void TarvoJumpExec(Task* task);
void TarvoJumpDestroy(Task* task);
TarvoJumpWork* TarvoJumpWorkOf(const Task* task);
// The jump's USER camera.
void TarvoJumpCamera(CameraScreen* screen, CameraSlot* slot);
// A carried player's angles from his frame m (pitch, 0x8000 - heading, roll); unchanged when the
// matrix stack is full. Also stage 13's iron bars.
void PlayerAnglesFromMatrix(TaskData1* p, const KZS_MATRIX& m);
