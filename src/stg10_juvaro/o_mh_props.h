// The harbour's static scenery: floors that take part in the land only while a player is near
// ("MHSLIDER", "STOPPER", "TANK"; "COVER" through the common framework), signals with blinking
// lights ("SIGNAL", "SIGNAL_F"), the turning radar ("RADER"), plain props ("DAMMY", "CBRI", "NET",
// "ISLAND"), the board that breaks when touched ("BOAB") and the holdable picture ("PIC").
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

// The static floor record (in the 16-byte record slot).
struct MhFloorWork {
    KZS_OBJECT node;
    KZS_VECTOR centre; // the floor's bounding centre in the world
    f32 reach;         // the floor radius + 15
};

void MhSliderCreate(Task* task);
void MhStopperCreate(Task* task);
void MhTankCreate(Task* task);
// The shared exec of static floors: the floor is on while a player is within its reach.
void DynFloorNearExec(Task* task);
void MhCoverCreate(Task* task);
void MhSignalCreate(Task* task);
void MhRadarCreate(Task* task);
void MhRadarExec(Task* task);
void MhDammyCreate(Task* task);
void MhCbriCreate(Task* task);
void MhNetCreate(Task* task);
void MhIslandCreate(Task* task);
void MhBoabCreate(Task* task);
void MhBoabExec(Task* task);
void MhPicCreate(Task* task);
// Whether a signal light is lit in this frame (the first 20 of every 40).
s32 MhSignalLit(s32 frame);
