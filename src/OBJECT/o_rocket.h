// Rocket launch pad ("ROCKET   ", "ROCKET", "ROCKETK"): a pad holding a rocket that a player
// grabs to be carried through the air to the pad's target point. The pad is solid ground; the
// rocket is a child that rises out of it, catches a player, turns toward the target and flies
// there with the player hanging below it; after each launch the pad makes a new rocket.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    RPAD_READY = 1, // pad states
    RPAD_RISING = 2,
    RPAD_AIMING = 3,
    RPAD_UPRIGHT = 4, // pad index byte: the target is more than 45 degrees up
    RPAD_HAS_ROCKET = 0x100,
    ROCKET_ON_PAD = 0, // rocket actions
    ROCKET_CARRYING = 1,
    ROCKET_FLYING = 2,
    ROCKET_NO_RIDER = 0xFF,
    ROCKET_STEP = 9, // units a flying step
    RPAD_AIM_WAIT = 7, // aiming frames the counter must pass before the launch countdown
    SE_ROCKET_RISE = 0x1005,
    SE_ROCKET_FLIGHT = 0x1019,
};

// The pad's record (in its 64-byte slot).
struct RocketPadWork {
    KZS_OBJECT node; // the registered copy of the pad model's node
    f32 opening;     // frame of the pad's opening, 0 to 7
    f32 fade;        // the rocket's launch readiness, 0 to 1
    Task* rocket;    // the current rocket child, null when none
    s32 rides;       // rockets in flight from this pad
};

void RocketPadCreate(Task* task);
void RocketPadExec(Task* task);
void RocketPadDisplay(Task* task);
void RocketPadDestroy(Task* task);
void RocketInit(Task* task);
void RocketExec(Task* task);
void RocketDisplay(Task* task);
void RocketDestroy(Task* task);
RocketPadWork* RocketPadWorkOf(const Task* task);
// The rocket body's two collision shapes (list kind 4): the body's capsule (its mode bits
// cleared; upright: its centre height negated) and the sphere a player is caught by.
void RocketBodyColliAttach(Task* rocket, bool upright);
// Shape n's mode bits (state & 3) := mode; shape n switched on or off. Nothing without shapes.
void RocketShapeMode(Task* rocket, s32 shape, u8 mode);
void RocketShapeOn(Task* rocket, s32 shape, bool on);
// The in-flight hand point of a rider by character id.
KZS_VECTOR RocketHandPoint(s32 charId);
// How fast a pad brings its rocket up, a step each: the fade-in (to 1), the rise (to 8 above the
// pad) and the opening (to frame 7).
struct RocketRaiseRates {
    f32 fade, rise, open;
};
// One step of bringing the pad's current rocket up: the fade-in, then the rise, then the opening;
// true once all three are done and a player may board.
bool RocketPadRaiseStep(const TaskData1* pad, RocketPadWork* w, const RocketRaiseRates& rates);
// Player p boards the pad's current rocket: it takes the pad's target and the player, the pad
// starts aiming and the player faces the rocket's heading.
void RocketBoard(TaskData1* pad, RocketPadWork* w, s32 p);
// One aiming step of a rocket toward a heading and pitch: the heading first, then the pitch, at
// most step each; true once both are reached.
bool RocketTurnStep(TaskData1* r, s32 heading, s32 pitch, s32 step);
// The aiming pad's count toward the launch: once aimed and past RPAD_AIM_WAIT frames the rocket
// fades out by fadeStep a frame and is launched at 0 (the rider let go to hang on, the pad ready
// again and without a current rocket); true on the launch.
bool RocketLaunchCountdown(TaskData1* pad, RocketPadWork* w, bool aimed, f32 fadeStep);
// A flying rocket's exhaust velocity from its step toward the target (toward times k): a random
// part of the step with a little scatter.
KZS_VECTOR RocketExhaustVelocity(const KZS_VECTOR& toward, f32 k);
// A ridden rocket whose rider is lost (PlayerRiderLost): it ends with its flash and retires
// without sending its release to the rider; the pad's current rocket (carried, the pad aiming)
// first sends its pad back to ready with its fade cleared, so that it makes a new one. True
// when the rocket ended.
bool RocketLetGoLost(Task* rocket);
// A rocket without a rider: its catching sphere on and the body's mode bits cleared, enlisted.
void RocketAwaitRider(Task* rocket);
// A ridden rocket: its catching sphere off, and the body's mode 2 once it has counted more than
// 10 ridden frames.
void RocketRiddenShapes(Task* rocket, u32 count);
// v turned by a rocket's yaw (about y), then its pitch (about z): the pads' rockets and the missiles.
KZS_VECTOR RocketTurned(s32 yaw, s32 pitch, KZS_VECTOR v);
