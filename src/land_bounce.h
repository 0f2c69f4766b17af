// The bounce numbers of a body that answers the land on its own (an enemy's EnemyWork, a common
// object's ComObjPhys): both records name them alike, and a kind sets the three in one call.
#pragma once
#include "src/Kzutil/kztypes.h"

// The restitution of a wall reflection and of a landing, and the horizontal speed kept on
// landing.
template <class Body> void LandBounceSet(Body* body, f32 wall, f32 floor, f32 friction) {
    body->wallBounce = wall;
    body->floorBounce = floor;
    body->floorFriction = friction;
}
