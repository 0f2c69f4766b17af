// "WD SWITCH": a lever with a knob on top. Hitting the knob, or pushing the lever over and
// letting it spring back, stops time for the switch's number of frames: while the count runs the
// time-stop mask holds 2 and the machinery that honours it freezes. One count-down manager
// ("CountDownTimerManagerTaskExec") counts the stopped time down with an accelerating tick.
// SET: rotation x, y, z = the lever base's turn (only a switch with rotation x and z 0 collides
// with players); parameter 3 = the stop time in frames (below 1: no stop).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// The lever record (kept in the switch task's 16-byte slot field).
struct WdSwitchLeverWork {
    KZS_ANGLE tiltX, tiltZ; // knob tilt about X and Z
    KZS_VECTOR offset;      // tip offset, local to the base (0 when upright)
    KZS_VECTOR speed;       // tip speed
};
static_assert(sizeof(WdSwitchLeverWork) == 32);

enum : u8 { WDSW_SETUP = 0, WDSW_RUNNING = 1 };
constexpr f32 WDSW_KNOB_HEIGHT = 8.34f;

extern s32 CountDownTime;     // frames of stopped time left; 0 = no stop
extern s32 CountDownPrevTime; // the value after the last manager step
extern u8 CountDownRunning;   // 0 while a lever is held over
extern s32 CountDownTickDelay;
extern u8 CountDownTickPhase;
extern u8 CountDownGlow;
extern Task* CountDownManager;

WdSwitchLeverWork* WdSwitchLeverOf(const Task* task);
void WdSwitchExec(Task* task);
void WdSwitchLever(Task* task);
void WdSwitchKnobStart(Task* task);
void WdSwitchKnobExec(Task* task);
void WdSwitchDraw(Task* task);
void WdSwitchDrawKnob(Task* task);
void WdSwitchDestroy(Task* task);
void CountDownManagerCreate();
void CountDownTimerManagerTaskExec(Task* task);
// The tick delay for a count and phase: 1 within the last 40 frames, else
// 1 + (count - 40) x 0.06 (phase 1) or x 0.04 (phase 0).
s32 CountDownTickDelayFor(s32 time, u8 phase);
