// "FISH": a school of small fish in an invisible box (SET scale: half extents; rotation y: the
// box's heading; rotation z low byte: the number of fish, 0 = an inert object). Each fish drifts,
// bounces off the walls, darts from a nearby player and wanders when it comes to rest; how many
// move and draw falls off with the camera's distance (all within M + 105, none from M + 400, M the
// largest half extent), and fish far from the camera think only every 64 frames.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

struct Fish {
    KZS_VECTOR pos; // in the box frame
    KZS_VECTOR vel;
    s16 look;
    s16 pad;
    s16 heading, targetHeading, pitch, targetPitch;
    u16 flags; // bits 0-1 kind 1..3, bit 2 far
    s16 timer;
};
static_assert(sizeof(Fish) == 40);

namespace stg18 {
void FishCreate(Task* task);
void FishExec(Task* task);
void FishDisplay(Task* task);
void FishFree(Task* task);
Fish* FishOf(const Task* task);
// The active count of a school of n fish, largest half extent m, at camera distance d.
s32 FishActiveCount(s32 n, f32 m, f32 d);
// The heading from a fish (its place in the box frame) to the camera of a screen, relative to
// the box's heading; 0 without that camera.
s16 FishLookAngle(const TaskData1* box, s32 screen, const KZS_VECTOR& fishPos);
} // namespace stg18
