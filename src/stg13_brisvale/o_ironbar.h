// The swing bar of the city stage: a horizontal iron bar that a running player grabs on contact
// and swings around; jumping while the swing passes the launch window throws him along a
// precomputed parabola to the landing point of the SET record (parameters 1-3), under a camera of
// the bar's own. Also placed by the two-player city stage.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

// The bar's record (TaskWork64 slot; zeroed at allocation).
struct BarWork {
    f32 swingSpeed;        // degrees a frame, signed by the direction
    KZS_ANGLE swingAngle;  // the player's place around the bar
    KZS_ANGLE flightHeading;
    KZS_ANGLE launchAngle; // atan2(vy, vx) of the flight velocity
    KZS_VECTOR velocity;   // the flight's start velocity
    s32 riseFrames, fallFrames, flightFrames;
    f32 gripOffset;        // along the bar, where the player took hold
    s32 cameraLevel;       // -1: none
    s32 player;
};
static_assert(sizeof(BarWork) == 52);

enum : u8 { BAR_IDLE = 0, BAR_SWING = 1, BAR_FLIGHT = 2 };

// Whether the swing lies in the launch window (never without a flight plan: flightFrames -1 when
// player 1's gravity was not positive at the bar's creation).
bool SwingBarInWindow(const BarWork* w);
void SwingBarCreate(Task* task);
// The bar's record, routines, catch shape and flight plan, without the distance cull.
void SwingBarSetUp(Task* task);
void SwingBarExec(Task* task);
// One frame of a bar (idle, swing, flight) whose launch-window sound is windowSound; the city
// stage's bar uses 6, the stone halls' iron bar 14. A bar serving one player (served 0 or 1)
// catches only that player, and only the bar serving player 1 (or any) culls itself.
void SwingBarStep(Task* task, s32 windowSound, s32 served = -1);
// The bar's record, or null.
BarWork* SwingBarWorkOf(const Task* task);
void SwingBarDisplay(Task* task);
void SwingBarDestroy(Task* task);
void SwingBarCamera(CameraScreen* screen, CameraSlot* slot);
