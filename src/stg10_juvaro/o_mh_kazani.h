// A flock of seagulls ("KAMOME") flying about in a box around its placement: each bird steers
// towards a random target with a limited turn, takes bursts of wing power, sinks a little and
// banks; now and then a cry sounds somewhere in the box. The birds have no collision.
// SET: rotation y turns the box; the low byte of rotation x + 1 = the number of birds;
// parameters 1-3 = the box's half sizes.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct GullBird {
    KZS_VECTOR pos, target, velocity; // relative to the flock centre, in the box's frame
    f32 speed;                        // steering strength
    s32 pitch, yaw, bank;
    f32 flap;     // motion frame 0-9
    s32 retarget; // frames until a new target
    s32 boost;    // frames of extra wing power left
};
static_assert(sizeof(GullBird) == 64);

struct GullFlockWork {
    GullBird* birds;
    s32 count;
};

enum : s32 { GULL_TURN_LIMIT = 9102, GULL_FLAP_FRAMES = 9 };

void GullFlockCreate(Task* task);
void GullFlockExec(Task* task);
void GullFlockDisplay(Task* task);
void GullFlockDestroy(Task* task);
void GullRetarget(Task* task, GullBird* bird);
// Steers the bird towards its target; returns the wanted bank.
s32 GullSteer(GullBird* bird);
