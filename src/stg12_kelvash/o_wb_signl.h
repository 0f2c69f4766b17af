// The signal post of the weapons base ("SIGNL"): its head turns after a player within 300 (at most
// 160 angle units a frame) and can be shot off (20 points); its arm sags on a spring once any of
// its collision children is hit by a player's attack (20 points). Both are remembered in the SET
// status user byte (bit 0 head off, bit 1 arm fallen).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    SIGNL_REACH = 300,
    SIGNL_TURN_MAX = 160,
    SIGNL_POINTS = 20,
    SIGNL_HEAD_DONE = 100,
    SIGNL_ARM_DONE = 60,
};

void SignalPostCreate(Task* task);
void SignalPostExec(Task* task);
void SignalPostDisplay(Task* task);
void SignalPostDestruct(Task* task);
// The arm's tilt (0..1), kept in one of the task's two spare record slots (the other holds its
// speed).
f32 SignalPostTilt(const Task* task);

// The signal ("SIGNAL"): a post with a blinking lamp that topples on a spring at the first hit
// by a player's attack (20 points once, also for two hits in one frame) and comes back toppled.
enum : s32 {
    SIGNAL_POINTS = 20,
    SIGNAL_DUST_FRAMES = 60,
    SIGNAL_BLINK_PERIOD = 40,
};
void Stg12SignalCreate(Task* task);
void Stg12SignalExec(Task* task);
void Stg12SignalDisplay(Task* task);
void Stg12SignalDestruct(Task* task);
// The lamp colour of a signal at a frame count.
u32 Stg12SignalLampColour(const Task* task, s32 frame);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbSignalTextureLists[];
