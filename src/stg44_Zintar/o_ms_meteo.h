// Stage 44's burning objects. FIREBALL: a floating fire mine; once a player has come within its
// scale x + 30 it flashes red and bursts into 20 pieces 121 frames later (a touch bursts it at
// once) and never comes back. FB2: an invisible centre round which a burning meteor circles for
// ever on a fixed loop (radius about 51, scaled by scale y + 1), advancing scale x + 0.5 a frame
// and shedding red sparks; it hurts players only when scale z is below 1. Bad scales are held to
// their ranges: speed 0 to 50 a frame, loop size 0 to 20 times.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

enum : s32 {
    STG44_FIREBALL_FUSE = 120, // a running fuse bursts the mine once above this
    STG44_FIREBALL_SE_PIECE = 9,
    METEOR_LOOP_POINTS = 51,
};

// The mine ("object_stg44_fireball"), its large and small pieces ("object_stg44_fireball_piece_large",
// "_small") and the meteor ("object_stg44_meteor"), each with its "texlist_" twin, are the data
// module's; a missing one draws nothing.
// The meteors' loop (51 points in the level plane round the centre, closed, 323.55 long): the
// data module's "pathlist_stg44_meteo"; without it the loop has no points and FB2 makes no meteor.
extern PathData MeteorLoop;
// Takes the loop's points from the data module; at stage init.
void MeteorLoopTake();

void Stage44FireballInit(Task* task);
void Stage44FireballExec(Task* task);
void Stage44FireballDisplay(Task* task);
void Fb2Exec(Task* task);
// The meteor's speed and loop size of an FB2's scales (held to their ranges).
f32 Fb2Speed(f32 scaleX);
f32 Fb2Size(f32 scaleY);
void OrbitMeteorInit(Task* meteor);
void OrbitMeteorExec(Task* meteor);
void OrbitMeteorPlace(Task* meteor, f32 distance);
void OrbitMeteorDisplay(Task* meteor);
void OrbitMeteorFree(Task* meteor);
