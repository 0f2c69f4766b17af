// The swing bar of the city stage: a horizontal iron bar that a running player grabs on contact
// and swings around; jumping while the swing passes the launch window throws him along a
// precomputed parabola to the landing point of the SET record (parameters 1-3), under a camera of
// the bar's own. Also placed by the two-player city stage.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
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
    u8 lightOf;            // 1 + the player whose light this bar turned to the window's red; 0: none
    u8 pad[2];
};
static_assert(sizeof(BarWork) == 56);

enum : u8 { BAR_IDLE = 0, BAR_SWING = 1, BAR_FLIGHT = 2 };

// Whether the swing lies in the launch window (never without a flight plan: flightFrames -1 when
// player 1's gravity was not positive at the bar's creation).
bool SwingBarInWindow(const BarWork* w);
void SwingBarCreate(Task* task);
// The bar's record, routines, catch shape and flight plan, without the distance cull.
void SwingBarSetUp(Task* task);
// The flight plan from the bar to its landing point (the SET parameters), with player 1's gravity;
// turns the bar by half a turn when it points away from the flight.
void SwingBarFlightPlan(TaskData1* d, BarWork* w);
void SwingBarExec(Task* task);
// How a bar runs its frame beyond the city's rules.
struct SwingBarRules {
    s32 windowSound; // the launch-window sound: the city bar 6, the stone halls' 14, the highway's 0
    s32 served;      // -1: any player; 0 or 1: only that player (only the bar of player 1 culls)
    // The highway's order: a cleared stage frees the bar (its destructor lets the player go), the
    // let-go checks run before the frame's work, a catch swings in the same frame, and while
    // another player's time stop runs a bar not caught during it holds still; the somersault
    // moves the motion frame by at most one a frame (not while the motion blends).
    bool highway;
    // The stone halls' bar: no rumble at the catch and the launch; only a hurt player (action 15)
    // lets go; a hurt flyer's frame still runs on; the somersault moves the motion frame by at most
    // one a frame (not while the motion blends); the end of the flight sets the breath word to 2
    // in place of the stick lock; the flight camera is this routine.
    bool halls = false;
    void (*camera)(CameraScreen*, CameraSlot*) = nullptr;
};
// One frame of a bar (idle, swing, flight).
void SwingBarStep(Task* task, const SwingBarRules& rules);
inline void SwingBarStep(Task* task, s32 windowSound, s32 served = -1) {
    SwingBarStep(task, SwingBarRules{windowSound, served, false, false, nullptr});
}
// The bar's record, or null.
BarWork* SwingBarWorkOf(const Task* task);
void SwingBarDisplay(Task* task);
void SwingBarDestroy(Task* task);
void SwingBarCamera(CameraScreen* screen, CameraSlot* slot);
