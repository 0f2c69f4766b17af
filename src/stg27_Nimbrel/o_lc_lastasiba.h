// The last-step platform LASTSTEP of the dark base, also placed (as the Wendrel copy, see
// src/stg34_WendrelTarvo/o_cc_lastasiba.h) by the Wendrel stages. It bobs, stands or moves by
// one of the travel types of the floating platforms (angle x bits 0-3 mod 6: 1 lift, 2 slider,
// 3 quarter swing; 4 and 5 one-shot lifts up and down), carries standing players and is solid
// through a dynamic land node. The one-shot lifts grip the player who stood on them (player 1, or
// player 2 in two-player play; its number in the common record's byte 3) with two clamps while
// they travel (counter A: frames held, 127 once the travel ended; counter B: 0..65, the clamps'
// rise), wait until counter B passes 29 before they move, and let go 3 above the platform the
// frame after they arrive. The dark base's platform carries a light zone 5 above it, under which
// hangs its collision box; the Wendrel copy hangs the box under itself.
// SET: angle x bits 8-15 k (a player within 2 x (10 k + 10) of the start calls it back from its
// far end); angle y the heading; angle z the travel heading (types 2, 3); parameters: distance,
// speed (s + 0.1 a frame), hold frames at the ends (types 1-3).
// Uses StepWork (src/stg24_Quessar/o_ee_asiba.h): holdTimer = counter A, clamp = counter B; the
// task's userWord counts the frames since the standing test last held (0..125).
#pragma once
#include "src/gametypes.h"

struct Task;

// What each stage's platform does its own way.
struct LastStepStyle {
    u8 wendrel; // chunk models drawn at once; the box under the platform itself; the standing
                // test by any player hit on the box; the clamp sound at counter B 60
    u8 pad[3];
};
extern const LastStepStyle LastStepStyle27;
extern const LastStepStyle LastStepStyle34;

// The shared platform over a stage's style (exec and display are the stage's own routines).
void LastStepSetup(Task* task, const LastStepStyle* style, TaskRoutine exec, TaskRoutine disp);
void LastStepStep(Task* task, const LastStepStyle* style);
void LastStepDrawStyled(Task* task, const LastStepStyle* style);
// The task holding the platform's collision box (under the light zone or under the platform).
Task* LastStepBox(const Task* task, const LastStepStyle* style);

namespace stg27 {
void LastStepCreate(Task* task);
void LastStepExec(Task* task);
void LastStepDisp(Task* task);
void LastStepEnd(Task* task);
} // namespace stg27
