// Rocket launch pad ("ROCKET   ", "ROCKET", "ROCKETK"): a pad holding a rocket that a player
// grabs to be carried through the air to the pad's target point. The pad is solid ground; the
// rocket is a child that rises out of it, catches a player, turns toward the target and flies
// there with the player hanging below it; after each launch the pad makes a new rocket.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;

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
// v turned by a rocket's yaw (about y), then its pitch (about z): the pads' rockets and the missiles.
KZS_VECTOR RocketTurned(s32 yaw, s32 pitch, KZS_VECTOR v);
