// The key door of the key puzzle ("KEYDOOR"): waits for the keyhole of its pair to start
// sinking (or finds it sunk), then rises 50 over 375 frames and ends the rise with a camera
// shake. It stays open until a player walks into the sensor box 50 behind it; then it closes over
// 30 frames along a cosine (or drops at once when the player got through while it was still
// rising) and stays closed for good. A door between the camera and its player is drawn
// see-through.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 { KEYDOOR_WAITING = 0, KEYDOOR_RISING = 1, KEYDOOR_OPEN = 2, KEYDOOR_CLOSING = 3, KEYDOOR_SHUT = 4 };

struct KeyDoorWork {
    s32 state;
    s32 nextState; // -1 none
    s32 frames;
    KZS_OBJECT* landSlot;
    Task* sensor;
};

KeyDoorWork* KeyDoorWorkOf(const Task* task);
// The lift (0 to 50) kept in the task's last word.
f32 KeyDoorLift(const Task* task);
void KeyDoorCreate(Task* task);
void KeyDoorExec(Task* task);
void KeyDoorDisplay(Task* task);
void KeyDoorDisplayGhost(Task* task);
void KeyDoorDestruct(Task* task);
void KeyDoorWaitState(Task* task);
void KeyDoorRiseState(Task* task);
void KeyDoorOpenState(Task* task);
void KeyDoorCloseState(Task* task);
// Whether the line from the current screen's camera to its player crosses the doorway.
s32 KeyDoorLineOfSight(const Task* task);
// Screen 0's camera shake of strength 8 / (player 1's distance), 8 within 1, for 2 frames.
void KeyDoorQuake(Task* task);
void KeyDoorFrameExec(Task* task);
