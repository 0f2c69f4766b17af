// The harbour's moving platforms: crates that slide to and fro along one axis ("MHCONT" along
// its z, "MHCONT0" along its x, both settling with a bounce at the ends; "MHCONTB" stops hard),
// and the truck ("TRUCK") that drives to and fro on turning wheels with a blinking lamp. Each
// carries a dynamic land floor that moves with it and hands its movement of the frame to the
// players standing on it; a collision-only child carries its box. "MHCONT_F" and "MHCONT0_F"
// place the same crates with a cull distance of their own.
// SET: parameter 1 = half the travel (the object moves between -p1 and +p1), parameter 2 = top
// speed less 0.1.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

// The work record (in the 64-byte record slot); the speed itself rides in the task's user word.
struct MhContWork {
    KZS_OBJECT node;   // the registered copy of the kind's floor node
    KZS_VECTOR offset; // the slide offset in the object's own frame
    s32 wheel;         // wheel angle (the truck)
};

enum : u8 { MH_CONT_OUT = 0, MH_CONT_OUT2 = 1, MH_CONT_BACK = 2 };

void MhContCreate(Task* task);
void MhCont0Create(Task* task);
void MhContBCreate(Task* task);
void MhTruckCreate(Task* task);
void MhContExec(Task* task);
void MhCont0Exec(Task* task);
void MhContBExec(Task* task);
void MhTruckExec(Task* task);
void MhContDisplay(Task* task);
void MhCont0Display(Task* task);
void MhContBDisplay(Task* task);
void MhTruckDisplay(Task* task);
void MhContDestroy(Task* task);
void MhCont0Destroy(Task* task);
void MhContBDestroy(Task* task);
void MhTruckDestroy(Task* task);
// The speed kept in the user word, and the work record (null for another task).
f32 MhContSpeed(const Task* task);
MhContWork* MhContWorkOf(const Task* task);
// Whether a lamp blinking in the 48-frame rhythm is dark in this frame (the first 21 of 48).
s32 MhLampDark(s32 frame);
