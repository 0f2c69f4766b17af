// The highway's scenery: "POSTER", a textured quad (half width scale x, half height scale y; the
// integer part of scale z AND 1 picks "nox128_rh013" or "nox128_rh015", kept in the index byte),
// and "AIRSHIP", a ship whose rudder swings 30 degrees either way (timer = rudder phase, +rotation
// x a frame; scale x 1.0 or more picks the large ship).
#pragma once

struct Task;

void Stg14PosterCreate(Task* task);
void Stg14PosterDraw(Task* task);
void AirshipCreate(Task* task);
void AirshipExec(Task* task);
// The hull drawn late, then the rudder (the hull's first child) swung by the phase and drawn late
// without fog.
void AirshipDraw(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14SceneryTextureLists[];
