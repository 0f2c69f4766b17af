// The truck of the weapons base ("TRUCK"): it drives to and fro between -p1 and +p1 along its z
// at top speed p2 + 0.1, settling 31 frames on a spring at each end, with turning wheels and a
// blinking lamp; the walker rides on its bed. One hit on its part makes it hop, burst (20 points)
// and smoke while airborne, and leaves a tilted wreck that drifts by its speed but never settles
// or turns round; a wreck comes back as a wreck.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    TRUCK_POINTS = 20,
    TRUCK_WRECK_DONE = 100,
    TRUCK_WRECK_TILT = -1456,
    TRUCK_PARTS = 4, // pieces of the burst
};

struct Stg12TruckWork {
    KZS_OBJECT node;   // the bed's land node
    KZS_VECTOR offset; // y the hop height, z the place on the track
    s32 wheelAngle;
    f32 hopVel;
    s32 tilt; // the wreck's tilt angle
};
static_assert(sizeof(Stg12TruckWork) == 80);

Stg12TruckWork* Stg12TruckWorkOf(const Task* task);
void Stg12TruckCreate(Task* task);
void Stg12TruckExec(Task* task);
void Stg12TruckDisplay(Task* task);
void Stg12TruckDestruct(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbTruckTextureLists[];
