// Stage 44's trucks: a head and a trailer 80 behind it on the same closed circuit, 1.2 a frame,
// both solid and carrying the players on them; each trailer carries a hunt piece. They hum near a
// player and sound the horn every 120 frames; the head's chase light runs along its side.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TRUCK_GAP = 80,
    TRUCK_NEAR = 400,
    TRUCK_HORN = 120,
    TRUCK_STAND = 250,
};
constexpr f32 kTruckSpeed = 1.2f;

// The head, trailer and light ("mesh_stg44_truck_head", "_trailer", "_light"), their list
// ("texlist_stg44_truck") and collision models ("object_stg44_cl_truck_head", "_cl_truck_trailer")
// are the data module's (without its collision model a truck is not solid; a missing model draws
// nothing).

// Stage 13's truck has routines of the same names: these are stage 44's.
namespace stg44 {
// The chase light's place (0..4) at a frame.
s32 TruckLightPlace(s32 frame);
void TruckInit(Task* truck);
void TruckExec(Task* truck);
void TruckDisplay(Task* truck);
void TruckFree(Task* truck);
} // namespace stg44
