// Springs: spring A ("SPRA") throws a player along its axis, spring B ("SPRB") turns the player
// to its orientation, throws it up and locks its controls; both re-arm after the player has been
// off them for three frames, and tell the messenger that a spring was used. "SG_SPRA" and
// "SG_SPRB" do the same for players whose sight move is on.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/OBJECT/o_messenger.h" // MessengerEvent

struct Task;

enum : s32 {
    SE_SPRING = 0x1000,
    SPRING_REARM = 2,     // re-arm counter that must be passed before a spring fires again
    SG_SPRING_REARM = 10, // the same for the springs seen only through the sight move
};

void SpringAExec(Task* task);
void SpringBExec(Task* task);
// The springs seen and used only by players whose sight move is on: no collision shape, they
// react to such a player within 14 units.
void SgSpringAExec(Task* task);
void SgSpringBExec(Task* task);
// Launches the player in the index byte: mode 0 by velocity (spring A), 1 by spring request.
void SpringLaunch(Task* task, s32 mode);
// The same for the sight springs: also for a player who has missed, and no messenger event.
void SgSpringLaunch(Task* task, s32 mode);
// Head offset of the spring's wobble (for the display and inspection).
f32 SpringHeadOffset(const Task* task);
