// The highway's press "HAMMER": a block that moves up and down on a timetable taken from the game
// clock and can be stood on (the riders are carried by its change of height). Rotation x: the
// low byte is the rest at each end, bits 8-15 non-zero make the stroke go up; rotation y: the high
// byte the heading, the low byte the phase in 1/256 of the cycle; rotation z: the speed s (the
// move takes 0x8000 / s frames; s 0 moves for 0x8000 frames). Scale x + 1 sizes its width and
// depth, scale y + 1 its height, scale z is the stroke.
#pragma once
#include "src/gametypes.h"

struct Task;

void Stg14HammerCreate(Task* task);
void Stg14HammerExec(Task* task);
void Stg14HammerDraw(Task* task);
// The half of the cycle (action 0 or 1) and the frame in the move (timer) for the game clock; a
// resting press shows 0 with the action of the half it rests into.
void Stg14HammerPhase(Task* task);
// The press's height above (or below) its SET height.
f32 Stg14HammerOffset(const Task* task);
