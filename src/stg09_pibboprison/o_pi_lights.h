// Lighting props of the prison compound: the swinging searchlight ("SEARCHLIGHT"), and this
// stage's flickering lamp ("FLUO", with a blocking sphere) and machine ("MECHA", its own box).
// The beacon, sign, tank, camera and barrel are the prison stage's (stage 11) routines.
#pragma once

struct Task;

void SearchlightCreate(Task* task);
void SearchlightExec(Task* task);
void PiFluoCreate(Task* task);
void PiMechaCreate(Task* task);
