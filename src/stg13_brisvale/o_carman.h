// The traffic of the city stage: managers that fill one road with cars and keep them as their
// children (CARMAN and CARMAN_NEAR: randomly spaced, driving at once; CARMANC: evenly spaced,
// waiting for a player), and single parked cars (CARKAZ, CARKAZ_S).
//
// SET record of a manager: position and rotation y place its road (CARMAN, CARMAN_NEAR); rotation
// x low byte: the kind of all its cars; rotation z (unsigned): the waking radius of CARMANC;
// parameter 1 the cars' speed, 2 their number, 3 the road. The work record has the CarWork layout
// (only segment, fraction, path centre and road are used); the task's userWord holds the road
// length; the SET status user byte keeps the number of cars still alive when it is culled.
#pragma once

struct Task;

void CarManagerCreate(Task* task);
void CarManagerEvenCreate(Task* task);
void CarManagerExec(Task* task);
void CarManagerEvenExec(Task* task);
void CarManagerFree(Task* task);
void CarManagerEvenFree(Task* task);
void ParkedCarCreate(Task* task);
