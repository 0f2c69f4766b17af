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
    u8 timeStopCopy;       // the highway bar: the time-stop mask at the catch, 0 once no stop runs
    u8 pad[3];
};
static_assert(sizeof(BarWork) == 56);

enum : u8 { BAR_IDLE = 0, BAR_SWING = 1, BAR_FLIGHT = 2 };

// Whether the swing lies in the launch window (never without a flight plan: flightFrames -1 when
// player 1's gravity was not positive at the bar's creation).
bool SwingBarInWindow(const BarWork* w);
void SwingBarCreate(Task* task);
// The bar's record, routines, catch shape and flight plan, without the distance cull.
void SwingBarSetUp(Task* task);
void SwingBarExec(Task* task);
// How a bar runs its frame beyond the city's rules.
struct SwingBarRules {
    s32 windowSound; // the launch-window sound: the city bar 6, the stone halls' 14, the highway's 0
    s32 served;      // -1: any player; 0 or 1: only that player (only the bar of player 1 culls)
    // The highway's order: a cleared stage frees the bar (its destructor lets the player go), the
    // let-go checks run before the frame's work, a catch swings in the same frame, and while
    // another player's time stop runs a bar not caught during it holds still.
    bool highway;
};
// One frame of a bar (idle, swing, flight).
void SwingBarStep(Task* task, const SwingBarRules& rules);
inline void SwingBarStep(Task* task, s32 windowSound, s32 served = -1) {
    SwingBarStep(task, SwingBarRules{windowSound, served, false});
}
// The bar's record, or null.
BarWork* SwingBarWorkOf(const Task* task);
void SwingBarDisplay(Task* task);
void SwingBarDestroy(Task* task);
void SwingBarCamera(CameraScreen* screen, CameraSlot* slot);
