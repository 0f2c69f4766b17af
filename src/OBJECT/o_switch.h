// Floor switch ("SWITCH"): a knob on a base that players and liftable objects push over; a firm
// push presses it. Each switch drives one of 32 switch flags (toggle, hold, timed or one-shot)
// that gates, doors, lifts, crushers, missiles and stage scripts read.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/land.h"

struct Task;

enum : s32 {
    SWITCH_COUNT = 32,
    SWITCH_ON = 0x1,      // flag bit: the switch is on
    SWITCH_CHANGED = 0x2, // flag bit: the state changed (the timed switch consumes it)
    SWITCH_TOGGLE = 0,
    SWITCH_HOLD = 1,
    SWITCH_TIMED = 2,
    SWITCH_ONESHOT = 3,
    SE_SWITCH_ON = 0x800E,
    SE_SWITCH_OFF = 0x1002,
    SWITCH_PRESS_HOLD = 10, // data1 byte3 after a firm push
};

// The 32 switch flags, one byte per switch number; cleared at stage start with the rest of the
// common objects' state.
inline u8 (&SwitchFlags)[SWITCH_COUNT] = StageObjectState.switches;

// The switch's record (in its 16-byte slot).
struct SwitchWork {
    u8 latch;      // the toggle switch's latch: set while a press lasts
    u8 glow;       // 0-255, 255 while lit, fading when off
    s16 blink;     // the timed switch's blink count-down
    s16 type;      // SWITCH_TOGGLE ... 4 (4 behaves as toggle)
    u16 number;    // switch number 0-31
    s32 tiltX;     // knob tilt about x (KZS_ANGLE)
    s32 tiltZ;     // knob tilt about z (KZS_ANGLE)
    s32 pushed;    // pushed firmly this frame
    s32 held;      // held down
    f32 offset[3]; // knob offset from its rest point
    f32 vel[3];    // knob velocity
};
static_assert(sizeof(SwitchWork) == 48);
static_assert(offsetof(SwitchWork, tiltX) == 8);
static_assert(offsetof(SwitchWork, offset) == 24);

// Creation routine and exec of the switch.
void SwitchExec(Task* task);
SwitchWork* SwitchWorkOf(const Task* task);
// Where the knob's tip t goes when pusher d with radius r pushes it.
KZS_VECTOR SwitchKnobPush(const KZS_VECTOR* pusher, const KZS_VECTOR* tip, f32 radius);
// The timed switch's duration in frames for its third parameter (5 unless above 5 and below 30000).
s32 SwitchDuration(f32 param);
// Sets or clears switch n's flag as a switch does (bit 1 marks the change, with the sound).
void SwitchSet(s32 number, bool on);
