// Stage 42's fire mine FIREBALL: it floats on the course, spins and sheds sparks; a player coming
// within its arming distance (scale x + 30) lights a 61-frame fuse, a player touching it bursts it
// at once, and either way it bursts into 20 flying pieces and stays gone until the stage's object
// wrap makes it spawnable again. A camera collision sphere of radius 55 keeps the camera out of it.
#pragma once
#include "src/gametypes.h"

struct Task;
struct CameraSetRecord;

namespace stg42 {
// The ball ("object_stg42_fireball") and its two piece models with their texture lists
// ("object_stg42_fireball_piece0"/"1", "texlist_stg42_fireball_piece0"/"1") are the data
// module's; a missing one is logged once and not drawn or thrown.

// The camera-set entry a ball made at creation (null when none could be had).
CameraSetRecord* FireBallCameraEntry(const Task* task);

void FireBallCreate(Task* task);
void FireBallExec(Task* task);
void FireBallDisp(Task* task);
void FireBallEnd(Task* task);
} // namespace stg42
